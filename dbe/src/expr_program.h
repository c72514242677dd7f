// A compiled dBase expression: a small tree of typed nodes in one vector, evaluated directly on
// a record buffer. Character results are built in place in the caller's string, so evaluating
// allocates nothing once that string has grown to size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dbe/cp866.h"

namespace dbe::expr {

// One field of the table an expression is compiled for.
struct FieldInfo {
    std::string name;
    char type = 'C';      // C N F D L, or another dBase type (no expression may use it)
    uint32_t offset = 0;  // in the record, counting the deletion byte at 0
    uint16_t width = 0;
    uint8_t decimals = 0;
};

enum class VType : uint8_t { Char, Num, Date, Logic };

enum class Op : uint8_t {
    // character results
    CField,
    CLit,
    CConcat,      // a + b
    CConcatTrim,  // a - b: trailing blanks of a move to the end
    CUpper,
    CRTrim,
    CLTrim,
    CAllTrim,
    CSubstr,  // start i1 (0-based), length i2
    CRight,   // last i1 bytes
    CDtos,
    CStr,  // width i1, decimals i2
    CIif,
    // numeric results
    NField,
    NLit,
    NAdd,
    NSub,
    NMul,
    NDiv,
    NNeg,
    NVal,
    NDateDiff,
    NIif,
    // date results
    DField,
    DAddNum,
    DSubNum,
    DIif,
    // logical results
    LField,
    LLit,
    LDeleted,
    LNot,
    LAnd,
    LOr,
    LCmpChar,
    LCmpNum,
    LCmpDate,
    LContains,
    LIif,
};

enum class Cmp : uint8_t { Eq, ExactEq, Ne, Lt, Le, Gt, Ge };

struct Node {
    Op op{};
    VType type{};
    Cmp cmp{};
    uint16_t width = 0;              // character results: the greatest length the value can have
    int32_t a = -1, b = -1, c = -1;  // children; IIF(a, b, c)
    int32_t field = -1;              // index into the field list
    uint32_t offset = 0;
    uint16_t fieldWidth = 0;
    int32_t i1 = 0, i2 = 0;
    double num = 0;   // NLit value, LLit 0/1
    std::string lit;  // CLit bytes
};

class Program {
  public:
    int32_t add(Node n);
    const Node& node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
    Node& node(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
    size_t size() const { return nodes_.size(); }
    // The code page of the table's text, whose upper case UPPER() applies (1251 by default).
    void setCodePage(CodePage cp) { upper_ = &upperTable(cp); }

    // Appends the value of a character node to out.
    void evalChar(int32_t n, const uint8_t* rec, std::string& out) const;
    double evalNum(int32_t n, const uint8_t* rec) const;
    // Julian day number of a date node; false for an empty date.
    bool evalDate(int32_t n, const uint8_t* rec, double& jdn) const;
    // scratch: work space for character comparisons (left as found).
    bool evalLogic(int32_t n, const uint8_t* rec, std::string& scratch) const;

  private:
    std::vector<Node> nodes_;
    const std::array<unsigned char, 256>* upper_ = &upperTable(CodePage::Windows1251);
};

// The value of a numeric field as dBase reads it: the leading number of the text (blanks before
// it skipped), anything after it ignored; blank or unreadable text is 0.
double numberFromField(const uint8_t* p, size_t width);
// The same leading number as plain decimal text ("-12.50"), written to buf (size >= width + 2);
// returns its length, 0 for blank or unreadable text.
size_t numberTextFromField(const uint8_t* p, size_t width, char* buf);
// Julian day of a date field ("YYYYMMDD"); false for a blank, zero or invalid date.
bool dateFromField(const uint8_t* p, size_t width, double& jdn);
// STR(v, width, decimals) as dBase formats it: right-aligned, rounded half away from zero, fewer
// decimals when the value does not fit, asterisks when even the integer part does not fit.
void appendStr(double v, int width, int decimals, std::string& out);
// "YYYYMMDD" of a Julian day; 8 blanks when the day lies outside the years 1-9999.
void appendDtos(bool present, double jdn, std::string& out);

}  // namespace dbe::expr
