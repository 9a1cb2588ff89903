// A lean emulated PC for the game-side readers (packed files, text files, text building): the
// emulated DOS over a temporary game folder, the run-time's data and near heap, the readers'
// initial data, and the doubles of text_doubles.h for the modules not in the tree yet. The
// program's DOS block ends past the data segment, so DOS hands out blocks above it.
#pragma once

#include "crt_data.h"
#include "crt_file.h"
#include "crt_heap.h"
#include "crt_pc_fixture.h"
#include "dispatch.h"
#include "packed_file.h"
#include "text_doubles.h"
#include "text_file.h"

namespace reader_test {

constexpr u16 STACK_TOP = pc_test::CRT_STACK_TOP;

class reader_pc : public pc_test::crt_pc {
  protected:
    void before_runtime_data() override {
        cpu.ES = DOS_PSP_SEGMENT;
        cpu.BX = static_cast<u16>(0x2D00 - DOS_PSP_SEGMENT);
        cpu.AX = 0x4A00;
        dos_int21();
    }

    void SetUp() override {
        crt_pc::SetUp();
        packed_file_write_initial();
        text_file_write_initial();
        text_doubles_install();
    }
    void TearDown() override {
        text_doubles_remove();
        crt_pc::TearDown();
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
