// The earlier versions' tables as the tests build them, and what the chains must make of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dbe/cp1251.h"
#include "installation.h"

namespace migrtest {

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

inline std::string longNh22Name() {
    return repeat("А", 100) + "; " + repeat("Б", 48);
}

// The settings record that gorn32's startup check leaves in UPI32.
inline Row upi32AsLeftByGorn() {
    return {
        {"NAORG", "старое"}, {"KPP", "999"},       {"AUTOADR", "прежний"}, {"REGISTR", "РЕГ-1"},
        {"FIOBOSS", "Босс"}, {"FIOTEST2", "Тест"}, {"GODSVED", "2003"},    {"NOMOUT", "5"},
        {"REESTRNMB", "4"},  {"ERROR", "F"},       {"REPETE", "F"},        {"CALC", "222222222222"},
        {"EDIT4INSTR", "2"}, {"EXCFILE", "9"},     {"EXCEL", "9"},         {"OTSTUP", "9"}};
}

// The old settings record; only the fields of the version's layout are written. OTSTUP is
// left empty.
inline Row oldUpiRow(const Defs& defs) {
    const Row all = {{"NAORG", "ООО Ромашка"}, {"TIPORG", "2"},
                     {"INN", "7701234567"},    {"AORG", "Москва, ул. Лесная, 1"},
                     {"DOLJNOTP", "Кассир"},   {"FIOBUX", "Петрова"},
                     {"NAMEBUX", "Анна"},      {"OTCBUX", "Ивановна"},
                     {"TORG", "ОП"},           {"KOLSTR", "5"},
                     {"BEGINNMB", "10"},       {"NMBPOS", "3"},
                     {"COMMAND", "cmd /c"},    {"COUNTRYREZ", "643"},
                     {"GNI", "7701"},          {"GNIADR", "Москва, ИФНС 1"},
                     {"GNITEL", "1234567"},    {"EXCFILE", "7"},
                     {"EXCEL", "2"},           {"AUTOADR", "авто"},
                     {"CALC", "101010101010"}, {"EDIT4INSTR", "1"},
                     {"KPP", "770101001"}};
    Row r;
    for (const auto& [name, value] : all)
        for (const FieldDef& d : defs)
            if (dbe::cp1251::upper(d.name) == name) r.push_back({name, value});
    return r;
}

// UPI32 after ConvertUpi of the version, every field.
inline std::map<std::string, std::string> expectedUpi32(int v, bool wasEmpty) {
    return {{"NAORG", "ООО Ромашка"},
            {"TIPORG", "2"},
            {"INN", "7701234567"},
            {"KPP", v >= 6 ? "770101001" : ""},
            {"AORG", "Москва, ул. Лесная, 1"},
            {"DOLJNOTP", "Кассир"},
            {"FIOBUX", "Петрова"},
            {"NAMEBUX", "Анна"},
            {"OTCBUX", "Ивановна"},
            {"TORG", "ОП"},
            {"KOLSTR", "5"},
            {"OTSTUP", "0"},
            {"BEGINNMB", "10"},
            {"NMBPOS", "3"},
            {"NOMOUT", "0"},
            {"GODSVED", "1999"},
            {"COMMAND", "cmd /c"},
            {"REGISTR", wasEmpty ? "" : "РЕГ-1"},
            {"ERROR", "T"},
            {"REPETE", "T"},
            {"COUNTRYREZ", "643"},
            {"GNI", "7701"},
            {"GNIADR", "Москва, ИФНС 1"},
            {"GNITEL", "1234567"},
            {"EXCFILE", v >= 2 ? "7" : "0"},
            {"EXCEL", v >= 2 ? "2" : "0"},
            {"AUTOADR", v >= 4 ? "авто" : (wasEmpty ? "" : "прежний")},
            {"CALC", v >= 5 ? "101010101010" : "000000000000"},
            {"EDIT4INSTR", v >= 5 ? "1" : "0"},
            {"REESTRNMB", "0"},
            {"FIOBOSS", ""},
            {"FIOGLBUH", ""},
            {"DOLJNTEST1", ""},
            {"FIOTEST1", ""},
            {"DOLJNTEST2", ""},
            {"FIOTEST2", ""}};
}

// The earlier versions' tables as these tests build them: the fields the conversions read of
// each (settings by version; the list's DSER, DNOM and NOM; the statements' IDDOK, Nom, NOSIT;
// the lines' IDDok, NAME, ADRES) and fields of the same names as the current tables'. Texts of
// the list and the statements are wider than the current fields.
inline Defs upiDefs(int v) {
    Defs d = {C("NAORG", 48),    S("TIPORG", 1),   C("INN", 12),       C("AORG", 120),
              C("DOLJNOTP", 20), C("FIOBUX", 18),  C("NAMEBUX", 15),   C("OTCBUX", 15),
              C("TORG", 10),     S("KOLSTR", 2),   S("OTSTUP", 2),     S("BEGINNMB", 3),
              S("NMBPOS", 3),    C("COMMAND", 45), C("COUNTRYREZ", 3), C("GNI", 4),
              C("GNIADR", 100),  C("GNITEL", 10)};
    if (v >= 2) {
        d.push_back(N("ExcFile", 6));
        d.push_back(S("Excel", 2));
    }
    if (v >= 4) d.push_back(C("AUTOADR", 100));
    if (v >= 5) {
        d.push_back(C("CALC", 12));
        d.push_back(C("EDIT4INSTR", 45));
        d.push_back(C("KPP", 9));  // 2.4w has one too; it is taken over from 3.0w on only
    }
    return d;
}
inline Defs spisokDefs() {  // 2.0w to 2.2w
    return {N("NOM", 11),   C("FAM", 30),    C("NAME", 15),   C("OTC", 15),   C("DKOD", 2),
            C("DSER", 8),   C("DVID", 2),    C("DNOM", 12),   D("DATEROG"),   C("JOBSTATUS", 1),
            C("STATUS", 1), C("STRCODE", 3), C("ADRES", 120), C("INNFL", 12), C("GNI", 4),
            C("DOLJN", 24), C("TABNMB", 12), C("ERR", 1)};
}
inline Defs spisok23Defs() {  // spisok23 of 2.3w and 2.4w, spisok30 of 3.0w and 3.1w
    return {N("NOM", 11),    C("FAM", 30),   C("NAME", 15),     C("OTC", 15),   C("DKOD", 2),
            C("DNOM", 21),   D("DATEROG"),   C("JOBSTATUS", 1), C("STATUS", 1), C("STRCODE", 3),
            C("ADRES", 120), C("INNFL", 12), C("GNI", 4),       C("DOLJN", 24), D("DATADOLJN"),
            C("TABNMB", 12), C("ERR", 1)};
}
inline Defs svBaseDefs() {  // 2.0w to 2.1w
    return {C("IDDOK", 8),  N("NOM", 11), C("FIO", 30), C("MES", 12),  F("SUMRASH", 9, 2),
            C("ERROR", 20), D("DSVED"),   D("DATAVID"), C("NOSIT", 8), C("PRIM", 40)};
}
inline Defs svBase22Defs() {  // 2.2w to 2.4w
    return {C("ID", 9),        C("IDDOK", 8),      N("NOM", 11),     C("FIO", 30),
            C("JOBSTATUS", 1), F("SUMRASH", 9, 2), C("ERROR", 20),   D("DSVED"),
            D("DATAVID"),      C("NOSIT", 8),      S("REESTRNMB", 6)};
}
inline Defs svBase30Defs() {  // 3.0w, 3.1w
    Defs d = svBase22Defs();
    d.push_back(F("ISDOHSUMR", 10, 2));
    d.push_back(F("SUMVOZVR", 9, 2));
    return d;
}
inline Defs doxodDefs() {
    return {C("IDDOK", 8), C("KOD", 4), F("SUM", 11, 0), C("KODSK", 2), F("SK", 11, 0), L("VKL")};
}
inline Defs vicetDefs() {
    return {C("IDDOK", 8), C("KOD", 2), F("SUM", 10, 2)};
}
inline Defs newhomeDefs() {
    return {C("IDDOK", 8), C("NAME", 100), C("ADRES", 100)};
}

// The same layout with its field names in lower case (earlier programs wrote either).
inline Defs lowerCase(Defs d) {
    for (FieldDef& f : d)
        for (char& c : f.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return d;
}

// 30 letters: wider than the current tables' names (25).
inline const char* const kLongFam = "Константинопольский-Пересветов";
inline const char* const kLongFamCut = "Константинопольский-Перес";
inline const char* const kBigNom = "12345678901";  // 11 digits

inline std::vector<Row> oldSpisokRows() {
    return {{{"NOM", "1"},
             {"FAM", "Иванов"},
             {"NAME", "Иван"},
             {"OTC", "Иванович"},
             {"DKOD", "21"},
             {"DSER", "IV-МЮ"},
             {"DVID", "1"},
             {"DNOM", "123456"},
             {"DATEROG", "15.03.1960"},
             {"JOBSTATUS", "2"},
             {"STATUS", "1"},
             {"STRCODE", "643"},
             {"ADRES", "643,,,Москва"},
             {"INNFL", "770000000001"},
             {"GNI", "7701"},
             {"DOLJN", "Инженер"},
             {"TABNMB", "17"},
             {"ERR", "*"}},
            {{"NOM", "2"},
             {"FAM", kLongFam},
             {"DSER", ""},
             {"DNOM", "654321"},
             {"JOBSTATUS", "3"},
             {"GNI", "7702"}},
            {{"NOM", "3"}, {"FAM", "Удалённый"}, {"JOBSTATUS", "3"}},  // deleted
            {{"NOM", "4"},
             {"FAM", "Сидоров"},
             {"DSER", "II-АБ"},
             {"DNOM", "1"},
             {"DATEROG", "01.01.1975"},
             {"JOBSTATUS", "1"}},
            {{"NOM", kBigNom}, {"FAM", "Гришин"}, {"DNOM", "7"}, {"JOBSTATUS", "5"}}};
}

inline std::vector<Row> spisok23Rows() {
    return {{{"NOM", "1"},
             {"FAM", "Иванов"},
             {"DNOM", "IV-МЮ 123456"},
             {"DATEROG", "15.03.1960"},
             {"JOBSTATUS", "2"},
             {"GNI", "7701"},
             {"DOLJN", "Инженер"},
             {"DATADOLJN", "01.09.1999"},
             {"TABNMB", "17"},
             {"ERR", "*"}},
            {{"NOM", "3"}, {"FAM", "Удалённый"}},  // deleted
            {{"NOM", "4"}, {"FAM", kLongFam}, {"DNOM", "II-АБ 1"}, {"JOBSTATUS", "1"}},
            {{"NOM", kBigNom}, {"FAM", "Гришин"}, {"DATEROG", "29.02.1980"}}};
}

inline std::vector<Row> svBaseRows() {
    return {{{"IDDOK", " 123 "},
             {"NOM", "1"},
             {"FIO", "Иванов И.И."},
             {"NOSIT", "Ш"},
             {"PRIM", "примечание"},
             {"SUMRASH", "10.5"},
             {"DSVED", "10.01.2001"},
             {"DATAVID", "11.01.2001"}},
            {{"IDDOK", "77"}, {"NOM", "3"}, {"NOSIT", "АШБ"}, {"FIO", kLongFam}},
            {{"IDDOK", "12345678"}, {"NOM", "2"}, {"NOSIT", "паспорт"}, {"ERROR", "ош"}},
            {{"IDDOK", "5"}, {"NOM", "1"}, {"NOSIT", "паш"}, {"DSVED", "31.12.2000"}},
            {{"IDDOK", "66"}, {"NOM", "4"}, {"NOSIT", "Ш"}},  // deleted
            {{"IDDOK", "9"}, {"NOM", kBigNom}}};
}

inline std::vector<Row> svBase22Rows(bool with30) {
    std::vector<Row> r = {{{"ID", "      123"},
                           {"IDDOK", "123"},
                           {"NOM", "1"},
                           {"FIO", "Иванов И.И."},
                           {"JOBSTATUS", "2"},
                           {"SUMRASH", "10.5"},
                           {"NOSIT", "Ш"},
                           {"DSVED", "20.02.2002"},
                           {"DATAVID", "21.02.2002"},
                           {"REESTRNMB", "3"}},
                          {{"ID", "       66"}, {"IDDOK", "66"}, {"NOM", "4"}},  // deleted
                          {{"ID", "       77"},
                           {"IDDOK", "77"},
                           {"NOM", "2"},
                           {"FIO", kLongFam},
                           {"JOBSTATUS", "3"},
                           {"NOSIT", "ПАСП"},
                           {"ERROR", "ош"}},
                          {{"ID", "        9"}, {"IDDOK", "9"}, {"NOM", kBigNom}}};
    if (with30) {
        r[0].push_back({"ISDOHSUMR", "12.5"});
        r[0].push_back({"SUMVOZVR", "3"});
    }
    return r;
}

// The tables that the version's chain reads, below BASE of the installation; in every source
// one record is deleted, and the tables of 2.01w, 2.2w, 2.4w and 3.1w have lower-case field
// names.
inline void buildEarlierVersion(Installation& inst, int v) {
    auto defs = [v](Defs d) { return v % 2 == 1 ? lowerCase(std::move(d)) : d; };
    const Defs upi = defs(upiDefs(v));
    const char* upiFile = v <= 1   ? "Upi.dbf"
                          : v <= 3 ? "Upi21.dbf"
                          : v == 4 ? "Upi23.dbf"
                          : v == 5 ? "Upi24.dbf"
                                   : "Upi30.dbf";
    inst.make(upiFile, upi, {oldUpiRow(upiDefs(v))});
    if (v <= 3) {
        inst.make("spisok.dbf", defs(spisokDefs()), oldSpisokRows());
        inst.remove("spisok.dbf", {3});
        inst.addNomTag("spisok.dbf");
    }
    if (v <= 2) {
        inst.make("svbase.dbf", defs(svBaseDefs()), svBaseRows());
        inst.remove("svbase.dbf", {5});
        inst.addNomTag("svbase.dbf");
        inst.make("doxod.dbf", defs(doxodDefs()),
                  {{{"IDDOK", " 123"},
                    {"KOD", "1010"},
                    {"SUM", "5000"},
                    {"KODSK", "01"},
                    {"SK", "400"},
                    {"VKL", "T"}},
                   {{"IDDOK", "8"}, {"KOD", "9999"}}});
        inst.remove("doxod.dbf", {2});
        inst.make(
            "vicet.dbf", defs(vicetDefs()),
            {{{"IDDOK", "8"}, {"KOD", "99"}}, {{"IDDOK", "77"}, {"KOD", "01"}, {"SUM", "400.5"}}});
        inst.remove("vicet.dbf", {1});
        inst.make("newhome.dbf", defs(newhomeDefs()),
                  {{{"IDDOK", "123"}, {"NAME", "Квартира"}, {"ADRES", "Москва, Лесная 1"}},
                   {{"IDDOK", "8"}, {"NAME", "Дом"}, {"ADRES", "удалён"}},
                   {{"IDDOK", "5"}, {"NAME", repeat("А", 100)}, {"ADRES", repeat("Б", 100)}}});
        inst.remove("newhome.dbf", {2});
    } else if (v <= 5) {
        inst.make("svbase22.dbf", defs(svBase22Defs()), svBase22Rows(false));
        inst.remove("svbase22.dbf", {2});
        inst.addNomTag("svbase22.dbf");
    } else {
        inst.make("svbase30.dbf", defs(svBase30Defs()), svBase22Rows(true));
        inst.remove("svbase30.dbf", {2});
        inst.addNomTag("svbase30.dbf");
    }
    const char* list = v == 4 || v == 5 ? "spisok23.dbf" : v >= 6 ? "spisok30.dbf" : nullptr;
    if (list) {
        inst.make(list, defs(spisok23Defs()), spisok23Rows());
        inst.remove(list, {2});
    }
}

inline std::vector<Row> expectedSpisok32(int v) {
    if (v <= 3)
        return {{{"NOM", "1"},
                 {"FAM", "Иванов"},
                 {"NAME", "Иван"},
                 {"OTC", "Иванович"},
                 {"DKOD", "21"},
                 {"DNOM", "IV-МЮ 123456"},
                 {"DATEROG", "15.03.1960"},
                 {"JOBSTATUS", "2"},
                 {"STATUS", "1"},
                 {"STRCODE", "643"},
                 {"ADRES", "643,,,Москва"},
                 {"INNFL", "770000000001"},
                 {"GNI", ""},
                 {"DOLJN", ""},
                 {"DATADOLJN", ""},
                 {"TABNMB", ""},
                 {"ISSPRAV", "T"},
                 {"ISKART", "F"}},
                {{"NOM", "2"},
                 {"FAM", kLongFamCut},
                 {"DNOM", " 654321"},
                 {"DATEROG", ""},
                 {"JOBSTATUS", "3"},
                 {"GNI", ""},
                 {"ISSPRAV", "T"},
                 {"ISKART", "F"}},
                {{"NOM", "4"},
                 {"FAM", "Сидоров"},
                 {"DNOM", "II-АБ 1"},
                 {"DATEROG", "01.01.1975"},
                 {"ISSPRAV", "F"},  // its one statement is deleted
                 {"ISKART", "F"}},
                {{"NOM", kBigNom},
                 {"FAM", "Гришин"},
                 {"DNOM", " 7"},
                 {"JOBSTATUS", "5"},
                 {"ISSPRAV", "T"},
                 {"ISKART", "F"}}};
    return {{{"NOM", "1"},
             {"FAM", "Иванов"},
             {"DNOM", "IV-МЮ 123456"},
             {"DATEROG", "15.03.1960"},
             {"DATADOLJN", "01.09.1999"},
             {"JOBSTATUS", "2"},
             {"GNI", v >= 6 ? "7701" : ""},
             {"DOLJN", ""},
             {"TABNMB", ""},
             {"ISSPRAV", "T"},
             {"ISKART", "F"}},
            {{"NOM", "4"},
             {"FAM", kLongFamCut},
             {"DNOM", "II-АБ 1"},
             {"DATEROG", ""},
             {"DATADOLJN", ""},
             {"ISSPRAV", "F"},
             {"ISKART", "F"}},
            {{"NOM", kBigNom},
             {"FAM", "Гришин"},
             {"DATEROG", "29.02.1980"},
             {"ISSPRAV", "T"},
             {"ISKART", "F"}}};
}

inline std::vector<Row> expectedSvBase32(int v) {
    const Row zeroSums = {{"ISDOHSUMR", "0"},   {"UDSUMR", "0"},    {"ISKOESUMR", "0"},
                          {"KOEFUDR", "0"},     {"ISSUMMATR", "0"}, {"UDSUMMATR", "0"},
                          {"SUMNALGNIR", "0"},  {"SUMVOZVR", "0"},  {"SUMVOZVRR", "0"},
                          {"TSVED", "01:01:01"}};
    auto with = [](Row r, const Row& more) {
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };
    if (v <= 2)
        return {with({{"ID", "      123"},
                      {"IDDOK", " 123"},
                      {"NOM", "1"},
                      {"FIO", "Иванов И.И."},
                      {"JOBSTATUS", "2"},
                      {"ERROR", "*"},
                      {"NOSIT", ""},
                      {"SUMRASH", "10.5"},
                      {"DSVED", "10.01.2001"},
                      {"DATAVID", "11.01.2001"}},
                     zeroSums),
                with({{"ID", "       77"},
                      {"NOM", "3"},
                      {"FIO", kLongFamCut},
                      {"JOBSTATUS", "1"},  // the person is deleted from the old list
                      {"ERROR", "*"},
                      {"NOSIT", ""},
                      {"DSVED", ""}},
                     zeroSums),
                with({{"ID", " 12345678"}, {"NOM", "2"}, {"JOBSTATUS", "3"}, {"ERROR", "ош"}},
                     zeroSums),
                with({{"ID", "        5"},
                      {"NOM", "1"},
                      {"JOBSTATUS", "2"},
                      {"ERROR", ""},
                      {"DSVED", "31.12.2000"}},
                     zeroSums),
                with({{"ID", "        9"}, {"NOM", kBigNom}, {"JOBSTATUS", "5"}, {"ERROR", ""}},
                     zeroSums)};
    const Row first = {{"ID", "      123"},
                       {"IDDOK", "123"},
                       {"NOM", "1"},
                       {"FIO", "Иванов И.И."},
                       {"JOBSTATUS", "2"},
                       {"SUMRASH", "10.5"},
                       {"NOSIT", "Ш"},
                       {"ERROR", ""},
                       {"REESTRNMB", "3"},
                       {"DSVED", "20.02.2002"},
                       {"DATAVID", "21.02.2002"},
                       {"TSVED", "01:01:01"}};
    const Row second = {{"ID", "       77"}, {"NOM", "2"},         {"FIO", kLongFamCut},
                        {"JOBSTATUS", "3"},  {"NOSIT", "ПАСП"},    {"ERROR", "ош"},
                        {"DSVED", ""},       {"TSVED", "01:01:01"}};
    const Row third = {{"ID", "        9"}, {"NOM", kBigNom}, {"TSVED", "01:01:01"}};
    if (v <= 5) return {with(first, zeroSums), with(second, zeroSums), with(third, zeroSums)};
    return {with(first, {{"ISDOHSUMR", "12.5"}, {"SUMVOZVR", "3"}, {"UDSUMR", ""}}),
            with(second, {{"ISDOHSUMR", ""}}), third};
}

}  // namespace migrtest
