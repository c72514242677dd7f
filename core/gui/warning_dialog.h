// TfmAhtung, the notice dialog (unit Ahtdlg): at most two lines and one button "&Продолжить".
#pragma once

#include <QString>

#include "warning_dialog_base.h"

namespace gorn {

// Each line is cut to this many characters before it is shown (questions too).
inline constexpr int kDialogLineMax = 70;

class TfmAhtung : public ui::WarningDialogBase {
    Q_OBJECT
public:
    TfmAhtung(const QString& line1, const QString& line2, QWidget* owner = nullptr);

protected:
    void formShow() override;  // places the lines

private:
    QString mes1_, mes2_;
};

// Shows the notice modally; true when closed with "&Продолжить", false otherwise.
bool ShowAhtung(const QString& line1, const QString& line2);

}  // namespace gorn
