#include "save_file_check.h"

#include "colony_record.h"
#include "game_header.h"
#include "map_view.h"
#include "names.h"
#include "nation_record.h"
#include "save_file.h"
#include "trade_route_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

namespace {

constexpr i16 NONE = -1;
constexpr i16 LAST_POWER = NATION_COUNT - 1;
constexpr i16 LAST_NATION = TRIBE_FIRST_NATION + TRIBE_COUNT - 1;
constexpr i16 LAST_DIFFICULTY = 4;
constexpr i16 LAST_SEASON = 1;
constexpr i16 LAST_ZOOM = 3;
constexpr u16 VIEW_RECORD_SIZE = 6;
constexpr u16 VIEW_RECORD_ZOOM = 4;
constexpr u8 LAST_COLONY_JOB = 18; // the building jobs end with the teacher
constexpr u8 LAST_UNIT_TYPE = 23;  // 23: a colony's guns
constexpr u8 LAST_ORDERS = 12;
constexpr u8 LAST_PRODUCTION = 48;   // 0-41 buildings, 42-48 unit types 11-17
constexpr u8 PRODUCTION_NONE = 0x80; // and above
constexpr u8 LAST_TRIBE_LEVEL = 3;
constexpr u8 HOME_NONE = 0x80; // and above
constexpr u8 MISSION_POWER = 0x0F;
constexpr u8 MISSION_STRENGTHENED = 0x10;
constexpr u8 GOODS_LAST = 15;
constexpr u8 GOOD_FAILED_PURCHASE = 254;
constexpr u8 GOOD_NONE = 255;
constexpr u8 LIST_LAST = 6;

// The staged blocks read by data-segment offset, as the load will lay them there.
struct staged {
    const std::vector<u8> &data;
    const std::vector<u32> &starts;

    // Where DS:offset of a fixed block lies in the staged bytes.
    u32 at(u16 offset) const {
        for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
            const u16 o = save_block_offset(b);
            if (save_block_fixed(b) && offset >= o && offset < o + save_block_size(b))
                return starts[b] + (offset - o);
        }
        return 0;
    }
    // Where record i of the counted block at DS:table lies.
    u32 record(u16 table, u16 i) const {
        for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b)
            if (!save_block_fixed(b) && save_block_offset(b) == table)
                return starts[b] + static_cast<u32>(save_block_size(b)) * i;
        return 0;
    }
    u8 byte(u16 offset) const { return data[at(offset)]; }
    i16 word(u16 offset) const {
        const u32 a = at(offset);
        return static_cast<i16>(data[a] | data[a + 1] << 8);
    }
    u8 field8(u32 record_at, u16 field) const { return data[record_at + field]; }
    i16 field16(u32 record_at, u16 field) const {
        return static_cast<i16>(data[record_at + field] | data[record_at + field + 1] << 8);
    }
    i16 header(u16 field) const { return word(game_header_field(field)); }
};

bool within(int v, int low, int high) {
    return v >= low && v <= high;
}

std::string n(int v) {
    return std::to_string(v);
}

std::string out_of_range(const std::string &what, int v) {
    return what + " " + n(v) + " is out of range";
}

std::string no_power(const std::string &what, int v) {
    return what + " " + n(v) + " is no power of the game";
}

std::string check_header(const staged &s) {
    struct power_word {
        u16 field;
        const char *what;
        i16 low;
    };
    static constexpr power_word POWERS[] = {
        {GAME_HEADER_CURRENT_NATION, "its current power", 0},
        {GAME_HEADER_VIEWING_NATION, "its viewing power", 0},
        {GAME_HEADER_HUMAN_NATION, "its human power", 0},
        {GAME_HEADER_TORY_NATION, "its tory power", NONE},
        {GAME_HEADER_INTERVENTION_NATION, "its intervening power", NONE},
        {GAME_HEADER_VIEW_OVERRIDE, "its forced view power", NONE},
        {GAME_HEADER_RESERVED_WORD, "its mercenary power", NONE},
    };
    for (const power_word &p : POWERS)
        if (!within(s.header(p.field), p.low, LAST_POWER))
            return no_power(p.what, s.header(p.field));
    const u8 difficulty = s.byte(game_header_field(GAME_HEADER_DIFFICULTY));
    if (difficulty > LAST_DIFFICULTY) return out_of_range("its difficulty", difficulty);
    if (!within(s.header(GAME_HEADER_SEASON), 0, LAST_SEASON))
        return out_of_range("its season", s.header(GAME_HEADER_SEASON));
    if (!within(s.header(GAME_HEADER_SELECTED_UNIT), NONE, UNIT_MAX - 1))
        return out_of_range("its selected unit", s.header(GAME_HEADER_SELECTED_UNIT));
    if (!within(s.header(GAME_HEADER_TRADE_ROUTE_COUNT), 0, TRADE_ROUTE_MAX))
        return out_of_range("its count of trade routes", s.header(GAME_HEADER_TRADE_ROUTE_COUNT));
    if (!within(s.word(MAP_VIEW_ZOOM), 0, LAST_ZOOM))
        return out_of_range("its map view's zoom", s.word(MAP_VIEW_ZOOM));
    for (u16 p = 0; p < NATION_COUNT; ++p) {
        const i16 zoom = s.word(
            static_cast<u16>(MAP_VIEW_NATION_VIEWS + VIEW_RECORD_SIZE * p + VIEW_RECORD_ZOOM));
        if (!within(zoom, 0, LAST_ZOOM))
            return out_of_range("power " + n(p) + "'s map view zoom", zoom);
        // The controller is not checked: every reader compares it with the human's and the
        // computer's, and a power of another controller plays no turn of its own.
        const i16 father = s.word(
            static_cast<u16>(NATION_RECORDS + NATION_RECORD_SIZE * p + NATION_FATHER_BEING_CHOSEN));
        if (!within(father, NONE, FOUNDING_FATHERS - 1))
            return out_of_range("power " + n(p) + "'s founding father being chosen", father);
    }
    for (u16 t = 0; t < TRIBE_COUNT; ++t) {
        const u8 level =
            s.byte(static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t + TRIBE_LEVEL));
        if (level > LAST_TRIBE_LEVEL) return out_of_range("tribe " + n(t) + "'s level", level);
    }
    return {};
}

std::string check_colonies(const staged &s) {
    const i16 count = s.header(GAME_HEADER_COLONY_COUNT);
    for (u16 c = 0; c < static_cast<u16>(count); ++c) {
        const u32 r = s.record(COLONY_RECORDS, c);
        const std::string colony = "colony " + n(c) + "'s ";
        if (s.field8(r, COLONY_NATION) > LAST_POWER)
            return no_power(colony + "power", s.field8(r, COLONY_NATION));
        const i8 population = static_cast<i8>(s.field8(r, COLONY_POPULATION));
        if (!within(population, 0, COLONY_COLONISTS_MAX))
            return out_of_range(colony + "population", population);
        // The colonists' specialties are not checked: a unit's byte goes into the colony as it
        // stands when the unit joins, and every reader takes any byte.
        for (u16 i = 0; i < static_cast<u16>(population); ++i) {
            const u8 job = s.field8(r, static_cast<u16>(COLONY_COLONIST_JOB + i));
            if (job > LAST_COLONY_JOB)
                return out_of_range(colony + "colonist " + n(i) + "'s job", job);
        }
        for (u16 k = 0; k < COLONY_TILE_WORKERS; ++k) {
            const u8 worker = s.field8(r, static_cast<u16>(COLONY_TILE_WORKER + k));
            if (worker != GOOD_NONE && worker >= COLONY_COLONISTS_MAX)
                return out_of_range(colony + "worker of tile " + n(k), worker);
        }
        const u8 production = s.field8(r, COLONY_PRODUCTION_CODE);
        if (production > LAST_PRODUCTION && production < PRODUCTION_NONE)
            return out_of_range(colony + "production", production);
    }
    return {};
}

std::string check_units(const staged &s) {
    const i16 count = s.header(GAME_HEADER_UNIT_COUNT);
    for (u16 u = 0; u < static_cast<u16>(count); ++u) {
        const u32 r = s.record(UNIT_RECORDS, u);
        const std::string unit = "unit " + n(u) + "'s ";
        const u8 type = s.field8(r, UNIT_TYPE);
        if (type > LAST_UNIT_TYPE) return out_of_range(unit + "type", type);
        const u8 nation = s.field8(r, UNIT_NATION_SEEN_BY) & UNIT_NATION_MASK;
        if (nation > LAST_NATION) return out_of_range(unit + "nation", nation);
        const u8 orders = s.field8(r, UNIT_ORDERS);
        if (orders > LAST_ORDERS) return out_of_range(unit + "orders", orders);
        const u8 holds = s.field8(r, UNIT_HOLDS_USED);
        if (holds > UNIT_HOLDS_MAX) return out_of_range(unit + "count of holds used", holds);
        for (const auto &[field, what] : {std::pair{UNIT_PREVIOUS, "previous unit in its stack"},
                                          std::pair{UNIT_NEXT, "next unit in its stack"}}) {
            const i16 link = s.field16(r, field);
            if (!within(link, NONE, UNIT_MAX - 1)) return out_of_range(unit + what, link);
        }
        // A home below 80h is a colony of a European power's unit, a village of a tribe's.
        const u8 home = s.field8(r, UNIT_HOME);
        const u16 homes = nation <= LAST_POWER ? COLONY_MAX : VILLAGE_MAX;
        if (home < HOME_NONE && home >= homes) return out_of_range(unit + "home", home);
        // The byte +23 is not checked. A carrier keeps its trade route and next stop there,
        // which the route code tests where it uses them (a route or stop that does not exist
        // takes the carrier off its route), and the dialogs only compare them. Any other unit
        // keeps its specialty: a treasure its worth in hundreds, and a unit made from a bare
        // record (a computer colony's temporary pioneer turned Colonists, in games saved before
        // that was mended) whatever byte the record held before, 0-255; every reader of a
        // specialty takes any byte.
    }
    return {};
}

bool good_or_none(u8 g) {
    return g <= GOODS_LAST || g == GOOD_FAILED_PURCHASE || g == GOOD_NONE;
}

std::string check_villages(const staged &s) {
    const i16 count = s.header(GAME_HEADER_VILLAGE_COUNT);
    for (u16 v = 0; v < static_cast<u16>(count); ++v) {
        const u32 r = s.record(VILLAGE_RECORDS, v);
        const std::string village = "village " + n(v) + "'s ";
        const u8 tribe = s.field8(r, VILLAGE_NATION);
        if (tribe < TRIBE_FIRST_NATION || tribe > LAST_NATION)
            return village + "tribe " + n(tribe) + " is no tribe of the game";
        const u8 mission = s.field8(r, VILLAGE_MISSION);
        if (mission != VILLAGE_NO_MISSION &&
            ((mission & MISSION_POWER) > LAST_POWER ||
             (mission & ~(MISSION_POWER | MISSION_STRENGTHENED)) != 0))
            return out_of_range(village + "mission", mission);
        for (const auto &[field, what] : {std::pair{VILLAGE_FAILED_GOOD, "good of a failed trade"},
                                          std::pair{VILLAGE_LAST_SOLD, "good last sold"},
                                          std::pair{VILLAGE_LAST_BOUGHT, "good last bought"}})
            if (!good_or_none(s.field8(r, field)))
                return out_of_range(village + what, s.field8(r, field));
    }
    return {};
}

std::string check_trade_routes(const staged &s) {
    const u32 routes = static_cast<u32>(s.data.size()) - SAVE_TRADE_ROUTES_SIZE;
    const i16 count = s.header(GAME_HEADER_TRADE_ROUTE_COUNT);
    for (u16 t = 0; t < static_cast<u16>(count); ++t) {
        const u32 r = routes + static_cast<u32>(TRADE_ROUTE_RECORD_SIZE) * t;
        const std::string route = "trade route " + n(t) + "'s ";
        const u8 stops = s.field8(r, TRADE_ROUTE_STOP_COUNT);
        if (stops > TRADE_ROUTE_STOPS_MAX) return out_of_range(route + "count of stops", stops);
        for (u16 k = 0; k < stops; ++k) {
            const u32 stop = r + TRADE_ROUTE_STOPS + static_cast<u32>(TRADE_ROUTE_STOP_SIZE) * k;
            const i16 colony = s.field16(stop, TRADE_ROUTE_STOP_COLONY);
            if (colony != TRADE_ROUTE_EUROPE && !within(colony, 0, COLONY_MAX - 1))
                return out_of_range(route + "stop " + n(k) + "'s colony", colony);
            const u8 lists = s.field8(stop, TRADE_ROUTE_STOP_LIST_COUNTS);
            if ((lists & 0x0F) > LIST_LAST || (lists >> 4) > LIST_LAST)
                return out_of_range(route + "stop " + n(k) + "'s cargo counts", lists);
        }
    }
    return {};
}

} // namespace

std::string save_file_check_records(const std::vector<u8> &data, const std::vector<u32> &starts) {
    const staged s{data, starts};
    for (auto check :
         {check_header, check_colonies, check_units, check_villages, check_trade_routes})
        if (std::string why = check(s); !why.empty()) return why;
    return {};
}
