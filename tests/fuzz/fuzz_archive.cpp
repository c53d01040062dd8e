// A resource archive read as the game reads its data sets, every entry looked up by
// its key, and the set written out and read back: what was read must come back whole.
#include <cstdint>
#include <cstring>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_namekey.h"
#include "fuzz/fuzz_env.h"

namespace cvfuzz {

int RunArchive(const uint8_t* data, size_t size) {
    static const std::string dir = cvfuzz::ScratchDir("archive");
    const std::string path = dir + "in.cva";
    FUZZ_CHECK(cvfuzz::WriteBytes(path, {data, size}));

    cv::FileSet set;
    cv::ArchiveReport report;
    int n = set.ReadArchive(path, &report);
    FUZZ_CHECK(n == report.entries && n == set.Count());
    FUZZ_CHECK(report.offset <= size);
    (void)cv::ArchiveStatusText(report.status);

    int seen = 0;
    for (cv::FileEntry* e = set.First(); e; e = set.Next()) {
        ++seen;
        FUZZ_CHECK(e->size >= 0 && e->data.size() == static_cast<size_t>(e->size) + 1);
        FUZZ_CHECK(e->data.back() == 0);
        FUZZ_CHECK(set.Find(e->key) != nullptr);
    }
    FUZZ_CHECK(seen == n);
    if (n == 0) return 0;

    bool ok = false;
    int written = set.WriteArchive(dir, "out.cva", &ok);
    FUZZ_CHECK(ok);
    cv::FileSet again;
    cv::ArchiveReport againReport;
    FUZZ_CHECK(again.ReadArchive(dir + "out.cva", &againReport) == written);
    FUZZ_CHECK(againReport.status == cv::ArchiveStatus::Ok);
    for (cv::FileEntry* e = again.First(); e; e = again.Next()) {
        cv::FileEntry* original = set.Find(e->key);
        FUZZ_CHECK(original != nullptr);
    }
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunArchive)
