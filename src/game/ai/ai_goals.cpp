/*
 * Keeps ranked lists in the data segment: goals and local goals for each power, and one list of
 * shipping candidates. An insertion walks from the top to the first empty or lower-ranked entry,
 * shifts the rest down and writes there, so the last entry falls out of a full list. New goals
 * first pass the strategy's adjustment, which can change or drop them. Local goals are copied into
 * the goal list without it, because they were adjusted when they were added. That copy empties the
 * goal list first, so it has to run before new goals are added.
 */
#include "ai_goals.h"

#include "ai_strategy.h"
#include "glue_map.h"

#include <algorithm>

namespace {

// One goal table: its first entry and its number of entries.
struct goal_table {
    u16 base;
    u16 entries;
};

goal_table goals_of(u16 power) {
    return {ai_goal_offset(power, 0), AI_GOALS_PER_POWER};
}
goal_table local_goals_of(u16 power) {
    return {ai_local_goal_offset(power, 0), AI_LOCAL_GOALS_PER_POWER};
}

// The coordinates keep their old values, so only the kind tells a reader that the entry is unused.
void empty_entry(u16 at) {
    ds_write16(static_cast<u16>(at + 2), 0x00FF); // kind FFh, priority 0 in one word
}

// Copies from the end towards index so that no entry is overwritten before it has been moved. With
// 16 entries and index 14 only entry 14 moves, to 15; index 15 moves nothing and the caller
// overwrites the last entry. The entry at index keeps its old bytes until the caller fills it.
void make_room(u16 base, u16 entries, u16 size, u16 index) {
    if (index > entries - 2) return;
    for (u16 i = static_cast<u16>(entries - 1); i > index; --i)
        for (u16 b = 0; b < size; ++b)
            ds_write8(static_cast<u16>(base + size * i + b),
                      ds_read8(static_cast<u16>(base + size * (i - 1) + b)));
}

// The insertion rule shared by both goal tables (no strategy adjustment).
void insert_goal(goal_table t, i16 x, i16 y, u8 kind, i8 priority) {
    // An equal goal of the same or higher priority makes the new one redundant. A weaker one
    // stays, so the same place and kind can stand in the table twice.
    for (u16 i = 0; i < t.entries; ++i) {
        const u16 at = static_cast<u16>(t.base + 4 * i);
        if (static_cast<i8>(ds_read8(at)) == static_cast<i8>(x) &&
            static_cast<i8>(ds_read8(static_cast<u16>(at + 1))) == static_cast<i8>(y) &&
            ds_read8(static_cast<u16>(at + 2)) == kind &&
            static_cast<i8>(ds_read8(static_cast<u16>(at + 3))) >= priority)
            return;
    }
    // A full table without a weaker goal drops the new one silently.
    for (u16 i = 0; i < t.entries; ++i) {
        const u16 at = static_cast<u16>(t.base + 4 * i);
        if (static_cast<i8>(ds_read8(static_cast<u16>(at + 3))) < priority ||
            ds_read8(static_cast<u16>(at + 2)) == AI_GOAL_EMPTY) {
            make_room(t.base, t.entries, 4, i);
            ds_write8(at, static_cast<u8>(x));
            ds_write8(static_cast<u16>(at + 1), static_cast<u8>(y));
            ds_write8(static_cast<u16>(at + 2), kind);
            ds_write8(static_cast<u16>(at + 3), static_cast<u8>(priority));
            return;
        }
    }
}

// The knob that scales a goal kind's priority under a strategy, -1 for none.
int knob_of_kind(u16 kind) {
    switch (kind) {
    case AI_GOAL_AT_SEA: return AI_KNOB_NAVAL_PRIORITY;
    case AI_GOAL_CARRYING: return AI_KNOB_SETTLE_PRIORITY;
    case AI_GOAL_DEFENDING: return AI_KNOB_DEFEND_PRIORITY;
    case AI_GOAL_ATTACKING: return AI_KNOB_ATTACK_PRIORITY;
    case AI_GOAL_INVADING: return AI_KNOB_CAPTURE_PRIORITY;
    default: return -1;
    }
}

// The strategy's adjustment of a new goal's priority; false drops the goal.
bool adjusted_priority(u16 power, i16 x, i16 y, u16 kind, i16 priority, i8 &out) {
    i32 p = static_cast<i8>(priority);
    if (ai_strategy_applies(static_cast<int>(power))) {
        const int knob = knob_of_kind(kind);
        if (knob >= 0) {
            const i32 v = ai_knob_value(static_cast<int>(power), knob);
            // A knob of 0 switches the kind off and 100 leaves the priority alone. Other values
            // scale it but never below 1: 3 at 50 gives 1, and 1 at 50 gives 0, which is raised to
            // 1.
            if (v == 0) return false;
            if (v != 100) p = p * v / 100;
            if (p < 2) p = 1;
        }
        p = ai_strategy_decide(static_cast<int>(power), AI_DECIDE_GOAL_PRIORITY, p,
                               static_cast<int>(kind), x * 256 + y);
    }
    if (p < 1) return false;
    // The table holds the priority as a signed byte; a larger value would turn negative.
    out = static_cast<i8>(std::min<i32>(p, 127));
    return true;
}

} // namespace

void ai_goal_clear(u16 power, u16 index) {
    empty_entry(ai_goal_offset(power, index));
}

void ai_local_goals_clear_near(u16 power, u16 kind, i16 x, i16 y, i16 distance) {
    for (u16 i = 0; i < AI_LOCAL_GOALS_PER_POWER; ++i) {
        const u16 at = ai_local_goal_offset(power, i);
        if (ds_read8(static_cast<u16>(at + 2)) != kind) continue;
        const i16 d = static_cast<i16>(
            call_map_distance_between(x, y, static_cast<i8>(ds_read8(at)),
                                      static_cast<i8>(ds_read8(static_cast<u16>(at + 1)))));
        // Entries are emptied in place and nothing moves up, so gaps can lie between used entries.
        if (d <= distance) empty_entry(at);
    }
}

void ai_goals_make_room(u16 power, u16 index) {
    make_room(ai_goal_offset(power, 0), AI_GOALS_PER_POWER, 4, index);
}

void ai_local_goals_make_room(u16 power, u16 index) {
    make_room(ai_local_goal_offset(power, 0), AI_LOCAL_GOALS_PER_POWER, 4, index);
}

void ai_candidates_make_room(u16 index) {
    make_room(AI_CANDIDATES, AI_CANDIDATE_COUNT, AI_CANDIDATE_SIZE, index);
}

i16 ai_goal_priority(u16 power, i16 x, i16 y, u16 kind) {
    // The search covers the whole table because the same place and kind can be stored more than
    // once.
    i16 best = 0;
    for (u16 i = 0; i < AI_GOALS_PER_POWER; ++i) {
        const u16 at = ai_goal_offset(power, i);
        if (static_cast<i8>(ds_read8(at)) == static_cast<i8>(x) &&
            static_cast<i8>(ds_read8(static_cast<u16>(at + 1))) == static_cast<i8>(y) &&
            ds_read8(static_cast<u16>(at + 2)) == static_cast<u8>(kind))
            best = std::max<i16>(best, static_cast<i8>(ds_read8(static_cast<u16>(at + 3))));
    }
    return best;
}

void ai_goal_add(u16 power, i16 x, i16 y, u16 kind, i16 priority) {
    i8 p = 0;
    if (adjusted_priority(power, x, y, kind, priority, p))
        insert_goal(goals_of(power), x, y, static_cast<u8>(kind), p);
}

void ai_local_goal_add(u16 power, i16 x, i16 y, u16 kind, i16 priority) {
    i8 p = 0;
    if (adjusted_priority(power, x, y, kind, priority, p))
        insert_goal(local_goals_of(power), x, y, static_cast<u8>(kind), p);
}

void ai_candidate_add(i16 colony, i16 score, u16 holds, u16 soldiers) {
    // The colony is not compared with those already listed, so adding it twice lists it twice.
    for (u16 i = 0; i < AI_CANDIDATE_COUNT; ++i) {
        const u16 at = ai_candidate_offset(i);
        if (static_cast<i16>(ds_read16(at)) < 0 ||
            static_cast<i16>(ds_read16(static_cast<u16>(at + 2))) < score) {
            ai_candidates_make_room(i);
            ds_write16(at, static_cast<u16>(colony));
            ds_write16(static_cast<u16>(at + 2), static_cast<u16>(score));
            ds_write8(static_cast<u16>(at + 4), static_cast<u8>(holds));
            ds_write8(static_cast<u16>(at + 5), static_cast<u8>(soldiers));
            return;
        }
    }
}

void ai_candidates_clear() {
    // The old score and flags stay behind, but an insertion tests the sign of the colony before it
    // looks at the score.
    for (u16 i = 0; i < AI_CANDIDATE_COUNT; ++i) ds_write16(ai_candidate_offset(i), 0xFFFF);
}

void ai_goals_reset_from_local(u16 power) {
    for (u16 i = 0; i < AI_GOALS_PER_POWER; ++i) empty_entry(ai_goal_offset(power, i));
    for (u16 i = 0; i < AI_LOCAL_GOALS_PER_POWER; ++i) {
        const u16 at = ai_local_goal_offset(power, i);
        const u8 kind = ds_read8(static_cast<u16>(at + 2));
        // Skips empty entries, whose kind FFh has the top bit set.
        if (kind & 0x80) continue;
        insert_goal(goals_of(power), static_cast<i8>(ds_read8(at)),
                    static_cast<i8>(ds_read8(static_cast<u16>(at + 1))), kind,
                    static_cast<i8>(ds_read8(static_cast<u16>(at + 3))));
    }
}

void ai_local_goals_clear(u16 power) {
    for (u16 i = 0; i < AI_LOCAL_GOALS_PER_POWER; ++i) empty_entry(ai_local_goal_offset(power, i));
}
