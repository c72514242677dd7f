#include "open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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

bool OpenDialog::execute() {
    QFileDialog d(owner_, title_);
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
    if (!fileName_.isEmpty()) d.selectFile(QFileInfo(fileName_).fileName());
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    const QFileInfo chosen(d.selectedFiles().first());
    if (!chosen.isFile() || !chosen.dir().exists()) return false;
    fileName_ = QDir::toNativeSeparators(chosen.absoluteFilePath());
    return true;
}

}  // namespace ui
