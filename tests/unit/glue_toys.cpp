// Bodies of the toy game functions of the glue tests.
#include "glue_toys.h"

#include "dispatch.h"
#include "glue_glue_toys.h"
#include "placeholder.h"

toy_log_record toy_log;

namespace {

void seen(u16 a, u16 b = 0) {
    ++toy_log.calls;
    toy_log.words[0] = a;
    toy_log.words[1] = b;
    toy_log.sp = cpu.SP;
}

} // namespace

void toy_log_clear() {
    toy_log = {};
}

u16 toy_mix(u16 a, u8 b, u32 c, far_pointer p) {
    seen(a, b);
    toy_log.dword = c;
    toy_log.p = p;
    return static_cast<u16>(a + b);
}

u8 toy_byte(u16 a) {
    seen(a);
    return static_cast<u8>(a + 1);
}

u32 toy_long(u16 lo, u16 hi) {
    seen(lo, hi);
    return (static_cast<u32>(hi) << 16) | lo;
}

far_pointer toy_far_ptr(u16 segment) {
    seen(segment);
    return far_make(segment, 0x1234);
}

int toy_carry(u16 value) {
    seen(value);
    return value > 100;
}

void toy_compare(u16 a, u16 b) {
    seen(a, b);
    flags_set_compare16(a, b);
}

void toy_count() {
    seen(0);
}

// Carries its own glue: reads its word argument from the stack and removes the return address.
u16 toy_own() {
    glue_poll();
    const u16 a = cpu_stack16(4);
    seen(a);
    cpu.AX = static_cast<u16>(a * 2);
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}

u16 toy_framed(u16 a, u16 b) {
    seen(a, b);
    toy_log.words[2] = cpu_stack16(4);
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 4), b);
    return cpu_stack16(4);
}

// Records its interrupt frame (IP, CS) and the IF flag it was entered with.
void toy_handler() {
    seen(cpu_stack16(0), cpu_stack16(2));
    toy_log.words[2] = cpu.flags.IF;
    cpu.BX = 0x4321;
}

// Far-calls segment:offset from C, as the run-time's exit procedures do.
void toy_unwinder(u16 segment, u16 offset) {
    seen(segment, offset);
    cpu_push16(0x0E2D); // a return address of its own
    cpu_push16(0x9999);
    cpu_far_call(segment, offset);
}

u16 toy_collide_a() {
    seen(0xA);
    return 0xA;
}

u16 toy_collide_b() {
    seen(0xB);
    return 0xB;
}

u16 toy_alias() {
    seen(0xA11A);
    return 0xA11A;
}

u16 toy_in_overlay() {
    seen(0x0E);
    return 0x0E;
}

u16 toy_shadowed() {
    seen(0x5D);
    return 0x5D;
}

u16 toy_synthetic() {
    seen(0x5E);
    return 0x5E;
}

u16 toy_synthetic_twin() {
    seen(0x5F);
    return 0x5F;
}

u16 toy_show_section(u16) {
    placeholder_stop("toy_show_section"); // has no C function yet
}

void toy_set_number(u16, u32) {
    placeholder_stop("toy_set_number"); // has no C function yet
}

u16 toy_ask_twice(u16 value) {
    mem_write_block(DATA_SEGMENT, TOY_FIRST_SECTION, "TOYFIRST", 9);
    mem_write_block(DATA_SEGMENT, TOY_SECOND_SECTION, "TOYSECOND", 10);
    call_toy_set_number(0, value);
    const u16 first = call_toy_show_section(TOY_FIRST_SECTION);
    const u16 second = call_toy_show_section(TOY_SECOND_SECTION);
    return static_cast<u16>(first * 10 + second);
}
