// Tag numbers of menu items, buttons and other objects: a command handler that serves several
// of them reads the import kind or the mode from the one that was used.
#pragma once

class QObject;

namespace ui {

void setTag(QObject* o, int tag);
int tagOf(const QObject* o);  // 0 when never set

}  // namespace ui
