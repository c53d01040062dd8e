// Writes the seed corpus of every fuzz target: small valid and near-valid inputs made
// by our own code and the tests' builders. Usage: fuzz_seeds DIR (creates
// DIR/<target>/...).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "engine/bmp_builder.h"
#include "fuzz/received_env.h"
#include "game/match/profiles.h"
#include "game/services/history.h"
#include "herald/herald_test_util.h"
#include "mnggen/mng.h"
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
        // Each screen's edit once: made, equipment, volumes, an opponent, a cry, removed.
        std::string edits = "\n--edits--\n";
        const std::string made = std::string("\x01\x00", 2) + "\x0Fnew@one.example\x03New" +
                                 std::string("\x02\x05\x02\x01", 4);
        edits += made;
        edits += std::string("\x00\x01\x01\x00\x01\x01", 6);
        edits += std::string("\x00\x02\x08\x10", 4);
        edits += std::string("\x00\x03\x0F", 3) + "carl@east.test\n";
        edits += std::string("\x00\x04\x0A", 3) + "Onward!\x01\x7F";
        edits += std::string("\x03\x05", 2);
        auto image = cv::SerializeProfiles(store);
        image.insert(image.end(), edits.begin(), edits.end());
        Write(dir, "edited_" + std::to_string(count), image);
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

// Mails as the herald's tests send them: challenges, a response, a chat, a send-to-friend
// request, mails without or with two files, and two or three of them in one input.
void HeraldSeeds(const std::string& dir) {
    using namespace heraldtest;
    const Knight a = MakeKnight("anna@north.test", "Anna");
    const Knight b = MakeKnight("bert@south.test", "Bert");
    const std::string next = "\n--next-mail--\n";
    const std::string challenge =
        Mail(a.email, "c1@north.test",
             {{"challenge.cvdft", TurnFile(a, Moves(1), 0, a.email, b.email)}});
    const std::string response =
        Mail(b.email, "r1@south.test",
             {{"challenge.cvdft", TurnFile(b, Moves(2, cv::kGameResponse), 1, a.email, b.email)}});
    const std::string house =
        Mail(a.email, "h1@north.test",
             {{"challenge.cvdft", TurnFile(a, Moves(3), 0, a.email, "Sir Osric")}});
    const std::string open = Mail(b.email, "o1@south.test",
                                  {{"challenge.cvdft", TurnFile(b, Moves(4), 0, b.email, "")}});
    Write(dir, "challenge", challenge);
    Write(dir, "house_challenge", house);
    Write(dir, "open_challenge", open);
    Write(dir, "challenge_response", challenge + next + response);
    Write(dir, "challenge_twice", challenge + next + challenge + next + house);
    Write(dir, "chat",
          challenge + next +
              Mail(b.email, "chat1@south.test",
                   {{"challenge.cvdft", ChatFile(b, "Anna", "Well ridden, Anna!")}}));
    Write(dir, "friends",
          Mail(a.email, "f1@north.test",
               {{"friends.cvdft", FriendFile(a, {"carl@east.test", "dora@west.test"})}}));
    Write(dir, "no_file", Mail(a.email, "n1@north.test", {}));
    auto f = TurnFile(b, Moves(2, cv::kGameResponse), 1, a.email, b.email);
    Write(dir, "two_files", Mail(b.email, "x4@south.test", {{"a.cvdft", f}, {"b.cvdft", f}}));
    Write(dir, "dmarc_header",
          Mail(a.email, "d1@north.test", {{"c.cvdft", TurnFile(a, Moves(5), 0, a.email, b.email)}},
               "Authentication-Results: mx.tilt.test; dmarc=pass header.from=north.test\r\n"));
}

// MNG chunks are big-endian and end in a CRC over type and data.
uint32_t GetBe32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t Crc(const std::vector<uint8_t>& b) {
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

// MNGs of the banner tool's encoder and hand-made hostile ones: huge and zero canvases,
// many frames, nested loops, a bad CRC, a chunk cut short.
void BannerSeeds(const std::string& dir) {
    auto frame = [](int w, int h, int shade) {
        cv::mng::Frame f;
        f.width = w;
        f.height = h;
        f.rgb.resize(static_cast<size_t>(w) * h * 3);
        for (size_t i = 0; i < f.rgb.size(); ++i)
            f.rgb[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(shade) * 31);
        return f;
    };
    std::vector<cv::mng::Layer> layers = {{frame(16, 8, 0), 0, 0}};
    for (int i = 1; i < 4; ++i) layers.push_back({frame(4, 3, i), i * 3, i});
    const auto mng = cv::mng::EncodeMng(layers, 16, 8, 100);
    Write(dir, "four_frames", mng);
    Write(dir, "one_frame", cv::mng::EncodeMng({{frame(3, 2, 5), 0, 0}}, 3, 2, 0));
    std::vector<cv::mng::Layer> many = {{frame(4, 4, 0), 0, 0}};
    for (int i = 1; i < 150; ++i) many.push_back({frame(1, 1, i), i % 4, (i / 4) % 4});
    Write(dir, "many_frames", cv::mng::EncodeMng(many, 4, 4, 1));

    // The chunks of the encoder's output, to be taken apart and put together again.
    struct Piece {
        std::string type;
        std::vector<uint8_t> data;
    };
    std::vector<Piece> pieces;
    for (size_t at = 8; at + 12 <= mng.size();) {
        const uint32_t n = GetBe32(mng, at);
        if (at + 12 + n > mng.size()) break;
        pieces.push_back({std::string(mng.begin() + static_cast<long>(at) + 4,
                                      mng.begin() + static_cast<long>(at) + 8),
                          std::vector<uint8_t>(mng.begin() + static_cast<long>(at) + 8,
                                               mng.begin() + static_cast<long>(at + 8 + n))});
        at += 12 + n;
    }
    auto assemble = [](const std::vector<Piece>& ps) {
        std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        for (const Piece& p : ps) {
            std::vector<uint8_t> typed(p.type.begin(), p.type.end());
            typed.insert(typed.end(), p.data.begin(), p.data.end());
            std::vector<uint8_t> len(4), crc(4);
            PutBe32(len, 0, static_cast<uint32_t>(p.data.size()));
            PutBe32(crc, 0, Crc(typed));
            out.insert(out.end(), len.begin(), len.end());
            out.insert(out.end(), typed.begin(), typed.end());
            out.insert(out.end(), crc.begin(), crc.end());
        }
        return out;
    };
    auto withHeader = [&](uint32_t w, uint32_t h) {
        auto ps = pieces;
        PutBe32(ps[0].data, 0, w);
        PutBe32(ps[0].data, 4, h);
        return assemble(ps);
    };
    Write(dir, "huge_canvas", withHeader(0x7FFFFFFF, 0x7FFFFFFF));
    Write(dir, "wide_canvas", withHeader(2048, 2048));
    Write(dir, "zero_canvas", withHeader(0, 0));
    // LOOP chunks nested three deep around the frames, each with its ENDL.
    {
        auto ps = pieces;
        std::vector<Piece> nested(ps.begin(), ps.begin() + 3);  // MHDR, TERM, FRAM
        for (uint8_t level = 0; level < 3; ++level)
            nested.push_back({"LOOP", {level, 0, 0, 0x03, 0xE8}});
        nested.insert(nested.end(), ps.begin() + 3, ps.end() - 1);
        for (int level = 2; level >= 0; --level)
            nested.push_back({"ENDL", {static_cast<uint8_t>(level)}});
        nested.push_back(ps.back());
        Write(dir, "nested_loops", assemble(nested));
    }
    auto badCrc = mng;
    badCrc[8 + 4 + 4 + 28] ^= 0x5A;  // the MHDR's CRC
    Write(dir, "bad_crc", badCrc);
    auto badImageCrc = mng;
    badImageCrc[badImageCrc.size() - 20] ^= 0x01;  // inside the last image's chunks
    Write(dir, "bad_image_crc", badImageCrc);
    // Thousands of frames, and one more image than the banner takes.
    std::vector<cv::mng::Layer> thousands = {{frame(4, 4, 0), 0, 0}};
    for (int i = 1; i < 3000; ++i) thousands.push_back({frame(1, 1, i), i % 4, (i / 4) % 4});
    Write(dir, "thousands_of_frames", cv::mng::EncodeMng(thousands, 4, 4, 1));
    // Images far larger than the canvas, and placed far outside it.
    {
        auto ps = pieces;
        std::vector<Piece> big(ps.begin(), ps.begin() + 3);
        const auto wide = cv::mng::EncodeMng({{frame(2000, 2, 1), 0, 0}}, 2000, 2, 100);
        for (size_t at = 8; at + 12 <= wide.size();) {
            const uint32_t n = GetBe32(wide, at);
            const std::string type(wide.begin() + static_cast<long>(at) + 4,
                                   wide.begin() + static_cast<long>(at) + 8);
            if (type == "DEFI" || type == "IHDR" || type == "IDAT" || type == "IEND")
                big.push_back(
                    {type, std::vector<uint8_t>(wide.begin() + static_cast<long>(at) + 8,
                                                wide.begin() + static_cast<long>(at + 8 + n))});
            at += 12 + n;
        }
        big.push_back({"DEFI", {0, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}});
        big.insert(big.end(), ps.begin() + 4, ps.begin() + 8);  // the first image again
        big.push_back(ps.back());
        Write(dir, "image_beyond_canvas", assemble(big));
    }
    // Framing modes with a background before each layer and each frame, a repeat count
    // and a delay for the next frame only.
    {
        auto ps = pieces;
        std::vector<Piece> modes = {ps[0], {"TERM", {3, 2, 0, 0, 0, 50, 0, 0, 0, 3}}};
        modes.push_back({"BACK", {0, 0, 0xFF, 0xFF, 0, 0}});
        modes.push_back({"FRAM", {3, 0, 1, 0, 0, 0, 0, 0, 0, 40}});
        modes.insert(modes.end(), ps.begin() + 3, ps.begin() + 8);
        modes.push_back({"FRAM", {4}});
        modes.insert(modes.end(), ps.begin() + 8, ps.end() - 1);
        modes.push_back({"FRAM", {2}});
        modes.insert(modes.end(), ps.begin() + 3, ps.begin() + 8);
        modes.push_back(ps.back());
        Write(dir, "framing_modes", assemble(modes));
    }
    Write(dir, "cut_in_chunk", std::vector<uint8_t>(mng.begin(), mng.begin() + mng.size() / 2));
    Write(dir, "cut_in_header", std::vector<uint8_t>(mng.begin(), mng.begin() + 20));
}

// The rules' input: two turn records, then both knights (attributes, level, character,
// eight items of number and figures) and the seed.
void RulesSeeds(const std::string& dir) {
    for (int salt = 1; salt <= 4; ++salt) {
        std::vector<uint8_t> in;
        for (const auto& t :
             {heraldtest::Moves(salt), heraldtest::Moves(salt + 4, cv::kGameResponse)}) {
            const auto b = t.Bytes();
            in.insert(in.end(), b.begin(), b.end());
        }
        for (int k = 0; k < 2; ++k) {
            for (int a = 0; a < 4; ++a) in.push_back(static_cast<uint8_t>(15 + salt * 3 + a));
            in.push_back(static_cast<uint8_t>(salt + k));  // level
            in.push_back(static_cast<uint8_t>(k));         // character
            for (int item = 0; item < 8; ++item) {
                in.push_back(static_cast<uint8_t>(item % 2 ? 255 : item + salt));
                for (int f = 0; f < 4; ++f) in.push_back(static_cast<uint8_t>(5 + f * salt));
            }
        }
        for (int i = 0; i < 8; ++i) in.push_back(static_cast<uint8_t>(salt * 37 + i));
        Write(dir, "match_" + std::to_string(salt), in);
    }
}

// Saved mails of the scheduler: each received file of the incoming seeds as the
// attachment of a mail, one without a file and one with two.
void EmlSeeds(const std::string& dir, const std::string& incoming) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(incoming)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        Write(dir, f.filename().string(),
              heraldtest::Mail("herald@tilt.test", f.filename().string() + "@tilt.test",
                               {{"result.cvdft", bytes}}));
        if (f == files.front())
            Write(dir, "two_files",
                  heraldtest::Mail("herald@tilt.test", "two@tilt.test",
                                   {{"a.cvdft", bytes}, {"b.cvdft", bytes}}));
    }
    Write(dir, "no_file", heraldtest::Mail("herald@tilt.test", "none@tilt.test", {}));
}

// History indexes as the history keeps them: empty, and three matches against two
// opponents.
void HistorySeeds(const std::string& dir) {
    Write(dir, "empty", cv::EncodeHistoryIndex({}));
    std::vector<cv::HistoryEntry> entries;
    const char* opponents[] = {"Sir Osric", "anna@north.test", "Sir Osric"};
    for (int i = 0; i < 3; ++i) {
        cv::HistoryEntry e;
        e.received = 1'800'000'000 + i * 3600;
        e.reference = 100 + i;
        e.outcome = static_cast<uint8_t>(i % 3);
        e.points = 250 * i;
        e.hash = 0x1234567890ABCDEFull + static_cast<uint64_t>(i);
        e.opponent = opponents[i];
        e.file = cv::HistoryFileStem(e.received, e.reference, e.opponent) + ".cvdft";
        entries.push_back(e);
    }
    Write(dir, "three_matches", cv::EncodeHistoryIndex(entries));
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
    RulesSeeds(root + "/fuzz_rules");
    EmlSeeds(root + "/fuzz_eml", root + "/fuzz_incoming");
    HistorySeeds(root + "/fuzz_history");
    ProfileSeeds(root + "/fuzz_profiles");
    ArchiveSeeds(root + "/fuzz_archive");
    BmpSeeds(root + "/fuzz_bmp");
    WavSeeds(root + "/fuzz_wav");
    VcardSeeds(root + "/fuzz_vcard");
    GuiSeeds(root + "/fuzz_gui");
    FigureSeeds(root + "/fuzz_figure");
    HeraldSeeds(root + "/fuzz_herald");
    BannerSeeds(root + "/fuzz_banner");
    return 0;
}
