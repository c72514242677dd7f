// One generated record: values by field name, typed the way they are written into the table
// (text for CHAR, a number for INT16/INT32/FLOAT, a date, a logical). Fields a row does not
// name stay empty in the table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dbe/date.h"

namespace dkgen {

using Value = std::variant<std::string, double, dbe::Date, bool>;

struct Row {
    std::vector<std::pair<std::string, Value>> cells;

    Row& set(std::string name, Value value) {
        cells.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Row& set(std::string name, const char* text) { return set(std::move(name), std::string(text)); }
    // The value of a field (nullptr when the row does not name it).
    const Value* find(std::string_view name) const;
    // Shorthands for tests and for rows made from other rows; throw std::out_of_range or
    // std::bad_variant_access when absent or of another type.
    const std::string& text(std::string_view name) const;
    double number(std::string_view name) const;
};

}  // namespace dkgen
