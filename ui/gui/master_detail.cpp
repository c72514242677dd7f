/*
 * Keeps a detail table's range equal to the value of one master field. A control listener on the
 * master calls follow when the master moves, changes or reloads, and a reader-setup hook gives the
 * grid model's reader the same range. follow skips setRange when an active range already holds the
 * same non-blank value.
 */
#include "master_detail.h"

#include "table_model.h"

namespace ui {

MasterDetailLink::MasterDetailLink(dbe::Table& master, const QString& masterField,
                                   dbe::Table& detail, TableModel* detailModel)
    : master_(master), field_(masterField), detail_(detail), model_(detailModel) {
    listenerId_ =
        master_.addControlListener([this](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
            if (e == dbe::TableEvent::RecordMoved || e == dbe::TableEvent::DataSetChanged ||
                e == dbe::TableEvent::RecordChanged)
                follow();
        });
    if (model_)
        model_->setReaderSetup([this](dbe::Table& reader) {
            // Until follow has applied a value, which it never does while the detail is inactive,
            // the reader gets no range.
            if (applied_) reader.setRange({value_}, {value_});
        });
    follow();
}

MasterDetailLink::~MasterDetailLink() {
    // The listener and the hook both capture this, so they are removed before the link goes.
    master_.removeListener(listenerId_);
    if (model_) model_->setReaderSetup(nullptr);
}

void MasterDetailLink::follow() {
    if (!detail_.active()) return;
    // Without a master record the detail holds the records of a blank key.
    const bool none =
        !master_.active() || master_.isEmpty() || master_.state() == dbe::TableState::Insert;
    std::string v = none ? std::string() : master_.field(field_.toStdString()).asString();
    // A blank key is applied again on every call; an unchanged non-blank value with an active
    // range needs nothing.
    if (applied_ && detail_.rangeActive() && v == value_ && !none) return;
    value_ = std::move(v);
    applied_ = true;
    detail_.setRange({value_}, {value_});  // the detail's grid reloads on its data-set change
}

}  // namespace ui
