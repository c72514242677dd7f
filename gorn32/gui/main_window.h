// TfmMain, the main window of gorn32 (unit _gorn22): menu, tool bar, picture strip and status line; the start
// (title checks, startup check), the launch of the main product and the program's end.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "form.h"
#include "open_dialog.h"
#include "start_check_host.h"
#include "start_splash.h"

class QAction;
class QLabel;
class QMenuBar;
class QToolButton;
class QFrame;

namespace gorn {


// Titles the program refuses to work beside, and its own application title.
extern const QString kDannikTitle;     // the main product's application window
extern const QString kMigrTitle;       // the migration program's application window
extern const QString kAppTitle;        // this program's application title

// Start the main product when the program ends; set only by the launch command.
extern bool RunDKwsOnExit;

class TfmMain : public ui::Form {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* owner = nullptr);  // FormCreate
    ~TfmMain() override;                         // FormDestroy

    // The startup check that FormShow runs behind the splash window (the program sets it
    // before the window is shown).
    void setStartCheck(dk::StartCheckProc check) { startCheck_ = std::move(check); }

    // The command behind a handler name ("miImpSved25Click", "imClassImportClick",
    // "DelKlasClick", "miSpDUlClick", "miAllDataClick", "miEmptySvedClick"); it gets the tag
    // number of the menu item or button used. Items and buttons without a command stay
    // disabled.
    void setCommand(const QString& handler, std::function<void(int tag)> command);

    // From the first showing until the startup has finished, every command is blocked.
    bool startupFinished() const { return started_; }
    bool startupShown() const { return shown_; }

    QMenuBar* MainMenu;
    QFrame* SpeedPanel;
    QLabel* imScr;
    QFrame* StatusBar;
    ui::OpenDialog dlgOpnSpis;  // the import command's choice of the earlier data
    QLabel* statusPanel(int i) const { return panels_[size_t(i)]; }
    QAction* menuItem(const QString& name) const { return items_.value(name); }
    QToolButton* speedButton(const QString& name) const { return buttons_.value(name); }
    TfmProgOpen* splash() const { return splash_; }

    void ShowHint(const QString& hint);
    void DKwsExecClick();
    void sbnExitClick();
    void AboutItemClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    bool titleCheck(const QString& title, const QString& line1);
    void runCommand(const QString& handler, QObject* sender);
    void updateCommands();

    dk::StartCheckProc startCheck_;
    QHash<QString, std::function<void(int)>> commands_;
    QHash<QString, QAction*> items_;
    QHash<QString, QToolButton*> buttons_;
    QHash<QObject*, QString> handlerOf_;
    std::vector<QLabel*> panels_;
    QPointer<TfmProgOpen> splash_;
    bool shown_ = false;
    bool started_ = false;
};

// The one main window (nullptr outside its life).
extern TfmMain* fmMain;

}  // namespace gorn
