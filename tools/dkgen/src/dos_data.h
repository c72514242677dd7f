// The source data of the DOS version 2.* of "Данник" as its import reads them: the list
// spisok.dbf, whose row holds a person's one income statement too, and the statement lines
// doxod.dbf (incomes), vicet.dbf (deductions) and object.dbf (new housing), tied to the
// person by NOM. Every row is a pure function of the options and the person's number.
//
// The persons are made like those of a generated database, from a seed of their own (so
// that a DOS set and a database of one seed hold different people; persons 1 to N repeat
// options.samePersons, see synthetic_data.h), and put into the DOS form: the document as
// "kind name, number" in DOK (with blanks around the comma, capitals, kinds kldok lacks, no
// comma, numbers longer than 21 characters, or none), the address in ADRES as a comma list
// of country name, index, region name with its type word after it, and the rest (with
// regions named without the type, regions and countries k1reg and k0str lack, addresses
// without a comma), some surnames with Ё/ё or in capitals, some without patronymic or
// birth date.
//
// Of P persons, S (at most P) have a statement, spread evenly: person k has one when
// floor(k*S/P) > floor((k-1)*S/P), namely statement j = floor(k*S/P) - 1 with NOMDOK j + 1;
// the others have NOMDOK 0. Statement j has the income lines of statement j of a generated
// database with these counts, and its deduction and new-housing lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbe/field.h"
#include "row.h"
#include "synthetic_data.h"

namespace dkgen {

struct DosTableDef {
    std::string file;  // "spisok.dbf", as the import looks for it
    std::vector<dbe::FieldDef> fields;
};

// spisok, doxod, vicet, object, in this order.
const std::vector<DosTableDef>& DosTableDefs();

struct DosPerson {
    Row person;                                      // the spisok.dbf row
    std::vector<Row> incomes, deductions, newHomes;  // doxod.dbf, vicet.dbf, object.dbf rows
};

// Person nom (1 to options.persons); options.statements must not exceed options.persons.
DosPerson DosPersonAt(const GenOptions& options, uint32_t nom);
// The index of person nom's statement, or -1 when the person has none.
int64_t DosStatementIndex(const GenOptions& options, uint32_t nom);

}  // namespace dkgen
