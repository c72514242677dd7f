/*
 * Builds display texts from a person's stored codes. The document text joins the book's name to a
 * joiner chosen by the number template. The home-country test reads the settings on every call.
 * ShortFIO abbreviates a name without any reference data.
 */
#include "person_texts.h"

#include "dbe/cp1251.h"
#include "text_procedures.h"

namespace dk {

std::string GetDocumentText(DocumentBook& book, std::string_view code, std::string_view number) {
    if (IsBlank(code)) return {};
    // Both joiners are kept as CP1251 bytes, converted once on first use.
    static const std::string plain = dbe::cp1251::fromUtf8(" № ");
    static const std::string series = dbe::cp1251::fromUtf8(" сер. № ");
    const std::optional<DocumentKind> kind = book.FindDocument(code);
    // For example, the template "99 999999" holds only 9 and blanks, so " № " is used; "R-XX
    // 999999" holds R and a hyphen, so " сер. № " is used.
    const bool numberOnly = !kind || ConsistsOf(kind->shablon, "X09 ");
    std::string text = " ";
    if (kind) text += kind->name;
    text += numberOnly ? plain : series;
    text += number;
    return text;
}

bool IsHomeCountry(HomeCountrySource& settings, std::string_view code) {
    // The settings record is read even for a blank code, so that a missing UPI32 shows.
    const std::string home = settings.HomeCountryCode();
    return IsBlank(code) || code == home;
}

std::string ShortFIO(std::string_view surname, std::string_view name, std::string_view patronymic) {
    std::string s(surname);
    s += "  ";
    // An empty first name leaves only the point after the two blanks.
    s += name.substr(0, 1);
    s += '.';
    if (!IsBlank(patronymic)) {
        s += patronymic.substr(0, 1);
        s += '.';
    }
    return s;
}

}  // namespace dk
