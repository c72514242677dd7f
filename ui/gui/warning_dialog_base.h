// The warning dialog of both programs (TfmAhtung, instance fmAhtung): a picture and at most two
// message lines in a sunken panel, and one button that closes it with mrOk. Each program gives
// its own design (texts, places, types, pictures); the dialog places the lines by which of them
// are empty.
#pragma once

#include <QString>

#include "dialog_design.h"
#include "form.h"

class QLabel;
class QPushButton;

namespace ui {

struct WarningDesign {
    DialogFrame frame;
    LabelDesign line1, line2;  // where they stand before the first showing
    ButtonDesign button;
    // the tops of the lines when both are shown, and of a line shown alone
    int pairTop1, pairTop2, aloneTop;
};

class WarningDialogBase : public Form {
    Q_OBJECT
public:
    explicit WarningDialogBase(const WarningDesign& design, QWidget* owner = nullptr);

    QLabel* lbMes1;
    QLabel* lbMes2;
    QLabel* imVosclick;
    QPushButton* OKBtn;

protected:
    // The texts into the lines. A line without any character is hidden and the other stands
    // alone; a line of blanks counts as text.
    void showLines(const QString& line1, const QString& line2);
    void formShow() override;  // the button has the focus

private:
    int pairTop1_, pairTop2_, aloneTop_;
};

}  // namespace ui
