// The open dialog of the windows: a title, a proposed file name, an initial folder and a
// one-entry filter written "description|pattern1;pattern2". The chosen file and its folder
// must exist; there is no read-only box. File names match the patterns whatever their
// letter case (the programs' files come from Windows), and so do a proposed or typed name; a
// proposed name is shown as the folder shown spells it, in each folder the user goes into.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

struct FileFilter {
    QString description;
    QStringList patterns;
};
// "Файлы КЛАДР (Kladr.dbf;Street.dbf)|Kladr.dbf;Street.dbf" -> the description before "|" and
// the patterns after it (blanks around each dropped, empty ones skipped). A text without "|"
// is both the description and the pattern list.
FileFilter parseFileFilter(const QString& filter);

class OpenDialog {
  public:
    explicit OpenDialog(QWidget* owner = nullptr) : owner_(owner) {}

    void setTitle(const QString& t) { title_ = t; }
    void setFileName(const QString& f) { fileName_ = f; }
    const QString& fileName() const { return fileName_; }
    void setFilter(const QString& f) { filter_ = f; }
    void setInitialDir(const QString& d) { initialDir_ = d; }
    const QString& initialDir() const { return initialDir_; }

    // Runs the dialog modally; true with fileName() the chosen file, false when cancelled.
    bool execute();

  private:
    QWidget* owner_;
    QString title_, fileName_, filter_, initialDir_;
};

}  // namespace ui
