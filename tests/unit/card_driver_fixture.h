// One of the project's driver images (tools/make_driver_image.py; the AdLib-layout image unless
// a test's constructor names another file and record) loaded and registered through the test
// record, on a lean PC with its BIOS vectors, EMS, the Sound Blaster and the
// OPL2, a virtual clock and a poll that raises only the card's interrupt.
#pragma once

#include "adlib_driver.h"
#include "digi_module.h"
#include "dispatch.h"
#include "machine_boot.h"
#include "pc_fixture.h"
#include "sound_chips.h"
#include "sound_driver.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace card_test {

constexpr u16 LOAD = 0x3000;
constexpr u16 DATA = LOAD + 0x3C0;
constexpr u16 STACK_SEG = 0x5000;
constexpr u16 STACK_TOP = 0x1000;
constexpr u16 MZ_HEADER = 48;

inline std::vector<u8> driver_file(const char *name) {
    std::ifstream in(std::string(KESTU_TEST_DRIVER_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The interrupts a poll raises here: only the card's (IRQ 7); the timer and keyboard are not
// part of these tests.
inline void card_interrupt_only(u8 n) {
    if (n == 0x0F) cpu_interrupt(n);
}
inline void no_present(int, int) {}
inline u32 no_ticks() {
    return 0;
}

class card : public pc_test::pc {
  protected:
    sound_driver_record record = adlib_driver_record;
    const char *file_name = "ASOUND.NVT";
    std::vector<u8> image;
    poll_hooks_record saved_hooks = poll_hooks;
    port_write_log log{};

    void SetUp() override {
        pc::SetUp();
        machine_reset_vectors();
        ems_boot();
        sb_dsp_reset();
        opl_reset();
        const std::vector<u8> file = driver_file(file_name);
        ASSERT_GE(file.size(), MZ_HEADER + record.data_offset + record.size_beyond);
        image.assign(file.begin() + MZ_HEADER, file.end());
        record.expected_hash = fnv1a_update(FNV1A_BASIS, image.data(), record.data_offset);
        const std::vector<u8> samples = driver_file("DIGI.NVT");
        write_file("DIGI.NVT", std::string(samples.begin(), samples.end()));
        sound_driver_forget();
        sound_driver_set_test_record(&record);
        mem_write_block(LOAD, 0, image.data(), static_cast<u32>(image.size()));
        ASSERT_EQ(
            sound_driver_identify(file_name, LOAD, image.data(), static_cast<u32>(image.size())),
            1);
        for (const u16 at : {0x28, 0x2A})
            mem_write16(LOAD, at, static_cast<u16>(mem_read16(LOAD, at) + LOAD));
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        cpu.irq_countdown = 1 << 30;
        cpu.flags.IF = 1;
        poll_hooks.interrupt = card_interrupt_only;
        poll_hooks.present = no_present;
        poll_hooks.host_ticks = no_ticks;
        machine_clock_use_virtual(true);
        virtual_clock_ms = 0;
        last_poll_ms = 0xFFFFFFFFu;
        for (const char *v : {"KESTU_ORIGINAL", "KESTU_VERIFY", "KESTU_TRACE_PORTS"}) unsetenv(v);
    }
    void TearDown() override {
        port_write_log_current = nullptr;
        std::free(log.entries);
        poll_hooks = saved_hooks;
        machine_clock_use_virtual(false);
        sound_driver_set_test_record(nullptr);
        sound_driver_forget();
        pc::TearDown();
    }

    // Far-calls a driver entry with its stack words (first word lowest); AX.
    static u16 call(u16 offset, std::initializer_list<u16> words = {}) {
        const std::vector<u16> w(words);
        for (auto it = w.rbegin(); it != w.rend(); ++it) cpu_push16(*it);
        const u16 sp_args = cpu.SP;
        cpu_push16(0x1234);
        cpu_push16(0x5678);
        EXPECT_EQ(sound_driver_dispatch(LOAD, offset), 1);
        EXPECT_EQ(cpu.SP, sp_args) << "the entry removes its far return address";
        cpu.SP = static_cast<u16>(cpu.SP + 2 * w.size());
        return cpu.AX;
    }
    static u16 init(u16 port, u16 kind, u16 digi_port = 0, u16 digi_kind = 0, u16 irq = 7,
                    u16 dma = 1) {
        return call(0x19D2, {port, kind, 0, digi_port, digi_kind, irq, dma});
    }
    static u16 command(u16 n) { return call(0x1A35, {n}); }
    static u16 tick() { return call(0x1AF5); }

    static u8 d8(u16 at) { return mem_read8(DATA, at); }
    static u16 d16(u16 at) { return mem_read16(DATA, at); }
    static void set8(u16 at, u8 v) { mem_write8(DATA, at, v); }
    static void set16(u16 at, u16 v) { mem_write16(DATA, at, v); }
    static u8 voice8(int v, u16 f) { return d8(static_cast<u16>(adlib_voice_record(v) + f)); }
    static u16 voice16(int v, u16 f) { return d16(static_cast<u16>(adlib_voice_record(v) + f)); }
    static void set_voice8(int v, u16 f, u8 x) {
        set8(static_cast<u16>(adlib_voice_record(v) + f), x);
    }

    void start_log() {
        std::free(log.entries);
        log = {};
        port_write_log_current = &log;
    }
    // The logged writes as port x 100h + value, and those to one port.
    std::vector<u32> logged() const { return {log.entries, log.entries + log.count}; }
    std::vector<u8> logged_to(u16 port) const {
        std::vector<u8> out;
        for (u32 i = 0; i < log.count; ++i)
            if (log.entries[i] >> 8 == port) out.push_back(static_cast<u8>(log.entries[i]));
        return out;
    }
    // Poll counts spent by fn.
    static i32 polls(const std::function<void()> &fn) {
        const i32 before = cpu.irq_countdown;
        fn();
        return before - cpu.irq_countdown;
    }
};

} // namespace card_test
