/*
 * Turns the text of a dBase expression into typed nodes appended to a Program, one node per
 * operator, literal, field or call, and returns the index of the top node. Parser keeps one token
 * of lookahead in tok_, pulled from the Lexer by advance(), and descends through one method per
 * precedence level: .OR., .AND., .NOT., comparison, + and -, * and /, unary sign, then primary
 * values. Each level returns a node index, and children are always made before their parent, so a
 * child's index is lower than its parent's. Types are checked as each node is built, so the first
 * type mismatch in reading order is reported at its operator. parse() rejects over-long or blank
 * text before any tokens are read.
 */
#include "expr_parser.h"

#include <algorithm>
#include <cmath>

#include "expr_lexer.h"

namespace dbe::expr {
namespace {

// Only a to z change; bytes outside ASCII are left as they are, so field and function names match
// regardless of ASCII case only.
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Used only to build messages; "?" is reached only by a value outside the four enumerators.
const char* typeName(VType t) {
    switch (t) {
        case VType::Char:
            return "character";
        case VType::Num:
            return "numeric";
        case VType::Date:
            return "date";
        case VType::Logic:
            return "logical";
    }
    return "?";
}

// The constructor reads the first token, so every method starts with tok_ as the current, not yet
// consumed token. The field list and the Program are held by reference and must outlive the
// parser.
class Parser {
  public:
    Parser(std::string_view text, const std::vector<FieldInfo>& fields, Program& prog)
        : text_(text), fields_(fields), prog_(prog), lex_(text) {
        advance();
    }

    // Whatever follows a complete expression is an error: for "A B" the field A parses and then B
    // is reported as unexpected.
    int32_t parseAll() {
        const int32_t n = orExpr();
        if (tok_.kind != Tok::End) fail(tok_.pos, "unexpected " + describe(tok_));
        return n;
    }

  private:
    // Scoped nesting counter: the constructor counts one more level and fails above kMaxDepth, and
    // the destructor gives it back. Only .NOT., unary signs, parentheses and calls recurse into
    // themselves, so only they take a Depth; the binary operators loop instead.
    struct Depth {
        explicit Depth(Parser& p, size_t pos) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail(pos, "expression nested too deeply");
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };

    [[noreturn]] void fail(size_t pos, const std::string& what) const {
        throwCompileError(text_, pos, what);
    }
    void advance() { tok_ = lex_.next(); }
    // The token is consumed only when it matches; otherwise the message names what was found
    // instead.
    void expect(Tok k, const char* what) {
        if (tok_.kind != k)
            fail(tok_.pos, std::string("expected ") + what + ", found " + describe(tok_));
        advance();
    }
    VType type(int32_t n) const { return prog_.node(n).type; }
    uint16_t width(int32_t n) const { return prog_.node(n).width; }

    // The width is the character length the node can produce and is 0 for other types. It is
    // checked before the node is added, so an over-long concatenation or literal is reported at
    // the position given, and the returned index can be used for children of later nodes.
    int32_t make(Op op, VType t, int32_t a = -1, int32_t b = -1, size_t width = 0, size_t pos = 0) {
        if (width > kMaxCharWidth)
            fail(pos, "character value longer than " + std::to_string(kMaxCharWidth));
        Node n;
        n.op = op;
        n.type = t;
        n.a = a;
        n.b = b;
        n.width = static_cast<uint16_t>(width);
        return prog_.add(std::move(n));
    }

    // The message names both types, e.g. ".AND. needs a logical value, not a numeric one".
    void need(int32_t n, VType t, size_t pos, const std::string& where) {
        if (type(n) != t)
            fail(pos,
                 where + " needs a " + typeName(t) + " value, not a " + typeName(type(n)) + " one");
    }

    // Left-associative: A .OR. B .OR. C becomes LOr(LOr(A, B), C). Both operands are parsed before
    // either type is checked.
    int32_t orExpr() {
        int32_t a = andExpr();
        while (tok_.kind == Tok::Or) {
            const size_t pos = tok_.pos;
            advance();
            const int32_t b = andExpr();
            need(a, VType::Logic, pos, ".OR.");
            need(b, VType::Logic, pos, ".OR.");
            a = make(Op::LOr, VType::Logic, a, b);
        }
        return a;
    }

    int32_t andExpr() {
        int32_t a = notExpr();
        while (tok_.kind == Tok::And) {
            const size_t pos = tok_.pos;
            advance();
            const int32_t b = notExpr();
            need(a, VType::Logic, pos, ".AND.");
            need(b, VType::Logic, pos, ".AND.");
            a = make(Op::LAnd, VType::Logic, a, b);
        }
        return a;
    }

    // .NOT. binds looser than comparisons, so .NOT. A = B negates the whole comparison; a long run
    // of .NOT. fails at the depth limit instead of exhausting the stack.
    int32_t notExpr() {
        if (tok_.kind != Tok::Not) return relExpr();
        const size_t pos = tok_.pos;
        Depth d(*this, pos);
        advance();
        const int32_t a = notExpr();
        need(a, VType::Logic, pos, ".NOT.");
        return make(Op::LNot, VType::Logic, a);
    }

    // Returns false for any other token, so relExpr hands back its left operand untouched.
    static bool relational(Tok k, Cmp& c) {
        switch (k) {
            case Tok::Eq:
                c = Cmp::Eq;
                return true;
            case Tok::ExactEq:
                c = Cmp::ExactEq;
                return true;
            case Tok::Ne:
                c = Cmp::Ne;
                return true;
            case Tok::Lt:
                c = Cmp::Lt;
                return true;
            case Tok::Le:
                c = Cmp::Le;
                return true;
            case Tok::Gt:
                c = Cmp::Gt;
                return true;
            case Tok::Ge:
                c = Cmp::Ge;
                return true;
            default:
                return false;
        }
    }

    // One comparison or '$' at most: in A = B = C the second '=' is left over and reported as
    // unexpected by parseAll or by the closing-parenthesis check.
    int32_t relExpr() {
        const int32_t a = addExpr();
        Cmp c{};
        if (tok_.kind == Tok::Contains) {
            const size_t pos = tok_.pos;
            advance();
            const int32_t b = addExpr();
            need(a, VType::Char, pos, "'$'");
            need(b, VType::Char, pos, "'$'");
            return make(Op::LContains, VType::Logic, a, b);
        }
        if (!relational(tok_.kind, c)) return a;
        const size_t pos = tok_.pos;
        const std::string opText = describe(tok_);
        advance();
        const int32_t b = addExpr();
        // Operands of a comparison must share one type; nothing is converted.
        if (type(a) != type(b))
            fail(pos, "cannot compare a " + std::string(typeName(type(a))) + " value with a " +
                          typeName(type(b)) + " one");
        Op op;
        switch (type(a)) {
            case VType::Char:
                op = Op::LCmpChar;
                break;
            case VType::Num:
                op = Op::LCmpNum;
                break;
            case VType::Date:
                op = Op::LCmpDate;
                break;
            default:
                fail(pos, "logical values cannot be compared with " + opText);
        }
        // '==' keeps its own meaning only for character values; for numbers and dates it becomes
        // '='.
        if (c == Cmp::ExactEq && op != Op::LCmpChar) c = Cmp::Eq;
        const int32_t n = make(op, VType::Logic, a, b);
        // make() takes no comparison kind, so it is set on the node afterwards.
        prog_.node(n).cmp = c;
        return n;
    }

    // The result type follows the operand types: two strings concatenate (with '-' moving the left
    // one's trailing blanks to the end), two numbers add or subtract, a date and a number shift
    // the date by days, and two dates subtract to a day count. Any other pair fails.
    int32_t addExpr() {
        int32_t a = mulExpr();
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            const bool plus = tok_.kind == Tok::Plus;
            const size_t pos = tok_.pos;
            advance();
            const int32_t b = mulExpr();
            const VType ta = type(a), tb = type(b);
            if (ta == VType::Char && tb == VType::Char) {
                // Widths are summed in size_t, so 3000 + 2000 = 5000 reaches make() and fails its
                // limit rather than wrapping in 16 bits.
                a = make(plus ? Op::CConcat : Op::CConcatTrim, VType::Char, a, b,
                         size_t(width(a)) + width(b), pos);
            } else if (ta == VType::Num && tb == VType::Num) {
                a = make(plus ? Op::NAdd : Op::NSub, VType::Num, a, b);
            } else if (ta == VType::Date && tb == VType::Num) {
                a = make(plus ? Op::DAddNum : Op::DSubNum, VType::Date, a, b);
            } else if (plus && ta == VType::Num && tb == VType::Date) {
                // Operands are swapped so a DAddNum node always has its date in a and its number
                // in b.
                a = make(Op::DAddNum, VType::Date, b, a);
            } else if (!plus && ta == VType::Date && tb == VType::Date) {
                a = make(Op::NDateDiff, VType::Num, a, b);
            } else {
                fail(pos, std::string("cannot ") + (plus ? "add" : "subtract") + " a " +
                              typeName(ta) + " and a " + typeName(tb) + " value");
            }
        }
        return a;
    }

    int32_t mulExpr() {
        int32_t a = unary();
        while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash) {
            const bool mul = tok_.kind == Tok::Star;
            const size_t pos = tok_.pos;
            advance();
            const int32_t b = unary();
            need(a, VType::Num, pos, mul ? "'*'" : "'/'");
            need(b, VType::Num, pos, mul ? "'*'" : "'/'");
            a = make(mul ? Op::NMul : Op::NDiv, VType::Num, a, b);
        }
        return a;
    }

    // Unary '+' only checks that its operand is numeric and returns it unchanged. A minus on a
    // literal negates the literal in place, so "-5" stays an NLit node that constant() accepts,
    // while "-(5)" also folds because the parenthesis returns the literal's own node.
    int32_t unary() {
        if (tok_.kind != Tok::Minus && tok_.kind != Tok::Plus) return primary();
        const bool minus = tok_.kind == Tok::Minus;
        const size_t pos = tok_.pos;
        Depth d(*this, pos);
        advance();
        const int32_t a = unary();
        need(a, VType::Num, pos, minus ? "unary '-'" : "unary '+'");
        if (!minus) return a;
        if (prog_.node(a).op == Op::NLit) {  // fold, so that STR(x, 10, -1) style checks see it
            prog_.node(a).num = -prog_.node(a).num;
            return a;
        }
        return make(Op::NNeg, VType::Num, a);
    }

    int32_t primary() {
        // The token is copied because advance() overwrites tok_.
        const Token t = tok_;
        switch (t.kind) {
            case Tok::Number: {
                advance();
                const int32_t n = make(Op::NLit, VType::Num);
                prog_.node(n).num = t.number;
                return n;
            }
            case Tok::String: {
                advance();
                // A string literal's width is its byte count, checked against the limit at the
                // literal's position.
                const int32_t n = make(Op::CLit, VType::Char, -1, -1, t.text.size(), t.pos);
                prog_.node(n).lit = t.text;
                return n;
            }
            case Tok::True:
            case Tok::False: {
                advance();
                const int32_t n = make(Op::LLit, VType::Logic);
                // Logical literals keep their value in num as 1 or 0.
                prog_.node(n).num = t.kind == Tok::True ? 1 : 0;
                return n;
            }
            case Tok::LParen: {
                Depth d(*this, t.pos);
                advance();
                const int32_t n = orExpr();
                expect(Tok::RParen, "')'");
                return n;
            }
            case Tok::Ident: {
                advance();
                // A name directly followed by '(' is always taken as a function call, never as a
                // field.
                if (tok_.kind == Tok::LParen) return call(t);
                return field(t);
            }
            default:
                fail(t.pos, "expected a value, found " + describe(t));
        }
    }

    // Fields are searched in order and matched regardless of ASCII case, so with duplicate names
    // the first one wins. N and F fields both read as numbers; any other type letter is refused.
    int32_t field(const Token& t) {
        const std::string name = upperAscii(t.text);
        for (size_t i = 0; i < fields_.size(); ++i) {
            const FieldInfo& f = fields_[i];
            if (upperAscii(f.name) != name) continue;
            Op op;
            VType vt;
            switch (f.type) {
                case 'C':
                    op = Op::CField;
                    vt = VType::Char;
                    break;
                case 'N':
                case 'F':
                    op = Op::NField;
                    vt = VType::Num;
                    break;
                case 'D':
                    op = Op::DField;
                    vt = VType::Date;
                    break;
                case 'L':
                    op = Op::LField;
                    vt = VType::Logic;
                    break;
                default:
                    fail(t.pos, "field " + f.name + " of type " + std::string(1, f.type) +
                                    " cannot be used in an expression");
            }
            // Offset 0 is refused: byte 0 of a record is the one DELETED() reads as the deletion
            // mark.
            if (f.offset == 0 || f.width == 0)
                fail(t.pos, "field " + f.name + " has no place in the record");
            // Only character fields carry a width; the field's index, offset and width go on the
            // node so evaluation reads the record bytes directly.
            const int32_t n = make(op, vt, -1, -1, vt == VType::Char ? f.width : 0, t.pos);
            Node& x = prog_.node(n);
            x.field = static_cast<int32_t>(i);
            x.offset = f.offset;
            x.fieldWidth = f.width;
            return n;
        }
        fail(t.pos, "unknown field " + t.text);
    }

    // A whole-number constant argument (widths, positions).
    int constant(int32_t n, size_t pos, const std::string& what, int lo, int hi) {
        // Only a literal counts, including a literal negated by unary(): "5+1" is an NAdd node and
        // fails, as does 2.5 (not whole) or any value outside lo to hi.
        const Node& x = prog_.node(n);
        if (x.op != Op::NLit || x.num != std::floor(x.num) || x.num < lo || x.num > hi)
            fail(pos, what + " must be a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi));
        return static_cast<int>(x.num);
    }

    // Arguments are parsed as full expressions, with the position of each kept for messages; "F()"
    // gives no arguments. The count and types are checked only after the closing parenthesis.
    int32_t call(const Token& nameTok) {
        const std::string name = upperAscii(nameTok.text);
        Depth d(*this, nameTok.pos);
        advance();  // '('
        std::vector<int32_t> args;
        std::vector<size_t> argPos;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                argPos.push_back(tok_.pos);
                args.push_back(orExpr());
                if (tok_.kind != Tok::Comma) break;
                advance();
            }
        }
        expect(Tok::RParen, "')' or ','");
        // Messages read "takes 1 argument" or "takes 1 to 3 arguments".
        auto arity = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi)
                fail(nameTok.pos,
                     name + "() takes " +
                         (lo == hi ? std::to_string(lo)
                                   : std::to_string(lo) + " to " + std::to_string(hi)) +
                         " argument" + (hi == 1 ? "" : "s"));
        };
        auto arg = [&](size_t i, VType t) {
            need(args[i], t, argPos[i], name + "()");
            return args[i];
        };
        // TRIM and RTRIM both become CRTrim. The result keeps the argument's width as its maximum,
        // since trimming only shortens at run time.
        if (name == "UPPER" || name == "TRIM" || name == "RTRIM" || name == "LTRIM" ||
            name == "ALLTRIM") {
            arity(1, 1);
            const int32_t a = arg(0, VType::Char);
            const Op op = name == "UPPER"     ? Op::CUpper
                          : name == "LTRIM"   ? Op::CLTrim
                          : name == "ALLTRIM" ? Op::CAllTrim
                                              : Op::CRTrim;
            return make(op, VType::Char, a, -1, width(a));
        }
        if (name == "DTOS") {
            arity(1, 1);
            return make(Op::CDtos, VType::Char, arg(0, VType::Date), -1, 8);
        }
        // Width defaults to 10 and decimals to 0; both must be literals, and the node's width is
        // the STR() width.
        if (name == "STR") {
            arity(1, 3);
            const int32_t a = arg(0, VType::Num);
            const int w =
                args.size() > 1 ? constant(args[1], argPos[1], "the STR() width", 1, 255) : 10;
            const int dec =
                args.size() > 2 ? constant(args[2], argPos[2], "the STR() decimals", 0, 18) : 0;
            const int32_t n = make(Op::CStr, VType::Char, a, -1, size_t(w));
            prog_.node(n).i1 = w;
            prog_.node(n).i2 = dec;
            return n;
        }
        // LEFT(s, n) becomes the same node as SUBSTR(s, 1, n). A missing SUBSTR length is set to
        // kMaxCharWidth, which takes everything after the start. For a 10-byte field, SUBSTR(x, 4,
        // 20) gives from = 3 and width min(20, 7) = 7; SUBSTR(x, 12) gives width 0. The node
        // stores the start zero-based.
        if (name == "SUBSTR" || name == "LEFT") {
            const bool left = name == "LEFT";
            if (left)
                arity(2, 2);
            else
                arity(2, 3);
            const int32_t a = arg(0, VType::Char);
            const size_t w = width(a);
            int start = 1;
            int len = static_cast<int>(kMaxCharWidth);
            if (left) {
                len = constant(args[1], argPos[1], "the LEFT() length", 0, int(kMaxCharWidth));
            } else {
                start = constant(args[1], argPos[1], "the SUBSTR() start", 1, int(kMaxCharWidth));
                if (args.size() > 2)
                    len =
                        constant(args[2], argPos[2], "the SUBSTR() length", 0, int(kMaxCharWidth));
            }
            const size_t from = static_cast<size_t>(start - 1);
            const size_t rw = from >= w ? 0 : std::min(static_cast<size_t>(len), w - from);
            const int32_t n = make(Op::CSubstr, VType::Char, a, -1, rw);
            prog_.node(n).i1 = start - 1;
            prog_.node(n).i2 = len;
            return n;
        }
        if (name == "RIGHT") {
            arity(2, 2);
            const int32_t a = arg(0, VType::Char);
            const int len =
                constant(args[1], argPos[1], "the RIGHT() length", 0, int(kMaxCharWidth));
            // RIGHT's width is the smaller of its length and the argument's width, e.g. RIGHT(x,
            // 30) on a 10-byte field gives 10.
            const int32_t n = make(Op::CRight, VType::Char, a, -1,
                                   std::min(static_cast<size_t>(len), size_t(width(a))));
            prog_.node(n).i1 = len;
            return n;
        }
        // The condition must be logical and both branches must share one type. The third child is
        // stored in c after make(), which only takes two; the width is the wider branch, which is
        // 0 unless both are character.
        if (name == "IIF") {
            arity(3, 3);
            need(args[0], VType::Logic, argPos[0], "the IIF() condition");
            const VType t = type(args[1]);
            if (type(args[2]) != t)
                fail(argPos[2], "IIF() needs two values of one type, not a " +
                                    std::string(typeName(t)) + " and a " + typeName(type(args[2])));
            const Op op = t == VType::Char   ? Op::CIif
                          : t == VType::Num  ? Op::NIif
                          : t == VType::Date ? Op::DIif
                                             : Op::LIif;
            const int32_t n =
                make(op, t, args[0], args[1], std::max(width(args[1]), width(args[2])));
            prog_.node(n).c = args[2];
            return n;
        }
        if (name == "VAL") {
            arity(1, 1);
            return make(Op::NVal, VType::Num, arg(0, VType::Char));
        }
        if (name == "DELETED") {
            arity(0, 0);
            return make(Op::LDeleted, VType::Logic);
        }
        fail(nameTok.pos, "unknown function " + nameTok.text + "()");
    }

    std::string_view text_;
    const std::vector<FieldInfo>& fields_;
    Program& prog_;
    Lexer lex_;
    Token tok_;
    int depth_ = 0;
};

}  // namespace

// Length is checked first, and the message quotes at most the first 60 bytes of the text. Text of
// only blanks, tabs and line ends is reported as an empty expression rather than as a missing
// value.
Parsed parse(std::string_view text, const std::vector<FieldInfo>& fields) {
    if (text.size() > kMaxTextLength)
        throwCompileError(text.substr(0, 60), 0,
                          "longer than " + std::to_string(kMaxTextLength) + " characters");
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throwCompileError(text, 0, "empty expression");
    Parsed r;
    Parser p(text, fields, r.program);
    r.root = p.parseAll();
    return r;
}

}  // namespace dbe::expr
