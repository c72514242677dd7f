// What the startup integrity check needs of the window it runs behind: the message line,
// one round of the message loop, and the waits that keep the window alive. Free of Qt, so
// that the check itself (no Qt) can take it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dk {

class StartCheckHost {
public:
    virtual ~StartCheckHost() = default;
    // The text is Windows-1251, as every text of the program's data.
    virtual void setMessage(std::string_view text) = 0;
    virtual void processMessages() = 0;
    virtual void delay(int ms) = 0;
};

// The check itself (the steps after the splash window is up: the waits, the message line,
// the passes over the tables and index files, the settings record); raises on failure.
using StartCheckProc = std::function<void(StartCheckHost& host)>;

}  // namespace dk
