/*
 * Binds a read-only line edit to a table field through a control listener whose callback
 * redisplays the value. The listener id is kept so that rebinding or destruction removes the
 * listener. showValue looks the field up by name on every call, so the field may appear only after
 * the table opens.
 */
#include "db_edit.h"

#include "cp1251_text.h"
#include "dbe/formats.h"

namespace ui {

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

DbEdit::~DbEdit() {
    if (table_ && listenerId_) table_->removeListener(listenerId_);
}

void DbEdit::bind(dbe::Table* table, const QString& fieldName) {
    if (table_ && listenerId_) table_->removeListener(listenerId_);
    listenerId_ = 0;
    table_ = table;
    field_ = fieldName;
    if (table_)
        listenerId_ = table_->addControlListener(
            [this](dbe::Table&, dbe::TableEvent, const dbe::Field*) { showValue(); });
    showValue();
}

void DbEdit::showValue() {
    QString text;
    // An unbound, inactive or empty table shows an empty text; so does a null date.
    if (table_ && table_->active() && !table_->isEmpty()) {
        if (dbe::Field* f = table_->findField(field_.toStdString())) {
            if (f->type() == dbe::FieldType::Date)
                text = f->isNull() ? QString() : fromCp1251(dbe::formatDate(f->asDate()));
            else
                text = fromCp1251(f->asString());
        }
    }
    setText(text);
    setCursorPosition(0);
}

}  // namespace ui
