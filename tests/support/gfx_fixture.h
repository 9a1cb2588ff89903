// A lean machine for the graphics modules' tests: cleared memory, the vga renderer, no C poll,
// a stack in the data segment, and small surfaces whose pixels lie at known segments.
#pragma once

#include "dispatch.h"
#include "process_state.h"
#include "renderer.h"
#include "surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestu_test {

class GfxTest : public ::testing::Test {
  protected:
    static constexpr u16 PIXELS = 0x3000; // surface pixels from 3000:0000
    static constexpr u16 STACK_TOP = 0xF000;

    void SetUp() override {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        as_found.set(renderer_current, &renderer_vga_ops);
        as_found.set(glue_poll_hook, [] {});
        cpu_reset_registers();
        cpu.DS = DATA_SEGMENT;
        cpu.SS = DATA_SEGMENT;
        cpu.SP = STACK_TOP;
        cpu.irq_countdown = 1 << 30;
    }
    void TearDown() override { as_found.restore(); }

    // A surface of w x h whose pixels start at segment:0.
    static dos_surface_value surface(u16 w, u16 h, u16 segment = PIXELS) {
        return {h, w, 0, segment};
    }
    static u8 pixel(const dos_surface_value &s, int x, int y) {
        return mem_read8(s.segment, static_cast<u16>(s.offset + y * s.width + x));
    }
    static void set_pixel(const dos_surface_value &s, int x, int y, u8 c) {
        mem_write8(s.segment, static_cast<u16>(s.offset + y * s.width + x), c);
    }
    // One row as a text of hex digits ('.' for 0), for small pixel tables.
    static std::string row(const dos_surface_value &s, int y) {
        std::string out;
        for (int x = 0; x < s.width; ++x) {
            const u8 c = pixel(s, x, y);
            out += c == 0 ? '.' : "0123456789abcdef"[c & 15];
        }
        return out;
    }
    static std::vector<std::string> rows(const dos_surface_value &s) {
        std::vector<std::string> out;
        for (int y = 0; y < s.height; ++y) out.push_back(row(s, y));
        return out;
    }
    // Pushes the stack words of a call (the last argument first) and a zero return address, as
    // the glue does, so that bodies that rewrite their argument words find them.
    void push_call(std::initializer_list<u16> words_lowest_first) {
        std::vector<u16> w(words_lowest_first);
        for (auto it = w.rbegin(); it != w.rend(); ++it) cpu_push16(*it);
        cpu_push16(0);
        cpu_push16(0);
    }
    u16 stack_word(u16 offset) const { return cpu_stack16(offset); }

    // The renderer and the poll hook as the test found them.
    kept_values as_found;
};

} // namespace kestu_test
