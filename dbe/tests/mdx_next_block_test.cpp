// The page where an index file's next new block goes (header bytes 32-35) is taken from the
// file: beyond the end of the file (whose length includes the room reserved for its growth)
// it is damage, reported as IndexCorrupt at open, or before the change of a program that takes
// it in from another in shared use; the file never grows beyond what a change needs.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dbe/error.h"
#include "dbe/table.h"
#include "fault_fs.h"
#include "mdx.h"
#include "mdx_raw_reader.h"
#include "reliability_util.h"
#include "table_test_util.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

// Notes how far the writes and truncations of index files reach, and refuses any reaching
// beyond `limit` as a full disk does (so that a pointer taken on trust cannot fill the disk).
class ReachRecorder final : public ForwardingFileSystem {
  public:
    uint64_t limit = UINT64_MAX;
    uint64_t furthest = 0;

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    void note(const std::string& path, uint64_t end) {
        if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".mdx") != 0) return;
        furthest = std::max(furthest, end);
        if (end > limit)
            throw Error(code::NoDiskSpace, {"File: " + path, "beyond the test's limit"});
    }
};

class ReachFile final : public ForwardingFile {
  public:
    ReachFile(std::unique_ptr<File> inner, ReachRecorder& fs)
        : ForwardingFile(std::move(inner)), fs_(fs) {}
    void write(uint64_t off, const void* buf, size_t n) override {
        fs_.note(path(), off + n);
        inner().write(off, buf, n);
    }
    void truncate(uint64_t n) override {
        fs_.note(path(), n);
        inner().truncate(n);
    }

  private:
    ReachRecorder& fs_;
};

std::unique_ptr<File> ReachRecorder::open(const std::string& path, OpenMode mode) {
    return std::make_unique<ReachFile>(posixFileSystem().open(path, mode), *this);
}

void writeAll(const std::string& path, const std::string& d) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(d.data(), std::streamsize(d.size()));
}

void put32(const std::string& path, size_t off, uint32_t v) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(off));
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    f.write(b, 4);
}

const mdx::TagInfo kSmallTag{"SMALL", "SMALL", "", keys::KeyType::Char, 10, false, false};

}  // namespace

// One value of the pointer per row, against a file of B pages of blocks followed by R pages
// of room (zeros, as growth leaves them): up to the end of the room new blocks go there; past
// it the file is damaged, for every kind of open, and nothing is written.
TEST(MdxNextBlock, APointerBeyondTheFileIsDamageAndGrowsNothing) {
    dbe::testing::TempDir dir;
    const std::string path = dir.file("T.MDX");
    std::vector<mdx::Entry> entries;
    for (uint32_t r = 1; r <= 300; ++r) entries.push_back({std::string(20, char('A' + r % 26)), r});
    MdxFile::build(path, "T",
                   {{{"NAME", "NAME", "", keys::KeyType::Char, 20, false, false}, entries}});
    const uint32_t blocks = uint32_t(mdxtest::readAll(path).size() / 512);
    const uint32_t room = 128;
    std::filesystem::resize_file(path, uint64_t(blocks + room) * 512);
    const uint32_t pages = blocks + room;
    const std::string original = mdxtest::readAll(path);

    struct Row {
        const char* what;
        uint32_t next;
        bool sound;
    };
    const Row rows[] = {
        {"at the end of the blocks, room after it", blocks, true},
        {"at the end of the room", pages, true},
        {"one page past the end", pages + 1, false},
        {"32 MB past the end", pages + 65536, false},
        {"a terabyte into the file", 0x7FFFFFFF, false},
        {"the largest page number", 0xFFFFFFFF, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        writeAll(path, original);
        put32(path, 32, r.next);
        ReachRecorder fs;
        // A new tag needs two blocks: its header and its root.
        const uint64_t needs = uint64_t(r.sound ? r.next : pages) * 512 + 2 * 1024;
        fs.limit = needs;
        dbe::testing::ScopedFileSystem installed(fs);
        // A change through a handle that checks the trees, and through one that does not.
        auto change = [&](bool checkTrees) {
            auto f = MdxFile::open(path, true, checkTrees);
            if (checkTrees)
                f->addTag(kSmallTag, {{"abc", 1}});
            else
                f->deleteTag("NAME");
        };
        if (r.sound) {
            EXPECT_EQ(dbetest::errorCode([&] { change(true); }), 0);
            EXPECT_LE(fs.furthest, needs);
            auto f = MdxFile::open(path, false);
            EXPECT_EQ(f->entries(1).size(), 1u);
            EXPECT_EQ(f->entries(0).size(), entries.size());
            continue;
        }
        const std::function<void()> attempts[] = {
            [&] { MdxFile::open(path, false); },
            [&] { change(true); },
            [&] { change(false); },
        };
        for (const auto& attempt : attempts) {
            try {
                attempt();
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), code::IndexCorrupt) << e.what();
                EXPECT_NE(std::string(e.what()).find("T.MDX"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(fs.furthest, 0u) << "nothing written";
        EXPECT_EQ(std::filesystem::file_size(path), original.size());
    }
}

// A program that has the table open shared takes in the pointer with another program's change:
// a damaged one refuses its next change before anything is written, even one that needs new
// blocks; a sound one is used.
TEST(MdxNextBlock, ADamagedPointerTakenInFromAnotherProgramRefusesTheChange) {
    struct Row {
        const char* what;
        int64_t pastEnd;  // pages past the end of the file; -1: a sound pointer
        uint32_t next;    // used when pastEnd is 0
    };
    const Row rows[] = {
        {"sound, at the end of the file", -1, 0},   {"one page past the end", 1, 0},
        {"32 MB past the end", 65536, 0},           {"a terabyte into the file", 0, 0x7FFFFFFF},
        {"the largest page number", 0, 0xFFFFFFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("T.dbf");
        {
            Table t;
            t.setTableName(path);
            t.createTable({{"NAME", LogicalType::Char, 100}});
            t.addIndex("NAMEX", "NAME");
            t.open();
            // 100-byte keys: nine fill the root leaf, so the next append splits it.
            for (int i = 0; i < 9; ++i) {
                t.append();
                t.field("NAME").setAsString("name " + std::to_string(i));
                t.post();
            }
        }
        const std::string mdx = replaceExtension(path, ".mdx");
        ReachRecorder fs;
        dbe::testing::ScopedFileSystem installed(fs);
        Table t;
        t.setTableName(path);
        t.open();  // shared
        const uint64_t size = std::filesystem::file_size(mdx);
        const uint32_t pages = uint32_t((size + 511) / 512);
        const uint32_t next = r.pastEnd < 0   ? pages
                              : r.pastEnd > 0 ? pages + uint32_t(r.pastEnd)
                                              : r.next;
        // Another program's change: the pointer, and the change sequence moved on by one change.
        put32(mdx, 32, next);
        std::string d = mdxtest::readAll(mdx);
        uint64_t sequence;
        std::memcpy(&sequence, &d[48], 8);
        sequence += 2;
        std::memcpy(&d[48], &sequence, 8);
        {
            std::fstream f(mdx, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(48);
            f.write(&d[48], 8);
        }
        // The split takes two blocks at the pointer.
        fs.limit = std::max<uint64_t>(size, uint64_t(std::min(next, pages)) * 512 + 2 * 1024);
        const uint16_t got = dbetest::errorCode([&] {
            t.append();
            t.field("NAME").setAsString("name 9");
            t.post();
        });
        EXPECT_LE(fs.furthest, fs.limit);
        if (r.pastEnd < 0) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(t.recordCount(), 10u);
            t.close();
            EXPECT_EQ(dbetest::differences(path), "");
            continue;
        }
        EXPECT_EQ(got, code::IndexCorrupt);
        t.close();
        const std::vector<uint8_t> dbf = dbetest::readBytes(path);
        EXPECT_EQ(dbf[4], 9) << "record count";
        EXPECT_EQ(std::filesystem::file_size(mdx), size);
    }
}
