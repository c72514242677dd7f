/*
 * Field lookups on a Row: find scans cells front to back, so with a duplicated name the first cell
 * wins.
 */
#include "row.h"

#include <stdexcept>

namespace dkgen {

const Value* Row::find(std::string_view name) const {
    for (const auto& [n, v] : cells)
        if (n == name) return &v;
    return nullptr;
}

const std::string& Row::text(std::string_view name) const {
    const Value* v = find(name);
    if (!v) throw std::out_of_range("no field " + std::string(name));
    // std::get throws std::bad_variant_access when the cell holds another type, such as a number
    // read as text.
    return std::get<std::string>(*v);
}

double Row::number(std::string_view name) const {
    const Value* v = find(name);
    if (!v) throw std::out_of_range("no field " + std::string(name));
    return std::get<double>(*v);
}

}  // namespace dkgen
