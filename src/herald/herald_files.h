// The files the herald mails to players: a received challenge (type 1) and a match result
// (type 3), each with the recipient's profile confirmation (chunk 3) and his equipment
// (chunk 4), as the game reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cvdf/profile.h"
#include "cvdf/records.h"
#include "herald/roster.h"

namespace cv::herald {

struct FileHeader {
    int32_t gameId = 8;
    std::string productTitle, webSite, notice;
    int32_t reference = 0;
    std::string player0, player1;  // challenger, challenged
};

// Chunk 3: alias, the three counters (matches played, won, points), challenges waiting.
ProfileConfirmation Confirmation(const Player& p, int32_t waiting);
// Chunk 4: the equipment, character, attributes and level.
EquipmentUpdate EquipmentOf(const Player& p);

std::vector<uint8_t> BuildChallengeFile(const FileHeader& header, const ChallengeRecord& record,
                                        const Player* recipient, int32_t waiting);
std::vector<uint8_t> BuildResultFile(const FileHeader& header, const ResultRecord& record,
                                     const Player& recipient, int32_t waiting);

}  // namespace cv::herald
