// What the settings file needs of a data grid: its name and tag number, and its columns in
// display order (field shown, width in pixels, title caption).
#pragma once

#include <QString>

namespace gorn {

struct GridColumn {
    QString fieldName;
    int width = 0;
    QString title;
    friend bool operator==(const GridColumn&, const GridColumn&) = default;
};

class GridColumnList {
public:
    virtual ~GridColumnList() = default;
    virtual QString gridName() const = 0;  // the component's name, "dbgDubl"
    virtual int gridTag() const = 0;
    virtual int columnCount() const = 0;   // from the grid's design
    virtual GridColumn column(int i) const = 0;
    // Makes column i show the field, with that width and title.
    virtual void setColumn(int i, const GridColumn& c) = 0;
};

}  // namespace gorn
