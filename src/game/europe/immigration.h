// Immigration: the three colonists waiting on each power's docks, the crosses that bring one
// over for free, the recruits bought for gold, and a power's turn in Europe (the market's pass,
// the crosses and the immigrant, then the king's tax and war events).
#pragma once

#include "machine.h"

constexpr u16 IMMIGRATION_TEXT_LOSTCITY0 = 0x1B43;     // "LOSTCITY0"
constexpr u16 IMMIGRATION_TEXT_RECRUITCHOOSE = 0x1B4D; // "RECRUITCHOOSE"
constexpr u16 IMMIGRATION_TEXT_RECRUIT = 0x1B5B;       // "RECRUIT"
constexpr u16 IMMIGRATION_TEXT_UNREST = 0x1B63;        // "UNREST"
constexpr u16 IMMIGRATION_TEXT_TUTORIAL5 = 0x1B6A;     // "TUTORIAL5"
constexpr u16 IMMIGRATION_EUROPE_REQUEST = 0x014C;     // i16: open the Europe screen
constexpr u16 IMMIGRATION_JOB_NAMES = 0x8EA4;          // + 8 s: the specialty's name
constexpr u16 IMMIGRATION_RECRUITS_MAX = 180;
constexpr u8 SPECIALTY_FREE_COLONIST = 28;
constexpr u8 SPECIALTY_COLONIST = 19;

// ---- queries ----
// Crosses needed for power n's next immigrant; the crosses gained this turn go to the word at
// the near address gain.
i16 nation_crosses_needed(i16 n, u16 gain);
// The specialty of a new waiting colonist of the selected power (0: the weighted draw first).
u8 europe_random_immigrant(u16 expert);

// ---- commands ----
// The selected power takes one of its waiting colonists: from a rumour, by crosses (the
// player picks), or paid for (both 0).
void europe_recruit(u16 from_rumour, u16 free_by_crosses);
void nation_europe_turn(i16 n);
