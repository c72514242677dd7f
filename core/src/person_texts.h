// Texts made from a person's stored codes: the identity-document text, whether a country
// code is the home country, and the short form of a name. The reference data come through
// small lookup interfaces that the data module implements on its tables (the document book
// Kldoc30 by its index CODEX, the settings record of UPI32), so that these rules run and are
// tested without tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dk {

// The record of a document type in the identity-document book.
struct DocumentKind {
    std::string name;     // NAMEF
    std::string shablon;  // SHABLON, the number template ("99 999999", "R-XX 999999")
};

class DocumentBook {
  public:
    virtual ~DocumentBook() = default;
    // The document type of the code (key search on CODE); nullopt when the book lacks it.
    // Errors of the database layer (the book closed) pass through.
    virtual std::optional<DocumentKind> FindDocument(std::string_view code) = 0;
};

class HomeCountrySource {
  public:
    virtual ~HomeCountrySource() = default;
    // COUNTRYREZ of the settings record (UPI32's first record), as text. The implementation
    // opens the table when it is closed and leaves it as it found it; it raises the database
    // layer's error when the table cannot be opened.
    virtual std::string HomeCountryCode() = 0;
};

// " " + name + joiner + number, the number unchanged; empty for a blank code. The joiner is
// " № " when the template holds only "X", "0", "9" and blanks (an empty template, and a code
// the book lacks, included) and " сер. № " otherwise.
std::string GetDocumentText(DocumentBook& book, std::string_view code, std::string_view number);

// True for a blank code or one equal to the settings' home country code, exactly as text.
bool IsHomeCountry(HomeCountrySource& settings, std::string_view code);

// Surname, two blanks, the first character of the first name and a point, then the first
// character of the patronymic and a point unless the patronymic is blank.
std::string ShortFIO(std::string_view surname, std::string_view name, std::string_view patronymic);

}  // namespace dk
