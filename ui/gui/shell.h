// Starting a program or opening a document through the desktop's shell.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum ShowMode { swHide = 0, swShowNormal = 1 };

// Asks the shell to "open" the file with the parameters; no working folder (the process's
// current one applies). An executable is started directly, anything else goes to the
// desktop's opener. The result follows the shell's convention (above 32: started) and
// callers need not examine it; nothing is reported to the user. Names and parameters of any
// length are passed whole.
int ExecFile(QWidget* owner, const QString& fileName, const QString& parameters, int showMode);

// Tests replace the shell to record the calls; the handler returns whether it started the
// file. nullptr restores the real shell.
using ShellHandler = std::function<bool(const QString& file, const QString& parameters, int show)>;
void setShellHandler(ShellHandler handler);

}  // namespace ui
