#include "ai_harness.h"

#include "ai_colony_plan.h"
#include "ai_turn.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_turn.h"
#include "glue_map.h"
#include "glue_statistics.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "names.h"
#include "nation_record.h"
#include "natives_needs.h"
#include "random.h"
#include "unit.h"
#include "unit_needs.h"

namespace kestu_test {

namespace {

ai_harness *active = nullptr;

// Reads the unit as it stands at the call, for example "5: G o3 ->10,12 @9,12" for unit 5 with
// plan letter G, orders 3, target 10,12 and position 9,12. A plan letter outside printable ASCII,
// such as 0, shows as "?", which keeps the trace plain text.
std::string step_of(i16 u) {
    const u16 w = static_cast<u16>(u);
    const char letter = static_cast<char>(unit_plan_letter(w));
    return std::to_string(u) + ": " +
           (letter >= 32 && letter < 127 ? std::string(1, letter) : "?") + " o" +
           std::to_string(unit_orders(w)) + " ->" + std::to_string(unit_target_x(w)) + "," +
           std::to_string(unit_target_y(w)) + " @" + std::to_string(unit_x(w)) + "," +
           std::to_string(unit_y(w));
}

// What a colony plan left: flags, wishes, production, population and each colonist's job.
std::string colony_of(u16 c) {
    std::string s = std::to_string(c) + ": f" + std::to_string(colony_ai_flags(c)) + " d" +
                    std::to_string(colony_defenders_wanted(c)) + " w" +
                    std::to_string(colony_wanted_cargo(c)) + " p" +
                    std::to_string(colony_production_code(c)) + " n" +
                    std::to_string(colony_population(c)) + " jobs";
    // One job per colonist, so a population of 3 adds three numbers and a population of 0 leaves
    // the line ending at "jobs".
    for (u16 i = 0; i < static_cast<u16>(colony_population(c)); ++i)
        s += " " + std::to_string(colony_colonist_job(c, i));
    return s;
}

} // namespace

ai_harness::ai_harness(u32 seed) {
    active = this;
    ds_write32(0x28EE, seed);
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
    buildings_init(); // the building families, as the game links them at start-up
    fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 {
        const u16 v = random_between(a[0], a[1]);
        // A draw between 1 and 6 that gave 4 is kept as "1-6:4", so two runs can be compared draw
        // by draw.
        active->draws.push_back(std::to_string(a[0]) + "-" + std::to_string(a[1]) + ":" +
                                std::to_string(v));
        return v;
    });
    fakes.take("ai_unit_turn", 1, [](const std::vector<u16> &a) -> u32 {
        const i16 u = static_cast<i16>(a[0]);
        // The nation is read before the real turn runs, while step_of reads the unit after it, so
        // the line shows the orders and place the turn left.
        const u16 nation = unit_nation(static_cast<u16>(u));
        const u16 r = ai_unit_turn(u);
        active->trace.push_back(std::to_string(active->turn) + " " + std::to_string(nation) + " " +
                                step_of(u));
        return r;
    });
    fakes.take("random_reseed", 0);
    fakes.take("ai_trial_settings", 0, [](const std::vector<u16> &) -> u32 { return 1; });
    for (const char *name : {"music_update", "mouse_reset_events", "mouse_poll"})
        fakes.take(name, 0);
    // The colony plan runs for real; its trace line tells what it left in the colony record.
    fakes.take("ai_colony_plan", 1, [](const std::vector<u16> &a) -> u32 {
        const u16 c = a[0];
        ai_colony_plan(c);
        active->trace.push_back(std::to_string(active->turn) + " " +
                                std::to_string(colony_nation(c)) + " colony " + colony_of(c));
        return 0;
    });
    for (const char *name :
         {"turn_indicator_fill", "sound_command", "music_change_mood", "music_event_mood",
          "first_event_show", "map_view_redraw", "screen_show_bytes"})
        fakes.take(name, 1);
    fakes.take("ai_turn_indicator_mark", 2);
    fakes.take("map_view_redraw_tile", 2);
    fakes.take("map_view_draw_area", 5);
    fakes.take("unit_animate_move", 7);
    // The voyages between Europe and America take no time here: a ship that sails from Europe
    // arrives at once on its power's arrival tile (or stays in Europe when there is none).
    // A new colony's name, without the names file: "Colony 1", "Colony 2", ...
    fakes.take("nation_next_colony_name", 2, [](const std::vector<u16> &a) -> u32 {
        const std::string name = "Colony " + std::to_string(++active->colonies_named);
        // The loop runs one past the last character to write the closing zero: "Colony 1" takes
        // nine bytes at the address in the second argument.
        for (std::size_t i = 0; i <= name.size(); ++i)
            ds_write8(static_cast<u16>(a[1] + i), i < name.size() ? static_cast<u8>(name[i]) : 0);
        return 0;
    });
    fakes.take("unit_sail_from_europe", 1, [](const std::vector<u16> &a) -> u32 {
        const i16 ship = static_cast<i16>(a[0]);
        const u16 n = unit_nation(static_cast<u16>(ship));
        const i16 x = nation_arrival_x(n), y = nation_arrival_y(n);
        active->trace.push_back(std::to_string(active->turn) + " " + std::to_string(n) + " sails " +
                                std::to_string(ship));
        // The trace line above is already written, so a ship that stays in Europe for want of an
        // inner water tile is still recorded as sailing.
        if (!call_map_is_inner_tile(x, y) || !call_map_is_water(x, y)) return 0;
        call_ship_lift_with_passengers(ship);
        call_unit_stack_move_to(ship, x, y);
        return 0;
    });
    unit_needs.unit_check_contacts = [](i16, i16, i16) {};
    natives_needs.unit_check_contacts = [](i16, i16, i16) {};
}

ai_harness::~ai_harness() {
    // These tables are global and the constructor replaced entries in them; without this the empty
    // contact checks would stay in force for later tests.
    unit_needs = unit_needs_default;
    natives_needs = natives_needs_default;
    active = nullptr;
}

void ai_harness::play_power(u16 nation) {
    call_nation_gather_statistics(nation);
    call_ai_nation_turn(nation);
}

void ai_harness::play(int turns) {
    for (int t = 0; t < turns; ++t, ++turn) {
        for (u16 n = 0; n < 4; ++n) play_power(n);
        // Raised only after the fourth power, so all four play under the same turn number. The
        // harness's own turn count is not reset here, and a second call carries on numbering the
        // trace where the first stopped.
        game_header_set_turn(static_cast<i16>(game_header_turn() + 1));
        // A new turn: every unit may move again.
        for (i16 u = 0; u < static_cast<i16>(ds_read16(UNIT_COUNT)); ++u)
            unit_set_moves_used(static_cast<u16>(u), 0);
    }
}

} // namespace kestu_test
