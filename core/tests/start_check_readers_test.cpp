// What the startup check creates on an empty installation is read by two independent readers,
// Debian's python3-dbfread and Perl's XBase modules (libdbd-xbase-perl): every created
// table has the dictionary's fields (name, type, width, decimals) for both, and every index
// file the index list's tags for XBase's index reader: the table it belongs to, the tag names,
// and per tag the key expression (at the tag's header block XBase found; its reader parses no
// expressions), the key type and the key length that the expression gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../../dbe/tests/command_output.h"
#include "dbe/error.h"
#include "index_list.h"
#include "installation.h"
#include "start_check.h"
#include "table_dictionary.h"

using dktest::Installation;

namespace {

// The system interpreters: the modules are installed for them, not for others on PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kPerl = "/usr/bin/perl";

struct QuietHost : dk::StartCheckHost {
    void setMessage(std::string_view) override {}
    void processMessages() override {}
    void delay(int) override {}
};

// Standard output and error of the command, and whether it exited with 0.
std::pair<std::string, bool> run(const std::string& cmd) {
    dbetest::CommandResult r = dbetest::runCommand(cmd + " 2>&1");
    return {r.output, r.ok};
}

// Output lines "KEY rest" grouped by their first word.
std::map<std::string, std::vector<std::string>> byFirstWord(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        out[line.substr(0, blank)].push_back(blank == std::string::npos ? "" : line.substr(blank + 1));
    }
    return out;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A field as a dBase header describes it: type letter, width, decimals.
std::string fieldLine(const dk::FieldDef& f) {
    char type = 'N';
    int width = f.width, decimals = f.decimals;
    switch (f.type) {
        case dk::FieldType::Char: type = 'C', decimals = 0; break;
        case dk::FieldType::Date: type = 'D', width = 8, decimals = 0; break;
        case dk::FieldType::Log: type = 'L', width = 1, decimals = 0; break;
        default: break;
    }
    return f.name + " " + type + " " + std::to_string(width) + " " + std::to_string(decimals);
}

// Key type and length of the index list's expressions: a bare field gives its own type
// (numbers 12 bytes, dates 8); UPPER() and DTOS() over sums of fields give characters, as wide
// as the fields together (a date as DTOS 8).
std::string keyOf(const dk::TableDef& table, const std::string& expression) {
    std::string names;
    for (char c : expression)
        if (c == '+') names += ' ';
        else names += c;
    for (const char* fn : {"UPPER(", "DTOS("})
        for (size_t at; (at = names.find(fn)) != std::string::npos;) names.erase(at, std::string(fn).size());
    std::erase(names, ')');
    std::istringstream in(names);
    int width = 0, count = 0;
    char type = 'C';
    for (std::string name; in >> name; ++count) {
        const dk::FieldDef* f = nullptr;
        for (const dk::FieldDef& d : table.fields)
            if (d.name == upper(name)) f = &d;
        if (!f) return "no field " + name;
        const bool bare = expression == name;
        switch (f->type) {
            case dk::FieldType::Char: width += f->width; break;
            case dk::FieldType::Date: width += 8, type = bare ? 'D' : 'C'; break;
            default: width += 12, type = bare ? 'N' : '?'; break;
        }
    }
    return count ? std::string(1, type) + " " + std::to_string(width) : "no key";
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

using PerFile = std::map<std::string, std::vector<std::string>>;

// Table by table, so that a failure names the reader and the file.
void expectPerFile(const char* reader, const std::string& output, const PerFile& want) {
    const PerFile got = byFirstWord(output);
    for (const auto& [file, lines] : want) {
        SCOPED_TRACE(std::string(reader) + " on " + file);
        const auto it = got.find(file);
        EXPECT_EQ(it == got.end() ? std::vector<std::string>{} : it->second, lines);
    }
    for (const auto& [file, lines] : got)
        EXPECT_TRUE(want.count(file)) << reader << " printed what no table explains: " << file << " " << lines.front();
}

}  // namespace

TEST(StartCheckReaders, IndependentReadersSeeTheDictionaryAndTheIndexList) {
    const auto [py, pyOk] = run(std::string(kPython) + " -c 'import dbfread'");
    ASSERT_TRUE(pyOk) << "python3-dbfread is missing for " << kPython
                      << " (tools/setup-env.sh installs it: apt-get install python3-dbfread):\n" << py;
    const auto [pl, plOk] = run(std::string(kPerl) + " -MXBase -MXBase::Index -e 1");
    ASSERT_TRUE(plOk) << "Perl's XBase modules are missing (tools/setup-env.sh installs them: "
                         "apt-get install libdbd-xbase-perl):\n" << pl;

    Installation inst;
    QuietHost host;
    // An empty installation: the four tables only the index list names cannot be created,
    // which the check reports once it has done everything else.
    try {
        dk::StartCheck(host, "mdx");
        ADD_FAILURE() << "the check did not report the tables it cannot create";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::NoSuchTable) << e.what();
    }

    // What both readers must see, per table file.
    PerFile wantFields, wantIndex;
    std::string tables, indexes;
    for (const dk::TableDef& def : dk::BuiltInTableDefs()) {
        const std::string path = inst.path(def.alias, def.file);
        tables += " " + path;
        for (const dk::FieldDef& f : def.fields) wantFields[def.file].push_back(fieldLine(f));
    }
    const dk::IndexList list = dk::MakeIndexList();
    for (const dk::IndexDef& e : list.IndexDefs()) {
        const dk::TableDef* def = dk::FindTableDef(e.file);
        if (!def) continue;  // not created on an empty installation
        indexes += " " + inst.path(e.alias, e.file) + " " + inst.path(e.alias, dk::IndexFileName(e.file, ".MDX"));
        std::vector<std::string>& want = wantIndex[e.file];
        want.push_back("table " + def->tableName());
        std::vector<std::string> tags;
        for (const dk::TagDef& t : e.tags) {
            tags.push_back(t.name);
            want.push_back("tag " + t.name + " " + keyOf(*def, t.expression) + " " + t.expression);
        }
        std::sort(tags.begin(), tags.end());
        std::string names = "tags";
        for (const std::string& t : tags) names += " " + t;
        want.insert(want.begin() + 1, names);
    }

    const std::string pyScript = inst.base() + "/../fields.py";
    writeFile(pyScript,
              "import os, sys, dbfread\n"
              "for path in sys.argv[1:]:\n"
              "    name = os.path.basename(path)\n"
              "    for f in dbfread.DBF(path, encoding='cp1251', load=False).fields:\n"
              "        print(name, f.name, f.type, f.length, f.decimal_count)\n");
    const auto [pyOut, pyRan] = run(std::string(kPython) + " " + pyScript + tables);
    ASSERT_TRUE(pyRan) << pyOut;
    expectPerFile("python3-dbfread", pyOut, wantFields);

    const std::string plScript = inst.base() + "/../read.pl";
    writeFile(plScript,
              "use strict; use warnings; use XBase; use XBase::Index; use File::Basename;\n"
              "my @a = @ARGV;\n"
              "my $mode = shift @a;\n"
              "if ($mode eq 'fields') {\n"
              "  for my $path (@a) {\n"
              "    my $t = XBase->new($path) or die XBase->errstr;\n"
              "    my @n = $t->field_names; my @y = $t->field_types;\n"
              "    my @l = $t->field_lengths; my @d = $t->field_decimals;\n"
              "    print basename($path), \" $n[$_] $y[$_] $l[$_] \", ($d[$_] || 0), \"\\n\" for 0 .. $#n;\n"
              "  }\n"
              "  exit 0;\n"
              "}\n"
              "while (my ($dbf, $mdx) = splice(@a, 0, 2)) {\n"
              "  my $name = basename($dbf);\n"
              "  my $t = XBase->new($dbf) or die XBase->errstr;\n"
              "  my $i = XBase::Index->new($mdx, dbf => $t) or die XBase::Index->errstr;\n"
              "  print \"$name table $i->{dbf_filename}\\n\";\n"
              "  my @tags = $i->tags;\n"
              "  print \"$name tags @tags\\n\";\n"
              "  my $n = 0;\n"
              "  my %order;\n"
              "  for my $tag (values %{$i->{tags}}) { $order{$tag->{header_page}} = $tag; }\n"
              "  for my $page (sort { $a <=> $b } keys %order) {\n"
              "    my $tag = $order{$page};\n"
              "    $i->seek_to($page * 512 + 24) or die $i->errstr;\n"
              "    my $e; $i->{fh}->read($e, 221) == 221 or die 'short read';\n"
              "    $e =~ s/\\0.*//s;\n"
              "    print \"$name tag $tag->{tag_name} $tag->{key_type} $tag->{key_length} $e\\n\";\n"
              "  }\n"
              "}\n");
    const auto [plFields, plFieldsRan] = run(std::string(kPerl) + " " + plScript + " fields" + tables);
    ASSERT_TRUE(plFieldsRan) << plFields;
    expectPerFile("XBase", plFields, wantFields);
    const auto [plIndex, plIndexRan] = run(std::string(kPerl) + " " + plScript + " index" + indexes);
    ASSERT_TRUE(plIndexRan) << plIndex;
    expectPerFile("XBase::Index", plIndex, wantIndex);
}
