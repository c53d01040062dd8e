// Hostile input against the whole game: received files that are no files, too large,
// cut or lying about their sizes; names, settings and GUI files full of control
// characters; folders the game cannot use. Each is refused with its own message that
// says what is wrong, nothing reaches a terminal or the log raw, and no profile changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/fixture_bytes.h"
#include "cvdf/message.h"
#include "cvdf/profile_fixtures.h"
#include "game/services/incoming.h"
#include "support/run_game.h"

namespace {

// The first byte a terminal would act on: a control character other than the line
// break and the tab, or DEL. npos when there is none.
size_t RawControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return i;
    }
    return std::string::npos;
}

void ExpectNothingRaw(const std::string& what, const std::string& text) {
    const size_t at = RawControl(text);
    EXPECT_EQ(at, std::string::npos)
        << what << " holds the raw byte " << (at < text.size() ? int(uint8_t(text[at])) : 0)
        << " near: " << text.substr(at < 60 ? 0 : at - 60, 120);
}

std::string ProfilesImage() {
    const auto bytes = rectest::Fixture(rectest::TwoProfilesFixture());
    return std::string(bytes.begin(), bytes.end());
}

// A result for profile 0 (knight@one.example) whose confirmation asks for nothing the
// profile does not have already, except an alias no profile screen would take.
std::string ResultWithAlias(const std::string& alias) {
    cv::MessageParts parts;
    parts.Info.GameId = 8;
    parts.Info.GameReference = 77;
    parts.Info.Players[0].Set("knight@one.example");
    parts.Info.Players[1].Set("rival@else.example");
    const auto result = cv::ResultRecord().Bytes();
    parts.GameData.assign(result.begin(), result.end());
    cv::ProfileConfirmation c;
    c.Alias.Set(alias);
    parts.Confirmation = c;
    const auto bytes = cv::BuildMessage(parts);
    return std::string(bytes.begin(), bytes.end());
}

std::string Header(int32_t id, uint32_t size) {
    cv::ChunkFile f;
    f.AddChunk(id, 1, 0, nullptr);
    auto h = f.WriteToVector();
    std::string out(h.begin(), h.end());
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return out;
}

struct ReceivedCase {
    const char* name;
    // Makes the received file in dir and gives its path.
    std::function<std::string(const std::string& dir)> make;
    const char* refusal;  // the Load Error message; null when the file is taken
    const char* logged;   // a line the log must hold
};

std::string Write(const std::string& path, const std::string& bytes) {
    cvtest::WriteFile(path, bytes);
    return path;
}

std::vector<ReceivedCase> ReceivedCases() {
    return {
        {"larger than the bound (sparse zeros)",
         [](const std::string& dir) {
             const std::string path = dir + "huge.cvdft";
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(cv::kMaxIncomingFile + 1)), 0);
             ::close(fd);
             return path;
         },
         "The file is larger than 16 MB: far too large to be a Tiltmatch file.",
         "larger than 16777216 bytes"},
        {"zeros",
         [](const std::string& dir) { return Write(dir + "zeros.cvdft", std::string(8192, '\0')); },
         "The file holds more than 64 chunks; a Tiltmatch file has at most nine.", nullptr},
        {"cut inside its first chunk",
         [](const std::string& dir) {
             return Write(dir + "cut.cvdft", Header(1, 462).substr(0, 7));
         },
         "The file is cut short inside its first chunk: it holds 7 bytes, and a chunk's header "
         "alone takes 12.",
         nullptr},
        {"a chunk larger than the file",
         [](const std::string& dir) {
             return Write(dir + "long.cvdft", Header(1, 4000000000u) + std::string(50, 'x'));
         },
         "Chunk 1 (id 1) at byte 0 claims 4000000000 bytes, but only 50 follow in the file.",
         nullptr},
        {"a folder",
         [](const std::string& dir) {
             ::mkdir((dir + "folder.cvdft").c_str(), 0755);
             return dir + "folder.cvdft";
         },
         "The name given is a folder, not a Tiltmatch file.", "a folder, not a file"},
        {"a FIFO nobody writes",
         [](const std::string& dir) {
             ::mkfifo((dir + "fifo.cvdft").c_str(), 0644);
             return dir + "fifo.cvdft";
         },
         "The name given is not a plain file (a named pipe or a device), so it cannot be a "
         "Tiltmatch file.",
         "a named pipe (FIFO), not a file"},
        {"missing", [](const std::string& dir) { return dir + "missing.cvdft"; },
         "File does not exist or cannot be found.", "No such file or directory"},
        {"control characters in its name",
         [](const std::string& dir) {
             return Write(dir + "evil\x1b[2J\x07\r\nname.cvdft", Header(1, 9));
         },
         "Chunk 1 (id 1) at byte 0 claims 9 bytes, but only 0 follow in the file.",
         "evil\\x1B[2J\\x07\\x0D\\x0Aname.cvdft"},
        {"an alias with a line break and an escape",
         [](const std::string& dir) {
             return Write(dir + "alias.cvdft", ResultWithAlias("Sir\r\nBcc: \x1b[1m"));
         },
         nullptr,
         "Profile confirmation: \"Sir\\x0D\\x0ABcc: \\x1B[1m\" is not a valid alias; kept \"Sir "
         "One\""},
    };
}

TEST(HostileReceivedFile, EachIsRefusedByNameNothingRawNoProfileChanged) {
    const std::string defaultBanner = cvtest::ReadFile(CV_BASE_DIR "/gfx/banner/default.mng");
    for (const ReceivedCase& c : ReceivedCases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = cvtest::TempDir("hostile_received");
        const std::string profiles = ProfilesImage();
        cvtest::WriteFile(dir + "profiles.cfg", profiles);
        const std::string path = c.make(dir);
        auto r = cvtest::RunHeadless("wait 2\n", dir, {path}, "", 60);
        const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (c.refusal) {
            EXPECT_NE(r.err.find(std::string("messagebox: [Load Error] ") + c.refusal + " -> "),
                      std::string::npos)
                << r.err;
            EXPECT_NE(log.find("Received file refused: "), std::string::npos) << log;
        } else {
            EXPECT_EQ(r.err.find("[Load Error]"), std::string::npos) << r.err;
        }
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        ExpectNothingRaw("standard output", r.out);
        ExpectNothingRaw("standard error", r.err);
        ExpectNothingRaw("the log", log);
        EXPECT_EQ(cvtest::ReadFile(dir + "profiles.cfg"), profiles);
        // The console shows the default banner, whatever the file was.
        EXPECT_EQ(cvtest::ReadFile(dir + "gfx/banner/advert.mng"), defaultBanner);
        EXPECT_EQ(log.find("is not installed"), std::string::npos) << log;
    }
}

// Start-up with what the settings point at unusable: the folder and the cause are named,
// on standard error at least (there may be nowhere to write a log).
TEST(HostileStart, UnusableFoldersAndSettingsAreNamed) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& dir)> settings;  // gives the lines
        int exitCode;
        const char* said;  // on standard error
    };
    const Case cases[] = {
        {"a user folder that is a plain file",
         [](const std::string& dir) {
             cvtest::WriteFile(dir + "plain", "not a folder");
             return "UserDir = " + dir + "plain\n";
         },
         -6, "Cannot use the user folder {dir}plain/: it is a file, not a folder."},
        {"a user folder that is a symlink loop",
         [](const std::string& dir) {
             EXPECT_EQ(::symlink((dir + "loop").c_str(), (dir + "loop").c_str()), 0);
             return "UserDir = " + dir + "loop\n";
         },
         -6, "Cannot use the user folder {dir}loop/: Too many levels of symbolic links."},
        {"an empty base directory",
         [](const std::string& dir) {
             ::mkdir((dir + "empty").c_str(), 0755);
             return "InstallDir = " + dir + "empty\nUserDir = " + dir + "user\n";
         },
         -5, "Error Starting Application\n\nThe game's data is missing: {dir}empty/brc/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = cvtest::TempDir("hostile_start");
        cvtest::WriteFile(dir + "settings.ini",
                          "[Corvane Tiltmatch!]\nInstallDir = " CV_BASE_DIR "\n" + c.settings(dir));
        cvtest::WriteFile(dir + "script.txt", "wait 2\n");
        auto r = cvtest::RunGame(
            {"--headless", "--settings", dir + "settings.ini", "--script", dir + "script.txt"}, dir,
            {}, 60);
        std::string said = c.said;
        said.replace(said.find("{dir}"), 5, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        ExpectNothingRaw("standard error", r.err);
    }
}

// Settings values and GUI files reach the log and the checker's report escaped; numbers
// are logged as the unsigned values they are, or refused by file, line and value.
TEST(HostileText, SettingsAndGuiFilesArePrintedEscaped) {
    const std::string dir = cvtest::TempDir("hostile_text");
    const std::string base = dir + "base\x1b[2J\x07";
    ASSERT_EQ(::symlink(CV_BASE_DIR, base.c_str()), 0);
    auto r = cvtest::RunHeadless("wait 2\n", dir, {},
                                 "InstallDir = " + base +
                                     "\nMajorVersion = 4294967295\nMinorVersion = 7\n"
                                     "PixelFormat = 32\x1b[5mRGB\n");
    const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Logged before the log file opens: on standard error.
    EXPECT_NE(r.err.find("Product Version 4294967295.7\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unknown PixelFormat setting \"32\\x1B[5mRGB\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Using base directory: " + dir + "base\\x1B[2J\\x07/"), std::string::npos)
        << r.err;
    ExpectNothingRaw("the log", log);
    ExpectNothingRaw("standard error", r.err);

    const std::string gui = dir + "hostile.brc";
    cvtest::WriteFile(gui,
                      "BUTTON na\x1b[2Jme\n"
                      "POSITION 99999999999999999999 10\n"
                      "SIZE 40 -70000\n"
                      "IMAGE tex\x07ture\n"
                      "END\n");
    auto check = cvtest::RunGame({"--settings", dir + "settings.ini", "--check-gui", gui}, dir);
    EXPECT_NE(
        check.out.find(gui + ":2: POSITION value 99999999999999999999 is out of range (-32768 "
                             "to 32767); the value before it is kept\n"),
        std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find(gui + ":3: SIZE value -70000 is out of range"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find(gui + ":4: texture \"tex\\x07ture\" is not loaded"), std::string::npos)
        << check.out;
    EXPECT_EQ(check.exitCode, 1);
    ExpectNothingRaw("check-gui's report", check.out);
    ExpectNothingRaw("check-gui's standard error", check.err);
}

}  // namespace
