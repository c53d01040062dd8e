#include "game/match/match_context.h"

namespace cv {

void MatchContext::NewTurn() {
    Turn = std::make_unique<TurnRecord>();
    TurnSent = false;
}

void MatchContext::BeginNewChallenge() {
    GameDataType = kGameChallenge;
    GameReference = 0;
    LocalIndex = 0;
    WinnerIndex = -1;
    for (auto& name : PlayerNames) name.Set("");
    if (!Turn) NewTurn();
    TurnSent = false;
}

void MatchContext::FreeRecords() {
    Tournament = nullptr;
    Turn.reset();
    TurnSent = false;
    Challenge.reset();
    Result.reset();
}

void MatchContext::ResetAsNoFile() {
    FreeRecords();
    GameDataType = kGameChallenge;
    NewTurn();
    IsTournament = 0;
    GameReference = 0;
    LocalIndex = 0;
    WinnerIndex = -1;
    for (auto& name : PlayerNames) name.Set("");
    LocalRename = Renamed();
}

MatchContext& Match() {
    static MatchContext context;
    return context;
}

}  // namespace cv
