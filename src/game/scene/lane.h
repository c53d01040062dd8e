// The tilting lane as the scenes that show riding knights share it: the height the
// horses ride at and the sprite depth of the lane, so a knight stands the same on
// the playback and on the victory screen. The depth is that of everything on the lane:
// knights, barrier, sparks, the herald.
#pragma once

namespace cv {

constexpr float kLaneRideY = 220;
constexpr int kLaneDepth = 4;

}  // namespace cv
