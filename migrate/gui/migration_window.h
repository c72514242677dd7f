// TfmMigr, the main window of migr32 (unit _MIGR22): the user names the earlier version, the window
// finds the main folder of the installation, refuses to work beside gorn32 or the main product, and
// runs the migration on "Выполнить". Closing it ends the program.
#pragma once

#include <QString>

#include "form.h"
#include "migration_host.h"
#include "migration_tables.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Gauge;
}

namespace migr {

class TfmQueston;
class TfmAhtung;

// The application title that gorn32 looks for before it works.
inline const QString kMigrAppTitle = QStringLiteral("Обновитель \"Данника\"");
// The titles of the programs migr32 must not run beside.
inline const QString kGornTitle = QStringLiteral("Наладка \"Данника\"");
inline const QString kDannikTitle = QStringLiteral("\"Данник\"");
inline const QString kNoInstallationText =
    QStringLiteral("отсутствует ранее установленная версия программы");

class TfmMigr : public ui::Form, public RunHost {
    Q_OBJECT
  public:
    TfmMigr();
    // The two dialogs, made once at program start after this window and reused by every call.
    void attachDialogs(TfmQueston* questions, TfmAhtung* notices);
    ~TfmMigr() override;

    bool busy() const { return Busy; }
    // edMDir red: no installation was found, so no run can start.
    bool noInstallation() const;
    MigrationTables& tables() { return tables_; }

    // The window's components, named as in its description.
    QFrame* pnData = nullptr;
    QLabel* imPict = nullptr;
    QLabel* stWarn = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* lbMainDir = nullptr;
    QLineEdit* edMDir = nullptr;
    QGroupBox* gbPreVer = nullptr;
    QComboBox* cbPreVer = nullptr;
    QFrame* Bevel3 = nullptr;
    QCheckBox* cbDel = nullptr;
    QFrame* pnMes = nullptr;
    QLabel* lbModif = nullptr;
    ui::Gauge* gg = nullptr;
    QPushButton* bbnClose = nullptr;
    QPushButton* bbnExec = nullptr;

    // RunHost: what the conversions and the run use of the window.
    int askQuestion(const std::string& line1, const std::string& line2,
                    const std::string& question) override;
    void setProgressText(const std::string& text) override;
    void setGaugeMax(int max) override;
    void setGaugeProgress(int progress) override;
    void processMessages() override;
    void disableExecute() override;
    void showProgressPanel(bool shown) override;
    void setBusy(bool busy) override;
    bool deleteEarlierFiles() const override;
    bool showNotice(const std::string& line1, const std::string& line2) override;
    void showError(const std::exception& error) override;
    void closeWindow() override;

  protected:
    void formShow() override;
    bool closeQuery() override;

  private:
    void FormCreate();
    void cbPreVerChange(int index);
    void bbnCloseClick();
    void bbnExecClick();
    // Asks for as long as a window with the title exists; false when the user gave up.
    bool waitForClosed(const QString& title, const QString& program);

    TfmQueston* fmQueston = nullptr;
    TfmAhtung* fmAhtung = nullptr;
    MigrationTables tables_;
    bool Busy = false;
    bool endsProgramAfterRun_ = false;  // the main window, detached for the time of a run
    bool shown_ = false;
};

}  // namespace migr
