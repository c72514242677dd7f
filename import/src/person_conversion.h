// CopySpisRecord: the current person of the source list as one record of the current layout,
// appended to the list of persons (Spisok32) or to the person-duplicate table (Spis_D32).
// Win 3.2 data have that layout already and are copied by name; a DOS 2.* person gets its
// document code from the document text, its country code from the address and the DOS
// reference tables, and its address rebuilt into the ten-item form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "dos_books.h"

namespace dbe {
class Field;
class Table;
}
namespace dk {
class HomeCountrySource;
}

namespace dkimp {

class PersonConversion {
  public:
    // source: the open source list ("SPISOK" or "SPISOK32"); books: the DOS reference tables
    // (read for kind 2 only); home: COUNTRYREZ of the settings record. The engine's error for
    // a field the source lacks passes through.
    PersonConversion(uint8_t kind, dbe::Table& source, const DosBooks& books, dk::HomeCountrySource& home);
    ~PersonConversion();
    PersonConversion(const PersonConversion&) = delete;
    PersonConversion& operator=(const PersonConversion&) = delete;

    // Appends the source's current person to dest (open, of the Spisok32 layout; with
    // markIncl one that has INCL too, which is written blank) under the number nom and posts
    // it. After an error the record is not stored and the error passes on.
    void CopySpisRecord(dbe::Table& dest, double nom, bool markIncl);

    // The code of a DOS document kind: D_Code of kldok, blank when kldok lacks the name.
    std::string DocumentCode(const std::string& kindName) const;

    // The source person's fields that the matching compares.
    struct Source {
        dbe::Field *fam, *name, *otc, *daterog, *status, *adres;
        dbe::Field *nom = nullptr, *dok = nullptr, *inn = nullptr, *mesto = nullptr, *nomDok = nullptr;  // kind 2
        dbe::Field *dkod = nullptr, *dnom = nullptr, *innfl = nullptr, *gni = nullptr, *issprav = nullptr,
                   *jobstatus = nullptr, *strcode = nullptr, *doljn = nullptr, *datadoljn = nullptr,
                   *tabnmb = nullptr;  // kind 3
    };
    const Source& source() const { return src_; }

  private:
    struct Target;
    Target& target(dbe::Table& dest);
    void fillDos(Target& t);
    void fillWin(Target& t);
    // A text field as it stands.
    void copy(dbe::Field* from, dbe::Field* to);

    uint8_t kind_;
    const DosBooks& books_;
    dk::HomeCountrySource& home_;
    Source src_;
    std::unordered_map<const dbe::Table*, std::unique_ptr<Target>> targets_;
    std::string text_;  // scratch
};

// The ten-item address of a DOS person. home: the person's country is the home country; the
// region named by item 3 is looked up in regions (k1Reg).
std::string DosAddressText(std::string_view dosAddress, bool home, const NameBook& regions);

}  // namespace dkimp
