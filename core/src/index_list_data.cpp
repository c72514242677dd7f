// The 42 entries of the index list, in list order, as the program writes them (MakeIndexList
// formats them). Every tag is an expression index: not unique, ascending.
#include "index_list.h"

namespace dk {

// Each call builds a new IndexList from the same static entries and returns it by value, so no two
// callers share one list.
IndexList MakeIndexList() {
    // Each inner vector is one table. It starts with its header: the alias, then the table's file
    // name in parentheses. One string per tag follows, the tag name and then its expression in
    // angle brackets. The vector is built once, on the first call. Only the headers hold a point.
    // CheckTablesAndIndexes takes any list line with a point for a table's header, and it steps
    // over the tag lines of a table whose index file is intact, so a tag with a point would be
    // read as a table. CreateTableIndexes cuts names after 15 characters and expressions after 60,
    // and every tag here fits.
    static const std::vector<std::vector<std::string>> entries = {
        {"DK_B (SPISOK32.dbf)", "FIOBORN <UPPER(FAM+NAME+OTC)+DTOS(DATEROG)>", "NOMX <NOM>"},  // 1
        {"DK_S (KLSTR22.DBF)", "KODX <KOD>", "NAMEX <UPPER(NAME)>"},                           // 2
        {"DK_S (K1REG.DBF)", "NAMEX <UPPER(NAME)>", "KODREGX <KODREG>"},                       // 3
        {"DK_S (K7SOCR.DBF)", "CODEX <CODE>", "LEVNAME <LEV+UPPER(NAME)>"},                    // 4
        {"DK_S (K2RAI.DBF)", "NAMEX <UPPER(NAME)>", "REGRAIX <KODREG+UPPER(NAME)>",
         "KODRRX <KODREG+KODRAI>"},  // 5
        {"DK_S (K3TOW.dbf)", "NAMEX <UPPER(NAME)>", "REGTOWX <KODREG+UPPER(NAME)>",
         "REGRAITOWX <KODREG+KODRAI+UPPER(NAME)>", "KODRRTX <KODREG+KODRAI+KODTOW>"},  // 6
        {"DK_S  (K4NAS.dbf)", "NAMEX <UPPER(NAME)>", "REGNASX <KODREG+UPPER(NAME)>",
         "REGRAINASX <KODREG+KODRAI+UPPER(NAME)>", "REGRTNASX <KODREG+KODRAI+KODTOW+UPPER(NAME)>",
         "KODRRTNX <KODREG+KODRAI+KODTOW+KODNAS>"},                                 // 7
        {"DK_S (K5ULI.dbf)", "RRTNNmX <KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)>"},  // 8
        {"DK_S (K6DOM.dbf)", "CODEX <KODREG+KODRAI+KODTOW+KODNAS+KODULI>"},         // 9
        {"DK_S (KlDoc30.dbf)", "CODEX <CODE>"},                                     // 10
        {"DK_S (DOLGN.DBF)", "NAMEX <UPPER(NAME)>"},                                // 11
        {"DK_B (SvBAse32.dbf)", "IdX <ID>", "IdDokX <IDDOK>", "FIOX <UPPER(FIO)>", "DSvedX <DSved>",
         "DataVidX <DataVid>", "NomX <Nom>"},                   // 12
        {"DK_S (KlDox31.dbf)", "KodX <KOD>"},                   // 13
        {"DK_S (KlSkid30.dbf)", "KodX <KOD>"},                  // 14
        {"DK_B (Doxod22.dbf)", "IdKodX <ID+Kod>"},              // 15
        {"DK_B (Doxod22_.dbf)", "KodX <Kod>"},                  // 16
        {"DK_B (NH22.dbf)", "IdX <ID>"},                        // 17
        {"DK_S (KlVic30.dbf)", "KodX <KOD>"},                   // 18
        {"DK_B (Vicet22.dbf)", "IdKodX <ID+Kod>"},              // 19
        {"DK_B (Vicet22_.dbf)", "KodX <Kod>"},                  // 20
        {"DK_S (SPIS_D32.dbf)", "FIOX <UPPER(FAM+NAME+OTC)>"},  // 21
        {"DK_S (SvB_32.dbf)", "FIOX <UPPER(FIO)>"},             // 22
        {"DK_B (AV32.dbf)", "IDX <ID>"},                        // 23
        {"DK_B (FC32.dbf)", "IDX <ID>"},                        // 24
        {"DK_B (K5_32.dbf)", "IDFLAGX <ID+FLAG>"},              // 25
        {"DK_B (K51_32.dbf)", "IDFLAGX <ID+FLAG>"},             // 26
        {"DK_B (K52_32.dbf)", "IDFLAGX <ID+FLAG>"},             // 27
        {"DK_B (K5CU32.dbf)", "IDX <ID>"},                      // 28
        {"DK_B (K51CU32.dbf)", "IDX <ID>"},                     // 29
        {"DK_B (K52CU32.dbf)", "IDX <ID>"},                     // 30
        {"DK_B (KART32.dbf)", "IdX <ID>", "IdSpravX <IDSPRAV>", "FIOX <UPPER(FIO)>",
         "NomX <Nom>"},                                 // 31
        {"DK_B (KD32.dbf)", "IDCODEX <ID+DOHCODE>"},    // 32
        {"DK_B (KD32_.dbf)", "KODX <KOD>"},             // 33
        {"DK_B (KDO32_.dbf)", "KODX <KOD>"},            // 34
        {"DK_B (KDS32_.dbf)", "KODDSX <KODDOH+FLAG>"},  // 35
        {"DK_B (KV32.dbf)", "IDCODEX <ID+VICCODE>"},    // 36
        {"DK_B (KV32_.dbf)", "KODX <KOD>"},             // 37
        {"DK_B (MVC32.dbf)", "IDX <ID>"},               // 38
        {"DK_B (NHK32.dbf)", "IdX <ID>"},               // 39
        {"DK_B (DKM32.dbf)", "IdX <ID>"},               // 40
        {"DK_B (PVS32.dbf)", "IdX <ID>"},               // 41
        {"DK_B (VM32.dbf)", "IdX <ID>"},                // 42
    };
    IndexList list;
    // Entries are added in the order written. The start check walks the tables in this order and
    // adds each table's tags in it, as CreateIndexes does.
    for (const auto& e : entries) list.AddIndexDef(e);
    // The static entries stay untouched for later calls.
    return list;
}

}  // namespace dk
