/*
 * Builds the input scripts that play the game through its screens, runs them headless, and reads
 * back what the game and the herald left on disk. The script builders return plain text, which a
 * test joins in the order of the screens and hands to RunIn. CreateProfile and StrategyCryAndSend
 * each have a counterpart, CreatedProfile and ChosenTurn, giving the record their clicks should
 * produce, so each pair must change together. The readers report missing data as an empty list,
 * nullopt or -1 and leave the judgement to the test.
 */
#include "road/road_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cvutil/cvu_bytes.h"
#include "game/services/envelope.h"
#include "mail/mail_intake.h"
#include "support/run_game.h"

namespace roadtest {

namespace fs = std::filesystem;

// The dump-gui here puts a dump of the titles into every run that starts with this script, so a
// test that dumps again later finds its own at index 1.
const char* const kToTheTitles =
    "wait 160\n"
    "click left 100 150\n"  // ends click-to-start away from every button
    "wait 25\n"
    "screenshot titles\n"
    "dump-gui\n"
    "dump-texts\n";

namespace {

// The text ends at the line break, so it must hold none itself: the rest would be read as a
// command.
std::string Type(const std::string& box, const std::string& text) {
    return "press " + box + "\nwait 5\ntype " + text + "\nwait 2\nkey RETURN\nwait 4\n";
}

// The pass plan: aim and shield per pass, and the stance for all four.
constexpr uint8_t kAims[4] = {5, 10, 3, 12};
// These numbers serve both as widget names and as record values: pass 1 presses lance10 and
// shield5, and ChosenTurn expects LanceAim[1] = 10 and ShieldCell[1] = 5.
constexpr uint8_t kShields[4] = {0, 5, 10, 9};
constexpr uint8_t kStance = 2;

}  // namespace

const char* const kCry = "For the Raven";
const char* const kForfeit = "A roast goose";

std::string CreateProfile(const std::string& email, const std::string& alias) {
    // Three steps through the knights, the first country under "g", the second age group,
    // female; then Create.
    return "press buttonOne\nwait 10\n" + (email.empty() ? "" : Type("emailText", email)) +
           Type("aliasText", alias) +
           "press playerNext\nwait 6\npress playerNext\nwait 6\npress playerNext\nwait 6\n"
           "press countryText\nwait 6\ntype g\nwait 2\npress countryText\nwait 6\n"
           "press ageText\nwait 6\nkey DOWN\nwait 4\nkey DOWN\nwait 4\npress ageText\nwait 6\n"
           "press genderFemale\nwait 6\npress buttonTwo\nwait 10\n";
}

cv::Profile CreatedProfile(const std::string& email, const std::string& alias) {
    cv::Profile p = cv::Profile::NewDefault();
    p.Email.Set(email);
    p.Alias.Set(alias);
    p.Character = 2;
    p.Country = 80;
    p.AgeGroup = 1;
    p.Gender = 1;
    return p;
}

std::string StrategyCryAndSend(bool challenge) {
    std::string s = "wait 10\npress buttonTwo\nwait 8\n";  // the equipment as it is
    for (int p = 0; p < 4; ++p)
        s += "press pass" + std::to_string(p) + "\nwait 6\npress lance" + std::to_string(kAims[p]) +
             "\nwait 6\npress shield" + std::to_string(kShields[p]) + "\nwait 6\n";
    // Pressed once, after the last pass is chosen, yet ChosenTurn expects this stance in all four
    // passes.
    s += "press stance" + std::to_string(kStance) + "\nwait 8\nscreenshot actions\n";
    s += "press buttonTwo\nwait 8\npress cryText\nwait 5\ntype " + std::string(kCry) + "\nwait 3\n";
    if (challenge) s += "press stakeText\nwait 5\ntype " + std::string(kForfeit) + "\nwait 3\n";
    s += "screenshot cry\npress buttonTwo\nwait 8\nawait-send\nwait 4\nscreenshot sent\n";
    return s;
}

// Character keeps its default, since it belongs to the profile; a test comparing the whole record
// fills it in first.
cv::TurnRecord ChosenTurn(bool challenge) {
    cv::TurnRecord t;
    t.Type = challenge ? cv::kGameChallenge : cv::kGameResponse;
    for (int p = 0; p < 4; ++p) {
        t.LanceAim[p] = kAims[p];
        t.ShieldCell[p] = kShields[p];
        t.Stance[p] = kStance;
    }
    t.VictoryCry.Set(kCry);
    if (challenge) t.Forfeit.Set(kForfeit);
    return t;
}

const char* const kThroughTheResult =
    "press buttonOne\nwait 8\n"  // View Match: the challenged screen
    "screenshot result\n"
    "press buttonTwo\nwait 3000\n"  // Next: the whole match
    "screenshot outcome\n"
    "press buttonSkip\nwait 150\n"  // the victory screen: the winner rides in
    "screenshot victory\n"
    "press buttonTwo\nwait 5\npress buttonTwo\nwait 5\npress buttonTwo\nwait 600\n"
    "screenshot levelup\n"
    "press buttonTwo\nwait 5\npress buttonTwo\nwait 5\n"
    "dump-gui\n";

// dir must end in a slash, because file names are appended to it directly, and script must end in
// a line break, because the closing quit is too.
cvtest::GameRun RunIn(const std::string& dir, const std::string& script,
                      const std::string& settings, const std::vector<std::string>& args) {
    cvtest::GameRun run;
    run.dir = dir;
    std::vector<std::string> all = {"--frames", dir, "--clock", "2026-06-01 12:00"};
    // The caller's arguments follow the defaults, so a test that needs a later hour passes a
    // second --clock.
    all.insert(all.end(), args.begin(), args.end());
    run.r = cvtest::RunHeadless(script + "quit\nwait 2\n", dir, all, settings);
    run.log = cvtest::ReadFile(dir + "Tiltmatch.log");
    return run;
}

std::vector<cv::Profile> SavedProfiles(const std::string& dir) {
    const std::string saved = cvtest::ReadFile(dir + "profiles.cfg");
    cv::ProfileStore store;
    bool whole = false;
    std::vector<cv::Profile> out;
    if (cv::ParseProfiles(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()),
            store, whole) != 1)
        return out;
    // Empty slots are skipped, so an index in the result is not a slot number: with slots 0 and 2
    // filled, slot 2 comes out at index 1.
    for (const auto& slot : store.Slots)
        if (slot) out.push_back(*slot);
    return out;
}

cv::IncomingMail ReadMail(const std::string& emlPath) {
    // A static initializer runs once per process, so MIME is started before the first mail is
    // parsed and not again for later ones.
    static const bool mime = (cv::StartMime(), true);
    (void)mime;
    const std::string text = cvtest::ReadFile(emlPath);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return cv::ReadIncomingMail(bytes, bytes.size());
}

std::optional<cv::ChunkFile> AttachedFile(const std::string& emlPath) {
    const cv::IncomingMail mail = ReadMail(emlPath);
    for (const auto& a : mail.attachments) {
        if (!a.IsDataFile()) continue;
        cv::ChunkFile f;
        // Only a file whose every byte was consumed counts; if the reader stops at 880 of 900
        // bytes, the search goes on to the next attachment.
        if (f.ReadFromBuffer(a.bytes) == a.bytes.size()) return f;
    }
    return std::nullopt;
}

std::vector<std::string> MaildirMail(const std::string& maildir) {
    std::vector<std::string> out;
    // With the error code, a Maildir that has no new folder yet gives an empty list instead of an
    // exception.
    std::error_code ec;
    // The herald's receipts are for the game's own inbox, not for the player to open.
    for (const auto& e : fs::directory_iterator(maildir + "new", ec))
        if (ReadMail(e.path()).subject.rfind("Corvane Tiltmatch receipt", 0) != 0)
            out.push_back(e.path());
    // Directory order is unspecified; sorting by path gives oldest first as long as the file names
    // begin with the delivery time, as is usual in a Maildir.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> HeraldProcesses(const std::string& text) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        // In /proc only the entries named by a number are processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::string cmdline = cvtest::ReadFile(e.path().string() + "/cmdline");
        // The arguments are separated by NUL bytes; as spaces, they let text span two of them.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find("tiltmatch-herald") != std::string::npos &&
            cmdline.find(text) != std::string::npos)
            found.push_back(std::atoi(name.c_str()));
    }
    return found;
}

int64_t ConfirmedPoints(const cv::ChunkFile& f) {
    const cv::Chunk* c = f.FindChunk(cv::kChunkProfileConfirmation);
    // The four bytes at offset 29 end at 33, hence the size check. Widening to 64 bits keeps -1
    // apart from the largest count, 4294967295.
    return c && c->Bytes().size() >= 33 ? int64_t{cv::GetU32(c->Bytes(), 29)} : -1;
}

int LevelGiven(const cv::ChunkFile& f) {
    const cv::Chunk* c = f.FindChunk(cv::kChunkEquipmentUpdate);
    // Offset 581 needs at least 582 bytes; a shorter chunk gives -1, just like a missing one.
    return c && c->Bytes().size() > 581 ? cv::GetU8(c->Bytes(), 581) : -1;
}

}  // namespace roadtest
