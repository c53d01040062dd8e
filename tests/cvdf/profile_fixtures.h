// Hand-built profiles.cfg pieces shared by the store and incoming-file tests.
#pragma once

#include <string>

namespace rectest {

inline std::string DefaultEquipmentFixture() {
    const char* empty = " ff000000 z:64 00000000";
    return std::string("00000000 \"Standard Lance\"@64 00050505") + empty +
           " 00000000 \"Standard Wooden Buckler\"@64 00000505" + empty +
           " 00000000 \"Leather Armour\"@64 00000a0a" + empty + " 00000000 \"Pony\"@64 00061800" +
           empty;
}

// A used profile: two lances (the second selected), other fields all distinct.
inline std::string ProfileOneFixture() {
    return std::string("\"knight@one.example\"@64 \"Sir One\"@64 ") +
           "00000000 \"Standard Lance\"@64 00050505 07000000 \"Oak Lance\"@64 01020304 " +
           DefaultEquipmentFixture().substr(
               DefaultEquipmentFixture().find("00000000 \"Standard Wooden")) +
           " 02 01 00 03 | 14151617 | 04 | 01000000 | 8000 4000 | 01 | 0500 0300 0100"
           " | 0a000000 00010000 ffffffff"
           " | 0b00 \"x@y.example\"@12 | 0d00 \"Have at thee!\"@14";
}

// A new profile as the creation screen makes it.
inline std::string ProfileTwoFixture() {
    return "\"Two@B.example\"@64 \"Two\"@64 " + DefaultEquipmentFixture() +
           " 00 00 00 00 | 14141414 | 00 | 00000000 | 8000 8000 | 00 | 0000 0000 0000 | z:12"
           " | 0500 \"empty\"@6 | 0500 \"empty\"@6";
}

// Two profiles, the second current.
inline std::string TwoProfilesFixture() {
    return "02000000 01000000 " + ProfileOneFixture() + " " + ProfileTwoFixture();
}

}  // namespace rectest
