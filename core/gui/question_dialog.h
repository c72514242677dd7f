// TfmQueston, the question dialog (unit Questdlg): two message lines, a question and "&Да", "&Нет" and, when asked for,
// "&Отмена".
#pragma once

#include <QString>

#include "question_dialog_base.h"

namespace gorn {

class TfmQueston : public ui::QuestionDialogBase {
    Q_OBJECT
public:
    TfmQueston(const QString& line1, const QString& line2, const QString& question,
               bool thirdButton, QWidget* owner = nullptr);

protected:
    void formShow() override;  // fills the labels, places the buttons

private:
    QString mes1_, mes2_, quest_;
    bool third_;
};

// Shows the question modally: 1 for "&Да", 2 for "&Нет" or a closed dialog, 4 for "&Отмена".
int AskQuestion(const QString& line1, const QString& line2, const QString& question,
                bool thirdButton);

}  // namespace gorn
