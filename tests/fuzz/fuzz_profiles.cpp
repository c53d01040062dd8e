// profiles.cfg as the store reads it, then every profile written back: what was read
// whole must read again to the same bytes. Then the screens' edits (after kEdits in the
// input, a byte for each edit and its text): a profile made by the profile screen,
// equipment slots chosen, volumes set by the options screen, opponents and victory cries
// added; the store saved as profiles.cfg, loaded, saved again: the same store and bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "cvutil/cvu_paths.h"
#include "fuzz/fuzz_env.h"
#include "game/match/profiles.h"

namespace profiles_harness {

constexpr std::string_view kEdits = "\n--edits--\n";

// The edits' bytes in order; zeros once they run out.
struct EditCursor {
    std::string_view in;
    size_t at = 0;
    uint8_t Byte() { return at < in.size() ? static_cast<uint8_t>(in[at++]) : 0; }
    std::string Text() {
        const size_t n = std::min<size_t>(Byte(), in.size() - at);
        std::string s(in.substr(at, n));
        at += n;
        return s;
    }
};

void Edit(EditCursor& c) {
    cv::ProfileStore& store = cv::Profiles();
    store.Current = c.Byte() % cv::kProfileSlots;
    cv::Profile* p = cv::CurrentProfile();
    switch (c.Byte() % 6) {
        case 0: {  // the profile screen fills an empty slot
            auto made = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
            made->Email.Set(c.Text());
            made->Alias.Set(c.Text());
            made->Character = c.Byte() % 5;
            made->Country = static_cast<int16_t>(c.Byte());
            made->AgeGroup = static_cast<int16_t>(c.Byte() % 8);
            made->Gender = static_cast<int16_t>(c.Byte() % 3) - 1;
            if (!p) store.Slots[store.Current] = std::move(made);
            break;
        }
        case 1:  // the equipment screen
            if (p)
                for (uint8_t& slot : p->SelectedSlot) slot = c.Byte() & 1;
            break;
        case 2:  // the options screen, in steps of 16
            if (p) {
                p->SampleVolume = static_cast<uint16_t>(c.Byte() % 17 * 16);
                p->MusicVolume = static_cast<uint16_t>(c.Byte() % 17 * 16);
            }
            break;
        case 3:
            (void)cv::AddBuddy(c.Text());
            break;
        case 4:
            (void)cv::AddVictoryCry(c.Text());
            break;
        case 5:  // a profile removed
            store.Slots[store.Current].reset();
            break;
    }
}

}  // namespace profiles_harness

using namespace profiles_harness;

namespace cvfuzz {

int RunProfiles(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(all.find(kEdits), all.size());
    const std::span<const uint8_t> image0(data, split);

    cv::ProfileStore store;
    bool whole = false;
    int count = cv::ParseProfiles(image0, store, whole);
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
    if (split == all.size()) return 0;

    // The store on disk as the game last saved it (a file that did not load whole is
    // kept as it is until the store changes, which the check above covers).
    static const std::string dir = ScratchDir("profiles");
    cv::SetUserDir(dir);
    std::error_code ec;
    std::filesystem::remove(dir + cv::kProfilesFile, ec);
    if (!image.empty()) FUZZ_CHECK(WriteBytes(dir + cv::kProfilesFile, image));
    cv::LoadProfiles(cv::kProfilesFile);
    EditCursor c{all.substr(split + kEdits.size())};
    for (int n = 0; n < 16 && c.at < c.in.size(); ++n) Edit(c);
    const std::vector<uint8_t> edited = cv::SerializeProfiles(cv::Profiles());
    FUZZ_CHECK(cv::SaveProfiles(cv::kProfilesFile).Ok());
    const int saved = cv::Profiles().Count;
    FUZZ_CHECK(cv::LoadProfiles(cv::kProfilesFile) == saved);
    FUZZ_CHECK(cv::SerializeProfiles(cv::Profiles()) == edited);
    FUZZ_CHECK(cv::SaveProfiles(cv::kProfilesFile).Ok());
    FUZZ_CHECK(cv::SerializeProfiles(cv::Profiles()) == edited);
    cv::FreeProfiles();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunProfiles)
