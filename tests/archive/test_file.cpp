#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "support/run_game.h"

namespace cv {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string ReadAll(const std::string& path) {
    return cvtest::ReadFile(path);
}

void WriteRaw(const std::string& path, std::string_view bytes) {
    cvtest::WriteFile(path, std::string(bytes));
}

std::unique_ptr<FileEntry> MakeEntry(std::string_view data) {
    auto e = std::make_unique<FileEntry>();
    e->data.assign(data.begin(), data.end());
    e->data.push_back(0);
    e->size = static_cast<int>(data.size());
    return e;
}

void Add(FileSet& set, std::string_view name, std::string_view data) {
    auto e = MakeEntry(data);
    e->name = std::string(name);
    set.Insert(std::move(e), name);
}

std::vector<std::string> Names(FileSet& set) {
    std::vector<std::string> names;
    for (FileEntry* e = set.First(); e; e = set.Next()) names.push_back(e->name);
    return names;
}

TEST(FileSet, ElfHashValues) {
    EXPECT_EQ(FileSet::ElfHash(""), 0u);
    EXPECT_EQ(FileSet::ElfHash("abc"), 0x6783u);
    EXPECT_EQ(FileSet::ElfHash("printf"), 0x077905A6u);  // exercises the high-nibble fold
    // Bytes are taken unsigned.
    EXPECT_EQ(FileSet::ElfHash("\xFF"), 0xFFu);
}

TEST(FileSet, InsertionAndEnumerationOrder) {
    // "a", "!Q", "1Q" and "AQ" all hash to bucket 0x61; "b" to 0x62; "\x01" to 1.
    for (const char* n : {"a", "!Q", "1Q", "AQ"}) ASSERT_EQ(FileSet::ElfHash(n) & 0xFF, 0x61u);
    FileSet set;
    Add(set, "b", "");
    Add(set, "a", "");
    Add(set, "1Q", "");
    Add(set, "AQ", "");
    Add(set, "!Q", "");
    Add(set, "\x01", "");
    // Buckets in order; a chain holds its first entry, then the rest newest first.
    EXPECT_EQ(Names(set), (std::vector<std::string>{"\x01", "a", "!Q", "AQ", "1Q", "b"}));
    EXPECT_EQ(set.Count(), 6);
    EXPECT_EQ(set.Find(NameKey("AQ"))->name, "AQ");
    EXPECT_EQ(set.Find(NameKey("nothing")), nullptr);
    set.Clear();
    EXPECT_EQ(set.First(), nullptr);
    EXPECT_EQ(set.Count(), 0);
}

TEST(Archive, RoundTripKeepsEveryByte) {
    std::string dir = cvtest::TempDir("archive_roundtrip");
    std::string spacey = "a b  \xFF\xFF x\xFF"s;
    std::string zeros = "\0\0\xFF\0"s;
    FileSet out;
    Add(out, "spacey.bin", spacey);
    Add(out, "zeros.bin", zeros);
    Add(out, "empty.txt", "");
    bool ok = false;
    ASSERT_EQ(out.WriteArchive(dir, "set.cva", &ok), 3);
    EXPECT_TRUE(ok);

    FileSet in;
    ArchiveReport report;
    ASSERT_EQ(in.ReadArchive(dir + "set.cva", &report), 3);
    EXPECT_EQ(report.status, ArchiveStatus::Ok);
    EXPECT_EQ(Names(in), Names(out));
    for (const char* name : {"spacey.bin", "zeros.bin", "empty.txt"}) {
        FileEntry* a = out.Find(NameKey(name));
        FileEntry* b = in.Find(NameKey(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->key, NameKey(name));
        EXPECT_EQ(b->size, a->size) << name;
        EXPECT_EQ(Bytes(b->Bytes().begin(), b->Bytes().end()),
                  Bytes(a->Bytes().begin(), a->Bytes().end()))
            << name;
        ASSERT_EQ(b->data.size(), static_cast<size_t>(b->size) + 1);
        EXPECT_EQ(b->data.back(), 0) << "spare byte of " << name;
    }
}

TEST(Archive, WrittenLayoutIsExact) {
    std::string dir = cvtest::TempDir("archive_layout");
    FileSet set;
    Add(set, "a", "x \xFF"s);
    ASSERT_EQ(set.WriteArchive(dir, "one.cva"), 1);
    EXPECT_EQ(ReadAll(dir + "one.cva"), "CVA01a a 3 x \xFF \xFF"s);
}

TEST(Archive, WriterSkipsNamesThatCannotBeReadBack) {
    std::string dir = cvtest::TempDir("archive_badnames");
    FileSet set;
    Add(set, "good", "1");
    Add(set, "", "2");
    Add(set, "with space", "3");
    Add(set, "ff\xFF", "4");
    Add(set, std::string(kArchiveNameMax + 1, 'n'), "5");
    Add(set, std::string(kArchiveNameMax, 'm'), "6");
    bool ok = false;
    EXPECT_EQ(set.WriteArchive(dir, "bad.cva", &ok), 2);
    EXPECT_TRUE(ok);
    FileSet back;
    EXPECT_EQ(back.ReadArchive(dir + "bad.cva"), 2);
    EXPECT_NE(back.Find(NameKey("good")), nullptr);
    EXPECT_NE(back.Find(NameKey(std::string(kArchiveNameMax, 'm'))), nullptr);
}

TEST(Archive, WriterReportsAFileItCannotCreate) {
    FileSet set;
    Add(set, "a", "1");
    bool ok = true;
    EXPECT_EQ(set.WriteArchive("/nonexistent-folder-for-test", "x.cva", &ok), 0);
    EXPECT_FALSE(ok);
}

struct ReadCase {
    const char* label;
    std::string bytes;
    int entries;
    ArchiveStatus status;
};

TEST(Archive, ReaderTable) {
    std::string dir = cvtest::TempDir("archive_reader");
    const std::string longName(kArchiveNameMax, 'n');
    const ReadCase cases[] = {
        {"empty", "CVA01a \xFF"s, 0, ArchiveStatus::Ok},
        {"mixed-case magic", "cVa01A x 1 y \xFF"s, 1, ArchiveStatus::Ok},
        {"magic wrong", "CVA01b x 1 y ", 0, ArchiveStatus::NotArchive},
        {"shorter than magic", "CVA", 0, ArchiveStatus::NotArchive},
        {"line feed in magic", "CVA\n1a x 1 y ", 0, ArchiveStatus::NotArchive},
        {"no end marker", "CVA01a x 1 y ", 1, ArchiveStatus::NoEndMarker},
        {"ends after data", "CVA01a x 1 y", 1, ArchiveStatus::NoEndMarker},
        {"truncated data keeps the entries read whole", "CVA01a x 1 y long 10 abc"s, 1,
         ArchiveStatus::SizeTooLarge},
        {"hostile size", "CVA01a x 99999999999999999999999999999 abc", 0,
         ArchiveStatus::SizeTooLarge},
        {"size of 2^32 + 1 does not wrap", "CVA01a x 4294967297 abc", 0,
         ArchiveStatus::SizeTooLarge},
        {"size token too long", "CVA01a x " + std::string(32, '0') + " \xFF", 0,
         ArchiveStatus::SizeTooLong},
        {"size token at its limit", "CVA01a x " + std::string(31, '0') + "  \xFF", 1,
         ArchiveStatus::Ok},
        {"name at its limit", "CVA01a " + longName + " 1 z \xFF", 1, ArchiveStatus::Ok},
        {"name too long", "CVA01a " + longName + "n 1 z \xFF", 0, ArchiveStatus::NameTooLong},
        {"negative size reads as 0", "CVA01a x -5  y 1 z \xFF", 2, ArchiveStatus::BadSize},
        {"missing size", "CVA01a x \xFF", 0, ArchiveStatus::NoSize},
        {"double space", "CVA01a x 1 y  \xFF", 1, ArchiveStatus::EmptyName},
    };
    for (const auto& c : cases) {
        std::string path = dir + "case.cva";
        WriteRaw(path, c.bytes);
        FileSet set;
        ArchiveReport report;
        EXPECT_EQ(set.ReadArchive(path, &report), c.entries) << c.label;
        EXPECT_EQ(report.status, c.status) << c.label;
        EXPECT_EQ(report.entries, c.entries) << c.label;
        EXPECT_EQ(set.Count(), c.entries) << c.label;
        for (FileEntry* e = set.First(); e; e = set.Next()) {
            ASSERT_EQ(e->data.size(), static_cast<size_t>(e->size) + 1) << c.label;
            EXPECT_EQ(e->data.back(), 0) << c.label;
        }
    }
    FileSet set;
    ArchiveReport report;
    EXPECT_EQ(set.ReadArchive(dir + "missing.cva", &report), 0);
    EXPECT_EQ(report.status, ArchiveStatus::CannotOpen);
}

TEST(Archive, EntryDataMayHoldSeparatorsAndMarkers) {
    std::string dir = cvtest::TempDir("archive_data");
    WriteRaw(dir + "a.cva", "CVA01a p 4 \xFF \xFF  q 0  \xFF"s);
    FileSet set;
    ArchiveReport report;
    ASSERT_EQ(set.ReadArchive(dir + "a.cva", &report), 2);
    EXPECT_EQ(report.status, ArchiveStatus::Ok);
    FileEntry* p = set.Find(NameKey("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->Bytes().begin(), p->Bytes().end()), "\xFF \xFF "s);
    EXPECT_EQ(set.Find(NameKey("q"))->size, 0);
}

TEST(Archive, UpperCaseNamesAreKeptAsStored) {
    std::string dir = cvtest::TempDir("archive_case");
    WriteRaw(dir + "a.cva", "CVA01a Knight.BMP 1 k \xFF");
    FileSet set;
    ASSERT_EQ(set.ReadArchive(dir + "a.cva"), 1);
    EXPECT_EQ(set.First()->name, "Knight.BMP");
    EXPECT_EQ(set.Find(NameKeyLower("Knight.BMP")), nullptr);
}

TEST(Wildcard, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.bmp", "knight.bmp", true},
        {"*.bmp", "KNIGHT.BMP", true},
        {"*.bmp", "knight.bmpx", false},
        {"*.bmp", "knight.wav", false},
        {"*", "anything", true},
        {"*.*", "noextension", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"Title.CVA", "title.cva", true},
        {"title.cva", "title.cvaa", false},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbc", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(AddFiles, OrderKeysAndKinds) {
    std::string dir = cvtest::TempDir("addfiles");
    WriteRaw(dir + "b.bmp", "B");
    WriteRaw(dir + "X.bmp", "upper");
    WriteRaw(dir + "x.BMP", "lower");
    WriteRaw(dir + "a.Bmp", "A");
    WriteRaw(dir + "c.wav", "C");
    ASSERT_EQ(::mkdir((dir + "d.bmp").c_str(), 0755), 0);       // a folder is never an entry
    ASSERT_EQ(::symlink("b.bmp", (dir + "e.bmp").c_str()), 0);  // a link to a file is one

    EXPECT_EQ(ListMatchingFiles(dir, "*.bmp"),
              (std::vector<std::string>{"a.Bmp", "b.bmp", "e.bmp", "X.bmp", "x.BMP"}));

    FileSet set;
    EXPECT_EQ(set.AddFiles(dir, "*.bmp"), 5);
    FileEntry* a = set.Find(NameKey("a.bmp"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "a.bmp");
    EXPECT_EQ(a->size, 1);
    // Short ".bmp" names share one bucket: the first visited heads the chain, the rest
    // follow newest first. Names differing only in case collapse to one key.
    std::vector<std::string> data;
    for (FileEntry* e = set.First(); e; e = set.Next())
        data.emplace_back(e->Bytes().begin(), e->Bytes().end());
    EXPECT_EQ(data, (std::vector<std::string>{"A", "lower", "upper", "B", "B"}));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"a.bmp", "x.bmp", "x.bmp", "e.bmp", "b.bmp"}));
    FileEntry* x = set.Find(NameKey("x.bmp"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::string(x->Bytes().begin(), x->Bytes().end()), "lower");

    FileSet none;
    EXPECT_EQ(none.AddFiles(dir, "*.xm"), 0);
    EXPECT_EQ(none.AddFiles(dir + "missing/", "*"), 0);
}

TEST(AddFiles, ArchivesContributeTheirEntries) {
    std::string dir = cvtest::TempDir("addfiles_archive");
    WriteRaw(dir + "Set.CVA", "CVA01a one 1 1 two 1 2 \xFF");
    WriteRaw(dir + "empty.cva", "CVA01a \xFF"s);
    FileSet set;
    EXPECT_EQ(set.AddFiles(dir, "set.cva"), 2);
    EXPECT_NE(set.Find(NameKey("one")), nullptr);
    // An archive with no entries is taken as a plain file.
    FileSet plain;
    EXPECT_EQ(plain.AddFiles(dir, "empty.cva"), 1);
    ASSERT_NE(plain.Find(NameKey("empty.cva")), nullptr);
    EXPECT_EQ(plain.Find(NameKey("empty.cva"))->size, 8);
    // A folder inside the pattern.
    ASSERT_EQ(::mkdir((dir + "sub").c_str(), 0755), 0);
    WriteRaw(dir + "sub/f.bmp", "F");
    FileSet sub;
    EXPECT_EQ(sub.AddFiles(dir, "sub\\*.bmp"), 1);
}

// A damaged archive is logged with the reader's own reason; it is never taken for a plain
// file (a texture set would then report it as an invalid bitmap instead).
TEST(AddFiles, ADamagedArchiveIsLoggedWithItsReason) {
    const std::string dir = cvtest::TempDir("addfiles_damaged");
    WriteRaw(dir + "set.cva", "CVA01a one 1 1 two 99 2");
    OpenLogFile(dir + "log.txt");
    FileSet set;
    EXPECT_EQ(set.AddFiles(dir, "set.cva"), 1);
    CloseLogFile();
    EXPECT_NE(set.Find(NameKey("one")), nullptr);
    EXPECT_EQ(set.Find(NameKey("set.cva")), nullptr);
    EXPECT_NE(cvtest::ReadFile(dir + "log.txt")
                  .find("Archive " + dir +
                        "set.cva is damaged: entry larger than the rest of "
                        "the file at byte"),
              std::string::npos)
        << cvtest::ReadFile(dir + "log.txt");
}

TEST(WholeFile, ReadAndWrite) {
    std::string dir = cvtest::TempDir("wholefile");
    WriteRaw(dir + "empty", "");
    int size = -1;
    auto empty = ReadWholeFile(dir + "empty", &size);
    ASSERT_TRUE(empty);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(*empty, Bytes{0});

    Bytes data = ToBytes("\0\xFFtext"s);
    EXPECT_EQ(WriteWholeFile(data, dir + "data"), 6);
    auto back = ReadWholeFile(dir + "data", &size);
    ASSERT_TRUE(back);
    EXPECT_EQ(size, 6);
    data.push_back(0);
    EXPECT_EQ(*back, data);
    // Replacing truncates.
    EXPECT_EQ(WriteWholeFile(ToBytes("ab"), dir + "data"), 2);
    EXPECT_EQ(ReadAll(dir + "data"), "ab");

    EXPECT_FALSE(ReadWholeFile(dir + "missing"));
    EXPECT_FALSE(ReadWholeFile(dir));  // a folder
    EXPECT_EQ(WriteWholeFile(ToBytes("x"), dir + "no/such/folder"), 0);
}

TEST(WholeFile, RefusesTwoGigabytes) {
    std::string dir = cvtest::TempDir("wholefile_big");
    std::string path = dir + "big";
    WriteRaw(path, "CVA01a  ");
    // Sparse: takes no disk space.
    ASSERT_EQ(::truncate(path.c_str(), 0x80000000LL), 0);
    EXPECT_FALSE(ReadWholeFile(path));
    FileSet set;
    ArchiveReport report;
    EXPECT_EQ(set.ReadArchive(path, &report), 0);
    EXPECT_EQ(report.status, ArchiveStatus::CannotOpen);
    ASSERT_EQ(::truncate(path.c_str(), 0x7FFFFFFFLL), 0);
    EXPECT_EQ(set.ReadArchive(path, &report), 0);
    EXPECT_EQ(report.status, ArchiveStatus::EmptyName);  // read as an archive, not refused
    ::unlink(path.c_str());
}

}  // namespace
}  // namespace cv
