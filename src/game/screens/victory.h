// State 10: after the playback. The winner rides in dragging the defeated knight on a
// rope, the herald announces the result (with the tournament's verdict where there is
// one) and the winner shouts his victory cry; a drawn match gets the herald's advice to
// have a rematch. Next leads on to the level-up screen, or for a tournament to play again.
#pragma once

#include <string>

#include "cvdf/records.h"
#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& VictoryScreenDescriptor();

// The herald's words for a winner: W and L the winner's and the loser's names;
// tournament null for a normal game; localWon whether the local player is the winner.
std::string HeraldVerdict(std::string_view winner, std::string_view loser,
                          const TournamentInfo* tournament, bool localWon);

}  // namespace cv
