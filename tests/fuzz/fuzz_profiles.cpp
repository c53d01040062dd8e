// profiles.cfg as the store reads it, then every profile written back: what was read
// whole must read again to the same bytes.
#include <cstdint>

#include "fuzz/fuzz_env.h"
#include "game/match/profiles.h"

namespace cvfuzz {

int RunProfiles(const uint8_t* data, size_t size) {
    cv::ProfileStore store;
    bool whole = false;
    int count = cv::ParseProfiles({data, size}, store, whole);
    FUZZ_CHECK(count >= 0 && count <= cv::kProfileSlots);
    for (const auto& p : store.Slots) {
        if (!p) continue;
        FUZZ_CHECK(p->BuddyList.size() <= cv::kMaxListLength);
        FUZZ_CHECK(p->CryList.size() <= cv::kMaxListLength);
        (void)p->SelectedItem(cv::kLance).Name.View();
    }
    std::vector<uint8_t> image = cv::SerializeProfiles(store);
    cv::ProfileStore again;
    bool againWhole = false;
    int againCount = cv::ParseProfiles(image, again, againWhole);
    FUZZ_CHECK(againCount == count);
    FUZZ_CHECK(againCount == 0 || againWhole);
    FUZZ_CHECK(cv::SerializeProfiles(again) == image);
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunProfiles)
