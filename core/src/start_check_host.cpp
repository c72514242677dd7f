/*
 * Waits a second, shows the integrity-check message for one message-loop round, clears it, then
 * waits another second.
 */
#include "start_check_host.h"

#include "dbe/cp1251.h"

namespace dk {

void SplashOnlyStartCheck(StartCheckHost& host) {
    host.delay(1000);
    host.setMessage(dbe::cp1251::fromUtf8("Проверка целостности данных"));
    host.processMessages();
    host.setMessage({});
    host.processMessages();
    host.delay(1000);
}

}  // namespace dk
