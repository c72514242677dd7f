// A detail table whose key range follows one field of the master table's current record
// (the existing statement of the current duplicate row): the detail's current index holds
// that field's value as its (leading) key.
#pragma once

#include <QString>
#include <string>

#include "dbe/table.h"

namespace ui {

class TableModel;

class MasterDetailLink {
  public:
    // The link follows the master as one of its controls: while the master's controls are
    // disabled the detail stays, and it catches up when they are enabled again. A grid over
    // the detail (detailModel) reads within the same range.
    MasterDetailLink(dbe::Table& master, const QString& masterField, dbe::Table& detail,
                     TableModel* detailModel = nullptr);
    ~MasterDetailLink();
    MasterDetailLink(const MasterDetailLink&) = delete;
    MasterDetailLink& operator=(const MasterDetailLink&) = delete;

    // Sets the detail's range to the master's current value now (also when nothing moved).
    void follow();
    const std::string& value() const { return value_; }

  private:
    dbe::Table& master_;
    QString field_;
    dbe::Table& detail_;
    TableModel* model_;
    std::string value_;
    bool applied_ = false;
    int listenerId_ = 0;
};

}  // namespace ui
