// TfmProgOpen, the splash window of the startup check (unit ProgOpen): the title picture and a message line.
#pragma once

#include <QPixmap>

#include "form.h"
#include "start_check_host.h"

class QLabel;
class QFrame;

namespace gorn {

class TfmProgOpen : public ui::Form, public dk::StartCheckHost {
    Q_OBJECT
public:
    explicit TfmProgOpen(QWidget* owner = nullptr);

    QFrame* plFund;
    QLabel* imTitul;
    QLabel* lbMess;

    QPixmap titlePicture() const { return picture_; }

    void setMessage(std::string_view text) override;
    void processMessages() override;
    void delay(int ms) override;

protected:
    // Releases the window and gives the screen its default cursor back.
    void formClose(ui::CloseAction& action) override;

private:
    QPixmap picture_;
};

}  // namespace gorn
