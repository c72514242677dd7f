// The income, deduction and new-housing lines of the source data, read once per run and
// grouped by the statement they belong to, each group in the order of its source table.
// DOS 2.* lines (Doxod, Vicet, Object) belong to the person whose Nom they carry, compared
// as whole numbers; Win 3.2 lines (Doxod22, Vicet22, NH22) to the statement whose ID they
// carry, compared as texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dbe {
class Field;
class Table;
}

namespace dkimp {

struct IncomeLine {
    std::string kod;
    double sum = 0;
    std::string kodsk;
    double sk = 0;
};
struct DeductionLine {
    std::string kod;
    double sum = 0;
};
struct NewHomeLine {
    std::string name;
};

struct StatementLines {
    std::vector<IncomeLine> incomes;
    std::vector<DeductionLine> deductions;
    std::vector<NewHomeLine> newHomes;
};

// The key of the lines of a DOS person (its Nom) and of a Win 3.2 statement (its ID).
std::string DosLineKey(int32_t nom);
inline std::string WinLineKey(std::string_view id) { return std::string(id); }

// The statement's line tables DOXOD22, Vicet22 and NH22 (open).
struct LineTables {
    dbe::Table& incomes;
    dbe::Table& deductions;
    dbe::Table& newHomes;
};

class SourceLines {
  public:
    SourceLines();
    ~SourceLines();
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;

    // Reads the three open source tables from first to last. kind 2: Nom, Kod, Sum, Ksk, Sk;
    // Nom, Kod, Sum; Nom, Object. Otherwise: Id, Kod, Sum, KodSk, Sk; Id, Kod, Sum; Id, Name.
    // The engine's error for a missing field passes through.
    void Load(uint8_t kind, dbe::Table& incomes, dbe::Table& deductions, dbe::Table& newHomes);

    // The lines of a key; nullptr when the source has none.
    const StatementLines* Find(const std::string& key) const;

    // Appends the lines of the key under the statement key statId and posts each: the incomes
    // (KODSK "0" when the written code is blank), then the deductions, then the new-housing
    // lines. A line being built when an error comes is cancelled; the error passes on.
    void WriteLines(const std::string& key, std::string_view statId, LineTables& to);

    size_t lineCount() const { return count_; }

  private:
    struct Targets;
    std::unordered_map<std::string, StatementLines> byKey_;
    std::unique_ptr<Targets> targets_;
    size_t count_ = 0;
};

}  // namespace dkimp
