// The settings file Gorn32.ini beside the program (unit PosTbl): where each window stood ("FORMS") and how
// the columns of the data grids were arranged ("GRIDS").
#pragma once

#include <QString>

#include "grid_column_list.h"
#include "grid_search.h"  // the grid search by typing belongs to this unit too
#include "profile_file.h"

namespace ui {
class Form;
}

namespace gorn {

// The one settings file of the program, open from OpenIniFile to CloseIniFile (nullptr
// outside). The procedures below use it only inside that time: a call outside it stops a
// debug build.
ui::ProfileFile* SetupIni();

// Opens <program folder>/<name>.ini (an existing file of another letter case is used).
void OpenIniFile(const QString& name);
void CloseIniFile();

QString NameWithNum(const QString& text, int number);
QString GridPartKey(const QString& name, int part);

// A window's key is its object name followed by its tag number. A missing key, or a value
// that is not made of numbers, leaves the window's placement as it is. A stored placement that
// would leave the window's title bar out of reach opens moved onto the screen.
void LoadFormPos(ui::Form* window);
void SaveFormPos(ui::Form* window);

// A missing key, or a stored width that is not a number, leaves the design columns; columns
// for which the stored layout holds no triple keep their design field, width and title.
void LoadGridColumns(GridColumnList& grid);
void SaveGridColumns(const GridColumnList& grid);

// The comma-list item n (from 1) of a settings value, trimmed; empty beyond the last.
QString SettingsItem(const QString& text, int n);

}  // namespace gorn
