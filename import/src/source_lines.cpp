/*
 * Groups the source's income, deduction and new-housing lines by statement key and writes a group
 * into target line tables. Load empties the map and reads the three source tables in order,
 * counting every line it reads. WriteLines uses Find to get one group and appends its lines under
 * a new statement key. It caches the target field pointers in Targets and rebuilds them only when
 * it is given a different set of tables.
 */
#include "source_lines.h"

#include "dbe/table.h"
#include "text_procedures.h"

namespace dkimp {

// Decimal text of the number, so a Nom of 42 gives the key "42". Load and the statement side must
// both build keys this way so that they match.
std::string DosLineKey(int32_t nom) { return std::to_string(nom); }

struct SourceLines::Targets {
    const dbe::Table *incomes, *deductions, *newHomes;
    dbe::Field *incId, *incKod, *incSum, *incKodsk, *incSk;
    dbe::Field *dedId, *dedKod, *dedSum;
    dbe::Field *nhId, *nhName;
    // Looks up each target field once. same compares table addresses, so the cache is reused only
    // for exactly the same three tables.
    explicit Targets(LineTables& t)
        : incomes(&t.incomes), deductions(&t.deductions), newHomes(&t.newHomes),
          incId(&t.incomes.field("ID")), incKod(&t.incomes.field("KOD")), incSum(&t.incomes.field("SUM")),
          incKodsk(&t.incomes.field("KODSK")), incSk(&t.incomes.field("SK")), dedId(&t.deductions.field("ID")),
          dedKod(&t.deductions.field("KOD")), dedSum(&t.deductions.field("SUM")), nhId(&t.newHomes.field("ID")),
          nhName(&t.newHomes.field("NAME")) {}
    bool same(const LineTables& t) const {
        return incomes == &t.incomes && deductions == &t.deductions && newHomes == &t.newHomes;
    }
};

SourceLines::SourceLines() = default;
SourceLines::~SourceLines() = default;

void SourceLines::Load(uint8_t kind, dbe::Table& incomes, dbe::Table& deductions, dbe::Table& newHomes) {
    byKey_.clear();
    // count_ totals the lines of all three tables together and starts again from zero on each
    // Load.
    count_ = 0;
    const bool dos = kind == 2;
    std::string key;
    // keyOf refills the one buffer `key` and returns a reference to it. byKey_[...] copies it into
    // the map when it inserts, so the reuse does not disturb stored keys.
    auto keyOf = [&](const dbe::Field& f) -> const std::string& {
        if (dos)
            key = DosLineKey(f.asInteger());
        else
            f.asString(key);
        return key;
    };
    {
        const dbe::Field &id = incomes.field(dos ? "Nom" : "Id"), &kod = incomes.field("Kod"),
                         &sum = incomes.field("Sum"), &kodsk = incomes.field(dos ? "Ksk" : "KodSk"),
                         &sk = incomes.field("Sk");
        // count_ goes up in the loop step, once for each row read.
        for (incomes.first(); !incomes.eof(); incomes.next(), ++count_)
            byKey_[keyOf(id)].incomes.push_back({kod.asString(), sum.asFloat(), kodsk.asString(), sk.asFloat()});
    }
    {
        const dbe::Field &id = deductions.field(dos ? "Nom" : "Id"), &kod = deductions.field("Kod"),
                         &sum = deductions.field("Sum");
        for (deductions.first(); !deductions.eof(); deductions.next(), ++count_)
            byKey_[keyOf(id)].deductions.push_back({kod.asString(), sum.asFloat()});
    }
    {
        const dbe::Field &id = newHomes.field(dos ? "Nom" : "Id"), &name = newHomes.field(dos ? "Object" : "Name");
        for (newHomes.first(); !newHomes.eof(); newHomes.next(), ++count_)
            byKey_[keyOf(id)].newHomes.push_back({name.asString()});
    }
}

const StatementLines* SourceLines::Find(const std::string& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : &it->second;
}

void SourceLines::WriteLines(const std::string& key, std::string_view statId, LineTables& to) {
    const StatementLines* lines = Find(key);
    // A key with no lines writes nothing and does not build Targets.
    if (!lines) return;
    if (!targets_ || !targets_->same(to)) targets_ = std::make_unique<Targets>(to);
    Targets& t = *targets_;
    // Each line is appended, filled and posted on its own. On an error only the line being built
    // is cancelled; lines already posted stay.
    auto write = [](dbe::Table& table, auto&& fill) {
        table.append();
        try {
            fill();
            table.post();
        } catch (...) {
            table.cancel();
            throw;
        }
    };
    for (const IncomeLine& l : lines->incomes)
        write(to.incomes, [&] {
            t.incId->setAsString(statId);
            t.incKod->setAsString(l.kod);
            t.incSum->setAsFloat(l.sum);
            t.incKodsk->setAsString(l.kodsk);
            // The test reads the field back after writing it, so any code that comes out blank is
            // stored as "0".
            if (dk::IsBlank(t.incKodsk->asString())) t.incKodsk->setAsString("0");
            t.incSk->setAsFloat(l.sk);
        });
    for (const DeductionLine& l : lines->deductions)
        write(to.deductions, [&] {
            t.dedId->setAsString(statId);
            t.dedKod->setAsString(l.kod);
            t.dedSum->setAsFloat(l.sum);
        });
    for (const NewHomeLine& l : lines->newHomes)
        write(to.newHomes, [&] {
            t.nhId->setAsString(statId);
            t.nhName->setAsString(l.name);
        });
}

}  // namespace dkimp
