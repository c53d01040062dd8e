// State 1: the titles and main menu. The horse gallops on the spot while the landscape
// streams past; the main button offers what fits the received file and the profiles.
#pragma once

#include <string>

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& TitlesScreenDescriptor();

// What the main button offers, decided on entering the titles.
struct TitlesOffer {
    int profile = -1;            // FindProfileForFile's answer
    int localIndex = 0;          // the local player's index for the rest of the run
    bool createProfile = false;  // no profile belongs to the file (or none exists)
    bool showQueued = false;     // a profile of the file was found: its queued challenges
    int target = 0;              // the main button's target state; 0: the GUI file's stays
    std::string label;           // its label; empty: the GUI file's stays
};

// Decides the offer from the match context and the profiles store, and applies what it
// decides there: selects the file's profile, sets LocalIndex and names the local player
// by his alias. Safe to repeat: a later visit sees the envelope's address again.
TitlesOffer DecideTitlesOffer();

// True while the splash's logo is on screen and no click has come yet.
bool TitlesClickToStart();

}  // namespace cv
