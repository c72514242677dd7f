// A read-only edit that shows one field of a table's current record (dates in the process's
// short date format) and follows the table as a control listener.
#pragma once

#include <QLineEdit>

#include "dbe/table.h"

namespace ui {

class DbEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit DbEdit(QWidget* parent = nullptr);
    ~DbEdit() override;

    // The table and field shown; nullptr unbinds. The field need not exist until the table opens.
    void bind(dbe::Table* table, const QString& fieldName);
    const QString& fieldName() const { return field_; }

    // Shows the field of the current record again.
    void showValue();

  private:
    dbe::Table* table_ = nullptr;
    QString field_;
    int listenerId_ = 0;
};

}  // namespace ui
