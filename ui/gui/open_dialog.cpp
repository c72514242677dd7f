#include "open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace ui {
FileFilter parseFileFilter(const QString& filter) {
    FileFilter f;
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    f.description = bar < 0 ? filter : filter.left(bar);
    const QString pats = bar < 0 ? filter : filter.mid(bar + 1);
    for (const QString& p : pats.split(QLatin1Char(';'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) f.patterns << t;
    }
    return f;
}

namespace {

// The name in `folder` that equals `name` but for letter case; empty when none does. Windows
// compares file names whatever their case, and the programs propose names such as
// "Spisok.dbf" for files that other software writes as "spisok.dbf" or "SPISOK.DBF".
QString sameNameAnyCase(const QDir& folder, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    QString match;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry == name) return entry;
        if (match.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0) match = entry;
    }
    return match;
}

// Qt's dialog checks a typed or proposed name letter for letter; this one first looks the name
// up whatever its case in the folder shown.
class AnyCaseFileDialog : public QFileDialog {
  public:
    AnyCaseFileDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title) {
        // In every folder the user goes into, the name is spelled as that folder holds it, so
        // that the open button takes a proposed name at once (it checks letter for letter).
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) return;
            const QString real = sameNameAnyCase(QDir(folder), edit->text());
            if (!real.isEmpty() && real != edit->text()) edit->setText(real);
        });
    }

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            const QFileInfo typed(files.first());
            if (!typed.exists()) {
                const QString real = sameNameAnyCase(typed.dir(), typed.fileName());
                // The name edit, not selectFile(): that leaves a focused edit's text as typed.
                auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!real.isEmpty() && edit) edit->setText(typed.dir().filePath(real));
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

bool OpenDialog::execute() {
    AnyCaseFileDialog d(owner_, title_);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setFileMode(QFileDialog::ExistingFile);  // the file and its folder must exist
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    if (!filter_.isEmpty()) {
        const FileFilter f = parseFileFilter(filter_);
        // The description may hold parentheses of its own, so the patterns go after it in
        // the form the dialog reads, and are hidden from view.
        d.setNameFilter(f.description + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) +
                        QLatin1Char(')'));
    }
    if (!initialDir_.isEmpty() && QFileInfo(initialDir_).isDir()) d.setDirectory(initialDir_);
    if (!fileName_.isEmpty()) {
        const QString proposed = QFileInfo(fileName_).fileName();
        const QString real = sameNameAnyCase(d.directory(), proposed);
        d.selectFile(real.isEmpty() ? proposed : real);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    const QFileInfo chosen(d.selectedFiles().first());
    if (!chosen.isFile() || !chosen.dir().exists()) return false;
    fileName_ = QDir::toNativeSeparators(chosen.absoluteFilePath());
    return true;
}

}  // namespace ui
