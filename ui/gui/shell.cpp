/*
 * Runs a shell "open" request, either through the test handler set by `setShellHandler` or through
 * the real system. The result is reduced to two codes in the shell's convention, where a value
 * above 32 means started.
 */
#include "shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ui {
namespace {
ShellHandler gHandler;

bool openWithSystem(const QString& file, const QString& parameters) {
    QFileInfo info(file);
    // A file that is executable is started directly with the parameters split like a command line.
    // Any other existing path goes to the desktop's opener, and the parameters are dropped.
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters));
    if (info.exists()) return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return false;  // the shell's "file not found"
}
}  // namespace

int ExecFile(QWidget* owner, const QString& fileName, const QString& parameters, int showMode) {
    (void)owner;
    const bool started = gHandler ? gHandler(fileName, parameters, showMode)
                                  : openWithSystem(fileName, parameters);
    // 42 is above 32 and so counts as started; 2 is the "file not found" result.
    return started ? 42 : 2;
}

void setShellHandler(ShellHandler handler) { gHandler = std::move(handler); }

}  // namespace ui
