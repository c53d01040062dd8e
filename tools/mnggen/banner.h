// The game's own default advert banner: its name, a pennant flying in the wind on the
// left and a shield on the right, drawn with cairo.
#pragma once

#include <vector>

#include "mnggen/mng.h"

namespace cv::mng {

constexpr int kBannerWidth = 468;  // the banner area of the console
constexpr int kBannerHeight = 60;
constexpr int kBannerFrames = 12;         // one cycle of the pennants' wave
constexpr uint32_t kBannerDelayMs = 100;  // three ticks of the game's loop

// The only part of the picture that moves: the pennant.
constexpr int kPatchX = 12, kPatchY = 2, kPatchW = 78, kPatchH = 34;

// Every frame whole; empty when the title's typeface cannot be loaded.
std::vector<Frame> DrawBanner();
// The animation: frame 0 whole, then the pennant's patch of each later frame.
std::vector<Layer> BannerLayers(const std::vector<Frame>& frames);

}  // namespace cv::mng
