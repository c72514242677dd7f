#include "arguments.h"

#include <charconv>
#include <limits>

namespace dkgen {
namespace {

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
           "--kladr writes a KLADR classifier (kladr.dbf, street.dbf) into DIR: N records of\n"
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--help" || opt == "-h") {
            a.help = true;
            return a;
        }
        if (opt == "--indexes") {
            a.indexes = true;
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError(opt.rfind("--", 0) == 0
                                                       ? opt + " needs a value"
                                                       : "unknown argument '" + opt + "'");
        const std::string& value = args[++i];
        constexpr uint64_t maxCount = std::numeric_limits<uint32_t>::max() / 2;
        if (opt == "--base") {
            a.baseDir = value;
        } else if (opt == "--sprav") {
            a.spravDir = value;
        } else if (opt == "--persons") {
            a.data.persons = static_cast<uint32_t>(number(opt, value, maxCount));
        } else if (opt == "--statements") {
            a.data.statements = static_cast<uint32_t>(number(opt, value, maxCount));
            statementsGiven = true;
        } else if (opt == "--lines") {
            a.data.lines = number(opt, value, uint64_t(maxCount) * 16);
            linesGiven = true;
        } else if (opt == "--seed") {
            a.data.seed = number(opt, value, std::numeric_limits<uint64_t>::max());
        } else if (opt == "--kladr") {
            a.kladrDir = value;
        } else if (opt == "--imp") {
            a.impDir = value;
        } else if (opt == "--dos") {
            a.dosDir = value;
        } else if (opt == "--same-as") {
            a.sameAsDir = value;
        } else if (opt == "--same") {
            a.same = static_cast<uint32_t>(number(opt, value, maxCount));
        } else if (opt == "--kladr-records") {
            a.classifier.kladrRecords = number(opt, value, maxCount);
        } else if (opt == "--street-records") {
            a.classifier.streetRecords = number(opt, value, maxCount);
        } else if (opt == "--kladr-regions") {
            a.classifier.regions = static_cast<int>(number(opt, value, 89));
            if (a.classifier.regions == 0) throw UsageError("--kladr-regions needs a number from 1 to 89");
        } else {
            throw UsageError("unknown argument '" + opt + "'");
        }
    }
    a.classifier.seed = a.data.seed;
    if (a.baseDir.empty() != a.spravDir.empty() ||
        (a.baseDir.empty() && a.kladrDir.empty() && a.impDir.empty() && a.dosDir.empty()))
        throw UsageError("--base and --sprav are required");
    if (!statementsGiven) a.data.statements = a.data.persons;
    if (!linesGiven) a.data.lines = uint64_t(a.data.statements) * 5;
    if (a.data.statements > 0 && a.data.persons == 0)
        throw UsageError("statements need persons: --persons must be above 0");
    if (a.data.statements == 0 && a.data.lines > 0)
        throw UsageError("income lines need statements: --statements must be above 0");
    if (a.data.statements > 0 && a.data.lines / a.data.statements >= 1000)
        throw UsageError("at most 999 income lines per statement: --lines is too large");
    if (!a.dosDir.empty() && a.data.statements > a.data.persons)
        throw UsageError(
            "a DOS person has at most one statement: --statements must not exceed --persons");
    if ((a.same > 0) != !a.sameAsDir.empty())
        throw UsageError("--same N and --same-as DIR go together");
    if (a.same > a.data.persons) throw UsageError("--same must not exceed --persons");
    if (a.same > 0 && a.baseDir.empty() && a.dosDir.empty())
        throw UsageError("--same needs --base or --dos");
    return a;
}

}  // namespace dkgen
