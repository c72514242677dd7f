// A table switched to a tag for a scope, and back to its own index at the scope's end (also
// after an error); a table on the tag already only loses its range.
#pragma once

#include <string>

#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace dkimp {

class IndexSwitch {
  public:
    // tag: in capitals.
    IndexSwitch(dbe::Table& table, const char* tag)
        : table_(table), saved_(table.indexName()), switched_(dbe::cp1251::upperLatin(saved_) != tag) {
        if (table_.rangeActive()) table_.cancelRange();
        if (switched_) table_.setIndexName(tag);
    }
    ~IndexSwitch() {
        if (!switched_) return;
        try {
            table_.setIndexName(saved_);
        } catch (...) {  // the error that ended the scope is the one to report
        }
    }
    IndexSwitch(const IndexSwitch&) = delete;
    IndexSwitch& operator=(const IndexSwitch&) = delete;

  private:
    dbe::Table& table_;
    std::string saved_;
    bool switched_;
};

}  // namespace dkimp
