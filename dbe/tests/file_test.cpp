// The file seam: growth of mapped files, exact size at close, locks, case-insensitive names.
#include "dbe/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "dbe/error.h"
#include "fault_fs.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::testing::TempDir;

static long long diskSize(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(FileSeam, WritesGrowTheFileAndCloseSetsTheExactSize) {
    TempDir dir;
    const std::string p = dir.file("a.bin");
    {
        auto f = fileSystem().open(p, OpenMode::Create);
        std::string chunk(1000, 'x');
        for (int i = 0; i < 300; ++i) f->write(uint64_t(i) * 1000, chunk.data(), chunk.size());
        EXPECT_EQ(f->size(), 300000u);
        char b[3];
        f->read(299997, b, 3);
        EXPECT_EQ(std::string(b, 3), "xxx");
        EXPECT_THROW(f->read(299999, b, 2), Error);
        EXPECT_EQ(f->view(300000, 1), nullptr);
    }
    EXPECT_EQ(diskSize(p), 300000);
    auto r = fileSystem().open(p, OpenMode::ReadOnly);
    EXPECT_EQ(r->size(), 300000u);
    EXPECT_THROW(r->write(0, "y", 1), Error);
}

// The first bytes written to an empty file reach it before it grows by the room reserved for
// growth: a program that ends right after that write leaves them, never a file of zeros.
TEST(FileSeam, TheFirstWriteOfAnEmptyFileIsNotPrecededByItsRoom) {
    TempDir dir;
    const std::string p = dir.file("new.bin");
    auto f = fileSystem().open(p, OpenMode::Create);
    f->write(0, "head", 4);
    EXPECT_EQ(diskSize(p), 4);
    f->write(4, "more", 4);
    char b[8];
    f->read(0, b, 8);
    EXPECT_EQ(std::string(b, 8), "headmore");
}

TEST(FileSeam, LargeWritesPastTheEndReadBackLikeAnyOther) {
    // Large writes past the end and large reads go to the file directly; the mapping must
    // follow them.
    TempDir dir;
    const std::string p = dir.file("big.bin");
    {
        auto f = fileSystem().open(p, OpenMode::Create);
        f->write(0, "head", 4);
        std::string big(300000, 'b');
        f->write(4, big.data(), big.size());   // right after the end
        f->write(400000, big.data(), 100000);  // beyond it: a gap of zeros
        EXPECT_EQ(f->size(), 500000u);
        const uint8_t* v = f->view(0, 500000);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 5), "headb");
        EXPECT_EQ(v[300003], 'b');
        EXPECT_EQ(v[300004], 0);
        EXPECT_EQ(v[499999], 'b');
        f->write(300000, "small", 5);  // through the mapping, over what went directly
        f->write(500000, "tail", 4);   // small growth after a direct write
        char b[5];
        f->read(300000, b, 5);
        EXPECT_EQ(std::string(b, 5), "small");
        // A large read sees both kinds of writes; none goes past the end.
        std::string back(200000, '?');
        f->read(299995, back.data(), back.size());
        EXPECT_EQ(back.substr(0, 11), std::string("bbbbbsmall") + '\0');
        EXPECT_EQ(back.substr(100005, 5), "bbbbb");
        EXPECT_THROW(f->read(450000, back.data(), 100000), Error);
        f->sync();
        EXPECT_EQ(diskSize(p), 500004);
    }
    EXPECT_EQ(diskSize(p), 500004);
    std::ifstream in(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all.substr(299998, 8), std::string("bbsmall") + '\0');
    EXPECT_EQ(all.substr(500000), "tail");
}

TEST(FileSeam, TruncateAndSync) {
    TempDir dir;
    const std::string p = dir.file("b.bin");
    auto f = fileSystem().open(p, OpenMode::Create);
    f->write(0, "hello world", 11);
    f->sync();
    EXPECT_EQ(diskSize(p), 11);
    f->truncate(5);
    EXPECT_EQ(f->size(), 5u);
    EXPECT_EQ(diskSize(p), 5);
}

TEST(FileSeam, LocksAreSeenAcrossProcesses) {
    TempDir dir;
    const std::string p = dir.file("c.bin");
    auto f = fileSystem().open(p, OpenMode::Create);
    ASSERT_TRUE(f->tryLock(LockMode::Exclusive));
    pid_t child = ::fork();
    if (child == 0) {
        auto g = posixFileSystem().open(p, OpenMode::ReadOnly);
        ::_exit(g->tryLock(LockMode::Shared) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "shared lock granted beside an exclusive one";
    ASSERT_TRUE(f->tryLock(LockMode::None));
    // A second open in this process is a separate holder too.
    auto g = fileSystem().open(p, OpenMode::ReadOnly);
    ASSERT_TRUE(g->tryLock(LockMode::Shared));
    EXPECT_FALSE(f->tryLock(LockMode::Exclusive));
}

TEST(FileSeam, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    std::ofstream(dir.file("K7Socr.dbf")) << "x";
    EXPECT_EQ(resolveCaseInsensitive(dir.file("K7SOCR.DBF")), dir.file("K7Socr.dbf"));
    EXPECT_TRUE(fileExists(dir.file("k7socr.dbf")));
    EXPECT_EQ(fileSizeOf(dir.file("K7SOCR.dbf")), 1);
    EXPECT_EQ(fileSizeOf(dir.file("missing.dbf")), -1);
    EXPECT_EQ(joinPath("", "kladr.dbf"), "kladr.dbf");
    EXPECT_EQ(joinPath("/data/", "kladr.dbf"), "/data/kladr.dbf");
    EXPECT_EQ(joinPath("/data", "kladr.dbf"), "/data/kladr.dbf");
    EXPECT_EQ(replaceExtension("SPISOK32.dbf", ".mdx"), "SPISOK32.mdx");
    EXPECT_EQ(replaceExtension("UPI32", ".MDX"), "UPI32.MDX");
}

TEST(FileSeam, InjectedFaultsFailTheChosenCall) {
    TempDir dir;
    dbe::testing::FaultyFileSystem faulty;
    dbe::testing::ScopedFileSystem use(faulty);
    faulty.arm(2, dbe::testing::FaultyFileSystem::Fault::ShortWrite);
    auto f = fileSystem().open(dir.file("d.bin"), OpenMode::Create);
    f->write(0, "abcd", 4);
    EXPECT_THROW(f->write(4, "efgh", 4), Error);
    EXPECT_TRUE(faulty.fired());
    EXPECT_EQ(f->size(), 6u);  // half of the failed write landed
}
