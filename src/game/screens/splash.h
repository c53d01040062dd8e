// State 18: the maker's picture and the title logo while the texture sets load.
#pragma once

#include "cvutil/cvu_lifetoken.h"
#include "game/screens/kit/gamestate.h"

namespace cv {

class Sprite;

const ScreenDescriptor& SplashScreenDescriptor();

// The logo and the two lances that the splash leaves on screen for the titles. Each
// handle empties once its sprite is gone.
struct SplashHandOver {
    Watched<Sprite> presents;
    Watched<Sprite> logo;
    Watched<Sprite> lance1;
    Watched<Sprite> lance2;
};
// What the splash left when it was left, once: a second call finds nothing.
SplashHandOver TakeSplashHandOver();

}  // namespace cv
