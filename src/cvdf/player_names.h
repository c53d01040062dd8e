// The rules every e-mail address and alias a player types must meet: the profile,
// opponent, chat and send-to-friend screens check them, and the scheduler checks them
// again in every file it receives.
#pragma once

#include <string_view>

namespace cv {

constexpr size_t kAliasMax = 17;

// At least 5 characters of the digits, the letters and . @ ! _ - $ £ ^ & *; exactly one
// @, neither it nor a full stop first; no @ or full stop beside a full stop; a full stop
// after the @; no full stop last.
bool IsEmailAddress(std::string_view text);

// At most 17 characters, no @, at least one letter A to Z or a to z.
bool IsAlias(std::string_view text);

}  // namespace cv
