// TfmAhtung, the notice dialog of migr32 (unit Ahtdlg): made once at program start and reused; each call fills and
// places the two lines before the dialog is shown.
#pragma once

#include <QString>

#include "form.h"

class QLabel;
class QPushButton;

namespace migr {

class TfmAhtung : public ui::Form {
    Q_OBJECT
  public:
    explicit TfmAhtung(QWidget* owner = nullptr);

    // Two lines, taken whole; true when closed with "Продолжить", false by the close box.
    bool ShowAhtung(const QString& line1, const QString& line2);

    QLabel* lbMes1 = nullptr;
    QLabel* lbMes2 = nullptr;
    QLabel* imVosclick = nullptr;
    QPushButton* OKBtn = nullptr;

  protected:
    void formShow() override;
};

}  // namespace migr
