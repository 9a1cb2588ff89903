// A lean emulated PC for the game-side readers (packed files, text files, text building): the
// emulated DOS over a temporary game folder, the run-time's data and near heap, the readers'
// initial data, and the doubles of text_doubles.h for the modules not in the tree yet. The
// program's DOS block ends past the data segment, so DOS hands out blocks above it.
#pragma once

#include "crt_data.h"
#include "crt_file.h"
#include "crt_heap.h"
#include "dispatch.h"
#include "packed_file.h"
#include "pc_fixture.h"
#include "text_doubles.h"
#include "text_file.h"

namespace reader_test {

constexpr u16 STACK_TOP = 0xC000;

inline void no_poll() {
    glue_poll_counter = 32;
}

class reader_pc : public pc_test::pc {
  protected:
    void (*saved_int21)() = nullptr;
    void (*saved_poll)() = nullptr;

    void SetUp() override {
        pc::SetUp();
        mem_write16(0, 0x21 * 4, 0x21);
        mem_write16(0, 0x21 * 4 + 2, BIOS_SEGMENT);
        saved_int21 = crt_int21;
        crt_int21 = [] { cpu_interrupt(0x21); };
        saved_poll = glue_poll_hook;
        glue_poll_hook = no_poll;
        glue_poll_counter = 32;
        cpu.ES = DOS_PSP_SEGMENT;
        cpu.BX = static_cast<u16>(0x2D00 - DOS_PSP_SEGMENT);
        cpu.AX = 0x4A00;
        dos_int21();
        cpu.DS = cpu.ES = cpu.SS = DATA_SEGMENT;
        cpu.SP = STACK_TOP;
        crt_data_write_initial();
        packed_file_write_initial();
        text_file_write_initial();
        ds_write8(CRT_DOS_VERSION, 5);
        for (u16 h = 0; h < 3; ++h)
            crt_set_handle_flags(h, static_cast<u8>(crt_handle_flags(h) | CRT_HANDLE_DEVICE));
        ds_write16(CRT_HEAP_BLOCK_END, 0xDFFF);
        ds_write8(CRT_HEAP_FLAGS, CRT_HEAP_MAY_GROW);
        ds_write16(0xC100, CRT_HEAP_END_MARKER);
        ds_write16(CRT_HEAP_FIRST, 0xC100);
        ds_write16(CRT_HEAP_ROVER, 0xC100);
        ds_write16(CRT_HEAP_MARKER, 0xC100);
        ds_write16(CRT_HEAP_END, 0xC102);
        text_doubles_install();
    }
    void TearDown() override {
        text_doubles_remove();
        crt_int21 = saved_int21;
        glue_poll_hook = saved_poll;
        pc::TearDown();
    }

    static void put(u16 at, const std::string &s) {
        mem_write_block(DATA_SEGMENT, at, s.c_str(), static_cast<u32>(s.size() + 1));
    }
    static std::string text(u16 at) {
        std::string s;
        for (u16 p = at; ds_read8(p) != 0 && s.size() < 0x1000; p = static_cast<u16>(p + 1))
            s.push_back(static_cast<char>(ds_read8(p)));
        return s;
    }
    static std::string far_text(far_pointer p) {
        std::string s;
        for (u16 i = 0; far_read8(far_add(p, i)) != 0 && s.size() < 0x1000; ++i)
            s.push_back(static_cast<char>(far_read8(far_add(p, i))));
        return s;
    }
};

} // namespace reader_test
