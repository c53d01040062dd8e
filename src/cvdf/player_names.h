// The rules every e-mail address and alias a player types must meet: the profile,
// opponent, chat and send-to-friend screens check them, and the scheduler checks them
// again in every file it receives.
#pragma once

#include <cstddef>
#include <string_view>

namespace cv {

// An address fits a 64-byte field with its terminator.
constexpr size_t kMaxEmailLength = 63;
constexpr size_t kMaxAliasLength = 17;

// At least 5 and at most 63 characters, each a digit, a letter, '@', the pound sign
// (0xA3) or one of ".!_-$^&*"; neither '@' nor '.' first; one '@' with a '.' after it;
// no '.' next to another '.' or to the '@'; no '.' last.
bool IsValidEmailAddress(std::string_view text);

// At most 17 printable ASCII characters, no '@', at least one letter.
bool IsValidAlias(std::string_view text);

}  // namespace cv
