// Runs a flat .COM image under the interpreter without the DOS module: the image is loaded at
// COM_SEGMENT:0100h with CS = DS = ES = SS, SP = FFFEh and a zero word pushed, as DOS does.
// Interrupt 21h function 4Ch ends the program (the hook throws com_exit); any other interrupt
// is recorded and otherwise ignored. Polls only reload the counter.
#pragma once

#include "interp.h"

#include <cstdio>
#include <string>
#include <vector>

namespace interp_com {

constexpr u16 COM_SEGMENT = 0x2000;

struct com_exit {
    int code;
};

inline std::vector<u8> other_interrupts;

inline void com_interrupt(u8 n) {
    if (n == 0x21 && cpu_ah() == 0x4C) throw com_exit{cpu_al()};
    other_interrupts.push_back(n);
}
inline void com_poll() {
    cpu.irq_countdown = 2000;
}

// Loads the flat image of tests/dos/<base>.asm (NAME.COM, or NAME.EXE while the build names
// every image .EXE: both are nasm -f bin output); false when it cannot be read.
inline bool com_load(const char *base) {
    const std::string stem = std::string(KESTU_TEST_DOS_DIR) + "/" + base;
    std::FILE *f = std::fopen((stem + ".COM").c_str(), "rb");
    if (!f) f = std::fopen((stem + ".EXE").c_str(), "rb");
    if (!f) return false;
    const std::size_t n = std::fread(dos_memory + mem_linear(COM_SEGMENT, 0x100), 1, 0xFE00, f);
    std::fclose(f);
    return n > 0;
}

// Runs the loaded program to its int 21h/4Ch; returns the exit code.
inline int com_run() {
    cpu_reset_registers();
    cpu.DS = cpu.ES = cpu.SS = COM_SEGMENT;
    cpu.SP = 0xFFFE;
    mem_write16(COM_SEGMENT, 0xFFFE, 0);
    other_interrupts.clear();
    interp_hooks.interrupt = com_interrupt;
    interp_hooks.poll = com_poll;
    try {
        interp_run(COM_SEGMENT, 0x100);
    } catch (const com_exit &e) {
        return e.code;
    }
    return -1; // returned from level 0 instead of exiting
}

} // namespace interp_com
