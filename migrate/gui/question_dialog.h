// TfmQueston, the question dialog of migr32 (unit Questdlg): made once at program start and reused
// for every question; each call fills the labels and places the buttons before the dialog is shown.
#pragma once

#include <QString>

#include "question_dialog_base.h"

namespace migr {

class TfmQueston : public ui::QuestionDialogBase {
    Q_OBJECT
  public:
    explicit TfmQueston(QWidget* owner = nullptr);

    // Two message lines and a question, taken whole; 1 for "Да", 2 for "Нет" or the close box,
    // 4 for "Отмена" (shown only with the cancel flag).
    int AskQuestion(const QString& line1, const QString& line2, const QString& question,
                    bool withCancel);
    // Whether the last question was closed by the close box (or the system menu) rather than
    // answered with a button.
    bool closedByCloseBox() const { return closedByBox_; }

  private:
    bool answered_ = false;
    bool closedByBox_ = false;
};

}  // namespace migr
