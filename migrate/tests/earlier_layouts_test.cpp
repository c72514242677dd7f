// The earlier versions' layouts that the sample installation is written from: each holds what
// the conversions read of its table, and every field the field walk copies has a field of the
// same name in the current table, so that the sample converts.
#include "earlier_layouts.h"

#include <gtest/gtest.h>

#include <set>

#include "converter.h"
#include "installation.h"

using namespace migrtest;

namespace {

std::set<std::string> namesOf(const Defs& d) {
    std::set<std::string> s;
    for (const FieldDef& f : d) s.insert(dbe::cp1251::upper(f.name));
    return s;
}

// The settings fields each version's old settings table holds.
std::set<std::string> upiNeeds(int v) {
    std::set<std::string> s = {"NAORG",   "TIPORG",  "INN",        "AORG",   "DOLJNOTP", "FIOBUX",
                               "NAMEBUX", "OTCBUX",  "TORG",       "KOLSTR", "OTSTUP",   "BEGINNMB",
                               "NMBPOS",  "COMMAND", "COUNTRYREZ", "GNI",    "GNIADR",   "GNITEL"};
    if (v >= 2) s.insert({"EXCFILE", "EXCEL"});
    if (v >= 4) s.insert("AUTOADR");
    if (v >= 5) s.insert({"CALC", "EDIT4INSTR"});
    if (v >= 6) s.insert("KPP");
    return s;
}

struct LayoutCase {
    const char* name;
    Defs layout;
    std::set<std::string> needs;    // read by the conversion
    std::set<std::string> leftOut;  // not copied by the field walk
    Defs target;                    // empty: no field walk
};

TEST(EarlierLayouts, HoldWhatTheConversionsRead) {
    for (int v = 0; v < migr::kVersionCount; ++v) {
        const auto have = namesOf(migr::upiDefs(v));
        for (const auto& n : upiNeeds(v)) EXPECT_TRUE(have.count(n)) << "version " << v << " " << n;
        for (const auto& n : have) EXPECT_TRUE(namesOf(upi32Defs()).count(n)) << n;
    }
    const LayoutCase cases[] = {
        {"spisok",
         migr::spisokDefs(),
         {"DSER", "DNOM", "NOM"},
         {"DSER", "DVID", "DNOM", "ERR"},
         spisok32Defs()},
        {"spisok23", migr::spisok23Defs(), {"NOM"}, {"ERR"}, spisok32Defs()},
        {"SvBase",
         migr::svBaseDefs(),
         {"NOM", "NOSIT", "IDDOK"},
         {"PRIM", "NOSIT"},
         svBase32Defs()},
        {"SvBase22", migr::svBase22Defs(), {"NOM"}, {}, svBase32Defs()},
        {"SvBase30", migr::svBase30Defs(), {"NOM"}, {}, svBase32Defs()},
        {"doxod", migr::doxodDefs(), {"IDDOK"}, {"IDDOK", "VKL"}, doxod22Defs()},
        {"vicet", migr::vicetDefs(), {"IDDOK"}, {"IDDOK"}, vicet22Defs()},
        {"newhome", migr::newhomeDefs(), {"IDDOK", "NAME", "ADRES"}, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto have = namesOf(c.layout);
        for (const auto& n : c.needs) EXPECT_TRUE(have.count(n)) << n;
        for (const FieldDef& f : c.layout) {
            if (f.name == "NOM") {
                EXPECT_EQ(f.type, LogicalType::Int32);
            }
        }
        if (c.target.empty()) continue;
        const auto target = namesOf(c.target);
        for (const auto& n : have) {
            if (!c.leftOut.count(n)) {
                EXPECT_TRUE(target.count(n)) << n;
            }
        }
    }
}

}  // namespace
