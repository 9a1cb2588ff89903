// A machine whose run-time library works over the real DOS services: interrupt 21h at its BIOS
// stub, the run-time's data at its initial values, a near heap with room for stream buffers,
// and no C poll (no window exists).
#pragma once

#include "crt_data.h"
#include "crt_heap.h"
#include "dispatch.h"
#include "pc_fixture.h"

namespace pc_test {

constexpr u16 CRT_STACK_TOP = 0xC000;

inline void crt_no_poll() {
    glue_poll_counter = 32;
}

class crt_pc : public pc {
  protected:
    // Runs after the DOS machine is set up and before the run-time's data is written.
    virtual void before_runtime_data() {}

    void SetUp() override {
        pc::SetUp();
        // Interrupt 21h at its stub: cpu_interrupt hands it to the BIOS dispatch, then to DOS.
        mem_write16(0, 0x21 * 4, 0x21);
        mem_write16(0, 0x21 * 4 + 2, BIOS_SEGMENT);
        as_found.set(crt_int21, [] { cpu_interrupt(0x21); });
        as_found.set(glue_poll_hook, crt_no_poll);
        glue_poll_counter = 32;
        before_runtime_data();
        cpu.DS = cpu.ES = cpu.SS = DATA_SEGMENT;
        cpu.SP = CRT_STACK_TOP;
        crt_data_write_initial();
        ds_write8(CRT_DOS_VERSION, 5);
        for (u16 h = 0; h < 3; ++h)
            crt_set_handle_flags(h, static_cast<u8>(crt_handle_flags(h) | CRT_HANDLE_DEVICE));
        // A near heap with room for the stream buffers without asking DOS for more.
        ds_write16(CRT_HEAP_BLOCK_END, 0xDFFF);
        ds_write8(CRT_HEAP_FLAGS, CRT_HEAP_MAY_GROW | CRT_HEAP_FROM_PSP);
        ds_write16(0xC100, CRT_HEAP_END_MARKER);
        ds_write16(CRT_HEAP_FIRST, 0xC100);
        ds_write16(CRT_HEAP_ROVER, 0xC100);
        ds_write16(CRT_HEAP_MARKER, 0xC100);
        ds_write16(CRT_HEAP_END, 0xC102);
    }
};

} // namespace pc_test
