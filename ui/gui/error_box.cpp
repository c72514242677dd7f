#include "error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringDecoder>

#include "application.h"
#include "cp1251_text.h"

namespace ui {
namespace {
std::function<void(const QString&)> gHandler;
}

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
    QMessageBox box(QMessageBox::Critical, applicationTitle().isEmpty()
                                               ? QCoreApplication::applicationName()
                                               : applicationTitle(),
                    message, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void setErrorBoxHandler(std::function<void(const QString&)> handler) {
    gHandler = std::move(handler);
}

}  // namespace ui
