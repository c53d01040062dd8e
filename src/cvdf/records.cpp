/*
 * Converts the match records between structs and packed byte layouts. Each Parse goes through
 * ParseWhole, which resets the record, checks the length and hands a slice of exactly kSize bytes
 * to the record's own field reader. Each Serialize uses the same offsets in reverse, so a layout
 * change must be made in both. Larger records pass slices of themselves to the records nested in
 * them. Two tests on the aiming grid and the index of a pass entry are here as well.
 */
#include "cvdf/records.h"

#include <algorithm>

namespace cv {
namespace {

void GetBytes(std::span<const uint8_t> in, size_t at, std::array<uint8_t, 4>& out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = GetU8(in, at + i);
}

void PutBytes(std::span<uint8_t> out, size_t at, const std::array<uint8_t, 4>& in) {
    for (size_t i = 0; i < in.size(); ++i) PutU8(out, at + i, in[i]);
}

// Parses a record of T's size from the front of in; on a short input the record is
// left in its zeroed state and false is returned.
template <typename T>
bool ParseWhole(T& record, std::span<const uint8_t> in,
                void (*fill)(T&, std::span<const uint8_t>)) {
    // Reset before the length check, so that a failed parse leaves no field from an earlier one.
    record = T();
    if (in.size() < T::kSize) return false;
    // Bytes beyond kSize are cut off here, so a longer input is accepted and its tail ignored.
    fill(record, in.first(T::kSize));
    return true;
}

}  // namespace

// A block at cell s covers s, s+1, s+4 and s+5: with the shield at 5, aim 9 (d = 4) strikes and
// aim 8 (d = 3) misses. Needs a cell that IsValidShieldCell accepts, since from cell 3 a
// difference of 1 would already be the start of the next row.
bool LanceStrikesShield(int aim, int shieldCell) {
    int d = aim - shieldCell;
    return d == 0 || d == 1 || d == 4 || d == 5;
}

bool IsValidShieldCell(int cell) {
    // Column is cell % 4, row is cell / 4: 10 (column 2, row 2) passes, 11 and 12 do not. The test
    // for negatives is needed because -1 % 4 is -1, which would pass as a column.
    return cell >= 0 && cell < kGridCells && cell % 4 <= 2 && cell / 4 <= 2;
}

// TournamentInfo

bool TournamentInfo::Parse(std::span<const uint8_t> in) {
    // Naming the record type explicitly lets the captureless lambda convert to ParseWhole's
    // function pointer; with deduction the call would not compile.
    return ParseWhole<TournamentInfo>(*this, in, [](TournamentInfo& r, std::span<const uint8_t> b) {
        r.Name.Parse(b, 0);
        r.Round = GetS32(b, 128);
        r.RoundCount = GetS32(b, 132);
        r.Game = GetS32(b, 136);
        r.GameCount = GetS32(b, 140);
        r.RoundDecided = GetU8(b, 144);
    });
}

void TournamentInfo::Serialize(std::span<uint8_t> out) const {
    // A short buffer is left untouched, and the caller gets no sign of it.
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    Name.Serialize(out, 0);
    PutS32(out, 128, Round);
    PutS32(out, 132, RoundCount);
    PutS32(out, 136, Game);
    PutS32(out, 140, GameCount);
    PutU8(out, 144, RoundDecided);
}

// TurnRecord

bool TurnRecord::Parse(std::span<const uint8_t> in) {
    return ParseWhole<TurnRecord>(*this, in, [](TurnRecord& r, std::span<const uint8_t> b) {
        // Two bytes here but one in ChallengeRecord and ResultRecord; the low byte comes first, so
        // byte 0 tells the kind in all three.
        r.Type = GetU16(b, 0);
        r.Character = GetU8(b, 2);
        r.LanceSlot = GetU8(b, 3);
        r.ShieldSlot = GetU8(b, 4);
        r.ArmourSlot = GetU8(b, 5);
        r.HorseSlot = GetU8(b, 6);
        GetBytes(b, 7, r.LanceAim);
        GetBytes(b, 11, r.ShieldCell);
        GetBytes(b, 15, r.Stance);
        r.VictoryCry.Parse(b, 19);
        r.Forfeit.Parse(b, 49);
    });
}

void TurnRecord::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    PutU16(out, 0, Type);
    PutU8(out, 2, Character);
    PutU8(out, 3, LanceSlot);
    PutU8(out, 4, ShieldSlot);
    PutU8(out, 5, ArmourSlot);
    PutU8(out, 6, HorseSlot);
    PutBytes(out, 7, LanceAim);
    PutBytes(out, 11, ShieldCell);
    PutBytes(out, 15, Stance);
    // Parse cuts a text at its first zero, so whatever followed the terminator in a received
    // record goes back out as zeros.
    VictoryCry.Serialize(out, 19);
    Forfeit.Serialize(out, 49);
}

std::array<uint8_t, TurnRecord::kSize> TurnRecord::Bytes() const {
    // The array is exactly kSize long, so Serialize's early return for short buffers cannot happen
    // here.
    return RecordBytes(*this);
}

// ChallengeRecord

bool ChallengeRecord::Parse(std::span<const uint8_t> in) {
    return ParseWhole<ChallengeRecord>(
        *this, in, [](ChallengeRecord& r, std::span<const uint8_t> b) {
            r.Type = GetU8(b, 0);
            r.Reserved = GetU8(b, 1);
            r.Level = GetU8(b, 2);
            r.Character = GetU8(b, 3);
            // The slice has the nested record's exact size, so its Parse cannot fail and the
            // result needs no check. Offsets inside it count from the slice: Round, at 128 there,
            // is byte 132 here.
            r.Tournament.Parse(b.subspan(kTournamentOffset, TournamentInfo::kSize));
            r.Forfeit.Parse(b, 149);
        });
}

void ChallengeRecord::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    // Must come before the nested Serialize, whose bytes it would otherwise wipe.
    std::fill_n(out.begin(), kSize, 0);
    PutU8(out, 0, Type);
    PutU8(out, 1, Reserved);
    PutU8(out, 2, Level);
    PutU8(out, 3, Character);
    Tournament.Serialize(out.subspan(kTournamentOffset, TournamentInfo::kSize));
    Forfeit.Serialize(out, 149);
}

std::array<uint8_t, ChallengeRecord::kSize> ChallengeRecord::Bytes() const {
    return RecordBytes(*this);
}

// KnightEntry

bool KnightEntry::Parse(std::span<const uint8_t> in) {
    return ParseWhole<KnightEntry>(*this, in, [](KnightEntry& r, std::span<const uint8_t> b) {
        r.Character = GetU8(b, 0);
        r.Lance = GetU8(b, 1);
        r.Shield = GetU8(b, 2);
        r.Armour = GetU8(b, 3);
        r.Horse = GetU8(b, 4);
        GetBytes(b, 5, r.LanceAim);
        GetBytes(b, 9, r.ShieldCell);
        GetBytes(b, 13, r.Stance);
        r.VictoryCry.Parse(b, 17);
        // The victory cry's 30 bytes from 17 end just before this offset.
        r.Level = GetU8(b, 47);
        r.Stamina = GetU8(b, 48);
        r.Speed = GetU8(b, 49);
        r.HitEffect = GetU8(b, 50);
        r.HitEffectWard = GetU8(b, 51);
    });
}

void KnightEntry::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    PutU8(out, 0, Character);
    PutU8(out, 1, Lance);
    PutU8(out, 2, Shield);
    PutU8(out, 3, Armour);
    PutU8(out, 4, Horse);
    PutBytes(out, 5, LanceAim);
    PutBytes(out, 9, ShieldCell);
    PutBytes(out, 13, Stance);
    VictoryCry.Serialize(out, 17);
    PutU8(out, 47, Level);
    PutU8(out, 48, Stamina);
    PutU8(out, 49, Speed);
    PutU8(out, 50, HitEffect);
    PutU8(out, 51, HitEffectWard);
}

// PassEntry

bool PassEntry::Parse(std::span<const uint8_t> in) {
    return ParseWhole<PassEntry>(*this, in, [](PassEntry& r, std::span<const uint8_t> b) {
        r.StaminaAfter = GetU8(b, 0);
        r.Spark = GetU8(b, 1);
        r.Reserved1 = GetU8(b, 2);
        // A two-byte value at an odd offset: the layout has no padding, so copying the struct
        // whole would not match it.
        r.Impact = GetS16(b, 3);
        GetBytes(b, 5, r.Reserved2);
    });
}

void PassEntry::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    PutU8(out, 0, StaminaAfter);
    PutU8(out, 1, Spark);
    PutU8(out, 2, Reserved1);
    PutS16(out, 3, Impact);
    PutBytes(out, 5, Reserved2);
}

// ResultRecord

size_t ResultRecord::PassIndex(int pass, int player) {
    // Out-of-range arguments are clamped to the nearest pass and player, so the index stays within
    // 0 to 7 and Pass() cannot leave the array; pass 0 yields the entry of pass 1. Pass 3, player
    // 1 gives 2 * 2 + 1 = 5, which PassOffset turns into byte 131 + 5 * 9 = 176.
    int p = std::clamp(pass, 1, 4) - 1;
    int k = std::clamp(player, 0, 1);
    return static_cast<size_t>(p * 2 + k);
}

bool ResultRecord::Parse(std::span<const uint8_t> in) {
    return ParseWhole<ResultRecord>(*this, in, [](ResultRecord& r, std::span<const uint8_t> b) {
        r.Type = GetU8(b, 0);
        r.Reserved1 = GetU8(b, 1);
        // Two knights of 52 bytes from offset 2 end at 106, where the weather flags begin.
        for (size_t k = 0; k < r.Knights.size(); ++k)
            r.Knights[k].Parse(
                b.subspan(kKnightsOffset + k * KnightEntry::kSize, KnightEntry::kSize));
        r.WeatherFlags = GetU32(b, 106);
        r.Reserved2 = GetU32(b, 110);
        r.PointsTotal = GetS32(b, 114);
        r.PointsExtra = GetS32(b, 118);
        r.TrainingTokens = GetU8(b, 122);
        r.StatFigure = GetS32(b, 123);
        r.Points[0] = GetU16(b, 127);
        r.Points[1] = GetU16(b, 129);
        // Eight entries of 9 bytes from 131 end at 203, the tournament's offset; its 145 bytes
        // then lead to the forfeit at 348.
        for (size_t i = 0; i < r.Passes.size(); ++i)
            r.Passes[i].Parse(b.subspan(kPassesOffset + i * PassEntry::kSize, PassEntry::kSize));
        r.Tournament.Parse(b.subspan(kTournamentOffset, TournamentInfo::kSize));
        r.Forfeit.Parse(b, kForfeitOffset);
    });
}

void ResultRecord::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    PutU8(out, 0, Type);
    PutU8(out, 1, Reserved1);
    for (size_t k = 0; k < Knights.size(); ++k)
        Knights[k].Serialize(
            out.subspan(kKnightsOffset + k * KnightEntry::kSize, KnightEntry::kSize));
    PutU32(out, 106, WeatherFlags);
    // Reserved fields are written back as read, so they survive a round trip.
    PutU32(out, 110, Reserved2);
    PutS32(out, 114, PointsTotal);
    PutS32(out, 118, PointsExtra);
    PutU8(out, 122, TrainingTokens);
    PutS32(out, 123, StatFigure);
    PutU16(out, 127, Points[0]);
    PutU16(out, 129, Points[1]);
    for (size_t i = 0; i < Passes.size(); ++i)
        Passes[i].Serialize(out.subspan(kPassesOffset + i * PassEntry::kSize, PassEntry::kSize));
    Tournament.Serialize(out.subspan(kTournamentOffset, TournamentInfo::kSize));
    Forfeit.Serialize(out, kForfeitOffset);
}

std::array<uint8_t, ResultRecord::kSize> ResultRecord::Bytes() const {
    return RecordBytes(*this);
}

}  // namespace cv
