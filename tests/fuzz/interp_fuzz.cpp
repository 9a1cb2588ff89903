// The x86 interpreter on any code in DOS-program mode, with the BIOS and DOS services behind
// its interrupts and the machine poll (timer, keys, mouse) between its instructions. The
// emulated program may stop the machine; the host must neither crash nor hang. Each input runs
// for a bounded number of instructions: the emulated PC's quit.
#include "fuzz_support.h"

#include "bios.h"
#include "dos.h"
#include "interp.h"
#include "machine_boot.h"
#include "poll.h"
#include "renderer.h"
#include "settings.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr u16 CODE_SEGMENT = 0x1000;
constexpr u16 CODE_OFFSET = 0x0100;
// Each input runs for at most this many instructions (checked at the polls, which come every
// 64 poll points here instead of 2000, or after 65536 instructions without one) and this many
// host clock readings of the waiting loops in C.
constexpr std::uint64_t INSTRUCTION_BUDGET = 500000;
constexpr long TICK_BUDGET = 500;
constexpr i32 POLL_POINTS = 64;

struct budget_spent {};
std::uint64_t instructions_at_start = 0;
long ticks_left = 0;

void counting_poll() {
    if (interp_instructions - instructions_at_start > INSTRUCTION_BUDGET) throw budget_spent{};
    machine_poll();
    cpu.irq_countdown = POLL_POINTS;
}

u32 counting_ticks() {
    if (--ticks_left < 0) throw budget_spent{};
    return static_cast<u32>(TICK_BUDGET - ticks_left);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static bool booted = false;
    if (!booted) {
        booted = true;
        // DOS file calls of the code land in this process's own folder.
        std::snprintf(folder_set.game, sizeof folder_set.game, "%s", fuzz_folder().c_str());
        machine_clock_use_virtual(true);
        renderer_current = &renderer_vga_ops;
        poll_hooks.present = [](int, int) {};
        poll_hooks.audio_step = [](u32) {};
        poll_hooks.host_ticks = counting_ticks;
    }
    if (size > 0xFE00) size = 0xFE00;
    fuzz_machine_reset();
    machine_reset_vectors();
    machine_setup_bios_data();
    dos_memory_setup();
    std::memcpy(dos_memory + CODE_SEGMENT * 16 + CODE_OFFSET, data, size);
    cpu.DS = cpu.ES = cpu.SS = CODE_SEGMENT;
    cpu.SP = 0xFFFE;
    cpu.whole_program_x86 = 1;
    cpu.irq_countdown = POLL_POINTS;
    instructions_at_start = interp_instructions;
    ticks_left = TICK_BUDGET;
    interp_hooks.poll = counting_poll;
    poll_active = 0;
    try {
        interp_run(CODE_SEGMENT, CODE_OFFSET);
    } catch (const fuzz_machine_ended &) {
    } catch (const budget_spent &) {
    }
    poll_active = 0;
    cpu.whole_program_x86 = 0;
    dos_close_all();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    out.push_back({0x31, 0xDB, 0xFF, 0xE3}); // xor bx,bx; jmp bx
    out.push_back({0x90});                   // nop, then zeroed memory
    out.push_back({0xB4, 0x09, 0xBA, 0x09, 0x01, 0xCD, 0x21, 0xCD, 0x20, 'h', 'i', '$'});
    out.push_back({0xB8, 0x00, 0x4C, 0xCD, 0x21});                   // exit 0
    out.push_back({0xB4, 0x00, 0xCD, 0x16, 0xEB, 0xFA});             // wait for keys for ever
    out.push_back({0xB8, 0x13, 0x00, 0xCD, 0x10, 0xF4, 0xEB, 0xFD}); // mode 13h, hlt loop
    out.push_back({0xFA, 0xEB, 0xFE});                               // cli; jmp $
}
