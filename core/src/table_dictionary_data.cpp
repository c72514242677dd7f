// The 40 entries of the table dictionary, in dictionary order, as the program writes them
// (header texts with their own spacing and case; BuildTableDictionary formats them). Runs of
// numbered fields are generated in the order the fields stand in the tables.
#include <initializer_list>
#include <utility>

#include "dbe/cp1251.h"
#include "table_dictionary.h"

namespace dk {
namespace {

using Texts = std::vector<std::string>;

// A field text: the name, blanks up to column 11 (at least one), "^" and the type.
std::string fld(std::string_view name, std::string_view type) {
    // The name comes first, then the blanks, the caret and the type word: fld("FAM", "CHAR(25)")
    // gives "FAM", eight blanks and "^CHAR(25)", with the caret at index 11.
    std::string s(name);
    // A name shorter than 11 characters is padded to 11, so "NAME" gets 7 blanks; a longer one
    // still gets a single blank, which ends the name where FieldLineName stops reading it.
    s.append(name.size() < 11 ? 11 - name.size() : 1, ' ');
    // The caret opens the type word, which FieldLineTypeWord reads up to the "(" of the width.
    s += '^';
    s += type;
    return s;
}

// Copies every text of more onto the end of to, in order; an empty more leaves to unchanged.
void append(Texts& to, const Texts& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// For every number from first to last, one field per (name, type) pair, the number
// appended to the name: ("S", "SK") for 1..2 gives S1, SK1, S2, SK2.
void series(Texts& to, std::initializer_list<std::pair<const char*, const char*>> group, int first,
            int last) {
    // The number loop is the outer one, so a group's fields interleave by number instead of
    // running name by name: for entry 31 the order is S1, SK1, S2, SK2 up to S12, SK12. A range
    // with first greater than last adds nothing.
    for (int k = first; k <= last; ++k)
        for (const auto& [name, type] : group) to.push_back(fld(name + std::to_string(k), type));
}

// Each element is one entry: its header text at position 0, in Windows-1251, then its field texts
// in field order. Entries are pushed in the numbered order of the comments, and fieldsOf depends
// on that position.
std::vector<Texts> dictionaryTexts() {
    std::vector<Texts> all;
    // Only the header goes through fromUtf8, since it alone holds Cyrillic text; the field texts
    // are plain ASCII and are used as they are. The optional more texts follow the fields, which
    // is how entries 22 and 23 extend a copied list.
    auto add = [&](const char* header, const Texts& fields, const Texts& more = {}) {
        Texts t{dbe::cp1251::fromUtf8(header)};
        append(t, fields);
        append(t, more);
        all.push_back(std::move(t));
    };
    // The field texts of an entry already added (numbered from 1).
    auto fieldsOf = [&](size_t entry) {
        // Starting at begin() + 1 skips the header text, so the copy holds only field texts:
        // fieldsOf(1) yields the 18 fields of entry 1.
        return Texts(all.at(entry - 1).begin() + 1, all.at(entry - 1).end());
    };

    // 1
    add("Cписок сотрудников [DK_B] (SPISOK32.DBF) ",
        {"NOM     ^INT32(11)", fld("FAM", "CHAR(25)"), fld("NAME", "CHAR(15)"),
         fld("OTC", "CHAR(15)"), fld("DKOD", "CHAR(2)"), fld("DNOM", "CHAR(21)"),
         fld("DATEROG", "DATE(8)"), fld("JOBSTATUS", "CHAR(1)"), fld("STATUS", "CHAR(1)"),
         fld("STRCODE", "CHAR(3)"), fld("ADRES", "CHAR(120)"), fld("INNFL", "CHAR(12)"),
         fld("GNI", "CHAR(4)"), fld("DOLJN", "CHAR(24)"), "DATaDoljn  ^DATE(8)",
         fld("TABNMB", "CHAR(12)"), fld("ISSPRAV", "LOG(1)"), fld("ISKART", "LOG(1)")});
    // 2
    add("Справочник стран [DK_S] (KLSTR22.DBF)", {fld("KOD", "CHAR(3)"), fld("NAME", "CHAR(30)")});
    // 3
    add("Справочник регионов [DK_S] (K1REG.DBF)",
        {fld("NAME", "CHAR(30)"), fld("TIP", "CHAR(3)"), fld("KODREG", "CHAR(2)"),
         fld("PINDEX", "CHAR(6)"), fld("GNINMB", "CHAR(4)"), fld("YES", "LOG(1)"),
         fld("YES2INS", "LOG(1)")});
    // 4
    add("Справочник сокращений [DK_S]  (K7Socr.dbf)",
        {fld("LEV", "CHAR(1)"), fld("NAME", "CHAR(10)"), fld("CODE", "CHAR(3)")});
    // 5
    add("Справочник районов [DK_S] (K2RAI.dbf)",
        {fld("NAME", "CHAR(30)"), fld("TIP", "CHAR(3)"), fld("KODREG", "CHAR(2)"),
         fld("KODRAI", "CHAR(3)"), fld("PINDEX", "CHAR(6)"), fld("GNINMB", "CHAR(4)")});
    // 6
    add("Справочник городов [DK_S] (K3TOW.dbf)",
        {fld("NAME", "CHAR(30)"), fld("TIP", "CHAR(3)"), fld("KODREG", "CHAR(2)"),
         fld("KODRAI", "CHAR(3)"), fld("KODTOW", "CHAR(3)"), fld("PINDEX", "CHAR(6)"),
         fld("GNINMB", "CHAR(4)")});
    // 7
    add("Справочник нас. пунктов [DK_S]  (K4NAS.dbf)",
        {fld("NAME", "CHAR(30)"), fld("TIP", "CHAR(3)"), fld("KODREG", "CHAR(2)"),
         fld("KODRAI", "CHAR(3)"), fld("KODTOW", "CHAR(3)"), fld("KODNAS", "CHAR(3)"),
         fld("PINDEX", "CHAR(6)"), fld("GNINMB", "CHAR(4)")});
    // 8
    add("Справочник улиц [DK_S]  (K5ULI.dbf)",
        {fld("NAME", "CHAR(40)"), fld("TIP", "CHAR(3)"), fld("KODREG", "CHAR(2)"),
         fld("KODRAI", "CHAR(3)"), fld("KODTOW", "CHAR(3)"), fld("KODNAS", "CHAR(3)"),
         fld("KODULI", "CHAR(4)"), fld("PINDEX", "CHAR(6)"), fld("GNINMB", "CHAR(4)")});
    // 9
    add("Справочник домов [DK_S]  (K6DOM.dbf)",
        {fld("NAME", "CHAR(40)"), fld("KODREG", "CHAR(2)"), fld("KODRAI", "CHAR(3)"),
         fld("KODTOW", "CHAR(3)"), fld("KODNAS", "CHAR(3)"), fld("KODULI", "CHAR(4)"),
         fld("PINDEX", "CHAR(6)"), fld("GNINMB", "CHAR(4)")});
    // 10
    add("Справочник документов [DK_S]  (KlDoc30.dbf)",
        {fld("CODE", "CHAR(2)"), fld("NAMEF", "CHAR(35)"), fld("NAMEM", "CHAR(20)"),
         fld("SHABLON", "CHAR(21)"), fld("USED", "LOG(1)")});
    // 11: SOVDOH1 to SOVDOH12 between NOSIT and REESTRNMB
    {
        // SumRash is written out with its own padding and mixed case; FormatListLine in
        // AddTableDef turns it into SUMRASH, so it parses like the fld texts around it.
        Texts f = {fld("ID", "CHAR(9)"),
                   fld("IDDOK", "CHAR(8)"),
                   fld("NOM", "INT32(11,0)"),
                   fld("FIO", "CHAR(25)"),
                   fld("MES", "CHAR(12)"),
                   fld("JOBSTATUS", "CHAR(1)"),
                   "SumRash    ^FLOAT(9,2)",
                   fld("VICHSUM", "FLOAT(9,2)"),
                   fld("SGDSUM", "FLOAT(10,2)"),
                   fld("OBLAGSUM", "FLOAT(10,2)"),
                   fld("ISCHDOHSUM", "FLOAT(10,2)"),
                   fld("ISDOHSUMR", "FLOAT(10,2)"),
                   fld("UDSUM", "FLOAT(9,2)"),
                   fld("UDSUMR", "FLOAT(9,2)"),
                   fld("KOEFSUM", "FLOAT(9,2)"),
                   fld("KOEFOBL", "FLOAT(9,2)"),
                   fld("ISCHKOESUM", "FLOAT(9,2)"),
                   fld("ISKOESUMR", "FLOAT(9,2)"),
                   fld("KOEFUD", "FLOAT(9,2)"),
                   fld("KOEFUDR", "FLOAT(9,2)"),
                   fld("TOTSUMMAT", "FLOAT(10,2)"),
                   fld("OBLSUMMAT", "FLOAT(10,2)"),
                   fld("ISCHSUMMAT", "FLOAT(10,2)"),
                   fld("ISSUMMATR", "FLOAT(10,2)"),
                   fld("UDSUMMAT", "FLOAT(9,2)"),
                   fld("UDSUMMATR", "FLOAT(9,2)"),
                   fld("SUMNALINSP", "FLOAT(9,2)"),
                   fld("SUMNALGNIR", "FLOAT(9,2)"),
                   fld("SUMVOZVR", "FLOAT(9,2)"),
                   fld("SUMVOZVRR", "FLOAT(9,2)"),
                   fld("OSNNOTPAY", "LOG(1)"),
                   fld("ERROR", "CHAR(20)"),
                   fld("DSVED", "DATE(8)"),
                   fld("DATAVID", "DATE(8)"),
                   fld("NOSIT", "CHAR(8)")};
        // Adds SOVDOH1 to SOVDOH12, all FLOAT(9,2), after NOSIT, which brings the 35 listed fields
        // to 47.
        series(f, {{"SOVDOH", "FLOAT(9,2)"}}, 1, 12);
        // With REESTRNMB and TSVED the entry has 49 fields, so its header line gets " $49 "; entry
        // 23 copies all 49 and adds four, 53 in all.
        append(f, {fld("REESTRNMB", "INT16(6,0)"), fld("TSVED", "CHAR(8)")});
        // The header's blank runs survive formatting: HeaderCaption keeps the text before "[" with
        // its trailing blanks, and HeaderFile reads only between the parentheses, so SvBase32.dbf
        // becomes SVBASE32.DBF, table name SVBASE32.
        add("Сведения о доходах [DK_B]  (SvBase32.dbf)", f);
    }
    // 12
    add("Справочник доходов [DK_S]  (KlDox31.dbf)",
        {fld("NAME", "CHAR(40)"), fld("KOD", "CHAR(4)"), fld("SKIDKA", "INT16(1,0)"),
         fld("USED", "LOG(1)")});
    // 13
    add("Справочник скидок [DK_S]  (KlSkid30.dbf)",
        {fld("KOD", "CHAR(2)"), fld("NAME", "CHAR(50)"), fld("USED", "LOG(1)")});
    // 14
    add("Временный файл [DK_S]  (Kl_.dbf)", {fld("KOD", "CHAR(4)")});
    // 15
    add("Доходы [DK_B]   (Doxod22.dbf)",
        {fld("ID", "CHAR(9)"), fld("KOD", "CHAR(4)"), fld("SUM", "FLOAT(11,0)"),
         fld("KODSK", "CHAR(2)"), fld("SK", "FLOAT(11,0)")});
    // 16
    add("Доходы \"рабочая\"[DK_B]   (Doxod22_.dbf)",
        {fld("KOD", "CHAR(4)"), fld("SUM", "FLOAT(11,0)"), fld("KODSK", "CHAR(2)"),
         fld("SK", "FLOAT(11,0)")});
    // 17
    add("Новое строительство[DK_B]  (NH22.dbf)", {fld("ID", "CHAR(9)"), fld("NAME", "CHAR(150)")});
    // 18
    add("Справочник вычетов [DK_S]  (KlVic30.dbf)",
        {fld("NAME", "CHAR(60)"), fld("KOD", "CHAR(2)"), fld("USED", "LOG(1)")});
    // 19
    add("Вычеты [DK_B] (Vicet22.dbf)",
        {fld("ID", "CHAR(9)"), fld("KOD", "CHAR(2)"), fld("SUM", "FLOAT(10,2)")});
    // 20
    add("Вычеты \"РАБОЧАЯ\"[DK_B] (Vicet22_.dbf)",
        {fld("KOD", "CHAR(2)"), fld("SUM", "FLOAT(10,2)")});
    // 21
    add("Должности [DK_S] (DOLGN.DBF) ", {fld("NAME", "CHAR(24)")});
    // 22: the fields of entry 1, then INCL
    add("Cписок дублей сотрудников [DK_S] (SPIS_D32.DBF) ", fieldsOf(1), {fld("INCL", "CHAR(1)")});
    // 23: the fields of entry 11, then four fields of the import
    add("Дубли сведений о доходах [DK_S]  (SvB_32.dbf)", fieldsOf(11),
        {fld("INCL", "CHAR(1)"), fld("NOMDOS", "FLOAT(11,0)"), fld("IDDOK_I", "CHAR(8)"),
         fld("IDWIN_I", "CHAR(9)")});
    // 24
    add("Налоговая Карточка [DK_B]  (KART32.dbf)",
        {fld("ID", "CHAR(9)"),         fld("NOM", "INT32(11,0)"),    fld("FIO", "CHAR(25)"),
         fld("MES", "CHAR(12)"),       fld("JOBSTATUS", "CHAR(1)"),  fld("BPER", "DATE(8)"),
         fld("EPER", "DATE(8)"),       fld("OSPRNMB", "CHAR(8)"),    fld("OSPRDATE", "DATE(8)"),
         fld("DOLJNOTV", "CHAR(32)"),  fld("FAMOTV", "CHAR(25)"),    fld("NAMEOTV", "CHAR(15)"),
         fld("OTCOTV", "CHAR(15)"),    fld("QTCHILD", "INT16(2,0)"), fld("QTIJD", "INT16(2,0)"),
         fld("DOCCHILD", "CHAR(48)"),  fld("IDSPRAV", "CHAR(9)"),    fld("PRESDATE", "DATE(8)"),
         fld("PRESDATE2P", "DATE(8)"), fld("DATETEST1", "DATE(8)"),  fld("DOLJNTEST1", "CHAR(24)"),
         fld("FIOTEST1", "CHAR(35)"),  fld("DATETEST2", "DATE(8)"),  fld("DOLJNTEST2", "CHAR(24)"),
         fld("FIOTEST2", "CHAR(35)"),  fld("LDATAEDIT", "DATE(8)"),  fld("LTIMEEDIT", "CHAR(8)")});
    // 25
    add("Документы [DK_B]  (DKM32.dbf)", {fld("ID", "CHAR(9)"), fld("DOCNAME", "CHAR(48)")});
    // 26
    {
        // Two leading fields, then S1 to S12 as FLOAT(13,2): 14 fields.
        Texts f = {fld("ID", "CHAR(9)"), fld("VICCODE", "CHAR(2)")};
        series(f, {{"S", "FLOAT(13,2)"}}, 1, 12);
        add("Вычеты [DK_B]  (KV32.dbf)", f);
    }
    // 27
    add("Размер вычета [DK_B]  (PVS32.dbf)",
        {fld("ID", "CHAR(9)"), fld("RAZMER", "INT16(1,0)"), fld("DOCNAME", "CHAR(48)")});
    // 28
    add("Вдовец [DK_B]  (VM32.dbf)", {fld("ID", "CHAR(9)"), fld("DOCNAME", "CHAR(48)")});
    // 29
    add("Стройка [DK_B]  (NHK32.dbf)",
        {fld("ID", "CHAR(9)"), fld("SUMTOT", "FLOAT(13,2)"), fld("SUMOP", "FLOAT(13,2)"),
         fld("SUMSG", "FLOAT(13,2)"), fld("NAME", "CHAR(150)")});
    // 30
    add("Прочие вычеты [DK_B]  (AV32.dbf)", {fld("ID", "CHAR(9)"), fld("DOCNAME", "CHAR(64)")});
    // 31: S and SK of every month
    {
        // ID and the two codes come first, and the series adds 24 fields: 27 in all.
        Texts f = {fld("ID", "CHAR(9)"), fld("DOHCODE", "CHAR(4)"), fld("SKCODE", "CHAR(2)")};
        series(f, {{"S", "FLOAT(13,2)"}, {"SK", "FLOAT(13,2)"}}, 1, 12);
        add("Доходы  [DK_B]  (KD32.dbf)", f);
    }
    // 32
    add("Расчеты СГД  [DK_B]  (K5_32.dbf)",
        {fld("ID", "CHAR(9)"), fld("FLAG", "CHAR(1)"), fld("SGDSUM", "FLOAT(13,2)"),
         fld("SKSUM", "FLOAT(13,2)"), fld("TOTVIC", "FLOAT(13,2)"), fld("PFVIC", "FLOAT(13,2)"),
         fld("SCFB", "FLOAT(13,2)"), fld("SUFB", "FLOAT(13,2)"), fld("SCRB", "FLOAT(13,2)"),
         fld("SURB", "FLOAT(13,2)")});
    // 33
    add("Расчеты КиН  [DK_B]  (K51_32.dbf)",
        {fld("ID", "CHAR(9)"), fld("FLAG", "CHAR(1)"), fld("TOTSUM", "FLOAT(13,2)"),
         fld("TOTVIC", "FLOAT(13,2)"), fld("PFVIC", "FLOAT(13,2)"), fld("SCFB", "FLOAT(13,2)"),
         fld("SUFB", "FLOAT(13,2)"), fld("SCRB", "FLOAT(13,2)"), fld("SURB", "FLOAT(13,2)")});
    // 34
    add("Расчеты МВ  [DK_B]  (K52_32.dbf)",
        {fld("ID", "CHAR(9)"), fld("FLAG", "CHAR(1)"), fld("TOTSUM", "FLOAT(13,2)"),
         fld("TOTVIC", "FLOAT(13,2)"), fld("SCRB", "FLOAT(13,2)"), fld("SURB", "FLOAT(13,2)")});
    // 35: four sums of every month
    {
        // After ID the series adds four sums per month, SCFB1, SUFB1, SCRB1, SURB1, then SCFB2 and
        // so on: 1 + 4 × 12 = 49 fields.
        Texts f = {fld("ID", "CHAR(9)")};
        series(f,
               {{"SCFB", "FLOAT(13,2)"},
                {"SUFB", "FLOAT(13,2)"},
                {"SCRB", "FLOAT(13,2)"},
                {"SURB", "FLOAT(13,2)"}},
               1, 12);
        // Entry 36 takes its fields from this entry through fieldsOf(35), so any change to this
        // list changes both tables.
        add("Помнсячный расчет СГД [DK_B]  (K5CU32.dbf)", f);
    }
    // 36: the fields of entry 35
    add("Помнсячный расчет KиН [DK_B]  (K51CU32.dbf)", fieldsOf(35));
    // 37: two sums of every month
    {
        // ID plus SCRB and SURB for each month: 1 + 2 × 12 = 25 fields.
        Texts f = {fld("ID", "CHAR(9)")};
        series(f, {{"SCRB", "FLOAT(13,2)"}, {"SURB", "FLOAT(13,2)"}}, 1, 12);
        add("Помнсячный расчет МВ [DK_B]  (K52CU32.dbf)", f);
    }
    // 38: five fields for every k from 0 to 14
    {
        // This series starts at 0, so the names run from TOTSUM0 and PCBANK0 up to PCRFBD14: 15
        // numbers of 5 fields plus ID, 76 fields.
        Texts f = {fld("ID", "CHAR(9)")};
        series(f,
               {{"TOTSUM", "FLOAT(13,2)"},
                {"PCBANK", "FLOAT(7,3)"},
                {"PCBANKD", "FLOAT(13,2)"},
                {"PCRFB", "FLOAT(7,3)"},
                {"PCRFBD", "FLOAT(13,2)"}},
               0, 14);
        add("Расчет МВ [DK_B]  (MVC32.dbf)", f);
    }
    // 39
    add("Фактический расчет [DK_B]  (FC32.dbf)",
        {fld("ID", "CHAR(9)"), fld("FBC", "FLOAT(13,2)"), fld("FBU", "FLOAT(13,2)"),
         fld("RBC", "FLOAT(13,2)"), fld("RBU", "FLOAT(13,2)")});
    // 40
    add("Условн.постоянная информ. [DK_B]  (UPI32.dbf)",
        {fld("NAORG", "CHAR(48)"),      fld("TIPORG", "INT16(1,0)"),
         fld("INN", "CHAR(12)"),        fld("KPP", "CHAR(9)"),
         fld("AORG", "CHAR(120)"),      fld("DOLJNOTP", "CHAR(20)"),
         fld("FIOBUX", "CHAR(18)"),     fld("NAMEBUX", "CHAR(15)"),
         fld("OTCBUX", "CHAR(15)"),     fld("TORG", "CHAR(10)"),
         fld("KOLSTR", "INT16(2,0)"),   fld("OTSTUP", "INT16(2,0)"),
         fld("BEGINNMB", "INT16(3,0)"), fld("NMBPOS", "INT16(3,0)"),
         fld("NOMOUT", "INT32(6,0)"),   fld("GODSVED", "CHAR(4)"),
         fld("COMMAND", "CHAR(45)"),    fld("REGISTR", "CHAR(12)"),
         fld("ERROR", "LOG(1)"),        fld("REPETE", "LOG(1)"),
         fld("COUNTRYREZ", "CHAR(3)"),  fld("GNI", "CHAR(4)"),
         fld("GNIADR", "CHAR(100)"),    fld("GNITEL", "CHAR(10)"),
         fld("EXCFILE", "INT32(6,0)"),  fld("EXCEL", "INT16(2,0)"),
         fld("AUTOADR", "CHAR(100)"),   fld("CALC", "CHAR(12)"),
         fld("EDIT4INSTR", "CHAR(45)"), fld("REESTRNMB", "INT16(3,0)"),
         fld("FIOBOSS", "CHAR(35)"),    fld("FIOGLBUH", "CHAR(35)"),
         fld("DOLJNTEST1", "CHAR(24)"), fld("FIOTEST1", "CHAR(35)"),
         fld("DOLJNTEST2", "CHAR(24)"), fld("FIOTEST2", "CHAR(35)")});
    // The 40 entries come back in the order they were added, which is the order TableDefs and
    // BuiltInTableDefs keep.
    return all;
}

}  // namespace

// Appends without clearing, so calling it twice on the same dictionary lists every entry twice.
void BuildTableDictionary(TableDictionary& dictionary) {
    // The texts, with their header conversion, are built on the first call only and kept in a
    // function-local static that later calls reuse.
    static const std::vector<Texts> texts = dictionaryTexts();
    // Each entry goes through AddTableDef, which formats its texts and writes the field count into
    // its header.
    for (const auto& t : texts) dictionary.AddTableDef(t);
}

}  // namespace dk
