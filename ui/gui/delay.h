// Waiting while the user interface stays alive, and the time of day in milliseconds.
#pragma once

#include <QTime>
#include <functional>

namespace ui {

// Milliseconds since midnight: ((h*3600 + m*60 + s) * 1000) + ms.
int TimeToMSec(const QTime& t);

// Keeps processing window messages until ms milliseconds of the time of day have passed
// (midnight included); no sleep between rounds. ms <= 0 returns at once. With userInput false
// the keyboard and mouse are not processed meanwhile (the program is going down).
void Delay(int ms, bool userInput = true);

// Clock of Delay, in milliseconds since midnight; tests replace it (nullptr: the real one).
void setTimeOfDaySource(std::function<int()> source);

}  // namespace ui
