/*
 * Evaluates a parsed Program against the bytes of one record. There is one evaluator per result
 * type: evalChar appends to a caller's string, evalNum returns a double, evalDate yields a Julian
 * day and returns false when no date is present, and evalLogic returns a bool. Character work is
 * done in place at the end of a shared string: each case remembers where its output starts and
 * trims, cuts or rotates only from there, and comparisons and IIF() conditions append their
 * operands past the caller's content and shrink the string back afterwards. Helpers read numbers
 * and dates straight from record text and format STR() and DTOS() output.
 */
#include "expr_program.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbe/date.h"

namespace dbe::expr {
namespace {

// appendDtos blanks any Julian day outside these bounds, such as the result of date arithmetic
// that leaves years 1 to 9999.
constexpr double kFirstJdn = 1721426;  // 0001-01-01
constexpr double kLastJdn = 5373484;   // 9999-12-31

// Three-way byte comparison of a (blank-padded to n) with b over n bytes.
int comparePadded(const char* a, size_t la, const char* b, size_t n) {
    // Only the n bytes of b are compared, so a is cut or padded to them: "ABC" against "AB" gives
    // 0, and "A" against "AB" compares ' ' with 'B' and gives -1.
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(i < la ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// Only the blank byte 0x20 is trimmed; tabs and other bytes stay.
size_t trimmedLength(const char* s, size_t n) {
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// DTOS of a date field straight from its text: a valid date's 8 digits are its DTOS.
void appendDtosField(const uint8_t* p, size_t width, std::string& out) {
    // The first 8 bytes must all be digits, read as year (4), month (2) and day (2), with year and
    // day checked before the raw bytes are copied unchanged. A field shorter than 8 bytes or
    // failing any check gives 8 blanks.
    if (width >= 8) {
        int v[3] = {0, 0, 0};
        const int len[3] = {4, 2, 2};
        bool ok = true;
        for (int k = 0, i = 0; k < 3 && ok; ++k)
            for (int j = 0; j < len[k]; ++j, ++i) {
                if (p[i] < '0' || p[i] > '9') {
                    ok = false;
                    break;
                }
                v[k] = v[k] * 10 + (p[i] - '0');
            }
        if (ok && v[0] >= 1 && v[2] >= 1 && v[2] <= daysInMonth(v[0], v[1])) {
            out.append(reinterpret_cast<const char*>(p), 8);
            return;
        }
    }
    out.append(8, ' ');
}

// Work space for the condition of an IIF() with a numeric or date result; conditions leave
// it as found, so nested uses share it.
std::string& iifScratch() {
    // thread_local, so threads evaluating at once each have their own work space.
    thread_local std::string s;
    return s;
}

// ExactEq acts as Eq here: exact string matching is decided before this is called, and the parser
// turns '==' into '=' for other types.
bool applyCmp(Cmp c, int r) {
    switch (c) {
        case Cmp::Eq:
        case Cmp::ExactEq:
            return r == 0;
        case Cmp::Ne:
            return r != 0;
        case Cmp::Lt:
            return r < 0;
        case Cmp::Le:
            return r <= 0;
        case Cmp::Gt:
            return r > 0;
        case Cmp::Ge:
            return r >= 0;
    }
    return false;
}

}  // namespace

int32_t Program::add(Node n) {
    nodes_.push_back(std::move(n));
    return static_cast<int32_t>(nodes_.size() - 1);
}

// Skips leading blanks, keeps a '-' but drops a '+', then copies digits and at most one point,
// stopping at the first other byte: " -12.5 " gives "-12.5" (5 bytes), "1.2.3" gives "1.2". Text
// with no digit, such as "  -" or ".", returns 0. buf needs room for width bytes.
size_t numberTextFromField(const uint8_t* p, size_t width, char* buf) {
    size_t i = 0;
    while (i < width && p[i] == ' ') ++i;
    size_t n = 0;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        if (p[i] == '-') buf[n++] = '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < width; ++i) {
        const char c = static_cast<char>(p[i]);
        if (c >= '0' && c <= '9') {
            buf[n++] = c;
            digits = true;
        } else if (c == '.' && !point) {
            buf[n++] = c;
            point = true;
        } else {
            break;
        }
    }
    return digits ? n : 0;
}

// The stack buffer serves fields up to 62 bytes; wider ones use a heap string. No digits gives 0,
// and v starts at 0 so a text from_chars cannot parse also gives 0.
double numberFromField(const uint8_t* p, size_t width) {
    char small[64];
    std::string big;
    char* buf = small;
    if (width + 2 > sizeof small) {
        big.resize(width + 2);
        buf = big.data();
    }
    const size_t n = numberTextFromField(p, width, buf);
    if (n == 0) return 0;
    double v = 0;
    std::from_chars(buf, buf + n, v);
    return v;
}

// Only the first 8 bytes are parsed; false means the field holds no date Date::fromDbf accepts,
// such as blanks.
bool dateFromField(const uint8_t* p, size_t width, double& jdn) {
    if (width < 8) return false;
    auto d = Date::fromDbf(std::string_view(reinterpret_cast<const char*>(p), 8));
    if (!d) return false;
    jdn = static_cast<double>(d->julianDay());
    return true;
}

// Tries the asked decimals and then fewer until the text fits. For 123.456 with 2 decimals: width
// 6 gives "123.46", width 5 gives "123.5", width 3 gives "123", width 2 fits nothing and gives
// "**". Values that are not finite or reach 1e20 also fill the width with '*'. Shorter text is
// right-aligned with blanks.
void appendStr(double v, int width, int decimals, std::string& out) {
    if (std::isfinite(v) && std::fabs(v) < 1e20) {
        char buf[64];
        for (int d = decimals; d >= 0; --d) {
            const double scale = std::pow(10.0, d);
            double r = std::round(v * scale) / scale;
            if (r == 0) r = 0;  // no "-0"
            const int n = std::snprintf(buf, sizeof buf, "%.*f", d, r);
            if (n > 0 && n <= width) {
                out.append(static_cast<size_t>(width - n), ' ');
                out.append(buf, static_cast<size_t>(n));
                return;
            }
        }
    }
    out.append(static_cast<size_t>(width), '*');
}

void appendDtos(bool present, double jdn, std::string& out) {
    if (!present || !(jdn >= kFirstJdn && jdn <= kLastJdn)) {
        out.append(8, ' ');
        return;
    }
    int y, m, d;
    Date::fromJulianDay(static_cast<int64_t>(jdn)).ymd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    out.append(buf, 8);
}

// Appends only; p marks where this node's output starts and each case works on bytes from p to the
// end.
void Program::evalChar(int32_t n, const uint8_t* rec, std::string& out) const {
    const Node& x = node(n);
    const size_t p = out.size();
    switch (x.op) {
        case Op::CField:
            out.append(reinterpret_cast<const char*>(rec) + x.offset, x.fieldWidth);
            return;
        case Op::CLit:
            out.append(x.lit);
            return;
        case Op::CConcat:
            evalChar(x.a, rec, out);
            evalChar(x.b, rec, out);
            return;
        // For "AB  " and "CD", out holds "AB  CD"; the rotate moves "CD" in front of the left
        // value's trailing blanks, giving "ABCD  ", so the length stays the sum the parser
        // declared.
        case Op::CConcatTrim: {
            evalChar(x.a, rec, out);
            const size_t q = out.size();
            evalChar(x.b, rec, out);
            const size_t t = p + trimmedLength(out.data() + p, q - p);
            std::rotate(out.begin() + static_cast<std::ptrdiff_t>(t),
                        out.begin() + static_cast<std::ptrdiff_t>(q), out.end());
            return;
        }
        // The table is indexed by byte value, so every byte of the result is mapped, not only
        // ASCII letters.
        case Op::CUpper: {
            evalChar(x.a, rec, out);
            const auto& up = *upper_;
            for (size_t i = p; i < out.size(); ++i)
                out[i] = static_cast<char>(up[static_cast<unsigned char>(out[i])]);
            return;
        }
        case Op::CRTrim:
            evalChar(x.a, rec, out);
            out.resize(p + trimmedLength(out.data() + p, out.size() - p));
            return;
        case Op::CLTrim:
        // ALLTRIM trims the right first, then both kinds erase the leading blanks.
        case Op::CAllTrim: {
            evalChar(x.a, rec, out);
            if (x.op == Op::CAllTrim) out.resize(p + trimmedLength(out.data() + p, out.size() - p));
            size_t s = p;
            while (s < out.size() && out[s] == ' ') ++s;
            out.erase(p, s - p);
            return;
        }
        // i1 is the zero-based start; a start at or past the end gives an empty result, and i2
        // caps the bytes kept after it.
        case Op::CSubstr: {
            evalChar(x.a, rec, out);
            const size_t len = out.size() - p;
            const auto start = static_cast<size_t>(x.i1);
            if (start >= len) {
                out.resize(p);
                return;
            }
            const size_t take = std::min(static_cast<size_t>(x.i2), len - start);
            out.erase(p, start);
            out.resize(p + take);
            return;
        }
        case Op::CRight: {
            evalChar(x.a, rec, out);
            const size_t len = out.size() - p;
            // Keeps the last i1 bytes, or all when the value is shorter.
            const size_t take = std::min(static_cast<size_t>(x.i1), len);
            out.erase(p, len - take);
            return;
        }
        // A date field's DTOS comes straight from its text, skipping the Julian-day round trip;
        // any other date goes through evalDate.
        case Op::CDtos: {
            const Node& d = node(x.a);
            if (d.op == Op::DField) {
                appendDtosField(rec + d.offset, d.fieldWidth, out);
                return;
            }
            double j = 0;
            const bool present = evalDate(x.a, rec, j);
            appendDtos(present, j, out);
            return;
        }
        case Op::CIif:
            // The condition uses the end of out as its work space and leaves it as found.
            evalChar(evalLogic(x.a, rec, out) ? x.b : x.c, rec, out);
            return;
        case Op::CStr:
            appendStr(evalNum(x.a, rec), x.i1, x.i2, out);
            return;
        default:
            return;  // the parser types every node; other ops never reach here
    }
}

double Program::evalNum(int32_t n, const uint8_t* rec) const {
    const Node& x = node(n);
    switch (x.op) {
        case Op::NField:
            return numberFromField(rec + x.offset, x.fieldWidth);
        case Op::NLit:
            return x.num;
        case Op::NAdd:
            return evalNum(x.a, rec) + evalNum(x.b, rec);
        case Op::NSub:
            return evalNum(x.a, rec) - evalNum(x.b, rec);
        case Op::NMul:
            return evalNum(x.a, rec) * evalNum(x.b, rec);
        case Op::NDiv: {
            // Division by zero gives 0 rather than an infinity no key can hold.
            const double d = evalNum(x.b, rec);
            return d == 0 ? 0 : evalNum(x.a, rec) / d;
        }
        case Op::NNeg:
            return -evalNum(x.a, rec);
        case Op::NVal: {
            // Nested VAL() calls share the buffer, each working past what is already there.
            thread_local std::string buf;
            const size_t p = buf.size();
            evalChar(x.a, rec, buf);
            const double v =
                numberFromField(reinterpret_cast<const uint8_t*>(buf.data()) + p, buf.size() - p);
            buf.resize(p);
            return v;
        }
        // evalNum has no string of its own, so the condition works in the shared scratch string.
        case Op::NIif:
            return evalNum(evalLogic(x.a, rec, iifScratch()) ? x.b : x.c, rec);
        // Gives 0 when either date is absent.
        case Op::NDateDiff: {
            double a = 0, b = 0;
            const bool ha = evalDate(x.a, rec, a);
            const bool hb = evalDate(x.b, rec, b);
            return ha && hb ? a - b : 0;
        }
        default:
            return 0;
    }
}

// false means no date; it passes up through IIF() and day arithmetic unchanged.
bool Program::evalDate(int32_t n, const uint8_t* rec, double& jdn) const {
    const Node& x = node(n);
    switch (x.op) {
        case Op::DField:
            return dateFromField(rec + x.offset, x.fieldWidth, jdn);
        case Op::DIif:
            return evalDate(evalLogic(x.a, rec, iifScratch()) ? x.b : x.c, rec, jdn);
        case Op::DAddNum:
        case Op::DSubNum: {
            if (!evalDate(x.a, rec, jdn)) return false;
            // The day count is truncated toward zero (2.9 gives 2, -2.9 gives -2), and a count
            // that is not finite shifts by nothing.
            double k = std::trunc(evalNum(x.b, rec));
            if (!std::isfinite(k)) k = 0;
            jdn += x.op == Op::DAddNum ? k : -k;
            return true;
        }
        default:
            return false;
    }
}

// Comparisons append both operands to scratch past its current content and shrink it back, so the
// caller's bytes are kept.
bool Program::evalLogic(int32_t n, const uint8_t* rec, std::string& scratch) const {
    const Node& x = node(n);
    switch (x.op) {
        case Op::LField: {
            // Only the field's first byte counts: T, t, Y or y is true, anything else, including a
            // blank, is false.
            const auto c = rec[x.offset];
            return c == 'T' || c == 't' || c == 'Y' || c == 'y';
        }
        case Op::LIif:
            return evalLogic(evalLogic(x.a, rec, scratch) ? x.b : x.c, rec, scratch);
        case Op::LLit:
            return x.num != 0;
        case Op::LDeleted:
            return rec[0] == '*';
        case Op::LNot:
            return !evalLogic(x.a, rec, scratch);
        case Op::LAnd:
            // Short-circuit: the right operand is not evaluated when the left decides.
            return evalLogic(x.a, rec, scratch) && evalLogic(x.b, rec, scratch);
        case Op::LOr:
            return evalLogic(x.a, rec, scratch) || evalLogic(x.b, rec, scratch);
        case Op::LCmpNum: {
            const double a = evalNum(x.a, rec), b = evalNum(x.b, rec);
            return applyCmp(x.cmp, a < b ? -1 : (a > b ? 1 : 0));
        }
        case Op::LCmpDate: {
            // An empty date compares as day 0, below every date, as blanks sort first.
            double a = 0, b = 0;
            if (!evalDate(x.a, rec, a)) a = 0;
            if (!evalDate(x.b, rec, b)) b = 0;
            return applyCmp(x.cmp, a < b ? -1 : (a > b ? 1 : 0));
        }
        case Op::LCmpChar:
        case Op::LContains: {
            const size_t p = scratch.size();
            evalChar(x.a, rec, scratch);
            const size_t q = scratch.size();
            evalChar(x.b, rec, scratch);
            // The pointers are taken only after both operands are appended, since appending can
            // move the string's bytes.
            const char* a = scratch.data() + p;
            const size_t la = q - p;
            const char* b = scratch.data() + q;
            const size_t lb = scratch.size() - q;
            bool r;
            if (x.op == Op::LContains) {
                // a $ b: a occurs in b; an empty a occurs nowhere.
                r = la > 0 &&
                    std::string_view(b, lb).find(std::string_view(a, la)) != std::string_view::npos;
            } else if (x.cmp == Cmp::ExactEq) {
                // Trailing blanks are ignored on both sides, so "AB " == "AB" holds but "AB" ==
                // "ABC" does not.
                const size_t ta = trimmedLength(a, la), tb = trimmedLength(b, lb);
                r = ta == tb && std::memcmp(a, b, ta) == 0;
            } else {
                // dBase with SET EXACT OFF: the left value is compared over the length of the
                // right one (so "ABC" = "AB" holds), blank-padded when shorter.
                r = applyCmp(x.cmp, comparePadded(a, la, b, lb));
            }
            // Restores scratch to its length before this comparison.
            scratch.resize(p);
            return r;
        }
        default:
            return false;
    }
}

}  // namespace dbe::expr
