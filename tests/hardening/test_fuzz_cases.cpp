// Every input a fuzz target ever failed on, replayed through the very code of that
// target: each file under tests/hardening/cases/<target>/ is one row of its reader's
// table. The sanitizer run of the tests replays them under ASan and UBSan too.
#define CVFUZZ_NO_ENTRY
#include "fuzz/fuzz_archive.cpp"
#include "fuzz/fuzz_banner.cpp"
#include "fuzz/fuzz_bmp.cpp"
#include "fuzz/fuzz_chunkfile.cpp"
#include "fuzz/fuzz_eml.cpp"
#include "fuzz/fuzz_figure.cpp"
#include "fuzz/fuzz_gui.cpp"
#include "fuzz/fuzz_herald.cpp"
#include "fuzz/fuzz_history.cpp"
#include "fuzz/fuzz_incoming.cpp"
#include "fuzz/fuzz_profiles.cpp"
#include "fuzz/fuzz_rules.cpp"
#include "fuzz/fuzz_screens.cpp"
#include "fuzz/fuzz_settings.cpp"
#include "fuzz/fuzz_vcard.cpp"
#include "fuzz/fuzz_wav.cpp"
#undef FUZZ_CHECK

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Harness = int (*)(const uint8_t*, size_t);

struct Reader {
    const char* target;
    Harness run;
};

void PrintTo(const Reader& r, std::ostream* os) {
    *os << r.target;
}

const Reader kReaders[] = {
    {"fuzz_archive", cvfuzz::RunArchive},   {"fuzz_banner", cvfuzz::RunBanner},
    {"fuzz_bmp", cvfuzz::RunBmp},           {"fuzz_chunkfile", cvfuzz::RunChunkfile},
    {"fuzz_eml", cvfuzz::RunEml},           {"fuzz_figure", cvfuzz::RunFigure},
    {"fuzz_gui", cvfuzz::RunGui},           {"fuzz_herald", cvfuzz::RunHerald},
    {"fuzz_history", cvfuzz::RunHistory},   {"fuzz_incoming", cvfuzz::RunIncoming},
    {"fuzz_profiles", cvfuzz::RunProfiles}, {"fuzz_rules", cvfuzz::RunRules},
    {"fuzz_screens", cvfuzz::RunScreens},   {"fuzz_settings", cvfuzz::RunSettings},
    {"fuzz_vcard", cvfuzz::RunVcard},       {"fuzz_wav", cvfuzz::RunWav},
};

std::vector<std::filesystem::path> CasesOf(const std::string& target) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             std::string(CV_SOURCE_DIR) + "/tests/hardening/cases/" + target, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class FuzzCases : public ::testing::TestWithParam<Reader> {};

TEST_P(FuzzCases, EverySavedInputPassesItsTarget) {
    const Reader& r = GetParam();
    for (const auto& file : CasesOf(r.target)) {
        SCOPED_TRACE(file.filename().string());
        std::vector<uint8_t> bytes = Bytes(file);
        try {
            EXPECT_EQ(r.run(bytes.data(), bytes.size()), 0);
        } catch (const cvfuzz::CheckFailed& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The empty input and a run of every byte value: the smallest cases each reader must
// take without a fault, whether or not any case was saved for it.
TEST_P(FuzzCases, EmptyAndEveryByteValue) {
    const Reader& r = GetParam();
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    try {
        EXPECT_EQ(r.run(nullptr, 0), 0);
        EXPECT_EQ(r.run(all.data(), all.size()), 0);
    } catch (const cvfuzz::CheckFailed& e) {
        ADD_FAILURE() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCases, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.target + 5); });

}  // namespace
