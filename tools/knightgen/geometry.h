// Where the knight's parts meet. The placement tables are the knight figure's own (the
// game places the part sprites by them every tick); the pictures are drawn so that the
// joints land on each other: the rider's seat on the saddle of every horse frame, the
// shoulders of every pose on the arms' shoulders, the hands on the lance grips.
// Coordinates are pixels from a frame's centre, x forward (the knight faces right),
// y down.
#pragma once

#include "knightgen/canvas.h"

namespace cv::knightgen {

constexpr int kHorseW = 208, kHorseH = 112, kHorseFrames = 21;
constexpr int kRiderW = 128, kRiderH = 112, kRiderFrames = 24;
constexpr int kArmW = 96, kArmH = 96, kRightArmFrames = 3, kLeftArmFrames = 5;
constexpr int kLanceW = 300, kLanceH = 256, kLanceFrames = 6;
constexpr int kShieldW = 64, kShieldH = 64, kShieldFrames = 8;

// The figure's tables.
extern const Pt kRiderOnHorse[kHorseFrames];
extern const Pt kArmsOnRider[6];
extern const Pt kLanceOnRightArm[3];
extern const Pt kShieldOnLeftArm[5];
extern const int kShieldFrameForLeftArm[5];
// The standing portraits of the challenge and level-up screens and the equipment screen.
constexpr Pt kPortraitBodyOnHorse{15, -25};
constexpr Pt kPortraitArmsOnBody{-4, 8};
constexpr Pt kPortraitLanceOnArm{54, -50};
constexpr Pt kPortraitShieldOnArm{3, 18};

// Ground under a standing or galloping horse, in horse frame coordinates.
constexpr double kHorseGround = 38;
// The rider's seat in rider coordinates (mounted poses).
constexpr Pt kSeat{-14, 14};
// The shoulder in arm coordinates (both arms hinge there).
constexpr Pt kArmShoulder{-4, -26};

// One rider pose: joints in rider coordinates.
struct Pose {
    bool mounted = true;    // seat on the saddle; the far leg is hidden by the horse
    bool drawArms = false;  // the arm sprites are hidden: the body draws both arms
    Pt hip, shoulder, head;
    double headTilt = 0;  // degrees, positive nods forward
    Pt knee, foot;
    Pt farKnee, farFoot;  // only when not mounted
    Pt nearElbow, nearHand, farElbow, farHand;
};
Pose RiderPose(int frame);

// Arm joints in arm coordinates.
struct ArmPose {
    Pt shoulder, elbow, hand;
};
ArmPose RightArmPose(int frame);
ArmPose LeftArmPose(int frame);

// One lance frame: the shaft through `grip` at `angle` degrees (negative rises forward),
// reaching `front` ahead of the grip and `back` behind it.
struct LancePose {
    Pt grip;
    double angle;
    double front, back;
};
LancePose LanceFramePose(int frame);
constexpr double kLanceLength = 262;

// Shield rotation per frame (degrees, positive tips the top forward).
double ShieldAngle(int frame);

// The horse's saddle point in horse frame coordinates for each frame: the rider's seat.
Pt SaddleTarget(int frame);

}  // namespace cv::knightgen
