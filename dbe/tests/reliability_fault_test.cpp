// Fault injection: every write call of an append batch, a batch of edits, a pack, a rebuild
// and a regeneration of the index fails once, completely or after writing half of its bytes. Each
// run must leave a table that opens, holds every record posted before the failure (the one in
// flight may or may not be there), and whose tags agree with its records.
#include <gtest/gtest.h>

#include <functional>

#include "dbe/error.h"
#include "dbe/table_rebuild.h"
#include "fault_fs.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using dbetest::Row;

namespace {

// What an operation has surely done (done) and what it would have done with the step in
// flight (maybe).
struct Progress {
    std::vector<Row> done, maybe;
};

// Rows the operation did not touch, or touched in a step that returned, are exact; the row of
// the step in flight may be missing, old, new or torn (an edit written half-way).
bool agrees(const std::vector<Row>& rows, const Progress& p) {
    if (rows.size() != p.done.size() && rows.size() != p.maybe.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i < p.done.size() && i < p.maybe.size() && p.done[i] == p.maybe[i] &&
            rows[i] != p.done[i])
            return false;
    return true;
}

using Operation = std::function<void(const std::string& path, Progress& p)>;

void appendBatch(const std::string& path, Progress& p) {
    Table t;
    t.setTableName(path);
    t.open();
    for (int i = 1; i <= 4; ++i) {
        p.maybe = p.done;
        p.maybe.push_back({100 + i, "Added " + std::to_string(i)});
        t.append();
        t.field("NOM").setAsInteger(100 + i);
        t.field("NAME").setAsString("Added " + std::to_string(i));
        t.post();
        p.done = p.maybe;
    }
}

void editBatch(const std::string& path, Progress& p) {
    Table t;
    t.setTableName(path);
    t.open();
    t.first();
    for (size_t i = 0; i < 3; ++i) {
        p.maybe = p.done;
        p.maybe[i].name = "Edited " + std::to_string(i);
        t.edit();
        t.field("NAME").setAsString(p.maybe[i].name);
        t.post();
        p.done = p.maybe;
        t.next();
    }
}

void packIt(const std::string& path, Progress&) {
    Table t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open();
    if (const uint16_t rc = t.pack()) throw Error(rc);
}

// New contents built beside the table and put in its place.
void rebuild(const std::string& path, Progress& p) {
    Table target;
    target.setTableName(path);
    TableRebuild rb(target);
    p.maybe.clear();
    for (int i = 1; i <= 5; ++i) {
        rb.table().append();
        rb.table().field("NOM").setAsInteger(200 + i);
        rb.table().field("NAME").setAsString("Rebuilt " + std::to_string(i));
        rb.table().post();
        p.maybe.push_back({200 + i, "Rebuilt " + std::to_string(i)});
    }
    rb.commit();
    p.done = p.maybe;
}

void regenerate(const std::string& path, Progress&) {
    auto file = fileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*file, path);
    regenerateProductionIndex(path, *file, h, h.recordCount);
}

struct Case {
    const char* name;
    Operation run;
    bool replacesTable;  // the table file is then exactly the old one or the new one
};

const Case kCases[] = {{"Append", appendBatch, false},
                       {"Edit", editBatch, false},
                       {"Pack", packIt, true},
                       {"Rebuild", rebuild, true},
                       {"Index", regenerate, false}};

}  // namespace

// One ctest entry for each operation, so that each stays short.
class EveryWriteCallOfAnOperation : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryWriteCallOfAnOperation, MayFail) {
    using Fault = dbe::testing::FaultyFileSystem::Fault;
    const Case& c = kCases[GetParam()];
    // The write calls of the operation, and its result without faults.
    long total = 0;
    std::vector<uint8_t> reference;
    std::vector<Row> initial;
    {
        dbetest::ScratchDir dir;
        const std::string path = dir.file("TBL.dbf");
        dbetest::makeIndexedTable(path, 12, 3);
        initial = dbetest::visibleRows(path);
        Progress p{initial, initial};
        dbe::testing::FaultyFileSystem fs;
        {
            dbe::testing::ScopedFileSystem use(fs);
            c.run(path, p);
        }
        total = fs.calls();
        reference = dbetest::readBytes(path);
    }
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total; ++n)
        for (Fault fault : {Fault::Fail, Fault::ShortWrite}) {
            SCOPED_TRACE(::testing::Message() << "write call " << n << " of " << total
                                              << (fault == Fault::Fail ? ", failing" : ", short"));
            dbetest::ScratchDir dir;
            const std::string path = dir.file("TBL.dbf");
            dbetest::makeIndexedTable(path, 12, 3);
            const auto before = dbetest::readBytes(path);
            Progress p{initial, initial};
            dbe::testing::FaultyFileSystem fs;
            fs.arm(n, fault);
            {
                dbe::testing::ScopedFileSystem use(fs);
                try {
                    c.run(path, p);
                } catch (const Error&) {
                }
            }
            EXPECT_TRUE(fs.fired());
            const auto rows = dbetest::visibleRows(path);  // the open repairs
            EXPECT_TRUE(agrees(rows, p)) << rows.size() << " rows";
            EXPECT_EQ(dbetest::differences(path), "");
            EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
            if (c.replacesTable) {
                const auto after = dbetest::readBytes(path);
                EXPECT_TRUE(after == before || after == reference);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(ReliabilityFaults, EveryWriteCallOfAnOperation,
                         ::testing::Range(size_t(0), std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(kCases[p.param].name);
                         });
