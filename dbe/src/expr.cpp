/*
 * Compiles dBase index key expressions and FOR conditions into a Program through parse(), then
 * evaluates them on raw record buffers. KeyExpr::compile fixes the key type and length from the
 * root node's value type. When the key is built only from plain field terms, it also records
 * segments that keyFromValues() later uses to turn per-field value texts into a search key.
 * Condition::compile only checks for a logical result. An uncompiled object (root -1) yields an
 * empty key or a true condition.
 */
#include "expr.h"

#include "dbe/date.h"
#include "dbe/error.h"
#include "dbe/formats.h"
#include "expr_lexer.h"
#include "expr_parser.h"

namespace dbe::expr {
namespace {

constexpr size_t kMaxCharKey = 100;

// Visits the node before its children a, b and c, so field indices come out in expression order; a
// field used twice is listed twice.
void collectFields(const Program& prog, int32_t n, std::vector<int>& out) {
    const Node& x = prog.node(n);
    if (x.field >= 0) out.push_back(x.field);
    if (x.a >= 0) collectFields(prog, x.a, out);
    if (x.b >= 0) collectFields(prog, x.b, out);
    if (x.c >= 0) collectFields(prog, x.c, out);
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A date value given as "YYYYMMDD" or in the short date format; nullopt for blank text.
std::optional<Date> dateFromValue(std::string_view value, const std::string& fieldName) {
    const std::string_view v = trimBlanks(value);
    if (v.empty()) return std::nullopt;
    std::optional<Date> d;
    // Exactly eight digits are read as the stored dBase form; any other text goes to the
    // short-date parser.
    if (v.size() == 8 && v.find_first_not_of("0123456789") == std::string_view::npos)
        d = Date::fromDbf(v);
    else
        d = parseDate(v);
    if (!d)
        throw Error(code::InvalidConversion, {std::string(value), fieldName},
                    "\"" + std::string(value) + "\" is no valid date for field " + fieldName + ".");
    return d;
}

}  // namespace

KeyExpr KeyExpr::compile(std::string_view text, const std::vector<FieldInfo>& fields,
                         CodePage codePage) {
    Parsed p = parse(text, fields);
    p.program.setCodePage(codePage);
    KeyExpr k;
    k.text_ = std::string(text);
    const Node& root = p.program.node(p.root);
    switch (root.type) {
        case VType::Char:
            k.type_ = keys::KeyType::Char;
            // The root's width from parsing becomes the fixed key length that evaluate() pads or
            // cuts to.
            k.keyLength_ = root.width;
            if (k.keyLength_ == 0) throwCompileError(text, 0, "the key is always empty");
            if (k.keyLength_ > kMaxCharKey)
                throwCompileError(text, 0,
                                  "the key is " + std::to_string(k.keyLength_) +
                                      " bytes long; character keys hold at most " +
                                      std::to_string(kMaxCharKey));
            break;
        case VType::Num:
            k.type_ = keys::KeyType::Numeric;
            k.keyLength_ = keys::kNumericKeyLen;
            // A key that is a single numeric field is later built from the field's text rather
            // than from a double.
            k.singleNumericField_ = root.op == Op::NField;
            break;
        case VType::Date:
            k.type_ = keys::KeyType::Date;
            k.keyLength_ = keys::kDateKeyLen;
            break;
        case VType::Logic:
            throwCompileError(text, 0, "a logical expression cannot be an index key");
    }
    k.prog_ = std::move(p.program);
    k.root_ = p.root;
    collectFields(k.prog_, k.root_, k.keyFields_);
    for (const auto& f : fields) k.fieldNames_.push_back(f.name);

    const Node& r = k.prog_.node(k.root_);
    // A lone numeric or date field gives one whole-key segment. A character expression is split by
    // collectSegments, and any unsupported term clears the list, which makes the key unsearchable.
    // Other numeric and date expressions get no segments at all.
    if (r.op == Op::NField)
        k.segments_.push_back({Segment::Number, r.field, r.fieldWidth});
    else if (r.op == Op::DField)
        k.segments_.push_back({Segment::DateKey, r.field, r.fieldWidth});
    else if (r.type == VType::Char && !k.collectSegments(k.root_, false))
        k.segments_.clear();
    return k;
}

bool KeyExpr::collectSegments(int32_t n, bool underUpper) {
    const Node& x = prog_.node(n);
    switch (x.op) {
        case Op::CConcat:
            // Both sides must split; a failure on the left stops before the right side is visited.
            return collectSegments(x.a, underUpper) && collectSegments(x.b, underUpper);
        case Op::CField:
            segments_.push_back({Segment::Chars, x.field, x.fieldWidth});
            return true;
        case Op::CUpper:
            // UPPER adds no segment, because keyFromValues leaves upper-casing to callers. It only
            // marks that a DTOS beneath it cannot be split.
            return collectSegments(x.a, true);
        case Op::CDtos: {
            const Node& d = prog_.node(x.a);
            if (underUpper || d.op != Op::DField) return false;
            segments_.push_back({Segment::Dtos, d.field, 8});
            return true;
        }
        default:
            return false;
    }
}

void KeyExpr::evaluate(const uint8_t* record, std::string& key) const {
    key.clear();
    if (root_ < 0) return;
    switch (type_) {
        case keys::KeyType::Char:
            prog_.evalChar(root_, record, key);
            // resize pads a short result with blanks and cuts a long one, so every key is exactly
            // keyLength_ bytes.
            key.resize(keyLength_, ' ');
            return;
        case keys::KeyType::Numeric: {
            if (singleNumericField_) {
                // Straight from the field text, so that every decimal digit stays exact.
                const Node& f = prog_.node(root_);
                char small[64];
                std::string big;
                char* buf = small;
                // The stack buffer serves widths up to 62; wider fields use a heap string of width
                // + 2 bytes.
                if (size_t(f.fieldWidth) + 2 > sizeof small) {
                    big.resize(size_t(f.fieldWidth) + 2);
                    buf = big.data();
                }
                const size_t n = numberTextFromField(record + f.offset, f.fieldWidth, buf);
                key = keys::numericKeyFromText(std::string_view(buf, n));
            } else {
                key = keys::numericKey(prog_.evalNum(root_, record));
            }
            return;
        }
        case keys::KeyType::Date: {
            double jdn = 0;
            // A record whose date does not evaluate gets the key of the empty date.
            key = keys::dateKey(prog_.evalDate(root_, record, jdn) ? jdn : keys::kEmptyDateKey);
            return;
        }
    }
}

size_t KeyExpr::keyFromValues(const std::vector<std::string>& values, std::string& fullKey) const {
    if (!searchable())
        throw Error(
            code::NotSupported, {text_},
            "Search by field values is not possible on the index expression \"" + text_ + "\".");
    if (values.size() > segments_.size())
        throw Error(code::InvalidParam, {text_},
                    std::to_string(values.size()) + " values given for the index expression \"" +
                        text_ + "\", which has " + std::to_string(segments_.size()) +
                        " key field(s).");
    fullKey.clear();
    const Segment& first = segments_.front();
    // Numeric and date tags always compare the whole key. With no values, the key is keyLength_
    // zero bytes and the compare length is 0.
    if (first.kind == Segment::Number || first.kind == Segment::DateKey) {
        if (values.empty()) {
            fullKey.assign(keyLength_, '\0');
            return 0;
        }
        if (first.kind == Segment::Number) {
            fullKey = keys::numericKeyFromText(values[0]);
        } else {
            const auto d = dateFromValue(values[0], fieldNames_[size_t(first.field)]);
            fullKey = keys::dateKey(d ? static_cast<double>(d->julianDay()) : keys::kEmptyDateKey);
        }
        return keyLength_;
    }
    // Each value fills its segment's width in order; for example, "AB" for a 5-wide field becomes
    // "AB   ". A DTOS segment takes 8 digits or 8 blanks.
    for (size_t i = 0; i < values.size(); ++i) {
        const Segment& s = segments_[i];
        const std::string& v = values[i];
        if (s.kind == Segment::Chars) {
            fullKey.append(v, 0, std::min<size_t>(v.size(), s.width));
            if (v.size() < s.width) fullKey.append(s.width - v.size(), ' ');
        } else {
            const auto d = dateFromValue(v, fieldNames_[size_t(s.field)]);
            if (d)
                fullKey += d->toDbf();
            else
                fullKey.append(8, ' ');
        }
    }
    // The compare length counts only the given segments and is taken before the key is
    // blank-padded; for example, one value for a 5-wide first field returns 5.
    const size_t n = fullKey.size();
    fullKey.resize(keyLength_, ' ');
    return n;
}

std::string KeyExpr::keyFromValues(const std::vector<std::string>& values) const {
    std::string k;
    // Keeps only the leading bytes worth comparing.
    k.resize(keyFromValues(values, k));
    return k;
}

Condition Condition::compile(std::string_view text, const std::vector<FieldInfo>& fields,
                             CodePage codePage) {
    Parsed p = parse(text, fields);
    p.program.setCodePage(codePage);
    // Refusing any non-logical result lets evaluate() always ask for a logical value.
    if (p.program.node(p.root).type != VType::Logic)
        throwCompileError(text, 0, "a condition must be a logical expression");
    Condition c;
    c.prog_ = std::move(p.program);
    c.root_ = p.root;
    c.text_ = std::string(text);
    return c;
}

bool Condition::evaluate(const uint8_t* record) const {
    if (root_ < 0) return true;
    // The scratch string is one per thread, so concurrent evaluations never share it, and it stops
    // allocating once it has grown.
    thread_local std::string scratch;
    scratch.clear();
    return prog_.evalLogic(root_, record, scratch);
}

}  // namespace dbe::expr
