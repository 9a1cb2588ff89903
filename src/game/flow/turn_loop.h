// The turn loop: the rounds of the natives and the four European powers, the calendar, the
// autosaves, the end-of-game test and the demonstration with its periodic restart.
#pragma once

#include "machine.h"

// The text sections of the turn loop and the end test, and the trial's end reason
// (data_segment.ledger). LOSING, WARN and SOONRETIRING are completed with a digit.
constexpr u16 FLOW_TEXT_SCORED = 0x2030;
constexpr u16 FLOW_TEXT_TIMECHANGE = 0x2037;
constexpr u16 FLOW_TEXT_MULTINEXT = 0x2042;
constexpr u16 FLOW_TEXT_GAME_OVER = 0x204C;
constexpr u16 FLOW_TEXT_LOSENOCOLONIES = 0x2056;
constexpr u16 FLOW_TEXT_WINNING = 0x2065;
constexpr u16 FLOW_TEXT_KINGLOSE = 0x206D;
constexpr u16 FLOW_TEXT_KINGWIN = 0x2076;
constexpr u16 FLOW_TEXT_LOSING = 0x207E;
constexpr u16 FLOW_TEXT_WARN = 0x2085;
constexpr u16 FLOW_TEXT_SOONRETIRING = 0x208A;
constexpr u16 FLOW_TEXT_RETIRING = 0x2097;
constexpr u16 FLOW_TEXT_RETIRING2 = 0x20A0;

constexpr u16 FLOW_FIRST_EVENT_COUNTER = 0x0150; // i16: the demonstration's next first event
constexpr u16 FLOW_MARKET_SELL_PRICES = 0x84BC;  // 4 x 16 u8
constexpr u16 FLOW_MAP_WIDTH = 0x853A;
constexpr u16 FLOW_MAP_HEIGHT = 0x853C;
constexpr u16 FLOW_MAP_CURSOR_X = 0x8540;
constexpr u16 FLOW_MAP_CURSOR_Y = 0x853E;
constexpr u16 FLOW_VIEW_CENTRE_X = 0x017C;
constexpr u16 FLOW_VIEW_CENTRE_Y = 0x017E;
constexpr u16 FLOW_INPUT_MOUSE_X = 0x07E8;
constexpr u16 FLOW_INPUT_MOUSE_Y = 0x07EA;

constexpr u8 FLOW_STATE_SCORE_DEALT = 0x10; // state_flags bit 4: the final score was dealt with
constexpr u16 FLOW_MUSIC_MOOD_FINAL = 3;    // the mood of the final score and of victory

constexpr u16 FLOW_SLOT_DEMO = 5;
constexpr u16 FLOW_SLOT_DECADE = 8;
constexpr u16 FLOW_SLOT_TURN = 9;
constexpr u16 FLOW_SLOT_END = 10;
constexpr i16 FLOW_YEAR_OF_SEASONS = 1600; // two turns a year from here on
constexpr i16 FLOW_DEMO_LAST_YEAR = 1726;  // the demonstration restarts from here on
constexpr u32 FLOW_DEMO_TICKS = 14400;     // ... or after this many clock ticks

// The game from the opening menu's start or load until it ends, the player quits or the
// demonstration restarts.
void game_loop();
// Saves the game before the human's turn: slot 8 on a decade's spring from the third turn on,
// else slot 9.
void game_autosave();
