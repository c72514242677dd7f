/*
 * Builds the readable form of the comma-separated ADRES list, wraps it into memo lines and checks
 * it item by item. FormatAddress walks the list by position, labels the house, building and flat,
 * and looks up a home region's name through AddressBooks. ShowAddress wraps that text at commas
 * and returns what CheckAddress says of the raw address. CheckAddress carries flags from earlier
 * items (region, federal, district, city, settlement) forward to judge later ones, so the items
 * must be checked in order from 1 to 10.
 */
#include "address_text.h"

#include <algorithm>

#include "dbe/cp1251.h"
#include "text_procedures.h"

namespace dk {
namespace {

// These widths cut text the way fixed-width fields would: an item keeps at most 50 characters, the
// rest of the list at most 120, and the check looks at no more than 40 characters of an item.
constexpr size_t kItemWidth = 50;      // an item of the readable text
constexpr size_t kAddressWidth = 120;  // the ADRES field
constexpr size_t kCheckedWidth = 40;   // what the rules look at of an item

// substr clamps n, so a text shorter than n comes back whole.
std::string cut(std::string_view s, size_t n) {
    return std::string(s.substr(0, n));
}

// Cyrillic letters, blank, double quote, hyphen, point, slash, digits and parentheses.
bool allowedText(std::string_view s) {
    return CheckCyrText(s, " \"-./0123456789()");
}

bool digits(std::string_view s, int n) {
    return CheckCharRange(s, n, '0', '9');
}

}  // namespace

std::string GetRegionName(AddressBooks& books, std::string_view code) {
    const std::optional<RegionRecord> region = books.FindRegion(code);
    if (!region) return {};
    // A blank name skips the abbreviation lookup, so no two-blank suffix is added.
    if (IsBlank(region->name)) return region->name;
    // An unknown type still gives the name followed by two blanks, because value_or supplies an
    // empty abbreviation.
    return region->name + "  " + books.FindAbbreviation(region->tip).value_or(std::string());
}

std::string FormatAddress(AddressBooks& books, std::string_view address, bool home) {
    // The labels are static, so each one is converted to cp1251 only once, on the first call.
    static const std::string house = dbe::cp1251::fromUtf8("дом  ");
    static const std::string building = dbe::cp1251::fromUtf8("корп. ");
    static const std::string flat = dbe::cp1251::fromUtf8("кв. ");
    std::string out;
    std::string rest(address);
    // n also counts empty items, so positions stay aligned with the ten-item layout even when some
    // items are skipped.
    int n = 0;
    while (!IsBlank(rest)) {
        ++n;
        const size_t comma = rest.find(',');
        // For example, with rest "643, 123456,77" the item is "643", and rest then becomes
        // "123456,77".
        const std::string item = cut(TrimText(std::string_view(rest).substr(0, comma)), kItemWidth);
        if (!item.empty()) {
            switch (n) {
                case 3:
                    out += (home ? GetRegionName(books, item) : item) + ",  ";
                    break;
                case 8:
                    out += house + item + ",  ";
                    break;
                case 9:
                    out += building + item + ",  ";
                    break;
                case 10:
                    out += flat + rest;  // the flat takes the rest of a longer list with it
                    break;
                default:
                    // Items past the tenth are never added here; they appear only when a non-empty
                    // flat has already carried them along.
                    if (n <= 7) out += item + ",  ";
                    break;
            }
        }
        // A missing comma ends the loop by emptying rest. Otherwise the tail is trimmed on the
        // left and cut to 120.
        rest = comma == std::string::npos
                   ? std::string()
                   : cut(TrimLeftText(std::string_view(rest).substr(comma + 1)), kAddressWidth);
    }
    // Trimming turns the trailing ",  " into a bare comma, which the next line drops.
    std::string text(TrimText(out));
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

int ShowAddress(std::vector<std::string>& lines, AddressBooks& books, std::string_view address,
                std::string_view inn, bool home, int width) {
    lines.clear();
    // A width below 1 is raised to 1, so w is never zero.
    const size_t w = static_cast<size_t>(width < 1 ? 1 : width);
    std::string text = cut(FormatAddress(books, address, home), kAddressWidth);
    // Each pass splits off one line and left-trims the remainder. The final, shorter piece is
    // always pushed after the loop, so lines is never left empty.
    while (text.size() > w) {
        // The cut may lie one beyond a text that ends with its comma.
        const size_t at =
            std::min(text.size(), static_cast<size_t>(CommaCutPos(text, static_cast<int>(w))));
        lines.push_back(text.substr(0, at));
        text = cut(TrimLeftText(std::string_view(text).substr(at)), kAddressWidth);
    }
    lines.push_back(text);
    // The check runs on the raw address rather than the formatted text, and home decides whether
    // it runs at all.
    return CheckAddress(address, inn, home);
}

int CheckAddress(std::string_view address, std::string_view inn, bool check) {
    if (!check) return 0;
    bool region = false, federal = false, district = false, city = false, settlement = false;
    int result = 0;
    // The loop condition reads result, so checking stops at the first item that fails.
    for (int n = 1; n <= 10 && result == 0; ++n) {
        const std::string item = cut(GetListItem(address, n), kCheckedWidth);
        const bool given = !item.empty();
        bool ok = true;
        switch (n) {
            case 1:
                ok = !given || digits(item, 3);
                break;
            case 2:
                ok = !given || digits(item, 6);
                break;
            case 3:
                ok = !given || digits(item, 2);
                region = given;
                federal = item == "77" || item == "78";  // a federal city takes no district
                break;
            case 4:
                ok = !given || (region && !federal && allowedText(item));
                district = given;
                break;
            case 5:
                // An empty city passes only when a region code was given.
                ok = given ? allowedText(item) : region;
                city = given;
                break;
            case 6:
                // An empty settlement fails only when a district was given without a city.
                ok = given ? allowedText(item) : !(district && !city);
                settlement = given;
                break;
            case 7:
                // A given street needs a federal region, a city or a settlement. An empty street
                // passes only when a city or a settlement exists.
                ok = given ? (federal || city || settlement) && allowedText(item)
                           : city || settlement;
                break;
            case 8:
                // The house is required, and items 9 and 10 fall to the default branch, so they
                // are never checked.
                ok = given;
                break;
            default:
                break;
        }
        if (!ok) result = n;
    }
    // Example: an empty address fails at item 5, because a city may be empty only after a region.
    // With a non-blank INN and LastFilledItem returning 0, the result becomes 0.
    if (result != 0 && !IsBlank(inn) && LastFilledItem(address) == 0) result = 0;
    return result;
}

}  // namespace dk
