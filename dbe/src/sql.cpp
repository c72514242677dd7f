/*
 * Turns a statement text into a Statement in two passes. tokenize() splits the whole text into
 * tokens, each with its byte position, and always ends the vector with one End token. Parser then
 * walks that vector with one token of lookahead, accepting only the two statement shapes and
 * filling the fields each one needs. Every error at either stage goes through fail(), so parse()
 * either returns a complete Statement or throws Error(SqlSyntax) with the text, the position and
 * the reason.
 */
#include "sql.h"

#include <vector>

#include "dbe/error.h"

namespace dbe::sql {
namespace {

// End is also the default kind of a Token. tokenize() pushes exactly one End as the last token,
// which is what keeps the parser's lookahead inside the vector.
enum class Tok { End, Name, Number, Text, Star, LParen, RParen, Comma, Eq, NotEq, Semicolon };

struct Token {
    Tok kind = Tok::End;
    size_t pos = 0;
    // For Text the surrounding quotes are gone and a doubled quote is kept once: the literal
    // "a""b" is stored as a"b.
    std::string text;  // a name as written, or a literal's bytes
};

// Only ASCII letters and '_' start or continue a name. Bytes above 0x7F, such as Windows-1251
// letters, reach the error branch of tokenize() when they stand outside a literal.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Upper-cases ASCII only; other bytes pass unchanged, which is enough for comparing keywords.
std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// pos is 0-based, and the message adds one: an error at the first character reads "position 1".
// The error's context holds the statement and the reason.
[[noreturn]] void fail(std::string_view sql, size_t pos, const std::string& what) {
    const std::string msg = "SQL error in \"" + std::string(sql) + "\" at position " +
                            std::to_string(pos + 1) + ": " + what + ".";
    throw Error(code::SqlSyntax, {std::string(sql), what}, msg);
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    for (;;) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
        Token t;
        // pos is taken after the blanks are skipped, so the End token of "SELECT " points at the
        // text's length, one past the last character.
        t.pos = i;
        if (i >= s.size()) {
            out.push_back(t);
            return out;
        }
        const char c = s[i];
        if (isLetter(c)) {
            size_t e = i + 1;
            while (e < s.size() && (isLetter(s[e]) || isDigit(s[e]))) ++e;
            t.kind = Tok::Name;
            t.text = std::string(s.substr(i, e - i));
            i = e;
        } else if (isDigit(c)) {
            size_t e = i + 1;
            while (e < s.size() && (isDigit(s[e]) || s[e] == '.')) ++e;
            t.kind = Tok::Number;
            t.text = std::string(s.substr(i, e - i));
            i = e;
        } else if (c == '"') {
            t.kind = Tok::Text;
            size_t e = i + 1;
            // A quote followed by another quote is an escaped quote; a single quote ends the
            // literal. For "ab""c" the loop collects ab"c and stops at the last quote. A literal
            // with no closing quote fails at the position of its opening quote.
            for (;;) {
                if (e >= s.size()) fail(s, i, "the text literal is not closed");
                if (s[e] == '"') {
                    if (e + 1 < s.size() && s[e + 1] == '"') {
                        t.text += '"';
                        e += 2;
                        continue;
                    }
                    break;
                }
                t.text += s[e++];
            }
            // Steps past the closing quote.
            i = e + 1;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '>') {
            t.kind = Tok::NotEq;
            i += 2;
        } else if (c == '*' || c == '(' || c == ')' || c == ',' || c == '=' || c == ';') {
            t.kind = c == '*'   ? Tok::Star
                     : c == '(' ? Tok::LParen
                     : c == ')' ? Tok::RParen
                     : c == ',' ? Tok::Comma
                     : c == '=' ? Tok::Eq
                                : Tok::Semicolon;
            ++i;
        } else if (c == '\'') {
            fail(s, i, "text literals are written in double quotes");
        } else {
            const auto b = static_cast<unsigned char>(c);
            // Any other printable ASCII character is an error. The message names it together with
            // the comparison characters that follow, so "a != b" reports "!=" rather than "!".
            if (b >= 0x21 && b < 0x7F) {
                size_t e = i + 1;  // name the whole operator ("!=", "<=", ">")
                while (e < s.size() && (s[e] == '=' || s[e] == '<' || s[e] == '>' || s[e] == '!'))
                    ++e;
                std::string what(1, '"');
                what.append(s.substr(i, e - i));
                what += "\" is not understood";
                fail(s, i, what);
            }
            // A control byte or a byte above 0x7E is reported by its value as two upper-case hex
            // digits.
            static const char* hex = "0123456789ABCDEF";
            fail(s, i, std::string("unexpected byte 0x") + hex[b >> 4] + hex[b & 15]);
        }
        out.push_back(std::move(t));
    }
}

// Holds the token vector and a read index. pos_ never moves past the final End token, so peek()
// always has a token to return.
class Parser {
  public:
    explicit Parser(std::string_view sql) : sql_(sql), toks_(tokenize(sql)) {}

    // The first token chooses the statement shape, and each shape is then checked token by token.
    // After it, one optional ';' may follow, and then only the end of the text.
    Statement statement() {
        Statement st;
        const Token& first = peek();
        if (isKeyword(first, "UPDATE")) {
            next();
            st.kind = StatementKind::Update;
            st.table = name("a table name");
            keyword("SET");
            st.setField = name("a field name");
            expect(Tok::Eq, "\"=\"");
            st.setValue = text("a text literal in double quotes");
            // A WHERE clause and a second assignment get their own messages; any other trailing
            // token is caught by the common end check below.
            if (isKeyword(peek(), "WHERE")) fail(sql_, peek().pos, "UPDATE takes no WHERE clause");
            if (peek().kind == Tok::Comma)
                fail(sql_, peek().pos, "only one assignment is supported");
        } else if (isKeyword(first, "SELECT")) {
            next();
            st.kind = StatementKind::SelectCount;
            keyword("COUNT");
            expect(Tok::LParen, "\"(\"");
            expect(Tok::Star, "\"*\"");
            expect(Tok::RParen, "\")\"");
            st.resultName = "COUNT";
            // The result name may be given with AS, given bare, or left out. FROM is excluded from
            // the bare case, so "SELECT COUNT(*) FROM t WHERE ..." keeps the name "COUNT".
            if (isKeyword(peek(), "AS")) {
                next();
                st.resultName = name("a result name");
            } else if (peek().kind == Tok::Name && !isKeyword(peek(), "FROM")) {
                st.resultName = name("a result name");
            }
            keyword("FROM");
            st.table = name("a table name");
            keyword("WHERE");
            st.whereField = name("a field name");
            expect(Tok::NotEq, "\"<>\"");
            // The position is saved before text() consumes the literal, so the error for a
            // non-empty literal points at the literal itself.
            const size_t litPos = peek().pos;
            const std::string lit = text("\"\"");
            if (!lit.empty())
                fail(sql_, litPos, "only comparisons with the empty text \"\" are supported");
        } else {
            fail(sql_, first.pos, "expected UPDATE or SELECT, found " + describe(first));
        }
        if (peek().kind == Tok::Semicolon) next();
        if (peek().kind != Tok::End)
            fail(sql_, peek().pos, "unexpected " + describe(peek()) + " after the statement");
        return st;
    }

  private:
    const Token& peek() const { return toks_[pos_]; }
    // Returns the current token and advances, except on the last token (End). Calling it again at
    // the end keeps returning End.
    const Token& next() {
        const Token& t = toks_[pos_];
        if (pos_ + 1 < toks_.size()) ++pos_;
        return t;
    }
    // A keyword is a Name token compared without letter case: "select", "Select" and "SELECT" all
    // match.
    static bool isKeyword(const Token& t, const char* kw) {
        return t.kind == Tok::Name && upper(t.text) == kw;
    }
    static std::string describe(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "the end of the statement";
            case Tok::Name:
                return "\"" + t.text + "\"";
            case Tok::Number:
                return "the number " + t.text;
            case Tok::Text:
                return "the text literal \"" + t.text + "\"";
            case Tok::Star:
                return "\"*\"";
            case Tok::LParen:
                return "\"(\"";
            case Tok::RParen:
                return "\")\"";
            case Tok::Comma:
                return "\",\"";
            case Tok::Eq:
                return "\"=\"";
            case Tok::NotEq:
                return "\"<>\"";
            case Tok::Semicolon:
                return "\";\"";
        }
        return "?";
    }
    // keyword(), expect(), name() and text() share one pattern: check the lookahead, throw
    // "expected X, found Y" at its position, otherwise consume it.
    void keyword(const char* kw) {
        if (!isKeyword(peek(), kw))
            fail(sql_, peek().pos, std::string("expected ") + kw + ", found " + describe(peek()));
        next();
    }
    void expect(Tok k, const char* what) {
        if (peek().kind != k)
            fail(sql_, peek().pos, std::string("expected ") + what + ", found " + describe(peek()));
        next();
    }
    std::string name(const char* what) {
        if (peek().kind != Tok::Name)
            fail(sql_, peek().pos, std::string("expected ") + what + ", found " + describe(peek()));
        return next().text;
    }
    std::string text(const char* what) {
        if (peek().kind != Tok::Text)
            fail(sql_, peek().pos, std::string("expected ") + what + ", found " + describe(peek()));
        return next().text;
    }

    // A view of the caller's text; parse() uses the Parser only for the duration of its own call.
    std::string_view sql_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

}  // namespace

// The temporary Parser lives only for this call, so the view of text never outlives the caller's
// string.
Statement parse(std::string_view text) {
    return Parser(text).statement();
}

}  // namespace dbe::sql
