// The working data of a generated database: persons (SPISOK32), their income statements
// (SVBASE32) and the statements' income, deduction and new-housing lines (DOXOD22, VICET22,
// NH22). Every record is a pure function of the options and its number, so a record can be
// made again without the ones before it and the same options always give the same data.
//
// Statement j (from 0) belongs to person (j mod persons) + 1, so persons 1 to
// min(persons, statements) have statements. The income lines are spread evenly: statement j
// has floor((j+1)*lines/statements) - floor(j*lines/statements) of them.
//
// Persons 1 to N can repeat the persons of another database (samePersons, read from its
// SPISOK32 by ReadSamePersons): each takes its model's record whole, under its own number,
// so that the import finds it identical to the model (the names, birth date, document, INN,
// job status, status and personnel number are the model's; every fourth has the surname in
// capitals, which the import's name key ignores).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "row.h"

namespace dkgen {

struct GenOptions {
    uint64_t seed = 1;
    uint32_t persons = 1000;
    uint32_t statements = 1000;
    uint64_t lines = 5000;  // income lines in all
    // SPISOK32 records that persons 1, 2, ... repeat (shared: options are copied freely).
    std::shared_ptr<const std::vector<Row>> samePersons;
};

struct Person {
    uint32_t nom = 0;
    bool female = false;
    std::string surname, name, patronymic;  // Windows-1251
    Row row;                                // the SPISOK32 record
};

// How many persons repeat samePersons.
size_t SamePersonCount(const GenOptions& options);
// Person nom (1 to persons).
Person PersonAt(const GenOptions& options, uint32_t nom);

struct Statement {
    Row row;  // the SVBASE32 record
    std::vector<Row> incomes, deductions, newHomes;
};

// Statement index (0 to statements - 1).
Statement StatementAt(const GenOptions& options, uint32_t index);
// The same for a statement of the given person (its stream is the statement's index).
Statement StatementFor(const GenOptions& options, uint32_t index, const Person& person);
uint32_t IncomeLineCount(const GenOptions& options, uint32_t index);

// A 12-digit INN with its two check digits, from its first ten digits.
std::string InnWithCheckDigits(std::string_view tenDigits);
// The text right-aligned in width characters (a longer text is not cut).
std::string RightAligned(std::string_view text, size_t width);

using RowSink = std::function<void(const Row&)>;

// The records of one table of the dictionary (by name, any case, with or without extension),
// in the order they are written. Tables the generator leaves empty give none.
void GenerateTable(const GenOptions& options, std::string_view tableName, const RowSink& sink);

}  // namespace dkgen
