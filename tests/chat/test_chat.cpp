// The Parleygram and send-to-friend screens, run headless from a fresh start: what they
// mail (read back from the outbox, a real SMTP server on 127.0.0.1 or a stand-in sendmail
// program), what they keep in the profiles, and the faults they must not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "game/match/profiles.h"
#include "game/services/envelope.h"
#include "support/mail_test_util.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

namespace fs = std::filesystem;

// This address comes back twice in the checks: as the sender of the expected chat record and as
// the player 0 text of the invitation mail.
constexpr const char* kLocal = "knight@here.example";
constexpr const char* kAlias = "Sir Here";
constexpr const char* kScheduler = "scheduler@tiltmatch.corvane.example";
// Two aliases, an opponent's address and an entry with a byte outside ASCII.
constexpr const char* kBuddies = "Sir Rival\n rival@there.example\n Lady Far\n Sir \xdc";
// Both screens show this same text when a send fails, so the retry test counts two of them: one
// for the Parleygram and one for the invitations.
constexpr const char* kMessageBox =
    "[Corvane Tiltmatch!] An error has occurred:\nUnable to send the chat message.";

// Serves both sides of the comparison: it is written to profiles.cfg before the run, and a second
// call gives the sender record expected in the mail. Every call must therefore build the same
// profile.
cv::Profile LocalProfile() {
    cv::Profile p = cv::Profile::NewDefault();
    p.Email.Set(kLocal);
    p.Alias.Set(kAlias);
    p.BuddyList = kBuddies;
    return p;
}

// The image holds a single profile, which is why StoredBuddies looks in slot 0 after the run.
std::string ProfilesImage() {
    return cvtest::ProfilesImageOf({LocalProfile()});
}

using cvtest::Vec;

// From the splash through the titles' "Parleygram" button.
constexpr const char* kToParleygram =
    "wait 160\nclick left 100 150\nwait 25\npress buttonFour\nwait 8\n";
// The friends screen is reached through the Parleygram screen, so this begins with the same steps
// as kToParleygram and then presses inviteFriends.
constexpr const char* kToFriends =
    "wait 160\nclick left 100 150\nwait 25\npress buttonFour\nwait 8\npress inviteFriends\n"
    "wait 8\n";

// The folder name in dir ends with a separator, since file names are appended to it directly. The
// log is a copy taken once the game has ended.
struct GameRun {
    cvtest::RunResult r;
    std::string dir, log;
};

// Prepares a folder, runs the script in it and collects what the run left behind. The script must
// end with a newline, because the quit command is appended straight after it. The name becomes
// part of the folder's name, so runs whose files are compared or kept need names of their own.
GameRun Start(const std::string& name, const std::string& script, const std::string& settings,
              bool withProfile = true) {
    GameRun run;
    run.dir = cvtest::TempDir("chat_" + name);
    // With withProfile false no profiles.cfg is written at all, which is how the test without a
    // current profile gets its starting state.
    if (withProfile) cvtest::WriteFile(run.dir + "profiles.cfg", ProfilesImage());
    // Entry 2 is longer than an address field, entry 3 is no address at all.
    const std::string longAddress = std::string(60, 'l') + "@x.example";
    // The book is written for every run, though just one test picks from it. Entry 2 has 60 + 10 =
    // 70 characters, past the 64 that the friends test already expects to be refused. The script's
    // "pick 1" to "pick 3" follow the order of the cards here, so reordering them changes that
    // test.
    cvtest::WriteFile(run.dir + "contacts.vcf",
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pal\r\nEMAIL:pal@friends.example\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long\r\nEMAIL:" +
                          longAddress +
                          "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Odd\r\n"
                          "EMAIL:odd@@friends\r\nEND:VCARD\r\n");
    // Frames go to the run's own folder, where KeepFrame later looks for them by the name given to
    // the screenshot command. The clock is set to a fixed time so that a run does not depend on
    // the day it is made.
    run.r = cvtest::RunHeadless(script + "quit\nwait 2\n", run.dir,
                                {"--frames", run.dir, "--clock", "2026-06-01 12:00"}, settings);
    run.log = cvtest::ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

constexpr const char* kOutbox = "[mail]\nTransport = outbox\n";

// Copies a screenshot out of the run's folder under a name of its own, replacing the one from an
// earlier run. The copy overwrites the error code of the folder creation, so a folder that could
// not be made shows up as a failed copy.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/chat_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The n-th dump-gui output (0-based) of a run's standard error: each starts with the
// console's last element.
std::string Dump(const std::string& err, int n) {
    // The space after the name keeps a longer name with the same beginning from matching.
    const std::string first = "gui: consoleBottom ";
    size_t start = err.find(first);
    // The first find already stands on dump 0, so n more steps reach dump n. If the run printed
    // fewer dumps the position becomes npos and the result is an empty string.
    for (int i = 0; i < n && start != std::string::npos; ++i) start = err.find(first, start + 1);
    if (start == std::string::npos) return {};
    const size_t end = err.find(first, start + 1);
    // A dump reaches up to the start of the next one, so it also carries whatever the game printed
    // in between. The last one runs to the end of the output.
    return err.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
// Gives the first line for the element, or an empty string if it has none. The space after the
// name makes the match exact at its end. On a last line without a newline, the length computed
// from npos is far too large and substr cuts it to what is there.
std::string Line(const std::string& dump, const std::string& name) {
    size_t at = dump.find("gui: " + name + " ");
    if (at == std::string::npos) return {};
    return dump.substr(at, dump.find('\n', at) - at);
}
// Reads the hexadecimal word after the first " 0x" on the element's line and tests its lowest bit:
// 0x5 is active, 0x4 is not. An element missing from the dump gives false, just as an inactive one
// does.
bool Active(const std::string& dump, const std::string& name) {
    const std::string line = Line(dump, name);
    size_t f = line.find(" 0x");
    return f != std::string::npos && (std::stoul(line.substr(f + 3), nullptr, 16) & 1);
}
// Takes what lies between the first and the last quote of the line, so a caption with quotes
// inside comes back whole. The "?" stands for a line without a caption or no line at all, which
// keeps that apart from a caption that is there but empty.
std::string Caption(const std::string& dump, const std::string& name) {
    const std::string line = Line(dump, name);
    size_t q = line.find('"');
    return q == std::string::npos ? "?" : line.substr(q + 1, line.rfind('"') - q - 1);
}

// Returns full paths in the order of ListFolder and leaves out other files in the folder. The
// folder must end with a separator.
std::vector<std::string> Emls(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& f : mailtest::ListFolder(folder))
        if (f.size() > 4 && f.substr(f.size() - 4) == ".eml") out.push_back(folder + f);
    return out;
}

// The attachment of a mail read back with the game's own reader.
struct Sent {
    // The ids keep the order of the file, so a test can check the sequence of the chunks as well
    // as their presence.
    mailtest::ParsedMail mail;
    cv::ChunkFile file;
    std::vector<int32_t> ids;
    std::vector<uint8_t> Chunk(int32_t id) const {
        const cv::Chunk* c = file.FindChunk(id);
        // A missing chunk reads as the single byte 0xEE. Without that, a check that a chunk is
        // there and empty would also pass when the chunk is absent.
        return c ? c->data : std::vector<uint8_t>{0xEE};
    }
};
// Uses EXPECT and ADD_FAILURE, since the ASSERT macros of GoogleTest return without a value and
// cannot be used in a function that returns one. After a wrong number of attachments the result
// has no chunks, so the caller's checks go on and fail on the 0xEE marker instead of indexing an
// empty list.
Sent ReadSent(const std::string& eml) {
    Sent s;
    s.mail = mailtest::ParseMail(eml);
    EXPECT_TRUE(s.mail.ok) << eml;
    if (s.mail.attachments.size() != 1) {
        ADD_FAILURE() << eml << ": " << s.mail.attachments.size() << " attachments";
        return s;
    }
    EXPECT_EQ(s.mail.attachments[0].name, "challenge.cvdft");
    const auto& bytes = s.mail.attachments[0].bytes;
    // The reader must consume the whole attachment, which shows that no bytes follow the end
    // chunk.
    EXPECT_EQ(s.file.ReadFromBuffer(bytes), bytes.size());
    for (const cv::Chunk& c : s.file.Chunks()) s.ids.push_back(c.id);
    return s;
}

// Reads the profiles back from disk after the game has ended, so it shows what was saved and not
// what was on the screen. An empty slot 0 gives the single entry "?", which differs from a profile
// whose buddy list is empty.
std::vector<std::string> StoredBuddies(const std::string& dir) {
    const std::string image = cvtest::ReadFile(dir + "profiles.cfg");
    cv::ProfileStore store;
    bool whole = false;
    cv::ParseProfiles(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
        store, whole);
    EXPECT_TRUE(whole);
    return store.Slots[0] ? cv::ListEntries(store.Slots[0]->BuddyList)
                          : std::vector<std::string>{"?"};
}

// --- the Parleygram ---

TEST(Parleygram, ABuddyPickedAndAnAliasTypedLeaveAsChatMessagesAndTheNewOneIsABuddy) {
    const std::string first = "Meet me at the lists at dawn";
    // The dumps are numbered in the order of the script: 0 on entering, 1 with recipient and
    // message filled in, 2 after the first send and 3 after the second. A dump-gui added in
    // between shifts the numbers used below.
    GameRun run = Start("parleygram",
                        std::string(kToParleygram) +
                            "dump-gui\ndump-texts\nscreenshot empty\n"
                            "press buddyList\nwait 8\npress messageText\nwait 8\ntype " +
                            first +
                            "\nwait 3\ndump-gui\nscreenshot ready\npress buttonTwo\nwait 8\n"
                            "await-send\nwait 4\ndump-gui\nscreenshot sent\n"
                            "press chatIdText\nwait 8\ntype Sir Newcomer\nwait 3\n"
                            "press messageText\nwait 8\ntype Well met\nwait 3\n"
                            "press buttonTwo\nwait 8\nawait-send\nwait 4\ndump-gui\n",
                        kOutbox);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // State 17 is the Parleygram screen; the test without a profile goes to it directly by that
    // number.
    ASSERT_NE(run.r.err.find("state: 1 -> 17"), std::string::npos) << run.r.err;

    // Only the aliases of the buddy list are offered, and nothing leaves before a
    // recipient and a message are there.
    const std::string entered = Dump(run.r.err, 0), ready = Dump(run.r.err, 1);
    EXPECT_FALSE(Active(entered, "buttonTwo")) << entered;
    // The search starts inside the first dump-gui, so the first "text: " found after it belongs to
    // the dump-texts that follows. The piece ends where the next dump-gui begins, which keeps
    // texts drawn later out of it.
    const size_t textsAt = run.r.err.find("text: ", run.r.err.find("gui: chatIdText "));
    ASSERT_NE(textsAt, std::string::npos);
    const std::string texts = run.r.err.substr(textsAt, run.r.err.find("gui: ", textsAt) - textsAt);
    EXPECT_NE(texts.find("\"Sir Rival\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"Lady Far\""), std::string::npos);
    EXPECT_EQ(texts.find("rival@there.example"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Sir \xdc"), std::string::npos);
    // The recipient was never typed: one press on the buddy list puts its second alias in the box.
    EXPECT_EQ(Caption(ready, "chatIdText"), "Lady Far") << ready;
    EXPECT_EQ(Caption(ready, "messageText"), first);
    EXPECT_TRUE(Active(ready, "buttonTwo"));
    // Sent: the boxes are empty for the next one.
    const std::string sent = Dump(run.r.err, 2);
    EXPECT_EQ(Caption(sent, "chatIdText"), "") << sent;
    EXPECT_EQ(Caption(sent, "messageText"), "");
    EXPECT_NE(run.log.find("parleygram: \"Your Parleygram to Lady Far has been sent.\""),
              std::string::npos)
        << run.log;

    const std::vector<std::string> mails = Emls(run.dir + "mail/outbox/");
    // Must stop the test here if it fails, as both entries are indexed below.
    ASSERT_EQ(mails.size(), 2u);
    struct Expect {
        std::string alias, text;
    };
    const Expect expected[] = {{"Lady Far", first}, {"Sir Newcomer", "Well met"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].alias);
        // The outbox names its files by time and id, not in the order they were sent.
        std::string path = mails[0];
        {
            // Reads the first mail to see whose it is. If its alias is not the expected one, the
            // other mail is taken without a look; a wrong alias there is still caught by the
            // comparison of the whole record below.
            Sent probe = ReadSent(path);
            if (cv::GetText(probe.Chunk(cv::kChunkFileInfo), cv::FileInfo::kPlayer1Offset, 64) !=
                expected[i].alias)
                path = mails[1];
        }
        Sent s = ReadSent(path);
        EXPECT_EQ(s.mail.Header("Subject"), "Parleygram Message from Sir Here");
        // The mail goes to the scheduler, not to the recipient, who is known just by an alias and
        // is named inside the attachment.
        EXPECT_NE(s.mail.Header("To").find(kScheduler), std::string::npos) << s.mail.Header("To");
        EXPECT_EQ(s.ids, (std::vector<int32_t>{1, 6, 2, 255}));
        // The chat record rides in the FILEINFO: sender, alias, text; chunk 6 is empty.
        cv::ChatRecord chat;
        // The expected record is built with the game's own class and then compared piece by piece
        // with the fields of the FILEINFO it is spread over.
        chat.SenderEmail.Set(kLocal);
        chat.RecipientAlias.Set(expected[i].alias);
        chat.Text.Set(expected[i].text);
        const std::vector<uint8_t> info = s.Chunk(cv::kChunkFileInfo);
        // The slices below reach into the chunk by fixed offsets, so a chunk of another size has
        // to end the test first.
        ASSERT_EQ(info.size(), cv::FileInfo::kSize);
        EXPECT_EQ(cv::GetS32(info, cv::FileInfo::kGameIdOffset), cv::kChatGameId);
        const auto record = chat.Bytes();
        // Bytes 0 to 63 of the record, the sender's address, lie in the player 0 field. Whole
        // fields are compared, so the bytes after the text's end must match too.
        EXPECT_EQ(std::vector<uint8_t>(info.begin() + cv::FileInfo::kPlayer0Offset,
                                       info.begin() + cv::FileInfo::kPlayer0Offset + 64),
                  std::vector<uint8_t>(record.begin(), record.begin() + 64));
        // Bytes 64 to 127, the alias of the recipient, lie in the player 1 field.
        EXPECT_EQ(std::vector<uint8_t>(info.begin() + cv::FileInfo::kPlayer1Offset,
                                       info.begin() + cv::FileInfo::kPlayer1Offset + 64),
                  std::vector<uint8_t>(record.begin() + 64, record.begin() + 128));
        // The rest of the record is compared with 100 bytes of the notice field. Vectors of
        // different length are unequal, so this also fixes the record's size at 64 + 64 + 100 =
        // 228 bytes.
        EXPECT_EQ(std::vector<uint8_t>(info.begin() + cv::FileInfo::kNoticeOffset,
                                       info.begin() + cv::FileInfo::kNoticeOffset + 100),
                  std::vector<uint8_t>(record.begin() + 128, record.end()));
        // Equal to an empty list only if the chunk is there with no data, since an absent one
        // reads as 0xEE.
        EXPECT_EQ(s.Chunk(cv::kChunkGameData), std::vector<uint8_t>{});
        EXPECT_EQ(s.Chunk(cv::kChunkSender), Vec(cv::BuildSenderRecord(LocalProfile()).Bytes()));
    }
    // The new alias joined the buddies once; the picked one was there already.
    EXPECT_EQ(StoredBuddies(run.dir),
              (std::vector<std::string>{"Sir Rival", "rival@there.example", "Lady Far", "Sir \xdc",
                                        "Sir Newcomer"}));
    EXPECT_EQ(Count(run.log, "is a new buddy"), 1u) << run.log;
    KeepFrame(run, "empty", "parleygram_entered");
    KeepFrame(run, "ready", "parleygram_ready");
    KeepFrame(run, "sent", "parleygram_sent");
}

TEST(Parleygram, WhatMayNotBeSentKeepsTheButtonInactiveAndALongMessageIsCutAt99) {
    // All 120 characters are typed and 99 arrive, one less than the 100 bytes that the record has
    // for its text.
    const std::string long120(120, 'm');
    // The active flag decides two things: the state of the send button before it is pressed, and
    // whether one mail or none is in the outbox afterwards.
    struct Case {
        const char* name;
        std::string alias, message;
        bool active;
        std::string sentText;  // the record's text when it was sent
    };
    // The first row differs from the profile's alias in its capitals, so it shows that writing to
    // oneself is recognised whatever the case. Each of the refused rows has a single thing wrong,
    // so the inactive button can be put down to that.
    const Case cases[] = {
        {"own_alias", "SIR HERE", "Hello", false, ""},
        {"empty_message", "Sir Rival", "", false, ""},
        {"alias_too_long", std::string(18, 'a'), "Hello", false, ""},
        {"alias_with_at", "sir@rival", "Hello", false, ""},
        {"long_message", "Sir Rival", long120, true, std::string(99, 'm')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script =
            std::string(kToParleygram) + "press chatIdText\nwait 8\ntype " + c.alias + "\nwait 3\n";
        // For an empty message the box is not even selected, so the row covers a message that was
        // never begun.
        if (!c.message.empty())
            script += "press messageText\nwait 8\ntype " + c.message + "\nwait 3\n";
        // The button is pressed in the refused cases as well. The empty outbox then shows that a
        // press on the inactive button sends nothing, which its state in the dump alone would not
        // prove.
        script += "dump-gui\npress buttonTwo\nwait 8\nawait-send\nwait 4\n";
        GameRun run = Start(std::string("cases_") + c.name, script, kOutbox);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string dump = Dump(run.r.err, 0);
        EXPECT_EQ(Active(dump, "buttonTwo"), c.active) << dump;
        const std::vector<std::string> mails = Emls(run.dir + "mail/outbox/");
        ASSERT_EQ(mails.size(), c.active ? 1u : 0u);
        if (!c.active) continue;
        Sent s = ReadSent(mails[0]);
        EXPECT_EQ(cv::GetText(s.Chunk(cv::kChunkFileInfo), cv::FileInfo::kNoticeOffset, 128),
                  c.sentText);
    }
}

// --- no current profile ---

TEST(ChatScreens, WithoutAProfileNothingCanBeSentAndNoBuddyListIsRead) {
    // Goes to the screen with the state command instead of the titles' button, and runs without a
    // profiles.cfg. Both screens are filled in completely, so the missing profile is all that
    // keeps their send buttons inactive.
    GameRun run = Start("noprofile",
                        "wait 160\nclick left 100 150\nwait 25\nstate 17\nwait 4\n"
                        "press chatIdText\nwait 8\ntype Sir Rival\nwait 3\npress messageText\n"
                        "wait 8\ntype Hello\nwait 3\ndump-gui\nscreenshot noprofile\n"
                        "press buttonTwo\nwait 4\npress inviteFriends\nwait 8\n"
                        "press friendIdText\nwait 8\ntype pal@friends.example\nwait 3\n"
                        "press addButton\nwait 8\ndump-gui\npress sendButton\nwait 4\n",
                        kOutbox, false);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("state: 17 -> 19"), std::string::npos) << run.r.err;
    const std::string chat = Dump(run.r.err, 0), friends = Dump(run.r.err, 1);
    EXPECT_FALSE(Active(chat, "buttonTwo")) << chat;
    // An empty caption, not the "?" of Caption, so the list is on the screen and has nothing in
    // it.
    EXPECT_EQ(Caption(chat, "buddyList"), "");
    // Friends can still be listed without a profile; it is the sending that is held back.
    EXPECT_EQ(Caption(friends, "friendsList"), "pal@friends.example") << friends;
    EXPECT_FALSE(Active(friends, "sendButton"));
    EXPECT_NE(run.log.find("parleygram: no current profile"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("sendtofriend: no current profile"), std::string::npos);
    EXPECT_TRUE(Emls(run.dir + "mail/outbox/").empty());
    KeepFrame(run, "noprofile", "parleygram_no_profile");
}

// --- send to a friend ---

TEST(SendToFriend, ThreeFriendsReachTheSchedulerInTheirRecordAndTheListEmpties) {
    std::string inbox = cvtest::TempDir("chat_inbox");
    mailtest::SmtpServer server;
    // The server has to run before the script is started, because its address goes into the
    // settings of the game.
    ASSERT_TRUE(server.Start(inbox));
    // 54 letters and the 10 characters of "@x.example" make 64.
    const std::string sixtyFour = std::string(54, 'x') + "@x.example";
    ASSERT_EQ(sixtyFour.size(), 64u);
    const std::string add = "press addButton\nwait 8\n";
    const std::string entry = "press friendIdText\nwait 8\n";
    // The dumps are 0 on entering, 1 after the refused address, 2 after the three picks from the
    // book, 3 with the finished list and 4 after the send. The address added last, gone@, is there
    // to be removed again, and PAL@ is there to be recognised as a duplicate.
    GameRun run = Start(
        "friends",
        std::string(kToFriends) + "dump-gui\n" +
            // Refused whole: 64 characters do not fit the field.
            entry + "type " + sixtyFour + "\nwait 3\n" + add + "dump-gui\n" +
            // The book's first entry replaces it; the long one and the odd one change nothing.
            "pick 1\npress addressBook\nwait 8\n" + add + "pick 2\npress addressBook\nwait 8\n" +
            "pick 3\npress addressBook\nwait 8\ndump-gui\n" + entry +
            "type one@friends.example\nwait 3\n" + add + entry +
            "type two@friends.example\nwait 3\n" + add + entry +
            "type gone@friends.example\nwait 3\n" + add +
            // The last added is the one selected.
            "press subButton\nwait 8\n" +
            // Again in other capitals: only selected.
            entry + "type PAL@friends.example\nwait 3\n" + add + "dump-gui\nscreenshot listed\n" +
            "press sendButton\nwait 8\nawait-send\nwait 4\ndump-gui\nscreenshot sent\n",
        "[mail]\nTransport = smtp\nSmtpUrl = " + server.Url() + "\n");
    // Stopped before the first ASSERT, which could leave the test early, and before the inbox is
    // read.
    server.Stop();
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;

    const std::string refused = Dump(run.r.err, 1), picked = Dump(run.r.err, 2),
                      listed = Dump(run.r.err, 3), sent = Dump(run.r.err, 4);
    EXPECT_FALSE(Active(Dump(run.r.err, 0), "sendButton"));
    // A refused address stays in the box, where it can be corrected, and the list stays empty.
    EXPECT_EQ(Caption(refused, "friendIdText"), sixtyFour) << refused;
    EXPECT_EQ(Caption(refused, "friendsList"), "");
    // Adding pal@ emptied the box. That it is still empty after picks 2 and 3 shows that neither
    // of those entries was put into it.
    EXPECT_EQ(Caption(picked, "friendIdText"), "") << picked;
    EXPECT_EQ(Caption(picked, "friendsList"), "pal@friends.example");
    EXPECT_TRUE(Active(listed, "sendButton")) << listed;
    // The list shows the entry as first added, in small letters, although it was selected by
    // typing PAL@. The box is emptied all the same.
    EXPECT_EQ(Caption(listed, "friendsList"), "pal@friends.example");
    EXPECT_EQ(Caption(listed, "friendIdText"), "");
    EXPECT_EQ(Caption(sent, "friendsList"), "") << sent;
    EXPECT_FALSE(Active(sent, "sendButton"));
    // Four were listed, pal, one, two and gone, so removing the selected one leaves three.
    EXPECT_NE(run.log.find("removed gone@friends.example (3 listed)"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("sendtofriend: \"Your 3 invitations have been sent.\""),
              std::string::npos);

    const std::vector<std::string> mails = Emls(inbox);
    // One mail carries the whole list; the friends do not get a mail each from the game.
    ASSERT_EQ(mails.size(), 1u);
    Sent s = ReadSent(mails[0]);
    EXPECT_EQ(s.mail.Header("Subject"), "SendToFriend Request from Sir Here");
    // The list travels in a chunk of its own, so there is one id more than in a Parleygram, whose
    // text rides in the FILEINFO.
    EXPECT_EQ(s.ids, (std::vector<int32_t>{1, 9, 6, 2, 255}));
    // The addresses are expected in the order in which they were added, and the whole record is
    // compared, so the removed fourth address may not linger in the unused entries.
    cv::FriendList expected;
    expected.Count = 3;
    expected.Addresses[0].Set("pal@friends.example");
    expected.Addresses[1].Set("one@friends.example");
    expected.Addresses[2].Set("two@friends.example");
    EXPECT_EQ(s.Chunk(cv::kChunkFriendList), Vec(expected.Bytes()));
    const std::vector<uint8_t> info = s.Chunk(cv::kChunkFileInfo);
    ASSERT_EQ(info.size(), cv::FileInfo::kSize);
    EXPECT_EQ(cv::GetS32(info, cv::FileInfo::kGameIdOffset), cv::kSendToFriendGameId);
    EXPECT_EQ(cv::GetText(info, cv::FileInfo::kNoticeOffset, 128), "SendToFriend Request");
    EXPECT_EQ(cv::GetText(info, cv::FileInfo::kPlayer0Offset, 64), kLocal);
    // The player 1 field holds a fixed text here, as there is no single recipient to name.
    EXPECT_EQ(cv::GetText(info, cv::FileInfo::kPlayer1Offset, 64), "Send2Friend");
    EXPECT_EQ(s.Chunk(cv::kChunkGameData), std::vector<uint8_t>{});
    KeepFrame(run, "listed", "sendtofriend_listed");
    KeepFrame(run, "sent", "sendtofriend_sent");
}

TEST(SendToFriend, AnEleventhFriendIsNotAddedAndRemovingFromAnEmptyListDoesNothing) {
    // The remove button is pressed first, while the list is still empty; the log is checked below
    // for the absence of any removal.
    std::string script = std::string(kToFriends) + "press subButton\nwait 8\n";
    for (int i = 1; i <= 11; ++i)
        script += "press friendIdText\nwait 8\ntype f" + std::to_string(i) +
                  "@friends.example\nwait 3\npress addButton\nwait 8\n";
    script += "dump-gui\nscreenshot full\n";
    GameRun run = Start("eleven", script, kOutbox);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.log.find("sendtofriend: removed"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("added f10@friends.example (10 listed)"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("added f11@"), std::string::npos);
    // The player is told why the eleventh was not taken. It stays in the box, and f10 remains the
    // selected entry.
    EXPECT_NE(run.log.find("sendtofriend: \"Ten friends at most: send these first.\""),
              std::string::npos);
    const std::string dump = Dump(run.r.err, 0);
    EXPECT_EQ(Caption(dump, "friendIdText"), "f11@friends.example") << dump;
    EXPECT_EQ(Caption(dump, "friendsList"), "f10@friends.example");
    KeepFrame(run, "full", "sendtofriend_full");
}

// --- a failed send keeps everything for the retry ---

TEST(ChatScreens, AFailedSendKeepsTheMessageAndTheListAndTheRetrySendsOnce) {
    // A sendmail stand-in that fails every first try: calls 0 and 2 fail, 1 and 3 store.
    std::string dir = cvtest::TempDir("chat_sendmail");
    // The program lives in a folder apart from the run's own, so its listing shows just the
    // program's traces.
    const std::string program = dir + "sendmail";
    // The number of earlier calls is counted before the new call file is made, so the first call
    // gets n = 0. It leaves call0 and fails, as 0 % 2 is 0. The next finds one file, leaves call1
    // and stores the mail as mail1.eml; calls 2 and 3 repeat this. The call file is made ahead of
    // the exit so that failed tries count too.
    mailtest::WriteScript(program, "n=$(ls \"" + dir + "\" | grep -c '^call')\ntouch \"" + dir +
                                       "call$n\"\n[ $((n % 2)) = 0 ] && exit 1\ncat > \"" + dir +
                                       "mail$n.eml\"\n");
    const std::string sendChat = "press buttonTwo\nwait 8\nawait-send\nwait 4\n";
    const std::string sendList = "press sendButton\nwait 8\nawait-send\nwait 4\n";
    // Nothing is typed again between a failed send and its retry, so whatever the second try mails
    // must have been kept by the screen. The dumps are 0 and 1 after the two chat sends, 2 and 3
    // after the two list sends.
    GameRun run = Start(
        "retry",
        std::string(kToParleygram) +
            "press chatIdText\nwait 8\ntype Sir Rival\nwait 3\npress messageText\nwait 8\n"
            "type Once only\nwait 3\n" +
            sendChat + "dump-gui\nscreenshot failed\n" + sendChat + "dump-gui\n" +
            "press inviteFriends\nwait 8\npress friendIdText\nwait 8\ntype pal@friends.example\n"
            "wait 3\npress addButton\nwait 8\n" +
            sendList + "dump-gui\n" + sendList + "dump-gui\n",
        "[mail]\nTransport = sendmail\nSendmail = " + program + "\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // The whole listing is compared: four calls and two mails. A fifth call, from a retry the game
    // made by itself or a send repeated, would leave another file.
    EXPECT_EQ(mailtest::ListFolder(dir),
              (std::vector<std::string>{"call0", "call1", "call2", "call3", "mail1.eml",
                                        "mail3.eml", "sendmail"}));
    EXPECT_EQ(Count(run.r.err, kMessageBox), 2u) << run.r.err;

    const std::string chatFailed = Dump(run.r.err, 0), chatSent = Dump(run.r.err, 1);
    EXPECT_EQ(Caption(chatFailed, "chatIdText"), "Sir Rival") << chatFailed;
    EXPECT_EQ(Caption(chatFailed, "messageText"), "Once only");
    // The button must be active again after the failure, or the retry could not be started.
    EXPECT_TRUE(Active(chatFailed, "buttonTwo"));
    EXPECT_EQ(Caption(chatSent, "messageText"), "") << chatSent;
    const std::string listFailed = Dump(run.r.err, 2), listSent = Dump(run.r.err, 3);
    EXPECT_EQ(Caption(listFailed, "friendsList"), "pal@friends.example") << listFailed;
    EXPECT_TRUE(Active(listFailed, "sendButton"));
    EXPECT_EQ(Caption(listSent, "friendsList"), "") << listSent;
    EXPECT_NE(run.log.find("parleygram: \"Your Parleygram could not be sent.\""), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("sendtofriend: \"Your invitations could not be sent.\""),
              std::string::npos);
    // A failed Parleygram names no new buddy; the profiles are as they were.
    EXPECT_EQ(run.log.find("is a new buddy"), std::string::npos);

    // Calls 0 and 1 belong to the Parleygram, calls 2 and 3 to the list, hence the numbers of the
    // two mails.
    Sent chat = ReadSent(dir + "mail1.eml");
    EXPECT_EQ(cv::GetText(chat.Chunk(cv::kChunkFileInfo), cv::FileInfo::kNoticeOffset, 128),
              "Once only");
    Sent list = ReadSent(dir + "mail3.eml");
    cv::FriendList expected;
    expected.Count = 1;
    expected.Addresses[0].Set("pal@friends.example");
    EXPECT_EQ(list.Chunk(cv::kChunkFriendList), Vec(expected.Bytes()));
    KeepFrame(run, "failed", "parleygram_failed");
}

}  // namespace
