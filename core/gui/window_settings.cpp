/*
 * Keeps the settings file open in one module-wide pointer. Window placements go in its FORMS
 * section and grid column layouts in its GRIDS section, each under a key made of the object name
 * followed by the tag number. Values are comma-separated items read back with SettingsItem. A
 * missing key reads as "err" and leaves the window or grid as designed. OpenIniFile has to run
 * before any load or save, and long column lists are split over several keys that link one to the
 * next.
 */
#include "window_settings.h"

#include <QDir>
#include <QFileInfo>
#include <cassert>
#include <memory>
#include <optional>
#include <vector>

#include "application.h"
#include "dbe/file.h"
#include "form.h"

namespace gorn {
namespace {

// Owns the open settings file. It is null before OpenIniFile and after CloseIniFile.
std::unique_ptr<ui::ProfileFile> gIni;

const QString kForms = QStringLiteral("FORMS");
const QString kGrids = QStringLiteral("GRIDS");
// The default returned for a missing key. A stored value that is exactly this text also reads as
// missing.
const QString kErr = QStringLiteral("err");
const QString kSep = QStringLiteral(",  ");

// Spaces and control characters, codes 32 and below, count as blanks, both for trimming and after
// commas.
bool blankChar(QChar c) { return c.unicode() <= 32; }

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && blankChar(s[b])) ++b;
    while (e > b && blankChar(s[e - 1])) --e;
    return s.mid(b, e - b);
}

std::optional<int> toInt(const QString& item) {
    bool ok = false;
    const int v = item.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

ui::ProfileFile& ini() {
    // The file lives from OpenIniFile to CloseIniFile; a window that reads or writes its
    // placement outside that time is a fault of the program. Release builds open the file
    // again rather than lose the placement.
    assert(gIni && "the settings file is used outside OpenIniFile .. CloseIniFile");
    if (!gIni) OpenIniFile(QStringLiteral("Gorn32"));
    return *gIni;
}

QString read(const QString& section, const QString& key, int maxLen) {
    // The value is cut after it is read, so the "err" default passes through intact for any maxLen
    // of 3 or more.
    return ini().readString(section, key, kErr).left(maxLen);
}

}  // namespace

ui::ProfileFile* SetupIni() { return gIni.get(); }

void OpenIniFile(const QString& name) {
    const QString folder = ui::programFolder();
    QString path = QDir(folder).filePath(name + QStringLiteral(".ini"));
    const std::string existing = dbe::resolveCaseInsensitive(QFile::encodeName(path).toStdString());
    // When the lookup returns a path, that path replaces the built one. An empty result keeps the
    // program folder plus the name plus ".ini".
    if (!existing.empty()) path = QFile::decodeName(QByteArray::fromStdString(existing));
    gIni = std::make_unique<ui::ProfileFile>(path);
}

void CloseIniFile() { gIni.reset(); }

QString NameWithNum(const QString& text, int number) { return text + QString::number(number); }

QString GridPartKey(const QString& name, int part) {
    // Part 0 uses the bare name, and part 2 of "dbgDubl" becomes "dbgDubl~2~". NameWithNum then
    // appends the tag.
    return part == 0 ? name : name + QLatin1Char('~') + QString::number(part) + QLatin1Char('~');
}

// Returns item n of a comma list, counting from 1, with blanks trimmed. For "0,  10,  20" and n 2,
// the first pass gives "0" and leaves "10,  20", and the second pass gives "10". An n of 0 or past
// the last item gives an empty string.
QString SettingsItem(const QString& text, int n) {
    QString rest = text, item;
    for (int i = 0; i < n; ++i) {
        // Only a comma within the first 255 characters splits the text, and the remainder after it
        // is cut to 250 characters.
        const qsizetype comma = rest.left(255).indexOf(QLatin1Char(','));
        if (comma >= 0) {
            item = rest.left(comma);
            QString after = rest.mid(comma + 1).left(250);
            qsizetype b = 0;
            while (b < after.size() && blankChar(after[b])) ++b;
            rest = after.mid(b);
        } else {
            item = rest.left(250);
            rest.clear();
        }
    }
    return trimBlanks(item);
}

void LoadFormPos(ui::Form* w) {
    // 40 characters is also the cap that SaveFormPos writes.
    const QString value = read(kForms, NameWithNum(w->objectName(), w->tag()), 40);
    if (value == kErr) return;
    const std::optional<int> state = toInt(SettingsItem(value, 1));
    if (!state) return;  // not a number: as if the key were missing
    // 0 means normal, 1 minimized and any other number maximized. Only the normal state reads
    // bounds, and if any of the four bounds is not a number, nothing changes, not even the window
    // kind.
    if (*state == 0) {
        int b[4];
        for (int i = 0; i < 4; ++i) {
            const std::optional<int> v = toInt(SettingsItem(value, i + 2));
            if (!v) return;
            b[i] = *v;
        }
        w->setWindowKind(ui::WindowKind::Normal);
        // Items come as top, left, height, width, the order SaveFormPos writes them. For example,
        // "0,  100,  50,  300,  400" gives QRect(50, 100, 400, 300).
        const int top = b[0], left = b[1], height = b[2], width = b[3];
        w->setStoredBounds(QRect(left, top, width, height));
    } else if (*state == 1) {
        w->setWindowKind(ui::WindowKind::Minimized);
    } else {
        w->setWindowKind(ui::WindowKind::Maximized);
    }
}

void SaveFormPos(ui::Form* w) {
    // Starting at 2 saves any window kind outside the three cases as maximized.
    int state = 2;
    switch (w->windowKind()) {
        case ui::WindowKind::Normal: state = 0; break;
        case ui::WindowKind::Minimized: state = 1; break;
        case ui::WindowKind::Maximized: state = 2; break;
    }
    // Bounds are saved for every state, though LoadFormPos reads them only for the normal state.
    const QRect b = w->bounds();
    const QString value = QString::number(state) + kSep + QString::number(b.top()) + kSep +
                          QString::number(b.left()) + kSep + QString::number(b.height()) + kSep +
                          QString::number(b.width());
    ini().writeString(kForms, NameWithNum(w->objectName(), w->tag()), value.left(40));
}

void SaveGridColumns(const GridColumnList& grid) {
    int part = 0;
    QString text;
    auto write = [&] {
        ini().writeString(kGrids, NameWithNum(GridPartKey(grid.gridName(), part), grid.gridTag()),
                          text);
    };
    for (int i = 0; i < grid.columnCount(); ++i) {
        // Once a part passes 170 characters, it is closed with a link "~n~" to the next part and
        // written. In part 0 the link is "~1~", and the next write goes to "name~1~" plus the tag.
        // That is the key LoadGridColumns builds from the link item.
        if (text.size() > 170) {
            text = (text + QLatin1Char('~') + QString::number(part + 1) + QLatin1Char('~') + kSep)
                       .left(255);
            write();
            ++part;
            text.clear();
        }
        const GridColumn c = grid.column(i);
        text = (text + c.fieldName + kSep + QString::number(c.width) + kSep + c.title + kSep).left(255);
    }
    // The last part is always written, so a grid with no columns stores an empty value.
    write();
}

void LoadGridColumns(GridColumnList& grid) {
    QString text = read(kGrids, NameWithNum(grid.gridName(), grid.gridTag()), 255);
    if (text == kErr) return;
    std::vector<GridColumn> stored;
    int first = 0;
    for (int i = 0; i < grid.columnCount(); ++i) {
        // k counts columns from the first column of the current part, so column i's triple starts
        // at item 3k + 1.
        int k = i - first;
        QString field = SettingsItem(text, 3 * k + 1).left(40);
        // A field item holding '~' is the link SaveGridColumns appended. The continuation key is
        // the grid name plus that item plus the tag, and counting restarts at item 1 of the new
        // text.
        if (field.contains(QLatin1Char('~'))) {
            text = read(kGrids, NameWithNum(grid.gridName() + field, grid.gridTag()), 255);
            if (text == kErr) break;  // the continuation is gone: the rest keep their design
            first = i;
            k = 0;
            field = SettingsItem(text, 1).left(40);
        }
        const QString width = SettingsItem(text, 3 * k + 2);
        if (field.isEmpty() && width.isEmpty()) break;  // no triple stored for this column
        const std::optional<int> w = toInt(width);
        // Returning here, before any setColumn, discards every column read so far, so the grid
        // keeps its design.
        if (!w) return;  // not a number: as if the key were missing
        stored.push_back({field, *w, SettingsItem(text, 3 * k + 3)});
    }
    // Columns are applied only after all of them are read. Columns beyond the stored ones keep
    // their design.
    for (size_t i = 0; i < stored.size(); ++i) grid.setColumn(int(i), stored[i]);
}

}  // namespace gorn
