// TfmAbout, the About box (unit About).
#pragma once

#include "form.h"

class QLabel;
class QPushButton;

namespace gorn {

class TfmAbout : public ui::Form {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* owner = nullptr);

    QLabel* imAbout;
    QLabel* lbCapt;
    QLabel* lbName;
    QLabel* lbVersion;
    QPushButton* bnGoodLuck;

protected:
    void formShow() override;  // restores the placement
    void formHide() override;  // saves it
};

// Shows the About box modally and destroys it after it has closed.
void ShowAbout();

}  // namespace gorn
