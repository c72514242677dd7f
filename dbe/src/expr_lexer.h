// Tokens of dBase expressions (index keys and FOR conditions).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dbe::expr {

enum class Tok : unsigned char {
    End,
    Ident,   // field or function name
    Number,  // numeric literal
    String,  // "..." '...' [...]; text holds the bytes between the delimiters
    True,    // .T. .TRUE. .Y.
    False,   // .F. .FALSE. .N.
    And,     // .AND.
    Or,      // .OR.
    Not,     // .NOT. or !
    Plus,
    Minus,
    Star,
    Slash,
    LParen,
    RParen,
    Comma,
    Eq,       // =
    ExactEq,  // ==
    Ne,       // <> or #
    Lt,
    Le,
    Gt,
    Ge,
    Contains,  // $
};

struct Token {
    Tok kind = Tok::End;
    size_t pos = 0;     // byte offset in the expression text
    std::string text;   // identifier (as written), literal bytes, number text
    double number = 0;  // Tok::Number
};

// Splits an expression into tokens one at a time. Errors (an unterminated literal, a byte that
// belongs to no token) throw dbe::Error(InvalidIndexExpr) naming the position.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}
    Token next();

  private:
    [[noreturn]] void fail(size_t pos, const std::string& what) const;

    std::string_view text_;
    size_t pos_ = 0;
};

// What a token is, for error messages ("'+'", "end of expression", "name NAMEX").
std::string describe(const Token& t);

// Error for an expression that cannot be compiled: the text, what is wrong and where.
[[noreturn]] void throwCompileError(std::string_view text, size_t pos, const std::string& what);

}  // namespace dbe::expr
