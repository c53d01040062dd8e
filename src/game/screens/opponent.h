// State 4: the opponent choice. The player names whom he challenges (an e-mail address
// or an alias, typed, from his buddies or from the address book) or leaves the choice to
// the scheduler ("Find Me An Opponent").
#pragma once

#include <string_view>

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& OpponentScreenDescriptor();

constexpr const char* kFindMeAnOpponent = "Find Me An Opponent";

// Whether the entry may be challenged: printable ASCII; with id type 1 a valid address
// other than the player's own, with 2 a valid alias other than his own (both compared
// without regard to case), with none only "Find Me An Opponent" (any case).
bool OpponentEntryAccepted(std::string_view text, int idType, std::string_view ownEmail,
                           std::string_view ownAlias);

}  // namespace cv
