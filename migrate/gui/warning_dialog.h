// TfmAhtung, the notice dialog of migr32 (unit Ahtdlg): made once at program start and reused; each call fills and
// places the two lines before the dialog is shown.
#pragma once

#include <QString>

#include "warning_dialog_base.h"

namespace migr {

class TfmAhtung : public ui::WarningDialogBase {
    Q_OBJECT
  public:
    explicit TfmAhtung(QWidget* owner = nullptr);

    // Two lines, taken whole; true when closed with "Продолжить", false by the close box.
    bool ShowAhtung(const QString& line1, const QString& line2);
};

}  // namespace migr
