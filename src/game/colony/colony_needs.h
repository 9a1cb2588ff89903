// What the colony model calls in other game modules: the map layers' tile
// accessors, the unit table and trade routes, the European powers, the natives, the text boxes,
// the colony screen's job-change approval, and the production and storage operations of the
// colony turn. Every such call goes through the table colony_needs, so the tests can put
// doubles in its place; its default entries (colony_needs.cpp) are the providers' call
// wrappers.
#pragma once

#include "machine.h"

struct colony_needs_table {
    // ---- the world map (the four layers; no bounds test unless named) ----
    u16 (*map_is_inner_tile)(i16 x, i16 y);
    u16 (*map_is_water)(i16 x, i16 y);
    u8 (*map_flags)(i16 x, i16 y);
    void (*map_set_flags)(i16 x, i16 y, u8 bits, u16 set);
    u8 (*map_region)(i16 x, i16 y);
    i16 (*map_land_region)(i16 x, i16 y);       // -1 on water and off the inner map
    i16 (*map_colony_nation)(i16 x, i16 y);     // 0-3 on a colony, else -1
    i16 (*map_unit_nation)(i16 x, i16 y);       // -1: no units
    i16 (*map_settlement_nation)(i16 x, i16 y); // -1: no settlement
    void (*map_set_occupant_nation)(i16 x, i16 y, i16 nation);
    u8 (*map_visibility)(i16 x, i16 y);
    u16 (*map_has_rumour)(i16 x, i16 y);
    i16 (*map_special_resource)(i16 x, i16 y); // -1: none
    i16 (*map_distance)(i16 dx, i16 dy);
    u16 (*map_offset_within_radius)(i16 dx, i16 dy, i16 level);
    void (*colony_reveal_area)(i16 colony, i16 nation);
    // ---- the unit table and trade routes ----
    i16 (*unit_stack_at)(i16 x, i16 y); // first unit on the tile, -1 none
    i16 (*unit_next_on_tile)(i16 unit); // -1 after the last
    u16 (*unit_can_join_colony)(i16 unit);
    i16 (*unit_create)(i16 type, i16 nation, i16 x, i16 y); // -1 when the table is full
    void (*unit_delete)(i16 unit);
    void (*unit_use_up_moves)(i16 unit);
    void (*unit_set_seen_by)(i16 unit, i16 nation);
    void (*trade_route_select)(i16 route);
    void (*trade_route_select_stop)(i16 stop);
    void (*trade_route_delete_stop)(i16 stop); // of the selected route
    // ---- the European powers ----
    u16 (*nation_has_founding_father)(i16 nation, i16 father);
    i32 (*nation_gold)(i16 nation);
    void (*nation_spend_gold)(i16 nation, i32 amount);
    u8 (*nation_relation)(i16 nation, i16 other);
    // ---- the natives ----
    // Selects the nearest village of the tribe (-1 any) in the land region (-1 any): its index
    // at DS:8D4Ch, record pointer DS:8D4Ah, its tribe's index DS:8D52h and record pointer
    // DS:8D4Eh, the distance at DS:8DB8h. Returns the village, -1 none.
    i16 (*village_find_nearest)(i16 x, i16 y, i16 tribe, i16 region);
    i16 (*village_land_price)(i16 village, i16 nation, i16 x, i16 y);
    void (*tribe_change_alarm)(i16 tribe, i16 nation, i16 amount, i16 flag);
    i16 (*tribe_settlement_class)(i16 tribe);
    // ---- the text boxes (section: the near offset of its name) ----
    void (*message_show_game_text)(u16 section);
    // ---- the colony screen ----
    i16 (*selected_colony_approve_job_change)(i16 colonist, i16 job);
    // ---- production and storage of the selected colony (the colony turn) ----
    void (*selected_colony_update)();
    void (*selected_colony_set_export)(i16 good, i16 on);
    i16 (*selected_colony_storage_capacity)();
    i16 (*selected_colony_place_colonist_on_best_tile)(i16 colonist, i16 job);
};
extern colony_needs_table colony_needs;

// The entries as the program runs them: the providers' call wrappers.
extern const colony_needs_table colony_needs_default;
