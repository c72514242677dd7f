// The question dialog of both programs (TfmQueston, instance fmQueston): a picture, two message
// lines and a question in a sunken panel, and the buttons "yes" (result 1), "no" (2) and, when
// asked for, "cancel" (4, also by Esc). Each program gives its own design (texts, places, types,
// pictures); the dialog fills the labels and places the buttons by the flag of each question.
#pragma once

#include <QString>

#include "dialog_design.h"
#include "form.h"

class QLabel;
class QPushButton;

namespace ui {

struct QuestionDesign {
    DialogFrame frame;
    LabelDesign line1, line2, question;
    ButtonDesign yes, no, cancel;  // their lefts come from the rows below
    struct Lefts {
        int yes, no, cancel;
    };
    Lefts withCancel, withoutCancel;  // withoutCancel.cancel is not used
};

class QuestionDialogBase : public Form {
    Q_OBJECT
public:
    explicit QuestionDialogBase(const QuestionDesign& design, QWidget* owner = nullptr);

    QLabel* imQestion;
    QLabel* lbMes1;
    QLabel* lbMes2;
    QLabel* lbQuest;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* bbnCanc;

protected:
    // The texts into the labels (an empty one keeps its empty row) and the buttons into the
    // row of the flag; "cancel" is shown only with it.
    void showQuestion(const QString& line1, const QString& line2, const QString& question,
                      bool withCancel);
    void formShow() override;  // "yes" has the focus

private:
    QuestionDesign::Lefts withCancel_, withoutCancel_;
};

}  // namespace ui
