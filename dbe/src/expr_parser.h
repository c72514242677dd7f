// Recursive-descent parser for dBase expressions: builds a typed Program from the text, checking
// operand types, function arguments and limits. Every failure is a dbe::Error(InvalidIndexExpr)
// naming what was not understood and where.
#pragma once

#include <string_view>
#include <vector>

#include "expr_program.h"

namespace dbe::expr {

inline constexpr size_t kMaxTextLength = 512;  // index files hold at most 220 characters
inline constexpr int kMaxDepth = 32;           // nesting of parentheses, calls and unary operators
inline constexpr size_t kMaxCharWidth = 4000;  // the longest dBase record

struct Parsed {
    Program program;
    int32_t root = -1;
};

Parsed parse(std::string_view text, const std::vector<FieldInfo>& fields);

}  // namespace dbe::expr
