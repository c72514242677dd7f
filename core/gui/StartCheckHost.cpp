/*
 * Imitates the start check with the splash alone: a 1000 ms wait, the message shown then cleared,
 * another wait.
 */
#include "StartCheckHost.h"

namespace gorn {

void SplashOnlyStartCheck(StartCheckHost& host) {
    host.delay(1000);
    host.setMessage(QStringLiteral("Проверка целостности данных"));
    host.processMessages();
    host.setMessage(QString());
    host.processMessages();
    host.delay(1000);
}

}  // namespace gorn
