// The numbers of new records (shared by the import run and the inclusion runs): a person's
// NOM, a statement's number IDDOK (8 characters) and its key ID (9 characters), both whole
// numbers right-aligned with blanks.
//
// A key in use is never handed out again: the greatest key counts only when it is a whole
// number (entries that are not are passed over from the end of the index), and a candidate
// that is taken is stepped by 1 until a key search finds it free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbe {
class Table;
}

namespace dkimp {

inline constexpr int kIdDokWidth = 8;
inline constexpr int kIdWidth = 9;

// The value of a key that is a whole number: optional leading blanks, then decimal digits
// only; nullopt for anything else (trailing blanks of a stored field are not part of it).
std::optional<int64_t> WholeNumberKey(std::string_view text);

// NewIdDok: key, the wished number (8 characters right-aligned), when no statement has it;
// else the greatest whole-number IDDOK + 1, the first free one from there. statements: the
// open Svbase32, switched to the tag IdDokX for the search (an active range is cancelled
// first) and back on its own index afterwards, also after an error; a cursor on IdDokX
// already is used as it is.
std::string NewIdDok(dbe::Table& statements, std::string_view key);

// NewSvedId: the greatest whole-number ID + 1 (1 for none), the first free one from there,
// in 9 characters (tag IdX). As NewIdDok for the range and the index.
std::string NewSvedId(dbe::Table& statements);

// The number of a new person: the NOM of the last entry of numbers (an open cursor on
// Spisok32 on its tag NOMX) + 1, or 1 when the list is empty.
double NewPersonNom(dbe::Table& numbers);

}  // namespace dkimp
