// The address text ADRES: a comma list of ten items (country code, postal index, region
// code, district, city, settlement, street, house, building, flat). Turns it into readable
// text, wraps that text for a memo and checks a home address against the address rules.
// Region names come through a lookup interface that the data module implements on the
// address books K1REG (by KODREGX) and K7SOCR (by CODEX).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

struct RegionRecord {
    std::string name;  // NAME
    std::string tip;   // TIP, the code of the object type
};

class AddressBooks {
  public:
    virtual ~AddressBooks() = default;
    // The region of the code; nullopt when K1REG lacks it.
    virtual std::optional<RegionRecord> FindRegion(std::string_view code) = 0;
    // The abbreviation of an object type (K7SOCR's Name); nullopt when K7SOCR lacks it.
    virtual std::optional<std::string> FindAbbreviation(std::string_view tip) = 0;
};

// The region's name, two blanks and the abbreviation of its type (empty when unknown). A
// code the book lacks gives the empty text; a blank name is returned as it is.
std::string GetRegionName(AddressBooks& books, std::string_view code);

// Readable text: the given items joined by ",  ", the region of a home address by its name,
// the house as "дом  ", the building as "корп. ", the flat as "кв. " followed by the rest of
// the list; no trailing comma.
std::string FormatAddress(AddressBooks& books, std::string_view address, bool home);

// Clears lines and fills them with FormatAddress wrapped after commas to about width
// characters (1 to 255); returns CheckAddress(address, inn, home).
int ShowAddress(std::vector<std::string>& lines, AddressBooks& books, std::string_view address,
                std::string_view inn, bool home, int width);

// 0 when the address keeps the rules (or check is false), else the number (1 to 10) of the
// first item that breaks its rule. A person with an INN may have no address at all: a wholly
// empty address then gives 0.
int CheckAddress(std::string_view address, std::string_view inn, bool check);

}  // namespace dk
