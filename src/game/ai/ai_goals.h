// The computer players' goal tables: per power 64 goals (rebuilt every computer turn) and 16
// local goals (kept from turn to turn), and the one table of 16 shipping candidates.
//
//   DS:98B0h + 256n  64 goals of power n, 4 bytes each: x, y, kind (FFh empty), priority
//   DS:9EAAh + 64n   16 local goals of power n, same layout
//   DS:A0DCh         16 candidates, 6 bytes each: colony (i16, negative empty), score (i16),
//                    holds needed, soldiers flag
// Used entries stand in order of falling priority (score); an empty entry ranks below any.
#pragma once

#include "machine.h"

constexpr u16 AI_GOALS = 0x98B0;
constexpr u16 AI_GOALS_PER_POWER = 64;
constexpr u16 AI_LOCAL_GOALS = 0x9EAA;
constexpr u16 AI_LOCAL_GOALS_PER_POWER = 16;
constexpr u16 AI_CANDIDATES = 0xA0DC;
constexpr u16 AI_CANDIDATE_COUNT = 16;
constexpr u16 AI_CANDIDATE_SIZE = 6;
constexpr u8 AI_GOAL_EMPTY = 0xFF;

enum ai_goal_kind : u8 {
    AI_GOAL_AT_SEA = 0,
    AI_GOAL_CARRYING = 1,
    AI_GOAL_ESCORTING = 2,
    AI_GOAL_DEFENDING = 3,
    AI_GOAL_ATTACKING = 4,
    AI_GOAL_EXPLORING = 5,
    AI_GOAL_SETTLING = 6,
    AI_GOAL_INVADING = 7,
};

inline u16 ai_goal_offset(u16 power, u16 index) {
    return static_cast<u16>(AI_GOALS + 256 * power + 4 * index);
}
inline u16 ai_local_goal_offset(u16 power, u16 index) {
    return static_cast<u16>(AI_LOCAL_GOALS + 64 * power + 4 * index);
}
inline u16 ai_candidate_offset(u16 index) {
    return static_cast<u16>(AI_CANDIDATES + AI_CANDIDATE_SIZE * index);
}

// Empties goal entry index of the power (kind FFh, priority 0).
void ai_goal_clear(u16 power, u16 index);
// Empties every local goal of that kind within distance of (x, y).
void ai_local_goals_clear_near(u16 power, u16 kind, i16 x, i16 y, i16 distance);
// Moves the goals from index on one place down (the last falls out); index at most 62.
void ai_goals_make_room(u16 power, u16 index);
void ai_local_goals_make_room(u16 power, u16 index);
void ai_candidates_make_room(u16 index);
// The highest priority (at least 0) of the power's goals at (x, y) of that kind.
i16 ai_goal_priority(u16 power, i16 x, i16 y, u16 kind);
// Inserts a goal (a local goal) after the strategy's adjustment of its priority.
void ai_goal_add(u16 power, i16 x, i16 y, u16 kind, i16 priority);
void ai_local_goal_add(u16 power, i16 x, i16 y, u16 kind, i16 priority);
// Inserts a candidate colony in order of falling score.
void ai_candidate_add(i16 colony, i16 score, u16 holds, u16 soldiers);
// Marks all 16 candidates empty.
void ai_candidates_clear();
// Rebuilds the power's goal table from its local goals.
void ai_goals_reset_from_local(u16 power);
// Empties all 16 local goals of the power.
void ai_local_goals_clear(u16 power);
