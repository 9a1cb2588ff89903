// Texts of the colony screen built on the emulated stack, as the game builds them in its stack
// frames: every append is bounded by the buffer, so names that a game folder's NAMES.TXT makes
// long are cut instead of running over the frame. Host-side helpers, not game functions.
#pragma once

#include "glue_text_file.h"
#include "machine.h"

#include <cstdio>
#include <string>

class colony_screen_text {
  public:
    explicit colony_screen_text(u16 bytes) : frame(bytes), capacity(bytes) {
        mem_write8(cpu.SS, frame.at(), 0);
    }
    // Appends as much of the text as the buffer holds with its NUL.
    void add(const std::string &text) {
        for (char c : text) {
            if (length + 1 >= capacity) break;
            mem_write8(cpu.SS, frame.at(length++), static_cast<u8>(c));
        }
        mem_write8(cpu.SS, frame.at(length), 0);
    }
    void add_far(far_pointer text) {
        std::string s;
        for (u16 i = 0; i < capacity; ++i) {
            const u8 c = far_read8(far_add(text, i));
            if (c == 0) break;
            s += static_cast<char>(c);
        }
        add(s);
    }
    // The string-table entry n.
    void add_entry(u16 n) { add_far(call_string_table_entry_far(n)); }
    // The entry whose number stands in the word at DS:at.
    void add_label(u16 at) { add_entry(ds_read16(at)); }
    void add_number(long v) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%ld", v);
        add(digits);
    }
    u16 near() const { return frame.at(); }
    far_pointer far() const { return frame.far(); }
    u16 size() const { return length; }
    std::string text() const {
        std::string s;
        for (u16 i = 0; i < length; ++i) s += static_cast<char>(mem_read8(cpu.SS, frame.at(i)));
        return s;
    }

  private:
    stack_frame frame;
    u16 capacity;
    u16 length = 0;
};
