// What the startup integrity check needs of the window it runs behind: the message line, one
// round of the message loop, and waits that keep the window alive. The splash window
// implements it; tests record the calls.
#pragma once

#include <string>

namespace dk {

class StartCheckHost {
  public:
    virtual ~StartCheckHost() = default;
    // The message line's text, Windows-1251.
    virtual void setMessage(const std::string& cp1251Text) = 0;
    virtual void processMessages() = 0;
    // Waits ms milliseconds while the message loop runs.
    virtual void delay(int ms) = 0;
};

}  // namespace dk
