/*
 * Moves players between the database and the Player struct. The three Find functions share FindBy,
 * which selects the columns of kColumns and lets FromRow read them back by position; InsertPlayer
 * and UpdatePlayer write the same fields with numbered parameters. A new or changed column
 * therefore has to be carried through the list, the reader and the writers together. Equipment
 * travels as one block of bytes, made and read by EquipmentBytes and EquipmentFromBytes.
 */
#include "herald/roster.h"

namespace cv::herald {
namespace {

// The order is a contract with FromRow, which reads by index: id is 0, attributes 12 and equipment
// 13.
constexpr const char* kColumns =
    "id, email, alias, country, age_group, gender, character, level, points, tokens, played, "
    "won, attributes, equipment";

Player FromRow(const Statement& s) {
    Player p;
    p.id = s.Int(0);
    p.email = s.Text(1);
    p.alias = s.Text(2);
    p.country = static_cast<int32_t>(s.Int(3));
    p.ageGroup = static_cast<int32_t>(s.Int(4));
    p.gender = static_cast<int32_t>(s.Int(5));
    p.character = static_cast<int32_t>(s.Int(6));
    p.level = static_cast<int>(s.Int(7));
    p.points = static_cast<int32_t>(s.Int(8));
    p.tokens = static_cast<int32_t>(s.Int(9));
    p.played = static_cast<int32_t>(s.Int(10));
    p.won = static_cast<int32_t>(s.Int(11));
    std::vector<uint8_t> a = s.Blob(12);
    // Stops at the shorter of the two, so a stored block of 3 bytes leaves the fourth attribute at
    // its default of 20.
    for (size_t i = 0; i < p.attributes.size() && i < a.size(); ++i) p.attributes[i] = a[i];
    p.equipment = EquipmentFromBytes(s.Blob(13));
    return p;
}

// The where text becomes part of the SQL, so it must be a fixed condition with a single
// placeholder; whatever a player supplied goes in through value.
std::optional<Player> FindBy(Database& db, const char* where, auto value) {
    std::string sql = std::string("SELECT ") + kColumns + " FROM players WHERE " + where;
    Statement s(db, sql.c_str());
    s.Bind(1, value);
    if (!s.Step()) return std::nullopt;
    return FromRow(s);
}

}  // namespace

rules::KnightInput Player::Knight() const {
    rules::KnightInput k;
    k.attributes = attributes;
    // Level and character are narrowed to one byte, so both must stay within 0 to 255.
    k.level = static_cast<uint8_t>(level);
    k.character = static_cast<uint8_t>(character);
    for (int kind = 0; kind < kEquipmentKinds; ++kind)
        for (int slot = 0; slot < 2; ++slot) {
            const EquipmentItem& item = equipment[kind][slot];
            k.equipment[kind][slot].number = item.Number;
            k.equipment[kind][slot].figures = item.Figures;
        }
    return k;
}

Equipment NewEquipment(const rules::ItemCatalogue& catalogue) {
    Equipment e;
    for (int kind = 0; kind < kEquipmentKinds; ++kind) {
        const rules::CatalogueItem& item = catalogue.At(static_cast<rules::ItemKind>(kind), 0);
        // The number matches the index asked of the catalogue above, and name and figures come
        // from that same entry.
        e[kind][0].Number = 0;
        e[kind][0].Name.Set(item.name);
        e[kind][0].Figures = item.figures;
        e[kind][1] = EquipmentItem();
    }
    return e;
}

std::vector<uint8_t> EquipmentBytes(const Equipment& e) {
    std::vector<uint8_t> out(kEquipmentSize);
    SerializeEquipment(e, out);
    return out;
}

Equipment EquipmentFromBytes(const std::vector<uint8_t>& bytes) {
    Equipment e;
    // A block of any other length is not parsed, and the result is default equipment.
    if (bytes.size() == kEquipmentSize) ParseEquipment(bytes, e);
    return e;
}

std::optional<Player> FindPlayerByEmail(Database& db, const std::string& email) {
    return FindBy(db, "email = ?", std::string_view(email));
}

std::optional<Player> FindPlayerByAlias(Database& db, const std::string& alias) {
    return FindBy(db, "alias = ?", std::string_view(alias));
}

std::optional<Player> FindPlayerById(Database& db, int64_t id) {
    return FindBy(db, "id = ?", id);
}

void InsertPlayer(Database& db, Player& p, int64_t now) {
    Statement s(db,
                "INSERT INTO players (email, alias, country, age_group, gender, character, level, "
                "points, tokens, played, won, attributes, equipment, registered_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    std::vector<uint8_t> eq = EquipmentBytes(p.equipment);
    s.Bind(1, std::string_view(p.email))
        .Bind(2, std::string_view(p.alias))
        .Bind(3, int64_t{p.country})
        .Bind(4, int64_t{p.ageGroup})
        .Bind(5, int64_t{p.gender})
        .Bind(6, int64_t{p.character})
        .Bind(7, int64_t{p.level})
        .Bind(8, int64_t{p.points})
        .Bind(9, int64_t{p.tokens})
        .Bind(10, int64_t{p.played})
        .Bind(11, int64_t{p.won})
        .Bind(12, std::span<const uint8_t>(p.attributes))
        .Bind(13, std::span<const uint8_t>(eq))
        .Bind(14, now);
    // The id comes back as a result row, so the statement must be stepped and p.id is set only
    // after a row arrived.
    if (!s.Step()) throw StoreError("database: the new player got no number", false);
    p.id = s.Int(0);
}

// Address, alias, country, age group and gender are left alone: changes to them in p are not
// stored here. The row is found by p.id, so p must come from a Find function or have been through
// InsertPlayer.
void UpdatePlayer(Database& db, const Player& p) {
    Statement s(db,
                "UPDATE players SET character = ?, level = ?, points = ?, tokens = ?, played = ?, "
                "won = ?, attributes = ?, equipment = ? WHERE id = ?");
    std::vector<uint8_t> eq = EquipmentBytes(p.equipment);
    s.Bind(1, int64_t{p.character})
        .Bind(2, int64_t{p.level})
        .Bind(3, int64_t{p.points})
        .Bind(4, int64_t{p.tokens})
        .Bind(5, int64_t{p.played})
        .Bind(6, int64_t{p.won})
        .Bind(7, std::span<const uint8_t>(p.attributes))
        .Bind(8, std::span<const uint8_t>(eq))
        .Bind(9, p.id);
    s.Run();
}

}  // namespace cv::herald
