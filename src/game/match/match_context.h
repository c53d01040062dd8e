// The game data that the screens share from start-up to shutdown: the records of the
// received file or of the move being made, and who plays whom.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "cvdf/records.h"
#include "game/match/pass_plan.h"

namespace cv {

// The game data that the screens share, from start-up to shutdown. It owns its records.
struct MatchContext {
    uint16_t GameDataType = 0;  // 0 none (or a new game), 1 challenge received, 3 result
    std::unique_ptr<TurnRecord> Turn;
    std::unique_ptr<ChallengeRecord> Challenge;
    std::unique_ptr<ResultRecord> Result;
    TournamentInfo* Tournament = nullptr;  // inside Challenge or Result, or null
    uint16_t IsTournament = 0;
    int32_t GameReference = 0;
    int LocalIndex = 0;
    int WinnerIndex = -1;
    std::array<FixedText<64>, 2> PlayerNames;
    // The passes' aims and shields and the stance as last set; kept for the whole run,
    // through new games and received files alike.
    PassPlan Plan;
    // The other player of the result just seen, offered on the opponent screen when a
    // rematch was asked for; empty when none is pending.
    FixedText<64> RematchOpponent;
    // Set by whoever has just loaded the profile's knight, so that the opponent screen
    // need not load him again; that screen clears it.
    bool ProfileKnightLoaded = false;

    // The envelope address the titles replaced by the local player's alias, so that a
    // later visit can match the file to its profile again.
    struct Renamed {
        bool active = false;
        int index = 0;
        FixedText<64> address;
        FixedText<64> alias;
    } LocalRename;
    // The prepared Turn has left: coming back to the sending screen does not send it twice.
    bool TurnSent = false;

    // As without a received file: type 0, a fresh zeroed Turn, no other record, no
    // reference, no tournament, no player addresses, nothing renamed.
    void ResetAsNoFile();
    // A fresh zeroed Turn, as a new game begins; not sent yet.
    void NewTurn();
    // What every "play on" does: a new challenge (type 0, no reference) from the local
    // player as player 0 against nobody yet, no winner; a zeroed Turn when there is none,
    // else the one there is (its moves are the next challenge's first choices), not sent.
    void BeginNewChallenge();
    // Releases every record (shutdown).
    void FreeRecords();
};

// The program-wide match context.
MatchContext& Match();

}  // namespace cv
