#include "knightgen/geometry.h"

namespace cv::knightgen {

const Pt kRiderOnHorse[kHorseFrames] = {
    {40, -23}, {40, -24}, {40, -25}, {40, -26}, {40, -27}, {40, -28}, {40, -27},
    {40, -26}, {40, -25}, {40, -24}, {30, -24}, {30, -24}, {30, -25}, {30, -26},
    {30, -26}, {30, -27}, {30, -27}, {30, -26}, {30, -26}, {30, -25}, {30, -25}};
const Pt kArmsOnRider[6] = {{-12, 12}, {-4, 7}, {-14, 15}, {2, 9}, {-5, 9}, {-35, 10}};
const Pt kLanceOnRightArm[3] = {{110, -31}, {110, -28}, {108, -48}};
const Pt kShieldOnLeftArm[5] = {{28, -4}, {34, 13}, {9, 21}, {19, 16}, {35, -4}};
const int kShieldFrameForLeftArm[5] = {1, 0, 7, 7, 7};

Pt SaddleTarget(int frame) {
    Pt p = kRiderOnHorse[frame] + kSeat;
    // The standing horse also carries the portraits' rider, who sits 15 further back:
    // the saddle lies between the two seats.
    if (frame == 20) p.x -= 7;
    return p;
}

namespace {

// Right-arm hands (arm coordinates): 0 aimed high, 1 aimed low, 2 resting.
constexpr Pt kRightHand[3] = {{18, -4}, {18, -2}, {16, 2}};

}  // namespace

ArmPose RightArmPose(int frame) {
    static const Pt elbows[3] = {{-9, -12}, {-9, -11}, {-8, -9}};
    return {kArmShoulder, elbows[frame], kRightHand[frame]};
}

ArmPose LeftArmPose(int frame) {
    // The far hand stops at the near edge of the shield it carries, so that the arm
    // seems to pass behind the shield.
    static const Pt hands[5] = {{14, -8}, {20, 8}, {-2, 12}, {8, 8}, {22, -8}};
    static const Pt elbows[5] = {{-2, -12}, {0, -6}, {-10, -4}, {-6, -6}, {4, -16}};
    return {kArmShoulder + Pt{2, -1}, elbows[frame], hands[frame]};
}

LancePose LanceFramePose(int frame) {
    const Pt g0 = kRightHand[0] - kLanceOnRightArm[0];
    const Pt g1 = kRightHand[1] - kLanceOnRightArm[1];
    // Held upright the lance is drawn for two placements, the mounted one and the
    // portraits' one 54 further back: the grip lies between them.
    const Pt g2m = kRightHand[2] - kLanceOnRightArm[2];
    const Pt g2p = kRightHand[2] - kPortraitLanceOnArm;
    const Pt g2 = Lerp(g2m, g2p, 0.5);
    switch (frame) {
        case 0:
            return {g0, -8.7, 212, 50};
        case 1:
            return {g1, 1.4, 212, 50};
        case 2:
            return {g2, -59.5, 200, 50};
        case 3:
            return {g0, -14.8, 212, 50};
        // falling: the lance turns about its middle, which stays near the frame's centre
        case 4:
            return {{-96, -20.5}, 20.6, 212, 50};
        default:
            return {{-49, -75.6}, 69, 212, 50};
    }
}

double ShieldAngle(int frame) {
    static const double a[kShieldFrames] = {0, 22, 90, 160, 215, 265, 310, 338};
    return a[frame];
}

Pose RiderPose(int f) {
    Pose p;
    const Pt seat = kSeat;
    p.hip = seat;
    p.knee = {2, 24};
    p.foot = {-4, 40};
    if (f <= 5) {
        p.shoulder = kArmsOnRider[f] + kArmShoulder;
        switch (f) {
            case 0:
                p.head = {-10, -27};
                p.headTilt = 12;
                break;
            case 1:
                p.head = {-6, -31};
                break;
            case 2:
                p.head = {-17, -24};
                p.headTilt = -6;
                break;
            case 3:
                p.head = {-6, -29};
                p.headTilt = -22;
                p.foot = {2, 38};
                break;
            case 4:
                p.head = {-8, -30};
                p.headTilt = 14;
                p.knee = {5, 21};
                p.foot = {10, 34};
                break;
            case 5:
                p.hip = {-18, 12};
                p.head = {-47, -25};
                p.headTilt = -32;
                p.foot = {2, 37};
                break;
        }
        return p;
    }
    if (f == 22 || f == 23) {
        p.drawArms = true;
        if (f == 22) {
            p.shoulder = {-20, -16};
            p.head = {-27, -27};
            p.headTilt = -20;
            p.nearElbow = {-30, -28};
            p.nearHand = {-24, -44};
            p.farElbow = {-8, -30};
            p.farHand = {2, -42};
        } else {
            p.shoulder = {-4, -15};
            p.head = {1, -24};
            p.headTilt = 22;
            p.nearElbow = {-2, -1};
            p.nearHand = {8, 8};
            p.farElbow = {3, -2};
            p.farHand = {12, 5};
        }
        return p;
    }
    // Off the horse: a body of local joints turned by `angle` about its middle and put
    // at `centre` of the frame.
    p.mounted = false;
    p.drawArms = true;
    struct Local {
        double angle;
        Pt centre;
        Pt knee, foot, farKnee, farFoot;
        Pt nElbow, nHand, fElbow, fHand;
        double tilt;
    };
    // Local body: hip at the origin, shoulder up, legs seated by default.
    const Pt lShoulder{4, -33}, lHead{6, -45};
    Local L{};
    switch (f) {
        case 6:
            L = {-35,       {-4, -6},   {16, 8},   {14, 26},  {14, 4}, {18, 22},
                 {-8, -20}, {-16, -36}, {10, -22}, {20, -34}, -10};
            break;
        case 7:
            L = {-70,        {-4, -8},   {18, 4},   {20, 22},  {14, -2}, {26, 10},
                 {-10, -18}, {-22, -30}, {14, -24}, {24, -38}, -20};
            break;
        case 8:
            L = {-110,       {0, -10},   {16, -4},  {30, 4},   {10, -8}, {24, -14},
                 {-12, -20}, {-24, -24}, {16, -22}, {28, -30}, -10};
            break;
        case 9:
            L = {-96,       {2, -14},   {14, 8},   {24, 20},  {12, 4}, {20, 16},
                 {-4, -18}, {-10, -28}, {12, -22}, {18, -34}, 0};
            break;
        case 10:
            L = {-90,      {4, -20}, {2, 18},   {4, 36},  {4, 17}, {8, 35},
                 {8, -20}, {6, -4},  {10, -22}, {14, -6}, 0};
            break;
        case 11:
            L = {-50,        {-4, -8},   {20, -6},  {26, -22}, {18, -10}, {30, -18},
                 {-10, -22}, {-22, -30}, {12, -24}, {22, -36}, -16};
            break;
        case 12:
            L = {-120,       {0, -8},    {18, -2},  {22, -16}, {16, -6}, {28, -12},
                 {-12, -20}, {-26, -22}, {14, -24}, {26, -32}, -10};
            break;
        case 13:
            L = {-100,      {2, -12},   {16, 6},   {28, 12},  {12, 2}, {22, 10},
                 {-4, -20}, {-12, -30}, {12, -22}, {20, -32}, 0};
            break;
        // impaled on a lance at y -14 (high) or -4 (low): lifted, leaning back, legs hanging
        case 14:
            L = {-28,        {-6, -2},   {10, 14},  {8, 32},   {6, 14}, {12, 32},
                 {-10, -18}, {-20, -34}, {12, -22}, {24, -36}, -12};
            break;
        case 15:
            L = {-38,        {-8, 0},    {6, 16},   {2, 34},   {4, 17}, {8, 35},
                 {-12, -16}, {-24, -28}, {10, -24}, {22, -38}, -20};
            break;
        case 16:
            L = {-42,        {-8, 2},    {4, 17},  {-2, 35},  {2, 18}, {4, 36},
                 {-14, -14}, {-28, -22}, {8, -26}, {18, -40}, -26};
            break;
        case 17:
            L = {-40,        {-8, 2},    {8, 16},   {6, 34},   {6, 17}, {12, 34},
                 {-12, -16}, {-26, -26}, {10, -24}, {20, -38}, -22};
            break;
        case 18:
            L = {-24,        {-4, 8},    {10, 14},  {8, 32},   {6, 14}, {12, 32},
                 {-10, -18}, {-20, -32}, {12, -22}, {24, -34}, -10};
            break;
        case 19:
            L = {-34,        {-6, 10},   {6, 16},   {2, 34},   {4, 17}, {8, 35},
                 {-12, -16}, {-24, -26}, {10, -24}, {22, -36}, -18};
            break;
        case 20:
            L = {-38,        {-6, 12},   {4, 17},  {-2, 35},  {2, 18}, {4, 36},
                 {-14, -14}, {-28, -20}, {8, -26}, {18, -38}, -24};
            break;
        default:
            L = {-36,        {-6, 12},   {8, 16},   {6, 34},   {6, 17}, {12, 34},
                 {-12, -16}, {-26, -24}, {10, -24}, {20, -36}, -20};
            break;
    }
    const Pt pivot{2, -14};
    auto place = [&](Pt local) { return L.centre + Rotate(local - pivot, L.angle); };
    p.hip = place({0, 0});
    p.shoulder = place(lShoulder);
    p.head = place(lHead);
    p.headTilt = L.angle + L.tilt;
    p.knee = place(L.knee);
    p.foot = place(L.foot);
    p.farKnee = place(L.farKnee);
    p.farFoot = place(L.farFoot);
    p.nearElbow = place(L.nElbow);
    p.nearHand = place(L.nHand);
    p.farElbow = place(L.fElbow);
    p.farHand = place(L.fHand);
    return p;
}

}  // namespace cv::knightgen
