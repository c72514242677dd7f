// The data module of gorn32 (unit Dm_Gorn; TdmGORN, one instance dmGORN for the whole run): the database
// connection dbGorn on DK_B and the 29 table objects that the program's parts share, with
// their databases, table names, indexes, read-only flags and fixed field lists.
//
// Only the three line tables (tbDoxod, tbVicet, tbNewHome) name dbGorn and so take part in
// its transactions; every other table names its alias. A fixed field list ("all n") holds
// every field of the table's dictionary entry in its order, each field object reachable by
// the table object's name followed by the field name (tbSpisokADRES); the table's file must
// hold these fields or the table does not open. tbReg carries five of K1REG's seven fields.
// Tables without a list show the file's own fields in the file's order.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "address_text.h"
#include "dbe/database.h"
#include "dbe/table.h"
#include "person_texts.h"

namespace dk {

class TdmGORN {
  public:
    // How the program shows an error it does not stop for (the standard error box).
    using ErrorBox = std::function<void(const std::exception&)>;

    // Connects dbGorn (an error here passes to the caller: the program cannot start) and
    // runs dmGORNCreate.
    explicit TdmGORN(ErrorBox showError = {});
    // dmGORNDestroy, then every table still open is closed and dbGorn disconnected.
    ~TdmGORN();
    TdmGORN(const TdmGORN&) = delete;
    TdmGORN& operator=(const TdmGORN&) = delete;

    // Opens tbReg, tbTip, tbCountry and tbDoc in this order; the first that fails is shown
    // in the error box and the ones after it stay closed.
    void dmGORNCreate();
    // Closes tbDoc, tbCountry, tbTip and tbReg, in this order.
    void dmGORNDestroy();
    // Opens those of tbReg, tbTip, tbCountry and tbDoc that are closed, in this order; one
    // that does not open stays closed without a word.
    void OpenClosedReferenceTables();

    dbe::Database dbGorn;

    dbe::Table tbUPI, tbSpisok, tbSved, tbDoxod, tbVicet, tbNewHome, tbKart, tbDKM, tbKV, tbPVS,
        tbVM, tbNHK, tbAV, tbKD, tbK5, tbK51, tbK52, tbK5CU, tbK51CU, tbK52CU, tbMVClc, tbFC;
    dbe::Table tbReg, tbTip, tbCountry, tbDoc;
    // Source tables of an import: no database until the import sets one.
    dbe::Table tbDosDoxod, tbDosVicet, tbDosNewHome;

    // A table object by its name ("tbSpisok"); nullptr when the module has none.
    dbe::Table* findTable(std::string_view objectName);
    // A field object of a fixed list by its name ("tbSpisokADRES", letter case of the field
    // part ignored); dbe::Error InvalidFieldName when there is none.
    dbe::Field& field(std::string_view objectName);
    dbe::Field* findField(std::string_view objectName);

    // The 29 table objects in the module's order, with their names.
    const std::vector<std::pair<std::string, dbe::Table*>>& tables() const { return tables_; }
    // The 21 tables the import command empties, in its order.
    std::vector<dbe::Table*> importTables();

    // COUNTRYREZ of the settings record through tbUPI, which is opened when closed and left
    // as it was found.
    class HomeCountry : public HomeCountrySource {
      public:
        explicit HomeCountry(TdmGORN& dm) : dm_(dm) {}
        std::string HomeCountryCode() override;

      private:
        TdmGORN& dm_;
    };
    HomeCountry homeCountry{*this};

    // The identity-document book through tbDoc (index CODEX on CODE).
    class Documents : public DocumentBook {
      public:
        explicit Documents(TdmGORN& dm) : dm_(dm) {}
        std::optional<DocumentKind> FindDocument(std::string_view code) override;

      private:
        TdmGORN& dm_;
    };
    Documents documents{*this};

    // The regions through tbReg (index KODREGX on KODREG) and the abbreviations of object
    // types through tbTip (index CODEX on CODE); both are left on the records found.
    class Addresses : public AddressBooks {
      public:
        explicit Addresses(TdmGORN& dm) : dm_(dm) {}
        std::optional<RegionRecord> FindRegion(std::string_view code) override;
        std::optional<std::string> FindAbbreviation(std::string_view tip) override;

      private:
        TdmGORN& dm_;
    };
    Addresses addresses{*this};

  private:
    void declareTables();

    ErrorBox showError_;
    std::vector<std::pair<std::string, dbe::Table*>> tables_;
    std::unordered_map<std::string, dbe::Field*> fields_;  // object name, field part upper case
};

}  // namespace dk
