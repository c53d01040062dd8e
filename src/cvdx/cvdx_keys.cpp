#include "cvdx/cvdx_keys.h"

#include <array>
#include <cctype>

#include "cvutil/cvu_text.h"

namespace cv {

const KeyName kKeyNames[kKeyNameCount] = {
    {"NULL", 0},
    {"ESCAPE", 0x01},
    {"1", 0x02},
    {"2", 0x03},
    {"3", 0x04},
    {"4", 0x05},
    {"5", 0x06},
    {"6", 0x07},
    {"7", 0x08},
    {"8", 0x09},
    {"9", 0x0A},
    {"0", 0x0B},
    {"MINUS", 0x0C},
    {"EQUALS", 0x0D},
    {"BACKSPACE", 0x0E},
    {"TAB", 0x0F},
    {"Q", 0x10},
    {"W", 0x11},
    {"E", 0x12},
    {"R", 0x13},
    {"T", 0x14},
    {"Y", 0x15},
    {"U", 0x16},
    {"I", 0x17},
    {"O", 0x18},
    {"P", 0x19},
    {"LBRACKET", 0x1A},
    {"RBRACKET", 0x1B},
    {"RETURN", 0x1C},
    {"LCONTROL", 0x1D},
    {"A", 0x1E},
    {"S", 0x1F},
    {"D", 0x20},
    {"F", 0x21},
    {"G", 0x22},
    {"H", 0x23},
    {"J", 0x24},
    {"K", 0x25},
    {"L", 0x26},
    {"SEMICOLON", 0x27},
    {"APOSTROPHE", 0x28},
    {"GRAVE", 0x29},
    {"LSHIFT", 0x2A},
    {"BACKSLASH", 0x2B},
    {"Z", 0x2C},
    {"X", 0x2D},
    {"C", 0x2E},
    {"V", 0x2F},
    {"B", 0x30},
    {"N", 0x31},
    {"M", 0x32},
    {"COMMA", 0x33},
    {"PERIOD", 0x34},
    {"SLASH", 0x35},
    {"RSHIFT", 0x36},
    {"MULTIPLY", 0x37},
    {"LALT", 0x38},
    {"SPACE", 0x39},
    {"CAPS", 0x3A},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"NUMLOCK", 0x45},
    {"SCROLL", 0x46},
    {"NUMPAD7", 0x47},
    {"NUMPAD8", 0x48},
    {"NUMPAD9", 0x49},
    {"SUBTRACT", 0x4A},
    {"NUMPAD4", 0x4B},
    {"NUMPAD5", 0x4C},
    {"NUMPAD6", 0x4D},
    {"ADD", 0x4E},
    {"NUMPAD1", 0x4F},
    {"NUMPAD2", 0x50},
    {"NUMPAD3", 0x51},
    {"NUMPAD0", 0x52},
    {"DECIMAL", 0x53},
    {"OEM_102", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"F13", 0x64},
    {"F14", 0x65},
    {"F15", 0x66},
    {"KANA", 0x70},
    {"ABNT_C1", 0x73},
    {"CONVERT", 0x79},
    {"NOCONVERT", 0x7B},
    {"YEN", 0x7D},
    {"ABNT_C2", 0x7E},
    {"NUMPADEQUALS", 0x8D},
    {"PREVTRACK", 0x90},
    {"AT", 0x91},
    {"COLON", 0x92},
    {"UNDERLINE", 0x93},
    {"KANJI", 0x94},
    {"STOP", 0x95},
    {"AX", 0x96},
    {"UNLABELED", 0x97},
    {"NEXTTRACK", 0x99},
    {"NUMPADENTER", 0x9C},
    {"RCONTROL", 0x9D},
    {"MUTE", 0xA0},
    {"CALCULATOR", 0xA1},
    {"PLAYPAUSE", 0xA2},
    {"MEDIASTOP", 0xA4},
    {"VOLUMEDOWN", 0xAE},
    {"VOLUMEUP", 0xB0},
    {"WEBHOME", 0xB2},
    {"NUMPADCOMMA", 0xB3},
    {"DIVIDE", 0xB5},
    {"SYSRQ", 0xB7},
    {"RALT", 0xB8},
    {"PAUSE", 0xC5},
    {"HOME", 0xC7},
    {"UP", 0xC8},
    {"PAGEUP", 0xC9},
    {"LEFT", 0xCB},
    {"RIGHT", 0xCD},
    {"END", 0xCF},
    {"DOWN", 0xD0},
    {"PAGEDN", 0xD1},
    {"INSERT", 0xD2},
    {"DELETE", 0xD3},
    {"LWIN", 0xDB},
    {"RWIN", 0xDC},
    {"APPS", 0xDD},
    {"POWER", 0xDE},
    {"SLEEP", 0xDF},
    {"WAKE", 0xE3},
    {"WEBSEARCH", 0xE5},
    {"WEBFAVORITES", 0xE6},
    {"WEBREFRESH", 0xE7},
    {"WEBSTOP", 0xE8},
    {"WEBFORWARD", 0xE9},
    {"WEBBACK", 0xEA},
    {"MYCOMPUTER", 0xEB},
    {"MAIL", 0xEC},
    {"MEDIASELECT", 0xED},
};

namespace {

// Platform scancode (USB HID usage id) -> DirectInput code.
struct ScanPair {
    int scancode;
    uint8_t dik;
};

constexpr ScanPair kScanPairs[] = {
    {4, 0x1E},   {5, 0x30},   {6, 0x2E},   {7, 0x20},   {8, 0x12},   {9, 0x21},   {10, 0x22},
    {11, 0x23},  {12, 0x17},  {13, 0x24},  {14, 0x25},  {15, 0x26},  {16, 0x32},  {17, 0x31},
    {18, 0x18},  {19, 0x19},  {20, 0x10},  {21, 0x13},  {22, 0x1F},  {23, 0x14},  {24, 0x16},
    {25, 0x2F},  {26, 0x11},  {27, 0x2D},  {28, 0x15},  {29, 0x2C},  {30, 0x02},  {31, 0x03},
    {32, 0x04},  {33, 0x05},  {34, 0x06},  {35, 0x07},  {36, 0x08},  {37, 0x09},  {38, 0x0A},
    {39, 0x0B},  {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},  {44, 0x39},  {45, 0x0C},
    {46, 0x0D},  {47, 0x1A},  {48, 0x1B},  {49, 0x2B},  {50, 0x2B},  {51, 0x27},  {52, 0x28},
    {53, 0x29},  {54, 0x33},  {55, 0x34},  {56, 0x35},  {57, 0x3A},  {58, 0x3B},  {59, 0x3C},
    {60, 0x3D},  {61, 0x3E},  {62, 0x3F},  {63, 0x40},  {64, 0x41},  {65, 0x42},  {66, 0x43},
    {67, 0x44},  {68, 0x57},  {69, 0x58},  {70, 0xB7},  {71, 0x46},  {72, 0xC5},  {73, 0xD2},
    {74, 0xC7},  {75, 0xC9},  {76, 0xD3},  {77, 0xCF},  {78, 0xD1},  {79, 0xCD},  {80, 0xCB},
    {81, 0xD0},  {82, 0xC8},  {83, 0x45},  {84, 0xB5},  {85, 0x37},  {86, 0x4A},  {87, 0x4E},
    {88, 0x9C},  {89, 0x4F},  {90, 0x50},  {91, 0x51},  {92, 0x4B},  {93, 0x4C},  {94, 0x4D},
    {95, 0x47},  {96, 0x48},  {97, 0x49},  {98, 0x52},  {99, 0x53},  {100, 0x56}, {101, 0xDD},
    {102, 0xDE}, {103, 0x8D}, {104, 0x64}, {105, 0x65}, {106, 0x66}, {120, 0x95}, {127, 0xA0},
    {128, 0xB0}, {129, 0xAE}, {133, 0xB3}, {135, 0x73}, {136, 0x70}, {137, 0x7D}, {138, 0x79},
    {139, 0x7B}, {154, 0xB7}, {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {227, 0xDB}, {228, 0x9D},
    {229, 0x36}, {230, 0xB8}, {231, 0xDC}, {258, 0x99}, {259, 0x90}, {260, 0xA4}, {261, 0xA2},
    {262, 0xA0}, {263, 0xED}, {264, 0xB2}, {265, 0xEC}, {266, 0xA1}, {267, 0xEB}, {268, 0xE5},
    {269, 0xB2}, {270, 0xEA}, {271, 0xE9}, {272, 0xE8}, {273, 0xE7}, {274, 0xE6}, {282, 0xDF},
};

struct Tables {
    std::array<uint8_t, 512> toDik{};
    std::array<int, 256> toScancode{};
    Tables() {
        toScancode.fill(-1);
        for (const auto& p : kScanPairs) {
            toDik[static_cast<size_t>(p.scancode)] = p.dik;
            if (toScancode[p.dik] < 0) toScancode[p.dik] = p.scancode;
        }
    }
};

const Tables& Get() {
    static const Tables t;
    return t;
}

}  // namespace

std::optional<int> KeyCodeByName(std::string_view name) {
    for (const auto& k : kKeyNames) {
        std::string_view n(k.name);
        if (EqualsIgnoreCase(n, name)) return k.code;
    }
    return std::nullopt;
}

int DikFromScancode(int scancode) {
    if (scancode < 0 || scancode >= 512) return 0;
    return Get().toDik[static_cast<size_t>(scancode)];
}

int ScancodeFromDik(int dik) {
    if (dik <= 0 || dik > 255) return -1;
    return Get().toScancode[static_cast<size_t>(dik)];
}

}  // namespace cv
