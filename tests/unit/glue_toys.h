// Toy game functions for the glue tests, one per glue family and result kind. Their rows are
// in glue_test_catalogue.txt; the generated glue lives in the test-only glue library.
#pragma once

#include "machine.h"

// What the toy bodies saw, for the tests to check.
struct toy_log_record {
    int calls;     // body calls of any toy
    u16 words[4];  // the last arguments seen
    u32 dword;     // toy_mix's d argument
    far_pointer p; // toy_mix's p argument
    u16 sp;        // SP when the body ran
};
extern toy_log_record toy_log;
void toy_log_clear(); // not a game function

u16 toy_mix(u16 a, u8 b, u32 c, far_pointer p);
u8 toy_byte(u16 a);
u32 toy_long(u16 lo, u16 hi);
far_pointer toy_far_ptr(u16 segment);
int toy_carry(u16 value);
void toy_compare(u16 a, u16 b);
void toy_count();
u16 toy_own();
void toy_handler();
void toy_unwinder(u16 segment, u16 offset);
// Reads its first argument from its own stack slot (SS:SP+4) and writes the second there.
u16 toy_framed(u16 a, u16 b);
u16 toy_collide_a();
u16 toy_collide_b();
u16 toy_alias();
u16 toy_in_overlay();
u16 toy_shadowed();
// At synthetic addresses: reachable from C only.
u16 toy_synthetic();
u16 toy_synthetic_twin();
// A text box that is not built yet (a placeholder) and a slot setter in the text boxes' forms,
// and a caller that goes through their wrappers: the text-box double's test.
u16 toy_show_section(u16 section);
void toy_set_number(u16 slot, u32 value);
// Sets number slot 0 to value, shows "TOYFIRST" and "TOYSECOND"; the first answer x 10 plus
// the second.
u16 toy_ask_twice(u16 value);
constexpr u16 TOY_FIRST_SECTION = 0xB100; // DS offsets of the section names
constexpr u16 TOY_SECOND_SECTION = 0xB110;
