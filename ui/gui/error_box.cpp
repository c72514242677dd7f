#include "error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringDecoder>

#include "application.h"
#include "cp1251_text.h"
#include "window_frame.h"

namespace ui {
namespace {

std::function<void(const QString&)> gHandler;

// Centred on the window the user works in, or on the screen when none is active.
class ErrorBox : public QMessageBox {
public:
    ErrorBox(const QString& title, const QString& message, QWidget* active)
        : QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok, active),
          over_(active && active->isVisible() && !active->isMinimized() ? active : nullptr) {
        setObjectName(QStringLiteral("ErrorBox"));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);  // gives the box its final size
        centreWindow(this, over_);
    }

private:
    QPointer<QWidget> over_;
};

}  // namespace

QString errorMessage(const std::exception& e) {
    // Engine messages are UTF-8; a table's own Windows-1251 text may slip into one.
    const QByteArray raw(e.what());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    if (utf8.hasError()) text = fromCp1251(std::string_view(raw.constData(), size_t(raw.size())));
    return text;
}

void showErrorBox(const QString& message) {
    if (gHandler) {
        gHandler(message);
        return;
    }
    ErrorBox box(applicationTitle().isEmpty() ? QCoreApplication::applicationName() : applicationTitle(),
                 message, QApplication::activeWindow());
    box.exec();
}

void setErrorBoxHandler(std::function<void(const QString&)> handler) {
    gHandler = std::move(handler);
}

}  // namespace ui
