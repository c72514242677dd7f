/*
 * Builds the field lists of the earlier versions' tables from helpers, one for each field kind:
 * text with a width, 32-bit and 16-bit integers with zero decimals, float with decimals, logical
 * of width 1 and date of width 8. The order in each list is the field order of the table created
 * from it. upiDefs adds fields as the version code grows; the other lists are fixed.
 */
#include "earlier_layouts.h"

namespace migr {

namespace {
using dbe::FieldDef;
using dbe::LogicalType;
FieldDef C(const char* n, int w) {
    return {n, LogicalType::Char, w};
}
FieldDef N(const char* n, int w) {
    return {n, LogicalType::Int32, w, 0};
}
FieldDef S(const char* n, int w) {
    return {n, LogicalType::Int16, w, 0};
}
FieldDef F(const char* n, int w, int d) {
    return {n, LogicalType::Float, w, d};
}
FieldDef L(const char* n) {
    return {n, LogicalType::Log, 1};
}
FieldDef D(const char* n) {
    return {n, LogicalType::Date, 8};
}
}  // namespace

// For code 2 (2.1w), the 18 base fields plus EXCFILE and EXCEL make 20. Code 4 (2.3w) adds AUTOADR
// for 21. Code 5 (2.4w) and up add three more for 24.
Defs upiDefs(int version) {
    Defs d = {C("NAORG", 48),    S("TIPORG", 1),   C("INN", 12),       C("AORG", 120),
              C("DOLJNOTP", 20), C("FIOBUX", 18),  C("NAMEBUX", 15),   C("OTCBUX", 15),
              C("TORG", 10),     S("KOLSTR", 2),   S("OTSTUP", 2),     S("BEGINNMB", 3),
              S("NMBPOS", 3),    C("COMMAND", 45), C("COUNTRYREZ", 3), C("GNI", 4),
              C("GNIADR", 100),  C("GNITEL", 10)};
    // The thresholds 2, 4 and 5 are compared as raw numbers; they equal kVersion21, kVersion23 and
    // kVersion24.
    if (version >= 2) {
        d.push_back(N("EXCFILE", 6));
        d.push_back(S("EXCEL", 2));
    }
    if (version >= 4) d.push_back(C("AUTOADR", 100));
    if (version >= 5) {
        d.push_back(C("CALC", 12));
        d.push_back(C("EDIT4INSTR", 45));
        d.push_back(C("KPP", 9));  // 2.4w had it already; its value is taken over from 3.0w on
    }
    return d;
}

Defs spisokDefs() {
    return {N("NOM", 11),   C("FAM", 25),    C("NAME", 15),   C("OTC", 15),   C("DKOD", 2),
            C("DSER", 8),   C("DVID", 2),    C("DNOM", 12),   D("DATEROG"),   C("JOBSTATUS", 1),
            C("STATUS", 1), C("STRCODE", 3), C("ADRES", 120), C("INNFL", 12), C("GNI", 4),
            C("DOLJN", 24), C("TABNMB", 12), C("ERR", 1)};
}
// Compared with spisokDefs, DNOM is 21 wide, DSER and DVID are gone, and DATADOLJN follows DOLJN.
Defs spisok23Defs() {
    return {N("NOM", 11),    C("FAM", 25),   C("NAME", 15),     C("OTC", 15),   C("DKOD", 2),
            C("DNOM", 21),   D("DATEROG"),   C("JOBSTATUS", 1), C("STATUS", 1), C("STRCODE", 3),
            C("ADRES", 120), C("INNFL", 12), C("GNI", 4),       C("DOLJN", 24), D("DATADOLJN"),
            C("TABNMB", 12), C("ERR", 1)};
}
Defs svBaseDefs() {
    return {C("IDDOK", 8),  N("NOM", 11), C("FIO", 25),  C("MES", 12), F("SUMRASH", 9, 2),
            C("ERROR", 20), D("DSVED"),   C("NOSIT", 8), C("PRIM", 40)};
}
Defs svBase22Defs() {
    return {C("ID", 9),         C("IDDOK", 8),  N("NOM", 11),  C("FIO", 25),     C("JOBSTATUS", 1),
            F("SUMRASH", 9, 2), C("ERROR", 20), C("NOSIT", 8), S("REESTRNMB", 6)};
}
// This list is built on svBase22Defs, so a change there also changes the 3.0w layout. The two
// float fields are appended after REESTRNMB.
Defs svBase30Defs() {
    Defs d = svBase22Defs();
    d.push_back(F("ISDOHSUMR", 10, 2));
    d.push_back(F("SUMVOZVR", 9, 2));
    return d;
}
Defs doxodDefs() {
    return {C("IDDOK", 8), C("KOD", 4), F("SUM", 11, 0), C("KODSK", 2), F("SK", 11, 0), L("VKL")};
}
Defs vicetDefs() {
    return {C("IDDOK", 8), C("KOD", 2), F("SUM", 10, 2)};
}
Defs newhomeDefs() {
    return {C("IDDOK", 8), C("NAME", 100), C("ADRES", 100)};
}

}  // namespace migr
