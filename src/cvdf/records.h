// The match records exchanged with the scheduler, as fixed little-endian layouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "cvutil/cvu_bytes.h"

namespace cv {

// A zero-terminated text in a fixed-width field. Whatever is stored is cut to N - 1
// characters (and at an embedded zero), so the field always holds its terminator.
template <size_t N>
struct FixedText {
    static_assert(N > 0);
    std::array<char, N> bytes{};

    void Set(std::string_view text) {
        bytes.fill(0);
        size_t n = std::min(text.size(), N - 1);
        size_t z = text.find('\0');
        if (z != std::string_view::npos) n = std::min(n, z);
        std::memcpy(bytes.data(), text.data(), n);
    }
    std::string_view View() const { return std::string_view(bytes.data(), Length()); }
    std::string Str() const { return std::string(View()); }
    const char* CStr() const { return bytes.data(); }
    size_t Length() const {
        size_t n = 0;
        while (n < N && bytes[n] != 0) ++n;
        return n;
    }
    bool Empty() const { return bytes[0] == 0; }

    // The field from a record: copied up to its terminator, never past the field, and
    // terminated within it.
    void Parse(std::span<const uint8_t> record, size_t at) { Set(GetText(record, at, N)); }
    // Writes the field whole: the text, then zeros to its end.
    void Serialize(std::span<uint8_t> record, size_t at) const { PutText(record, at, N, View()); }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.View() == b.View(); }
};

// The whole record as bytes, for a record with kSize and Serialize.
template <typename T>
std::array<uint8_t, T::kSize> RecordBytes(const T& record) {
    std::array<uint8_t, T::kSize> out{};
    record.Serialize(out);
    return out;
}

// First byte of every game-data payload.
enum GameDataKind : uint16_t {
    kGameChallenge = 0,        // sent: a challenge (TurnRecord)
    kGameChallengeNotice = 1,  // received: the player has been challenged (ChallengeRecord)
    kGameResponse = 2,         // sent: the answer to a challenge (TurnRecord)
    kGameResult = 3,           // received: a match result (ResultRecord)
};

// The aiming grid: 4 by 4 cells numbered row by row from the top left.
constexpr int kGridCells = 16;
// A lance aimed at cell a meets a shield whose block starts at cell s.
bool LanceStrikesShield(int aim, int shieldCell);
// The shield's 2 by 2 block lies inside the grid (columns 0-2, rows 0-2).
bool IsValidShieldCell(int cell);
// Cells 8 to 15 are the lower half of the target.
inline bool IsLowCell(int cell) {
    return cell >= 8;
}

struct TournamentInfo {
    static constexpr size_t kSize = 145;
    FixedText<128> Name;
    int32_t Round = 0;  // 1-based; Round == RoundCount is the final
    int32_t RoundCount = 0;
    int32_t Game = 0;  // within the round, 1-based
    int32_t GameCount = 0;
    uint8_t RoundDecided = 0;

    // False (and the record left zeroed) when fewer than kSize bytes are given.
    bool Parse(std::span<const uint8_t> in);
    // out must hold kSize bytes; all of them are written.
    void Serialize(std::span<uint8_t> out) const;
};

// One player's moves, sent in a challenge or response.
struct TurnRecord {
    static constexpr size_t kSize = 81;
    uint16_t Type = 0;  // kGameChallenge or kGameResponse
    uint8_t Character = 0;
    uint8_t LanceSlot = 0;  // 0 or 1: which of the sender's two items of the kind
    uint8_t ShieldSlot = 0;
    uint8_t ArmourSlot = 0;
    uint8_t HorseSlot = 0;
    std::array<uint8_t, 4> LanceAim{};    // per pass, grid cell
    std::array<uint8_t, 4> ShieldCell{};  // per pass, top-left cell of the shield block
    std::array<uint8_t, 4> Stance{};      // per pass, 0-based
    FixedText<30> VictoryCry;
    FixedText<32> Forfeit;

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;
};

// The received notice that the player has been challenged.
struct ChallengeRecord {
    static constexpr size_t kSize = 181;
    static constexpr size_t kTournamentOffset = 4;
    uint8_t Type = kGameChallengeNotice;
    uint8_t Reserved = 0;  // kept so that a record round-trips whole
    uint8_t Level = 0;     // the challenger's, 0-based
    uint8_t Character = 0;
    TournamentInfo Tournament;
    FixedText<32> Forfeit;

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;
};

// One knight as he rides in a result.
struct KnightEntry {
    static constexpr size_t kSize = 52;
    uint8_t Character = 0;
    uint8_t Lance = 0;  // item numbers, not slots
    uint8_t Shield = 0;
    uint8_t Armour = 0;
    uint8_t Horse = 0;
    std::array<uint8_t, 4> LanceAim{};
    std::array<uint8_t, 4> ShieldCell{};
    std::array<uint8_t, 4> Stance{};
    FixedText<30> VictoryCry;
    uint8_t Level = 0;
    uint8_t Stamina = 0;
    uint8_t Speed = 0;
    uint8_t HitEffect = 0;  // 0 none, 1 flare, 2 snow burst, 3 lightning
    uint8_t HitEffectWard = 0;

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
};

// What happened to one knight in one pass.
struct PassEntry {
    static constexpr size_t kSize = 9;
    uint8_t StaminaAfter = 0;  // 0: out of the match
    uint8_t Spark = 0;         // force of the blow dealt; sparks from 70 up
    uint8_t Reserved1 = 0;
    int16_t Impact = 0;  // blow received: 0 none, 1-99 struck, 100 and more unhorsed
    std::array<uint8_t, 4> Reserved2{};

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
};

// The scheduler's account of a whole match.
struct ResultRecord {
    static constexpr size_t kSize = 380;
    static constexpr size_t kKnightsOffset = 2;
    static constexpr size_t kPassesOffset = 131;
    static constexpr size_t kTournamentOffset = 203;
    static constexpr size_t kForfeitOffset = 348;
    uint8_t Type = kGameResult;
    uint8_t Reserved1 = 0;
    std::array<KnightEntry, 2> Knights;
    uint32_t WeatherFlags = 0;
    uint32_t Reserved2 = 0;
    int32_t PointsTotal = 0;
    int32_t PointsExtra = 0;
    uint8_t TrainingTokens = 0;
    int32_t StatFigure = 0;
    std::array<uint16_t, 2> Points{};
    std::array<PassEntry, 8> Passes;  // pass 1 player 0, pass 1 player 1, ... pass 4 player 1
    TournamentInfo Tournament;
    FixedText<32> Forfeit;

    // Pass 1-4, player 0-1.
    PassEntry& Pass(int pass, int player) { return Passes[PassIndex(pass, player)]; }
    const PassEntry& Pass(int pass, int player) const { return Passes[PassIndex(pass, player)]; }
    static size_t PassIndex(int pass, int player);
    // Byte offset of that pass entry within the record.
    static size_t PassOffset(int pass, int player) {
        return kPassesOffset + PassIndex(pass, player) * PassEntry::kSize;
    }

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;
};

}  // namespace cv
