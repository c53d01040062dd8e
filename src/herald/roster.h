// The registered players as the herald keeps them: identity, the profile details of the
// sender record, and the knight the herald is the authority on (level, points, items).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/profile.h"
#include "herald/store.h"
#include "rules/catalogue.h"
#include "rules/joust.h"

namespace cv::herald {

using cv::Equipment;

struct Player {
    int64_t id = 0;
    std::string email;
    std::string alias;
    int32_t country = 0, ageGroup = 0, gender = 0, character = 0;
    int level = 0;
    int32_t points = 0;
    int32_t tokens = 0;
    int32_t played = 0;
    int32_t won = 0;
    rules::Attributes attributes{20, 20, 20, 20};
    Equipment equipment;

    // The knight the rules ride, with the catalogue's figures.
    rules::KnightInput Knight() const;
};

// The equipment of a new profile: item 0 of every kind in slot 0, slot 1 empty, named and
// figured as the catalogue has them.
Equipment NewEquipment(const rules::ItemCatalogue& catalogue);

std::vector<uint8_t> EquipmentBytes(const Equipment& e);
Equipment EquipmentFromBytes(const std::vector<uint8_t>& bytes);

std::optional<Player> FindPlayerByEmail(Database& db, const std::string& email);
std::optional<Player> FindPlayerByAlias(Database& db, const std::string& alias);
std::optional<Player> FindPlayerById(Database& db, int64_t id);
// Sets p.id.
void InsertPlayer(Database& db, Player& p, int64_t now);
// Character, level, points, tokens, counters, attributes and equipment.
void UpdatePlayer(Database& db, const Player& p);

}  // namespace cv::herald
