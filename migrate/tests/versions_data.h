// The earlier versions' tables as the tests build them, and what the chains must make of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "installation.h"

namespace migrtest {

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

inline std::string longNh22Name() { return repeat("А", 100) + "; " + repeat("Б", 48); }

// The settings record that gorn32's startup check leaves in UPI32.
inline Row upi32AsLeftByGorn() {
    return {{"NAORG", "старое"},  {"KPP", "999"},     {"AUTOADR", "прежний"}, {"REGISTR", "РЕГ-1"},
            {"FIOBOSS", "Босс"},  {"FIOTEST2", "Тест"}, {"GODSVED", "2003"},   {"NOMOUT", "5"},
            {"REESTRNMB", "4"},   {"ERROR", "F"},     {"REPETE", "F"},        {"CALC", "222222222222"},
            {"EDIT4INSTR", "2"},  {"EXCFILE", "9"},   {"EXCEL", "9"},         {"OTSTUP", "9"}};
}

// The old settings record; only the fields of the version's layout are written. OTSTUP is
// left empty.
inline Row oldUpiRow(const Defs& defs) {
    const Row all = {{"NAORG", "ООО Ромашка"}, {"TIPORG", "2"}, {"INN", "7701234567"},
                     {"AORG", "Москва, ул. Лесная, 1"}, {"DOLJNOTP", "Кассир"},
                     {"FIOBUX", "Петрова"}, {"NAMEBUX", "Анна"}, {"OTCBUX", "Ивановна"},
                     {"TORG", "ОП"}, {"KOLSTR", "5"}, {"BEGINNMB", "10"}, {"NMBPOS", "3"},
                     {"COMMAND", "cmd /c"}, {"COUNTRYREZ", "643"}, {"GNI", "7701"},
                     {"GNIADR", "Москва, ИФНС 1"}, {"GNITEL", "1234567"}, {"EXCFILE", "7"},
                     {"EXCEL", "2"}, {"AUTOADR", "авто"}, {"CALC", "101010101010"},
                     {"EDIT4INSTR", "1"}, {"KPP", "770101001"}};
    Row r;
    for (const auto& [name, value] : all)
        for (const FieldDef& d : defs)
            if (d.name == name) r.push_back({name, value});
    return r;
}

// UPI32 after ConvertUpi of the version, every field.
inline std::map<std::string, std::string> expectedUpi32(int v, bool wasEmpty) {
    return {{"NAORG", "ООО Ромашка"}, {"TIPORG", "2"}, {"INN", "7701234567"},
            {"KPP", v >= 6 ? "770101001" : ""}, {"AORG", "Москва, ул. Лесная, 1"},
            {"DOLJNOTP", "Кассир"}, {"FIOBUX", "Петрова"}, {"NAMEBUX", "Анна"},
            {"OTCBUX", "Ивановна"}, {"TORG", "ОП"}, {"KOLSTR", "5"}, {"OTSTUP", "0"},
            {"BEGINNMB", "10"}, {"NMBPOS", "3"}, {"NOMOUT", "0"}, {"GODSVED", "1999"},
            {"COMMAND", "cmd /c"}, {"REGISTR", wasEmpty ? "" : "РЕГ-1"}, {"ERROR", "T"},
            {"REPETE", "T"}, {"COUNTRYREZ", "643"}, {"GNI", "7701"},
            {"GNIADR", "Москва, ИФНС 1"}, {"GNITEL", "1234567"}, {"EXCFILE", v >= 2 ? "7" : "0"},
            {"EXCEL", v >= 2 ? "2" : "0"},
            {"AUTOADR", v >= 4 ? "авто" : (wasEmpty ? "" : "прежний")},
            {"CALC", v >= 5 ? "101010101010" : "000000000000"},
            {"EDIT4INSTR", v >= 5 ? "1" : "0"}, {"REESTRNMB", "0"}, {"FIOBOSS", ""},
            {"FIOGLBUH", ""}, {"DOLJNTEST1", ""}, {"FIOTEST1", ""}, {"DOLJNTEST2", ""},
            {"FIOTEST2", ""}};
}

inline std::vector<Row> oldSpisokRows() {
    return {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Иван"}, {"OTC", "Иванович"},
             {"DKOD", "21"}, {"DSER", "IV-МЮ"}, {"DVID", "1"}, {"DNOM", "123456"},
             {"JOBSTATUS", "2"}, {"STATUS", "1"}, {"STRCODE", "643"}, {"ADRES", "643,,,Москва"},
             {"INNFL", "770000000001"}, {"GNI", "7701"}, {"DOLJN", "Инженер"},
             {"TABNMB", "17"}, {"ERR", "*"}},
            {{"NOM", "2"}, {"FAM", "Петров"}, {"DSER", ""}, {"DNOM", "654321"},
             {"JOBSTATUS", "3"}, {"GNI", "7702"}},
            {{"NOM", "4"}, {"FAM", "Сидоров"}, {"DSER", "II-АБ"}, {"DNOM", "1"},
             {"JOBSTATUS", "1"}}};
}

inline std::vector<Row> spisok23Rows() {
    return {{{"NOM", "1"}, {"FAM", "Иванов"}, {"DNOM", "IV-МЮ 123456"}, {"JOBSTATUS", "2"},
             {"GNI", "7701"}, {"DOLJN", "Инженер"}, {"TABNMB", "17"}, {"ERR", "*"}},
            {{"NOM", "4"}, {"FAM", "Сидоров"}, {"DNOM", "II-АБ 1"}, {"JOBSTATUS", "1"}}};
}

inline std::vector<Row> svBaseRows() {
    return {{{"IDDOK", " 123 "}, {"NOM", "1"}, {"FIO", "Иванов И.И."}, {"NOSIT", "Ш"},
             {"PRIM", "примечание"}, {"SUMRASH", "10.5"}},
            {{"IDDOK", "77"}, {"NOM", "3"}, {"NOSIT", "АШБ"}},
            {{"IDDOK", "12345678"}, {"NOM", "2"}, {"NOSIT", "паспорт"}, {"ERROR", "ош"}},
            {{"IDDOK", "5"}, {"NOM", "1"}, {"NOSIT", "паш"}}};
}

inline std::vector<Row> svBase22Rows(bool with30) {
    std::vector<Row> r = {{{"ID", "      123"}, {"IDDOK", "123"}, {"NOM", "1"},
                           {"FIO", "Иванов И.И."}, {"JOBSTATUS", "2"}, {"SUMRASH", "10.5"},
                           {"NOSIT", "Ш"}, {"REESTRNMB", "3"}},
                          {{"ID", "       77"}, {"IDDOK", "77"}, {"NOM", "2"},
                           {"JOBSTATUS", "3"}, {"NOSIT", "ПАСП"}, {"ERROR", "ош"}}};
    if (with30) {
        r[0].push_back({"ISDOHSUMR", "12.5"});
        r[0].push_back({"SUMVOZVR", "3"});
    }
    return r;
}

// The tables that the version's chain reads, below BASE of the installation.
inline void buildEarlierVersion(Installation& inst, int v) {
    const Defs upi = upiDefs(v);
    const char* upiFile = v <= 1 ? "Upi.dbf" : v <= 3 ? "Upi21.dbf" : v == 4 ? "Upi23.dbf"
                                                    : v == 5 ? "Upi24.dbf" : "Upi30.dbf";
    inst.make(upiFile, upi, {oldUpiRow(upi)});
    if (v <= 3) inst.make("spisok.dbf", spisokDefs(), oldSpisokRows());
    if (v <= 2) {
        inst.make("svbase.dbf", svBaseDefs(), svBaseRows());
        inst.make("doxod.dbf", doxodDefs(),
                  {{{"IDDOK", " 123"}, {"KOD", "1010"}, {"SUM", "5000"}, {"KODSK", "01"},
                    {"SK", "400"}, {"VKL", "T"}}});
        inst.make("vicet.dbf", vicetDefs(), {{{"IDDOK", "77"}, {"KOD", "01"}, {"SUM", "400.5"}}});
        inst.make("newhome.dbf", newhomeDefs(),
                  {{{"IDDOK", "123"}, {"NAME", "Квартира"}, {"ADRES", "Москва, Лесная 1"}},
                   {{"IDDOK", "5"}, {"NAME", repeat("А", 100)}, {"ADRES", repeat("Б", 100)}}});
    } else if (v <= 5) {
        inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
    } else {
        inst.make("svbase30.dbf", svBase30Defs(), svBase22Rows(true));
    }
    if (v == 4 || v == 5) inst.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
    if (v >= 6) inst.make("spisok30.dbf", spisok23Defs(), spisok23Rows());
}

inline std::vector<Row> expectedSpisok32(int v) {
    if (v <= 3)
        return {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Иван"}, {"OTC", "Иванович"},
                 {"DKOD", "21"}, {"DNOM", "IV-МЮ 123456"}, {"JOBSTATUS", "2"}, {"STATUS", "1"},
                 {"STRCODE", "643"}, {"ADRES", "643,,,Москва"}, {"INNFL", "770000000001"},
                 {"GNI", ""}, {"DOLJN", ""}, {"TABNMB", ""}, {"ISSPRAV", "T"}, {"ISKART", "F"}},
                {{"NOM", "2"}, {"FAM", "Петров"}, {"DNOM", " 654321"}, {"JOBSTATUS", "3"},
                 {"GNI", ""}, {"ISSPRAV", "T"}, {"ISKART", "F"}},
                {{"NOM", "4"}, {"FAM", "Сидоров"}, {"DNOM", "II-АБ 1"}, {"ISSPRAV", "F"},
                 {"ISKART", "F"}}};
    return {{{"NOM", "1"}, {"FAM", "Иванов"}, {"DNOM", "IV-МЮ 123456"}, {"JOBSTATUS", "2"},
             {"GNI", v >= 6 ? "7701" : ""}, {"DOLJN", ""}, {"TABNMB", ""}, {"ISSPRAV", "T"},
             {"ISKART", "F"}},
            {{"NOM", "4"}, {"FAM", "Сидоров"}, {"DNOM", "II-АБ 1"}, {"ISSPRAV", "F"},
             {"ISKART", "F"}}};
}

inline std::vector<Row> expectedSvBase32(int v) {
    const Row zeroSums = {{"ISDOHSUMR", "0"}, {"UDSUMR", "0"},    {"ISKOESUMR", "0"},
                          {"KOEFUDR", "0"},   {"ISSUMMATR", "0"}, {"UDSUMMATR", "0"},
                          {"SUMNALGNIR", "0"}, {"SUMVOZVR", "0"}, {"SUMVOZVRR", "0"},
                          {"TSVED", "01:01:01"}};
    auto with = [](Row r, const Row& more) {
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };
    if (v <= 2)
        return {with({{"ID", "      123"}, {"IDDOK", " 123"}, {"NOM", "1"}, {"FIO", "Иванов И.И."},
                      {"JOBSTATUS", "2"}, {"ERROR", "*"}, {"NOSIT", ""}, {"SUMRASH", "10.5"}},
                     zeroSums),
                with({{"ID", "       77"}, {"NOM", "3"}, {"JOBSTATUS", "1"}, {"ERROR", "*"},
                      {"NOSIT", ""}},
                     zeroSums),
                with({{"ID", " 12345678"}, {"NOM", "2"}, {"JOBSTATUS", "3"}, {"ERROR", "ош"}},
                     zeroSums),
                with({{"ID", "        5"}, {"NOM", "1"}, {"JOBSTATUS", "2"}, {"ERROR", ""}},
                     zeroSums)};
    const Row first = {{"ID", "      123"}, {"IDDOK", "123"}, {"NOM", "1"}, {"FIO", "Иванов И.И."},
                       {"JOBSTATUS", "2"}, {"SUMRASH", "10.5"}, {"NOSIT", "Ш"}, {"ERROR", ""},
                       {"REESTRNMB", "3"}, {"TSVED", "01:01:01"}};
    const Row second = {{"ID", "       77"}, {"NOM", "2"}, {"JOBSTATUS", "3"}, {"NOSIT", "ПАСП"},
                        {"ERROR", "ош"}, {"TSVED", "01:01:01"}};
    if (v <= 5) return {with(first, zeroSums), with(second, zeroSums)};
    return {with(first, {{"ISDOHSUMR", "12.5"}, {"SUMVOZVR", "3"}, {"UDSUMR", ""}}),
            with(second, {{"ISDOHSUMR", ""}})};
}

}  // namespace migrtest
