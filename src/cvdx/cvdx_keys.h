// The key-name table (DirectInput scan codes, which the GUI and screens test keys by)
// and the one mapping from the platform's scancodes to those codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cv {

struct KeyName {
    const char* name;
    uint8_t code;
};

constexpr int kKeyNameCount = 145;
extern const KeyName kKeyNames[kKeyNameCount];

// Looks a name up without regard to case; none when it is not in the table.
std::optional<int> KeyCodeByName(std::string_view name);

// Platform scancode (USB HID usage) to DirectInput code; 0 when the key has none.
int DikFromScancode(int scancode);
// The platform scancode that produces a DirectInput code; -1 when none does.
int ScancodeFromDik(int dik);

}  // namespace cv
