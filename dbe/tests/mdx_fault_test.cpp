// The index through a failing file system: a full disk fails an insert or a new tag and
// loses nothing; a file system that gives no direct views is read through copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/keys.h"
#include "fault_fs.h"
#include "mdx.h"
#include "temp_dir.h"
#include "mdx_raw_reader.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

using dbe::testing::TempDir;

// Each FaultyFile holds a reference to the file system's Faults, so changing fs.faults mid-test
// also affects files that are already open.
struct Faults {
    uint64_t sizeLimit = UINT64_MAX;  // writes that would grow a file beyond this fail
    // When set, view returns nullptr for every range, so readers must fall back to copying bytes.
    bool noViews = false;
    bool failRename = false;
};

// Wraps a real file and forwards every call except view and write.
class FaultyFile final : public ForwardingFile {
  public:
    FaultyFile(std::unique_ptr<File> f, const Faults& faults)
        : ForwardingFile(std::move(f)), faults_(faults) {}
    const uint8_t* view(uint64_t off, size_t n) const override {
        return faults_.noViews ? nullptr : inner().view(off, n);
    }
    void write(uint64_t off, const void* buf, size_t n) override {
        // Only writes that extend the file beyond sizeLimit fail; writes within the current size
        // always pass. With size 8192 and limit 0, a write of 100 bytes at 8000 succeeds, while
        // 512 bytes at 8192 throws NoDiskSpace.
        if (off + n > size() && off + n > faults_.sizeLimit)
            throw Error(code::NoDiskSpace, {"File: " + path()});
        inner().write(off, buf, n);
    }

  private:
    // The referenced Faults must outlive the file; here it is the file system member that lives
    // for the whole test.
    const Faults& faults_;
};

class FaultyFileSystem final : public ForwardingFileSystem {
  public:
    Faults faults;
    // Every file is opened on the real POSIX file system and then wrapped, so the faults apply to
    // it.
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<FaultyFile>(posixFileSystem().open(path, mode), faults);
    }
    void rename(const std::string& from, const std::string& to) override {
        // It throws before renaming, so both files stay as they were.
        if (faults.failRename) throw Error(code::SysFileIo, {"File: " + to, "rename failed"});
        posixFileSystem().rename(from, to);
    }
};

using Ref = std::set<std::pair<std::string, uint32_t>>;

// Keys are "KEY" plus 0 to 4999, padded with dots to 100 bytes, so duplicate keys occur and record
// numbers tell them apart.
std::string keyFor(std::mt19937& rng) {
    std::string k = "KEY" + std::to_string(rng() % 5000);
    k.resize(100, '.');
    return k;
}

// Ref orders pairs by key bytes and then by record number, the order the walk is expected to give
// for this ascending, non-unique tag.
void expectWalk(const MdxFile& f, size_t tag, const Ref& ref) {
    using Pairs = std::vector<std::pair<std::string, uint32_t>>;
    Pairs got;
    for (const auto& e : f.entries(tag)) got.push_back({e.key, e.recno});
    const Pairs want(ref.begin(), ref.end());
    EXPECT_EQ(got, want);
}

const mdx::TagInfo kTag{"NAME", "NAME", "", keys::KeyType::Char, 100, false, false};

}  // namespace

TEST(MdxFaults, FullDiskFailsChangesWithoutLosingEntries) {
    TempDir dir;
    FaultyFileSystem fs;
    dbe::testing::ScopedFileSystem use(fs);
    const std::string path = dir.file("FULL.MDX");
    auto f = MdxFile::create(path, "FULL");
    f->addTag(kTag, {});
    Ref ref;
    std::mt19937 rng(3);
    uint32_t rec = 1;
    for (; rec <= 600; ++rec) {
        const std::string k = keyFor(rng);
        f->insert(0, k, rec);
        ref.insert({k, rec});
    }
    // With limit 0, any write past the current end fails.
    fs.faults.sizeLimit = 0;  // from now on the file cannot grow at all
    int failed = 0, done = 0;
    for (int i = 0; i < 400; ++i, ++rec) {
        if (i % 3 == 2) {  // removes need no space and free blocks for later inserts
            auto victim = ref.begin();
            std::advance(victim, rng() % ref.size());
            EXPECT_TRUE(f->remove(0, victim->first, victim->second));
            ref.erase(victim);
            continue;
        }
        const std::string k = keyFor(rng);
        // ref changes only when insert returns, so the walk at 467 also proves that failed inserts
        // left no partial entry.
        try {
            f->insert(0, k, rec);
            ref.insert({k, rec});
            ++done;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::NoDiskSpace);
            ++failed;
        }
    }
    // Both outcomes must occur: failures show the limit takes effect, and successes show blocks
    // freed by removes are reused.
    EXPECT_GT(failed, 0);
    EXPECT_GT(done, 0);
    expectWalk(*f, 0, ref);
    // A new tag does not fit either; the file keeps its tags.
    std::vector<mdx::Entry> many;
    for (uint32_t r = 1; r <= 2000; ++r) many.push_back({keyFor(rng), r});
    try {
        // 2000 entries need new blocks at the file's end, which the limit forbids.
        f->addTag({"OTHER", "OTHER", "", keys::KeyType::Char, 100, false, false}, many);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::NoDiskSpace);
    }
    EXPECT_EQ(f->tagCount(), 1u);
    // Space again: changes go on.
    fs.faults.sizeLimit = UINT64_MAX;
    for (int i = 0; i < 100; ++i, ++rec) {
        const std::string k = keyFor(rng);
        f->insert(0, k, rec);
        ref.insert({k, rec});
    }
    f.reset();
    // Reopening read-only shows that the surviving entries were written to the file, not only held
    // in memory.
    f = MdxFile::open(path, false);
    ASSERT_EQ(f->tagCount(), 1u);
    expectWalk(*f, 0, ref);
}

TEST(MdxFaults, FileSystemWithoutViewsIsReadThroughCopies) {
    TempDir dir;
    FaultyFileSystem fs;
    fs.faults.noViews = true;
    dbe::testing::ScopedFileSystem use(fs);
    const std::string path = dir.file("COPY.MDX");
    auto f = MdxFile::create(path, "COPY");
    f->addTag(kTag, {});
    Ref ref;
    std::mt19937 rng(4);
    for (uint32_t rec = 1; rec <= 1500; ++rec) {
        const std::string k = keyFor(rng);
        f->insert(0, k, rec);
        ref.insert({k, rec});
        if (rec % 3 == 0) {
            auto victim = ref.begin();
            std::advance(victim, rng() % ref.size());
            EXPECT_TRUE(f->remove(0, victim->first, victim->second));
            ref.erase(victim);
        }
    }
    expectWalk(*f, 0, ref);
    auto c = f->cursor(0);
    for (int i = 0; i < 200; ++i) {
        auto it = ref.begin();
        std::advance(it, rng() % ref.size());
        // Seeking with the full key length and the record number must land on that exact entry.
        ASSERT_TRUE(c.seek(it->first, 100, it->second));
        EXPECT_EQ(c.recno(), it->second);
    }
    f.reset();
    f = MdxFile::open(path, false);
    expectWalk(*f, 0, ref);
}

TEST(MdxFaults, FailedRebuildKeepsTheOldFile) {
    TempDir dir;
    FaultyFileSystem fs;
    dbe::testing::ScopedFileSystem use(fs);
    const std::string path = dir.file("REB.MDX");
    std::vector<mdx::Entry> entries;
    std::mt19937 rng(8);
    for (uint32_t r = 1; r <= 300; ++r) entries.push_back({keyFor(rng), r});
    auto f = MdxFile::build(path, "REB", {{kTag, entries}});
    Ref ref;
    for (const auto& e : entries) ref.insert({e.key, e.recno});
    struct Row {
        const char* what;
        uint64_t sizeLimit;
        bool failRename;
    };
    // 10000 bytes lets the temporary file start but not finish; the second row succeeds at writing
    // and fails only the rename.
    const Row rows[] = {{"disk full while writing the new file", 10000, false},
                        {"rename fails", UINT64_MAX, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs.faults.sizeLimit = r.sizeLimit;
        fs.faults.failRename = r.failRename;
        std::vector<mdx::Entry> other;
        for (uint32_t rec = 1; rec <= 300; ++rec) other.push_back({std::string(100, 'Z'), rec});
        // Each attempt asks to replace the tag with 300 equal keys of 'Z'.
        EXPECT_THROW(f->rebuildAll({other}), Error);
        // The temporary file at path + ".tmp" must be gone after either failure.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        // Faults are cleared before the checks so that only the earlier failure is being tested.
        fs.faults = Faults{};
        expectWalk(*f, 0, ref);
        // Still usable.
        const std::string k = keyFor(rng);
        // An insert and remove on the same handle show that it still works after the failed
        // rebuild.
        f->insert(0, k, 1000);
        ref.insert({k, 1000});
        ASSERT_TRUE(f->remove(0, k, 1000));
        ref.erase({k, 1000});
    }
    f.reset();
    // The file on disk still holds the original entries after both failures.
    expectWalk(*MdxFile::open(path, false), 0, ref);
}
