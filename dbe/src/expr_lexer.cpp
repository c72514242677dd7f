/*
 * Splits an index or condition expression into tokens and builds the error raised for any invalid
 * expression. Lexer::next skips whitespace, then recognises names, numbers, dot-delimited keywords
 * such as .AND. and .T., quoted or bracketed text, and one- or two-character operators, in that
 * order. Every failure goes through throwCompileError with a 1-based position. describe turns a
 * token into readable text for messages.
 */
#include "expr_lexer.h"

#include <charconv>

#include "dbe/error.h"

namespace dbe::expr {
namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII a to z change, so keyword matching does not depend on any code page.
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace

void throwCompileError(std::string_view text, size_t pos, const std::string& what) {
    std::string msg = "Invalid index expression \"" + std::string(text) + "\": " + what +
                      " at position " + std::to_string(pos + 1) + ".";
    throw Error(code::InvalidIndexExpr, {std::string(text), what}, msg);
}

void Lexer::fail(size_t pos, const std::string& what) const {
    throwCompileError(text_, pos, what);
}

Token Lexer::next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n'))
        ++pos_;
    Token t;
    t.pos = pos_;
    // At the end of the text, the default-constructed token is returned, positioned at the end.
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    auto single = [&](Tok k, size_t len = 1) {
        t.kind = k;
        pos_ += len;
        return t;
    };
    // n1 is a zero byte past the end, so the two-character checks need no separate bounds test.
    const char n1 = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';

    if (isLetter(c)) {
        size_t e = pos_ + 1;
        while (e < text_.size() && (isLetter(text_[e]) || isDigit(text_[e]))) ++e;
        t.kind = Tok::Ident;
        t.text = std::string(text_.substr(pos_, e - pos_));
        pos_ = e;
        // A name followed at once by "->" is rejected right there.
        if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] == '>')
            fail(pos_, "references to other tables (\"->\") are not supported");
        return t;
    }
    // A point followed by a digit starts a number, such as ".5"; a point followed by a letter
    // starts a keyword instead.
    if (isDigit(c) || (c == '.' && isDigit(n1))) {
        size_t e = pos_;
        while (e < text_.size() && isDigit(text_[e])) ++e;
        if (e < text_.size() && text_[e] == '.') {
            const char after = e + 1 < text_.size() ? text_[e + 1] : '\0';
            // For "1.AND.2" the scan stops after "1" and leaves ".AND." to the next call. For
            // "1.5" it reads the fraction, and "1." keeps the point.
            if (!isLetter(after)) {  // "1.AND." style: the point starts a keyword
                ++e;
                while (e < text_.size() && isDigit(text_[e])) ++e;
            }
        }
        t.kind = Tok::Number;
        t.text = std::string(text_.substr(pos_, e - pos_));
        std::string_view digits = t.text;
        double v = 0;
        // from_chars must consume the whole text; a value outside double's range also sets ec and
        // fails.
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || p != digits.data() + digits.size()) fail(pos_, "bad number");
        t.number = v;
        pos_ = e;
        return t;
    }
    if (c == '.') {
        size_t e = pos_ + 1;
        while (e < text_.size() && isLetter(text_[e])) ++e;
        // Needs at least one letter and a closing point, so "..", ".x" at the end of the text and
        // ".A1." all fail.
        if (e >= text_.size() || text_[e] != '.' || e == pos_ + 1)
            fail(pos_, "unknown operator starting with \".\"");
        const std::string word = upperAscii(text_.substr(pos_ + 1, e - pos_ - 1));
        t.text = std::string(text_.substr(pos_, e + 1 - pos_));
        // Words are compared upper-cased, so .t., .True. and .y. are all true.
        if (word == "T" || word == "TRUE" || word == "Y")
            t.kind = Tok::True;
        else if (word == "F" || word == "FALSE" || word == "N")
            t.kind = Tok::False;
        else if (word == "AND")
            t.kind = Tok::And;
        else if (word == "OR")
            t.kind = Tok::Or;
        else if (word == "NOT")
            t.kind = Tok::Not;
        else
            fail(pos_, "unknown operator " + t.text);
        pos_ = e + 1;
        return t;
    }
    // A literal runs to the next closing delimiter with no escapes, so "a'b" gives the text a'b,
    // but a double quote cannot appear inside double quotes.
    if (c == '"' || c == '\'' || c == '[') {
        const char close = c == '[' ? ']' : c;
        const size_t e = text_.find(close, pos_ + 1);
        if (e == std::string_view::npos) fail(pos_, "unterminated text literal");
        t.kind = Tok::String;
        t.text = std::string(text_.substr(pos_ + 1, e - pos_ - 1));
        pos_ = e + 1;
        return t;
    }
    switch (c) {
        case '+':
            return single(Tok::Plus);
        case '-':
            return single(Tok::Minus);
        case '*':
            return single(Tok::Star);
        case '/':
            return single(Tok::Slash);
        case '(':
            return single(Tok::LParen);
        case ')':
            return single(Tok::RParen);
        case ',':
            return single(Tok::Comma);
        case '#':
            return single(Tok::Ne);
        case '$':
            return single(Tok::Contains);
        case '!':
            // Two-character operators are matched before their one-character prefixes. "!=", "<>"
            // and "#" are all Ne, "==" is exact equality, and "!" alone is Not.
            return n1 == '=' ? single(Tok::Ne, 2) : single(Tok::Not);
        case '=':
            return n1 == '=' ? single(Tok::ExactEq, 2) : single(Tok::Eq);
        case '<':
            if (n1 == '>') return single(Tok::Ne, 2);
            return n1 == '=' ? single(Tok::Le, 2) : single(Tok::Lt);
        case '>':
            return n1 == '=' ? single(Tok::Ge, 2) : single(Tok::Gt);
        default:
            break;
    }
    // Printable ASCII is reported as a character and any other byte as two hex digits; for
    // example, byte 0xC9 is shown as 0xC9.
    const auto b = static_cast<unsigned char>(c);
    char hex[8];
    static const char* d = "0123456789ABCDEF";
    hex[0] = '0';
    hex[1] = 'x';
    hex[2] = d[b >> 4];
    hex[3] = d[b & 15];
    hex[4] = '\0';
    if (b >= 0x20 && b < 0x7F) fail(pos_, std::string("unexpected character '") + c + "'");
    fail(pos_, std::string("unexpected byte ") + hex);
}

std::string describe(const Token& t) {
    switch (t.kind) {
        case Tok::End:
            return "end of expression";
        case Tok::Ident:
            return "name " + t.text;
        case Tok::Number:
            return "number " + t.text;
        case Tok::String:
            return "text \"" + t.text + "\"";
        case Tok::True:
        case Tok::False:
        case Tok::And:
        case Tok::Or:
            return t.text;
        case Tok::Not:
            // A Not token made from "!" carries no text, while one made from .NOT. keeps its
            // spelling.
            return t.text.empty() ? "'!'" : t.text;
        case Tok::Plus:
            return "'+'";
        case Tok::Minus:
            return "'-'";
        case Tok::Star:
            return "'*'";
        case Tok::Slash:
            return "'/'";
        case Tok::LParen:
            return "'('";
        case Tok::RParen:
            return "')'";
        case Tok::Comma:
            return "','";
        case Tok::Eq:
            return "'='";
        case Tok::ExactEq:
            return "'=='";
        case Tok::Ne:
            return "'<>'";
        case Tok::Lt:
            return "'<'";
        case Tok::Le:
            return "'<='";
        case Tok::Gt:
            return "'>'";
        case Tok::Ge:
            return "'>='";
        case Tok::Contains:
            return "'$'";
    }
    return "?";
}

}  // namespace dbe::expr
