/*
 * Keeps an integer tag on any object: a Form keeps it itself, and any other object keeps it in its
 * dynamic property "tag", which reads as 0 when unset or when the object is null.
 */
#include "tags.h"

#include <QObject>
#include <QVariant>

#include "form.h"

namespace ui {

void setTag(QObject* o, int tag) {
    if (auto* f = qobject_cast<Form*>(o))
        f->setTag(tag);
    else
        o->setProperty("tag", tag);
}

int tagOf(const QObject* o) {
    if (auto* f = qobject_cast<const Form*>(o)) return f->tag();
    return o ? o->property("tag").toInt() : 0;
}

}  // namespace ui
