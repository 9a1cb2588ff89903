// Shared set-up for the interpreter tests: a clean machine, code at 2000:0100, a stack at
// 3000:FFF0, and hooks that record interrupts, port accesses, polls and calls into C.
#pragma once

#include "interp.h"
#include "process_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace interp_test {

constexpr u16 CODE_SEG = 0x2000;
constexpr u16 CODE_OFF = 0x0100;
constexpr u16 STACK_SEG = 0x3000;
constexpr u16 STACK_TOP = 0xFFF0;
constexpr u16 DATA_SEG = 0x4000;
constexpr u16 EXTRA_SEG = 0x5000;

inline std::vector<int> interrupts_raised;
inline std::vector<std::string> port_log;
inline int polls = 0;
inline std::vector<u8> bios_calls;

struct fake_thunk {
    u16 segment, offset;
    entry_thunk fn;
};
inline std::vector<fake_thunk> thunks;

inline void record_interrupt(u8 n) {
    interrupts_raised.push_back(n);
}
inline u8 fake_in(u16 port) {
    port_log.push_back("in " + std::to_string(port));
    return static_cast<u8>(port + 0x11);
}
inline void fake_out(u16 port, u8 value) {
    port_log.push_back("out " + std::to_string(port) + "=" + std::to_string(value));
}
inline void count_poll() {
    ++polls;
    cpu.irq_countdown = 2000;
}
inline dispatch_slot fake_lookup(u16 segment, u16 offset) {
    dispatch_slot slot{0, nullptr, nullptr};
    for (const fake_thunk &t : thunks)
        if (t.segment == segment && t.offset == offset) slot.exact = t.fn;
    return slot;
}
inline void fake_bios(u8 n) {
    bios_calls.push_back(n);
}
inline int no_sound(u16, u16) {
    return 0;
}
inline u16 no_files_segment() {
    return 0;
}
inline void no_trace(u16, u16) {}

// A clean machine with every outside module replaced by the recorders above.
inline void reset_machine() {
    std::memset(dos_memory, 0, sizeof dos_memory);
    cpu_reset_registers();
    cpu.SS = STACK_SEG;
    cpu.SP = STACK_TOP;
    cpu.DS = DATA_SEG;
    cpu.ES = EXTRA_SEG;
    interp_cs = CODE_SEG;
    interp_ip = CODE_OFF;
    interrupts_raised.clear();
    port_log.clear();
    bios_calls.clear();
    thunks.clear();
    polls = 0;
    interp_hooks.interrupt = record_interrupt;
    interp_hooks.in = fake_in;
    interp_hooks.out = fake_out;
    interp_hooks.poll = count_poll;
    interp_hooks.lookup = fake_lookup;
    interp_hooks.bios = fake_bios;
    interp_hooks.sound_dispatch = no_sound;
    interp_hooks.sound_files_segment = no_files_segment;
    interp_hooks.trace_call = no_trace;
}

inline void load_at(u16 seg, u16 off, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) mem_write8(seg, off++, b);
}
inline void load_code(std::initializer_list<u8> bytes) {
    load_at(CODE_SEG, CODE_OFF, bytes);
}

// A test of the interpreter: the hooks that reset_machine replaces go back to what it found.
class interp_machine : public ::testing::Test {
  protected:
    kestu_test::scoped_value<interp_hook_table> hooks{interp_hooks};
};

constexpr u16 ARITH = FLAG_CF | FLAG_PF | FLAG_AF | FLAG_ZF | FLAG_SF | FLAG_OF;

} // namespace interp_test
