// Writes the seed corpus of every fuzz target: small valid and near-valid inputs made
// by our own code and the tests' builders. Usage: fuzz_seeds DIR (creates
// DIR/<target>/...).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "engine/bmp_builder.h"
#include "fuzz/received_env.h"
#include "game/match/profiles.h"
#include "cvdf/records.h"
#include "cvdf/chunkfile.h"
#include "sound/sound_fixtures.h"

namespace {

void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void Write(const std::string& dir, const std::string& name, const std::string& text) {
    Write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

template <typename Record>
std::vector<uint8_t> BytesOf(const Record& r) {
    auto a = r.Bytes();
    return {a.begin(), a.end()};
}

std::vector<uint8_t> FileInfo(int32_t gameId, int32_t reference) {
    std::vector<uint8_t> info(462, 0);
    std::memcpy(info.data(), "CVDF", 5);
    cv::PutS32(info, 5, gameId);
    cv::PutText(info, 9, 64, "Corvane Tiltmatch!");
    cv::PutS32(info, 329, reference);
    cv::PutText(info, 333, 64, "knight@one.example");
    cv::PutText(info, 397, 64, "two@b.example");
    return info;
}

struct Chunk {
    int32_t id;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> ChunkFileOf(const std::vector<Chunk>& chunks) {
    cv::ChunkFile f;
    for (const auto& c : chunks)
        f.AddChunk(c.id, 1, static_cast<uint32_t>(c.data.size()),
                   c.data.empty() ? nullptr : c.data.data());
    f.AddEndChunk();
    return f.WriteToVector();
}

void IncomingSeeds(const std::string& dir) {
    cv::ChallengeRecord challenge;
    challenge.Level = 3;
    challenge.Character = 2;
    challenge.Tournament.Name.Set("Spring Tourney");
    challenge.Tournament.Round = 2;
    challenge.Tournament.RoundCount = 4;
    challenge.Tournament.Game = 1;
    challenge.Tournament.GameCount = 3;
    challenge.Forfeit.Set("Your horse");

    cv::ResultRecord result;
    for (int k = 0; k < 2; ++k) {
        auto& n = result.Knights[k];
        n.Character = static_cast<uint8_t>(k + 1);
        n.Lance = 1, n.Shield = 2, n.Armour = 3, n.Horse = 4;
        for (int p = 0; p < 4; ++p) n.LanceAim[p] = n.ShieldCell[p] = static_cast<uint8_t>(p);
        n.VictoryCry.Set(k ? "For the Queen!" : "Have at thee!");
        n.Level = 5, n.Stamina = 80, n.Speed = 7, n.HitEffect = static_cast<uint8_t>(k + 1);
    }
    for (int pass = 1; pass <= 4; ++pass)
        for (int player = 0; player < 2; ++player) {
            auto& e = result.Pass(pass, player);
            e.StaminaAfter = static_cast<uint8_t>(80 - pass * 10);
            e.Spark = 75;
            e.Impact = static_cast<int16_t>(pass == 4 ? 120 : 30);
        }
    result.PointsTotal = 1234;
    result.Points = {300, 120};
    result.Tournament.Name.Set("Autumn Cup");
    result.Forfeit.Set("A ham");

    std::vector<uint8_t> confirmation(37, 0);
    cv::PutText(confirmation, 0, 21, "Sir Knight");
    cv::PutU32(confirmation, 21, 7);
    cv::PutS32(confirmation, 33, 2);
    std::vector<uint8_t> equipment(582, 0);
    for (int i = 0; i < 8; ++i) cv::PutS32(equipment, i * 72, i % 2 ? 255 : 1);
    cv::PutText(equipment, 4, 64, "Ash Lance");
    equipment[576] = 2;
    equipment[581] = 6;
    const std::string picture = "\x8aMNG\r\n\x1a\n-banner-";
    std::vector<uint8_t> banner(164 + picture.size(), 0);
    cv::PutText(banner, 32, 128, "http://www.corvane.example/sponsor");
    cv::PutU32(banner, 160, static_cast<uint32_t>(picture.size()));
    std::memcpy(banner.data() + 164, picture.data(), picture.size());

    Write(dir, "challenge", ChunkFileOf({{1, FileInfo(8, 42)}, {6, BytesOf(challenge)}}));
    Write(dir, "result_updates_banner",
          ChunkFileOf({{1, FileInfo(8, 43)},
                       {6, BytesOf(result)},
                       {3, confirmation},
                       {4, equipment},
                       {5, banner}}));
    Write(dir, "tournament_result", ChunkFileOf({{1, FileInfo(11, 44)}, {6, BytesOf(result)}}));
    Write(dir, "wrong_game", ChunkFileOf({{1, FileInfo(3, 45)}, {6, BytesOf(challenge)}}));
    Write(dir, "no_game_data", ChunkFileOf({{1, FileInfo(8, 46)}}));
}

void ProfileSeeds(const std::string& dir) {
    for (int count : {1, 2, 4}) {
        cv::ProfileStore store;
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
            p->Email.Set("knight" + std::to_string(i) + "@one.example");
            p->Alias.Set("Knight " + std::to_string(i));
            p->Level = static_cast<uint8_t>(i);
            if (i % 2) {
                p->BuddyList = "friend@two.example\n other@three.example";
                p->CryList = "Have at thee!\n For the Queen!";
            }
            store.Slots[i] = std::move(p);
        }
        Write(dir, "profiles_" + std::to_string(count), cv::SerializeProfiles(store));
    }
}

void ArchiveSeeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    cv::FileSet set;
    const char* names[] = {"title.bmp", "a", "knight\\horse.wav", "menu.txt"};
    for (int i = 0; i < 4; ++i) {
        auto e = std::make_unique<cv::FileEntry>();
        std::string body = i == 1 ? "" : std::string("contents of ") + names[i] + " \xff 12 ";
        e->data.assign(body.begin(), body.end());
        e->data.push_back(0);
        e->size = static_cast<int>(body.size());
        e->name = names[i];
        set.Insert(std::move(e), names[i]);
    }
    set.WriteArchive(dir, "four.cva");
    Write(dir, "empty.cva", std::string("CVA01a \xff"));
    Write(dir, "cut.cva", std::string("CVA01a name 10 short"));
}

void BmpSeeds(const std::string& dir) {
    using cv::test::BmpLayout;
    using cv::test::MakeBmp;
    auto gradient = [](int x, int y) {
        return static_cast<uint32_t>((x * 40) << 16 | (y * 30) << 8 | 0x40);
    };
    auto index = [](int x, int y) { return static_cast<uint32_t>((x + y) % 16); };
    auto colour = [](int i) { return static_cast<uint32_t>(i * 0x101010); };
    Write(dir, "rgb24_5x4", MakeBmp({24, 5, 4}, gradient));
    Write(dir, "keyed24_3x6",
          MakeBmp({24, 3, 6}, [](int x, int) { return x == 1 ? 0xFF00FFu : 0x808080u; }));
    Write(dir, "pal8_7x3", MakeBmp({8, 7, 3}, index, colour));
    Write(dir, "pal4_5x5", MakeBmp({4, 5, 5}, index, colour));
    Write(dir, "pal8_short_palette", MakeBmp({8, 4, 2, 40, 0, 0, 4}, index, colour));
    Write(dir, "top_down24", MakeBmp({24, 4, -3}, gradient));
    Write(dir, "bits16", MakeBmp({16, 2, 2}, nullptr));
}

void WavSeeds(const std::string& dir) {
    using soundtest::MakeWav;
    using soundtest::WavLayout;
    std::vector<int16_t> tone(400);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(i) * 0.2));
    Write(dir, "mono16", MakeWav({}, soundtest::Pcm16(tone)));
    WavLayout stereo;
    stereo.channels = 2;
    stereo.fmtSize = 16;
    Write(dir, "stereo16", MakeWav(stereo, soundtest::Pcm16(tone)));
    WavLayout eight;
    eight.bits = 8;
    eight.rate = 11025;
    eight.listBeforeData = true;
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(128 + (i % 40) * 3);
    Write(dir, "mono8_list", MakeWav(eight, bytes));
    WavLayout longer;
    longer.dataSizeDelta = 1000;
    Write(dir, "data_claims_more", MakeWav(longer, soundtest::Pcm16(tone)));
}

void VcardSeeds(const std::string& dir) {
    Write(dir, "v21",
          "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Knight;Sir\r\nFN:Sir Knight\r\n"
          "EMAIL;PREF;INTERNET:knight@one.example\r\nEMAIL:second@one.example\r\n"
          "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Ren=C3=A9 =\r\n de Lys\r\nEND:VCARD\r\n");
    Write(dir, "v30",
          "BEGIN:VCARD\nVERSION:3.0\nFN:Lady\\, of the "
          "Lake\nEMAIL;TYPE=internet,pref:lady@lake.example\n"
          " folded\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nEMAIL:noname@x.example\nEND:VCARD\n");
    Write(dir, "v40",
          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Group\r\nEMAIL;TYPE=work:a@b.example\r\n"
          "item1.EMAIL:c@d.example\r\nEND:VCARD\r\n");
}

// Every installed file of a data folder, as shipped.
void CopySeeds(const std::string& dir, const std::string& sourceFolder, const std::string& ext) {
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(CV_SOURCE_DIR) + "/" + sourceFolder, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ext) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
        Write(dir, e.path().filename().string(), bytes);
    }
}

void GuiSeeds(const std::string& dir) {
    CopySeeds(dir, "data/ui/brc", ".brc");
    // Every element kind, property and action word of the toolkit in one file.
    Write(dir, "every",
          "BUTTON go\n POSITION 100 50\n SIZE 80 30\n IMAGE button\n SOUND click\n"
          " LABEL Go Forth\n FONT BLUE\n CALLBACK ACTIVATEMENU\n DATA 250100 pick\n"
          " FLAGS CLICKHOLD\n COMMENT a note\nEND\n"
          "BUTTON prop\n POSITION 200 50\n SIZE 80 30\n CALLBACK GUIPROPERTY\n"
          " DATA 0 entry TEXT changed\nEND\n"
          "BUTTON scroll\n POSITION 300 50\n SIZE 80 30\n CALLBACK SCROLLLIST\n DATA -1 list\nEND\n"
          "BLANK pic\n POSITION 0 0\n SIZE 20 20\n IMAGE1 box\n ADVERT gfx\\banner\\advert\nEND\n"
          "MENU pick\n BUTTON one\n  SIZE 120 20\n  LABEL One\n END\n"
          " BUTTON two\n  SIZE 100 25\n END\nEND\n"
          "RADIOGROUP group\n RADIOBOX r1\n  POSITION 10 120\n  SIZE 30 30\n  LABEL A\n"
          "  FONT SMALL\n END\n RADIOBOX r2\n  POSITION 50 120\n  SIZE 30 30\n END\nEND\n"
          "LISTBOX list\n POSITION 300 100\n SIZE 200 80\n FONT WHITE\nEND\n"
          "TEXTBOX entry\n POSITION 300 200\n SIZE 200 30\n MAXLEN 12\n TEXT hello\n"
          " FONT YELLOW\n FLAGS SELECTED SCROLL_BOUNCE\nEND\n"
          "TEXT A caption\n POSITION 10 290\n FONT BIG\n ALIGN LEFT\nEND\n"
          "HOTKEY LCONTROL G TARGET go END\n");
}

void FigureSeeds(const std::string& dir) {
    CopySeeds(dir, "data/knights", ".bch");
    // Three levels of parts, offsets cycling over frames, a part reaching outside.
    Write(dir, "nested",
          "WIDTH 64\nHEIGHT 48\nNUMANIMS 2\nANIMATION 0 1 2 3\nANIMATION 3 2\n"
          "IMAGE root\nNUMFRAMES 4\nIMAGE body\nNUMFRAMES 2\nOFFSETS 0 0 4 2\n"
          "IMAGE head\nNUMFRAMES 4\nOFFSETS 2 -3 3 -2 4 -1 5 0\nEND\n"
          "IMAGE strip\nNUMFRAMES 1\nOFFSETS 60 40\nEND\nEND\nEND\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string root = argv[1];
    {
        cv::ChunkFile f;
        std::vector<uint8_t> info(462, 0);
        info[0] = 'C';
        info[1] = 'V';
        info[2] = 'D';
        info[3] = 'F';
        info[5] = 8;
        f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
        std::vector<uint8_t> turn(81, 0);
        f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(turn.size()), turn.data());
        f.AddChunk(cv::kChunkSender, 1, 0, nullptr);
        f.AddEndChunk();
        Write(root + "/fuzz_chunkfile", "challenge", f.WriteToVector());
        cv::ChunkFile e;
        e.AddEndChunk();
        Write(root + "/fuzz_chunkfile", "end_only", e.WriteToVector());
    }
    Write(root + "/fuzz_settings", "settings",
          "[Corvane Tiltmatch!]\nInstallDir = /usr/share/games/tiltmatch\nGameID=8\nMusic=0\n"
          "[mail]\ntransport = outbox\n");
    Write(root + "/fuzz_settings", "gui",
          "BUTTON start\nPOSITION 10 20\nLABEL Start the game\nEND\n");
    IncomingSeeds(root + "/fuzz_incoming");
    IncomingSeeds(root + "/fuzz_screens");
    // The profiles store the received files are addressed to (for the soak).
    Write(root + "/received_profiles", "profiles.cfg", cvfuzz::ProfilesImage());
    ProfileSeeds(root + "/fuzz_profiles");
    ArchiveSeeds(root + "/fuzz_archive");
    BmpSeeds(root + "/fuzz_bmp");
    WavSeeds(root + "/fuzz_wav");
    VcardSeeds(root + "/fuzz_vcard");
    GuiSeeds(root + "/fuzz_gui");
    FigureSeeds(root + "/fuzz_figure");
    return 0;
}
