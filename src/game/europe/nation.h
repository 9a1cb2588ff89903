// The European powers' records as the rest of the game reaches them (nation_record.h holds the
// layout): the new game's set-up, the selected power, gold with its clamp, founding fathers,
// relations between any two nations, the nations' names with the independence swap, and the
// powers' map colours.
#pragma once

#include "machine.h"
#include "nation_record.h"

// ---- other tables of the powers ----
constexpr u16 NATION_COLOURS = 0x0848;         // u8 per power: its map colour
constexpr u16 NATION_COLONISTS = 0x9410;       // u8 per power: colonists, a per-turn statistic
constexpr u16 NATION_TRIBE_RELATIONS = 0x59D8; // + 78 n + m: a tribe's relation bytes, n = 4-11
constexpr u16 NATION_TRIBE_ROW = 78;
constexpr u16 NATION_TRIBE_NAMES = 0x8D12;     // + 6 (n - 4): people name, adjective
constexpr u16 NATION_REBEL_ADJECTIVE = 0x2E44; // after independence: the player's power
constexpr u16 NATION_TORY_ADJECTIVE = 0x2E46;  // the crown's side
constexpr u16 NATION_REBEL_PEOPLE = 0x2E66;
constexpr u16 NATION_TORY_PEOPLE = 0x2E68;
constexpr i32 NATION_GOLD_MAX = 999999;
constexpr u8 NATION_TORY_COLOUR = 15;

// Treaty texts of the relation warnings (data segment).
constexpr u16 NATION_TEXT_TREATY_ON = 0x1B10;  // "Treaty on error"
constexpr u16 NATION_TEXT_TREATY_OFF = 0x1B20; // "Treaty off error"

// The selected power's number (european_nation_select).
inline u16 nation_selected() {
    return ds_read16(SELECTED_NATION_INDEX);
}

// Whether power n (0-3) is played by a person: controller byte 0.
bool nation_is_human(i16 n); // not a game function

// ---- queries ----
i32 nation_gold(i16 n);
u16 nation_has_founding_father(i16 n, i16 father);
u16 nation_lacks_founding_father(i16 n, i16 father);
u16 nation_count_fathers_in_category(i16 n, u8 category);
u16 nation_relation(i16 n, i16 m);
u16 nation_adjective(i16 n);
u16 nation_people_name(i16 n);
u16 nation_original_adjective(i16 n);
u16 nation_original_people_name(i16 n);

// ---- commands ----
void european_nations_init();
// Selects power n; AX = the near pointer to its record.
u16 european_nation_select(i16 n);
// Gold plus the amount, held within 0-999,999; the new gold.
i32 nation_add_gold(i16 n, i32 amount);
i32 nation_spend_gold(i16 n, i32 amount);
void status_append_nation_gold(i16 n);
void nation_set_founding_father(i16 n, i16 father, u16 on);
u16 nation_set_relation(i16 n, i16 m, u16 value);
u16 nations_add_relation_flags(i16 a, i16 b, u16 flags);
u16 nations_remove_relation_flags(i16 a, i16 b, u16 flags);
void nation_colors_reset();
void tory_nation_set_color();
