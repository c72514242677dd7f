// The reference books of a generated database: countries, regions with their types, the
// abbreviations of address object types, identity documents, income, allowance and deduction
// kinds, positions, and the settings record. Fixed contents, the same for every seed.
#pragma once

#include <string>
#include <vector>

#include "row.h"

namespace dkgen {

struct RegionInfo {
    std::string code;  // "01" ... "89"
    std::string name;  // Windows-1251
    std::string tip;   // code of its type in K7SOCR
};

const std::vector<RegionInfo>& Regions();

std::vector<Row> CountryRows();        // KLSTR22: KOD, NAME; 643 is Россия
std::vector<Row> RegionRows();         // K1REG
std::vector<Row> AbbreviationRows();   // K7SOCR: LEV, NAME, CODE for the levels 1 to 5
std::vector<Row> DocumentRows();       // KLDOC30
std::vector<Row> IncomeKindRows();     // KLDOX31
std::vector<Row> AllowanceKindRows();  // KLSKID30
std::vector<Row> DeductionKindRows();  // KLVIC30
std::vector<Row> PositionRows();       // DOLGN

// Codes the generated records refer to (Windows-1251 where they hold letters).
const std::vector<std::string>& ForeignCountryCodes();  // KLSTR22 codes other than 643
const std::vector<std::string>& SalaryIncomeCodes();    // KLDOX31 codes of earnings
const std::vector<std::string>& OtherIncomeCodes();     // KLDOX31 codes of other incomes
const std::vector<std::string>& StandardDeductionCodes();  // KLVIC30 codes
const std::vector<std::string>& Positions();            // DOLGN names

// The one record of UPI32: the values the startup check gives an empty settings table.
Row SettingsRow();

}  // namespace dkgen
