// dkgen: writes a served database filled with synthetic data (see README.md, "Tools").
#include <exception>
#include <iostream>

#include "arguments.h"
#include "database_writer.h"
#include "dos_writer.h"
#include "import_reference.h"
#include "same_persons.h"

int main(int argc, char** argv) {
    try {
        // argv[0] is the program name, so only the words after it are parsed; bad input throws
        // UsageError, caught below.
        dkgen::Arguments args =
            dkgen::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (args.help) {
            std::cout << dkgen::UsageText();
            return 0;
        }
        // Passed to every writer that reports files: prints each written path with its record
        // count.
        const auto report = [](const std::string& path, uint64_t records) {
            std::cout << path << ": " << records << "\n";
        };
        // Read before anything is written: the folder may be the one about to be replaced.
        if (args.same > 0)
            args.data.samePersons = std::make_shared<const std::vector<dkgen::Row>>(
                dkgen::ReadSamePersons(args.sameAsDir, args.same));
        // Each output runs only when its folder was given, in this fixed order; the database
        // writer gets both folders and the indexes flag together.
        if (!args.baseDir.empty()) dkgen::WriteDatabase({args.baseDir, args.spravDir, args.indexes}, args.data, report);
        if (!args.impDir.empty()) dkgen::WriteImportReference(args.impDir, report);
        if (!args.dosDir.empty()) dkgen::WriteDosData(args.dosDir, args.data, report);
        if (!args.kladrDir.empty()) {
            const dkgen::ClassifierCounts n = dkgen::WriteClassifier(args.kladrDir, args.classifier);
            std::cout << args.kladrDir << ": kladr " << n.kladr << ", street " << n.street << "\n";
        }
        return 0;
    } catch (const dkgen::UsageError& e) {
        std::cerr << "dkgen: " << e.what() << "\n" << dkgen::UsageText();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "dkgen: " << e.what() << "\n";
        return 1;
    }
}
