/*
 * Turns the command-line words into an Arguments value and checks that they fit together.
 * ParseArguments walks the words once: --help returns at once, --indexes is a plain flag, and
 * every other option is looked up in a table of setters that take the following word, with counts
 * parsed by number against an upper bound. After the walk it fills in derived defaults for
 * statements and lines and checks the rules that span several options, each failure raising a
 * UsageError. UsageText is the help text shown for --help and after such errors.
 */
#include "arguments.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>

namespace dkgen {
namespace {

// Accepts only the whole text as unsigned decimal digits no larger than max: "12x" stops
// from_chars at 'x' so p differs from end, "-1" is rejected because an unsigned parse takes no
// sign, and values past 64 bits report an error.
uint64_t number(const std::string& option, const std::string& text, uint64_t max) {
    uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end || v > max)
        throw UsageError(option + " needs a whole number from 0 to " + std::to_string(max) +
                         ", not '" + text + "'");
    return v;
}

}  // namespace

const char* UsageText() {
    return "usage: dkgen --base DIR --sprav DIR [--persons N] [--statements N] [--lines N]\n"
           "             [--seed S] [--indexes] [--kladr DIR [--kladr-records N] [--street-records "
           "N]\n"
           "             [--kladr-regions R]] [--imp DIR] [--dos DIR] [--same N --same-as DIR]\n"
           "Writes the 40 tables of the served database, DK_B tables into --base and DK_S\n"
           "tables into --sprav (both created when missing; existing tables are replaced),\n"
           "filled with synthetic data: N persons (default 1000), N statements (default as\n"
           "many as persons), N income lines in all (default five per statement) with their\n"
           "deduction and new-housing lines, and the reference books; beside them, empty, the\n"
           "four DK_B tables that only the index list names (KD32_, KDO32_, KDS32_, KV32_).\n"
           "The same arguments give the same files. --indexes also writes each table's\n"
           "production index (.mdx) with the tags of the program's index list.\n"
           "--kladr writes a KLADR classifier (KLADR.dbf, STREET.dbf) into DIR: N records of\n"
           "districts, towns and settlements (default 2000, the region records included) and N\n"
           "records of streets and houses (default 10000) for the regions 01 to R (default 89).\n"
           "--imp writes the DOS reference tables of the import (kldok.dbf, k0str.dbf,\n"
           "k1reg.dbf: document kinds, countries, regions) into DIR, the IMP folder.\n"
           "--dos writes the source data of the DOS version 2.* (spisok.dbf, doxod.dbf,\n"
           "vicet.dbf, object.dbf, code page 866) into DIR: N persons, N of them with a\n"
           "statement (at most one each), N income lines in all.\n"
           "--same N --same-as DIR: persons 1 to N of --base and --dos repeat the first N\n"
           "persons of SPISOK32 in DIR, so that an import finds them identical.\n"
           "--kladr, --imp and --dos may be given without --base and --sprav.\n";
}

Arguments ParseArguments(const std::vector<std::string>& args) {
    Arguments a;
    bool statementsGiven = false, linesGiven = false;
    // Half the 32-bit range, so each count cast to uint32_t below fits, and persons times five
    // still fits comfortably in the 64-bit lines default.
    constexpr uint64_t maxCount = std::numeric_limits<uint32_t>::max() / 2;
    using Setter = std::function<void(const std::string& opt, const std::string& value)>;
    // The options that take a value, and what each does with it.
    const std::pair<const char*, Setter> withValue[] = {
        {"--base", [&](auto&, auto& v) { a.baseDir = v; }},
        {"--sprav", [&](auto&, auto& v) { a.spravDir = v; }},
        {"--persons", [&](auto& o, auto& v) { a.data.persons = static_cast<uint32_t>(number(o, v, maxCount)); }},
        {"--statements",
         [&](auto& o, auto& v) {
             a.data.statements = static_cast<uint32_t>(number(o, v, maxCount));
             statementsGiven = true;
         }},
        {"--lines",
         [&](auto& o, auto& v) {
             // Lines are 64-bit and bounded at sixteen times maxCount here; the limit per
             // statement is checked only after all options are read.
             a.data.lines = number(o, v, uint64_t(maxCount) * 16);
             linesGiven = true;
         }},
        {"--seed", [&](auto& o, auto& v) { a.data.seed = number(o, v, std::numeric_limits<uint64_t>::max()); }},
        {"--kladr", [&](auto&, auto& v) { a.kladrDir = v; }},
        {"--imp", [&](auto&, auto& v) { a.impDir = v; }},
        {"--dos", [&](auto&, auto& v) { a.dosDir = v; }},
        {"--same-as", [&](auto&, auto& v) { a.sameAsDir = v; }},
        {"--same", [&](auto& o, auto& v) { a.same = static_cast<uint32_t>(number(o, v, maxCount)); }},
        {"--kladr-records", [&](auto& o, auto& v) { a.classifier.kladrRecords = number(o, v, maxCount); }},
        {"--street-records", [&](auto& o, auto& v) { a.classifier.streetRecords = number(o, v, maxCount); }},
        {"--kladr-regions",
         [&](auto& o, auto& v) {
             // number already caps the value at 89, so rejecting 0 here leaves the range 1 to 89
             // that the message states.
             a.classifier.regions = static_cast<int>(number(o, v, 89));
             if (a.classifier.regions == 0) throw UsageError("--kladr-regions needs a number from 1 to 89");
         }},
    };
    // Options apply in the order given, so a repeated option keeps its last value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Returns before the checks below, so --help succeeds even beside invalid or unknown words
        // that follow it.
        if (opt == "--help" || opt == "-h") {
            a.help = true;
            return a;
        }
        if (opt == "--indexes") {
            a.indexes = true;
            continue;
        }
        // Names must match exactly: "--same" and "--same-as" are separate entries, and no
        // "--opt=value" form is recognised.
        const auto known = std::find_if(std::begin(withValue), std::end(withValue),
                                        [&](const auto& o) { return opt == o.first; });
        if (known == std::end(withValue)) throw UsageError("unknown argument '" + opt + "'");
        // The value is simply the next word, even one beginning with "--", and the index moves
        // past it.
        if (i + 1 >= args.size()) throw UsageError(opt + " needs a value");
        known->second(opt, args[++i]);
    }
    // The classifier takes the data seed, so --seed also fixes the KLADR output.
    a.classifier.seed = a.data.seed;
    // --base and --sprav must come as a pair; leaving both out is allowed only when --kladr, --imp
    // or --dos names some output.
    if (a.baseDir.empty() != a.spravDir.empty() ||
        (a.baseDir.empty() && a.kladrDir.empty() && a.impDir.empty() && a.dosDir.empty()))
        throw UsageError("--base and --sprav are required");
    if (!statementsGiven) a.data.statements = a.data.persons;
    if (!linesGiven) a.data.lines = uint64_t(a.data.statements) * 5;
    if (a.data.statements > 0 && a.data.persons == 0)
        throw UsageError("statements need persons: --persons must be above 0");
    if (a.data.statements == 0 && a.data.lines > 0)
        throw UsageError("income lines need statements: --statements must be above 0");
    // Integer division: 10 statements with 9999 lines gives 999 and passes, while 10000 lines
    // gives 1000 and fails.
    if (a.data.statements > 0 && a.data.lines / a.data.statements >= 1000)
        throw UsageError("at most 999 income lines per statement: --lines is too large");
    if (!a.dosDir.empty() && a.data.statements > a.data.persons)
        throw UsageError(
            "a DOS person has at most one statement: --statements must not exceed --persons");
    // True exactly when one of the pair is set and the other is not.
    if ((a.same > 0) != !a.sameAsDir.empty())
        throw UsageError("--same N and --same-as DIR go together");
    if (a.same > a.data.persons) throw UsageError("--same must not exceed --persons");
    // Repeated persons are only written by the --base and --dos outputs, so --same alone has
    // nothing to act on.
    if (a.same > 0 && a.baseDir.empty() && a.dosDir.empty())
        throw UsageError("--same needs --base or --dos");
    return a;
}

}  // namespace dkgen
