// BIOS keyboard, video, clock and mouse services; the EMS page map; the port emulation.
#include "pc_fixture.h"

#include "input.h"
#include "script.h"
#include "sound_chips.h"

#include "sdl_host.h"

namespace {

using pc_test::pc;
using pc_test::SCRATCH;
using pc_test::the;

// ---- BIOS ------------------------------------------------------------------------------------

class Bios : public pc {
  protected:
    static void key(u8 scan) {
        keyboard_data_latch = scan;
        bios_interrupt(0x09);
    }
    static u16 read_key() {
        cpu.AX = 0x0000;
        bios_interrupt(0x16);
        return cpu.AX;
    }
};

TEST_F(Bios, KeyboardInterruptTranslatesWithShiftCtrlAndAlt) {
    struct row {
        const char *name;
        std::vector<u8> before; // modifier presses
        u8 scan;
        u16 word;
    };
    const row rows[] = {
        {"a", {}, 0x1E, 0x1E61},
        {"Shift+a", {0x2A}, 0x1E, 0x1E41},
        {"Ctrl+a", {0x1D}, 0x1E, 0x1E01},
        {"Alt+a", {0x38}, 0x1E, 0x1E00},
        {"Shift+F1", {0x36}, 0x3B, 0x5400},
        {"Ctrl+F2", {0x1D}, 0x3C, 0x5F00},
        {"Alt+F10", {0x38}, 0x44, 0x7100},
        {"Ctrl+Alt+F1", {0x1D, 0x38}, 0x3B, 0x6800},
        {"Shift+2", {0x2A}, 0x03, 0x0340},
        {"Up arrow", {}, 0x48, 0x4800},
        // F11 and F12 as an enhanced keyboard's BIOS gives them, not as Shift+F4 and Shift+F5
        // (the scan bytes 57h and 58h).
        {"F11", {}, 0x57, 0x8500},
        {"F12", {}, 0x58, 0x8600},
        {"Shift+F12", {0x2A}, 0x58, 0x8800},
        {"Ctrl+F11", {0x1D}, 0x57, 0x8900},
        {"Alt+F12", {0x38}, 0x58, 0x8C00},
    };
    for (const row &r : rows) {
        bios_shift_state = 0;
        for (u8 m : r.before) key(m);
        key(r.scan);
        key(static_cast<u8>(r.scan | 0x80));
        EXPECT_EQ(read_key(), r.word) << r.name;
        for (u8 m : r.before) key(static_cast<u8>(m | 0x80));
        EXPECT_EQ(mem_read8(BIOS_DATA_SEGMENT, BIOS_SHIFT_STATE), 0) << r.name;
    }
}

TEST_F(Bios, FullBufferLosesTheSixteenthKey) {
    const u8 scans[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                          0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
    for (u8 s : scans) key(s);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(read_key() >> 8, scans[i]) << i;
    EXPECT_EQ(mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD),
              mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL));
}

// The buffer's room is what the keyboard interrupt can still put in it: 15 keys at most, one of
// its 16 entries always free, wherever its head has come to.
TEST_F(Bios, TheKeyBufferRoomLeavesItsLastEntryFree) {
    struct row {
        int read_before; // keys typed and read first, moving the head
        int held;        // keys typed then
        int room;
    };
    const row rows[] = {{0, 0, 15}, {0, 1, 14},  {0, 14, 1},  {0, 15, 0},
                        {0, 16, 0}, {10, 14, 1}, {10, 15, 0}, {15, 3, 12}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.read_before << " read, " << r.held << " held");
        mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD, BIOS_KEY_BUFFER);
        mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, BIOS_KEY_BUFFER);
        for (int i = 0; i < r.read_before; ++i) {
            key(0x1E);
            (void)read_key();
        }
        for (int i = 0; i < r.held; ++i) key(0x1E);
        EXPECT_EQ(bios_key_buffer_room(), r.room);
    }
}

// The room that the script runner waits for: the machine key queue's free bytes, and the
// buffer's room less the presses still queued for it, which take their entries as they are
// delivered; their breaks and the modifiers (kept in the shift flags only) take none.
TEST_F(Bios, TheScriptsKeyRoomCountsThePressesStillQueued) {
    as_found.keep(machine_key_queue);
    as_found.keep(bios_shift_state);
    machine_key_queue = {};
    // The queue's positions wrap: start near its end.
    for (int i = 0; i < MACHINE_KEY_QUEUE_SIZE - 2; ++i) {
        ASSERT_TRUE(machine_key_queue_push(0x1E));
        ASSERT_EQ(machine_key_queue_pop(), 0x1E);
    }
    for (int i = 0; i < 12; ++i) key(0x1E);
    int queue_bytes = -1, buffer_keys = -1;
    script_machine_key_room(queue_bytes, buffer_keys);
    EXPECT_EQ(queue_bytes, 63);
    EXPECT_EQ(buffer_keys, 3);
    for (const u8 scan : {0x2A, 0x36, 0x1D, 0x38, 0x30, 0xB0, 0xAA, 0xB6, 0x9D, 0xB8})
        ASSERT_TRUE(machine_key_queue_push(scan));
    script_machine_key_room(queue_bytes, buffer_keys);
    EXPECT_EQ(queue_bytes, 53);
    EXPECT_EQ(buffer_keys, 2) << "one press queued";
    for (const u8 scan : {0x2E, 0xAE, 0x20, 0xA0}) ASSERT_TRUE(machine_key_queue_push(scan));
    script_machine_key_room(queue_bytes, buffer_keys);
    EXPECT_EQ(queue_bytes, 49);
    EXPECT_EQ(buffer_keys, 0);
    // A delivered press moves from the queue to the buffer: the room stays.
    for (int i = 0; i < 10; ++i) key(static_cast<u8>(machine_key_queue_pop()));
    script_machine_key_room(queue_bytes, buffer_keys);
    EXPECT_EQ(queue_bytes, 59);
    EXPECT_EQ(buffer_keys, 0);
    EXPECT_EQ(bios_key_buffer_room(), 2);
}

TEST_F(Bios, KeyReadPollsUntilAKeyArrives) {
    the.on_poll = [] {
        if (the.polls == 3) key(0x1C);
    };
    EXPECT_EQ(read_key(), 0x1C0D);
    EXPECT_EQ(the.polls, 3);
    EXPECT_EQ(the.clock_ms, 10.0) << "two empty passes of 5 ms on the virtual clock";
}

TEST_F(Bios, KeyReadInsideAPollDoesNotWaitForever) {
    // Without the guard the read would spin; the stand-in poll ends the spin with a key after
    // 100 passes so that the failure shows instead of hanging.
    the.on_poll = [] {
        if (the.polls == 100) key(0x1E);
    };
    poll_active = 1;
    cpu.AX = 0x0000;
    bios_interrupt(0x16);
    EXPECT_EQ(cpu.AX, 0) << "no key";
    EXPECT_EQ(the.polls, 0);
    poll_active = 0;
}

TEST_F(Bios, KeyCheckSetsTheZeroFlag) {
    cpu.AX = 0x0100;
    bios_interrupt(0x16);
    EXPECT_TRUE(cpu_flags() & FLAG_ZF);
    key(0x39);
    cpu.AX = 0x0100;
    bios_interrupt(0x16);
    EXPECT_FALSE(cpu_flags() & FLAG_ZF);
    EXPECT_EQ(cpu.AX, 0x3920);
    EXPECT_EQ(read_key(), 0x3920) << "the check left it in the buffer";
    EXPECT_EQ(the.clock_ms, 0.5) << "each check advances the virtual clock 0.25 ms";
}

TEST_F(Bios, PaletteBlockStopsAtTheEndOfTheDac) {
    std::memset(vga_dac, 0, sizeof vga_dac);
    for (u16 i = 0; i < 30; ++i) mem_write8(SCRATCH, i, static_cast<u8>(0x40 + i));
    cpu.AX = 0x1012;
    cpu.BX = 250;
    cpu.CX = 10;
    cpu.ES = SCRATCH;
    cpu.DX = 0;
    vga_dac_up_to_date = 1;
    bios_interrupt(0x10);
    EXPECT_EQ(vga_dac[250 * 3], 0x00) << "masked to six bits";
    EXPECT_EQ(vga_dac[767], (0x40 + 17) & 0x3F);
    EXPECT_EQ(vga_dac_up_to_date, 0);
    cpu.AX = 0x1015;
    cpu.BX = 251 + 256;
    bios_interrupt(0x10);
    EXPECT_EQ(cpu_dh(), (0x43) & 0x3F) << "single colours are taken modulo 256";
}

TEST_F(Bios, MousePressInformationIsClearedOnRead) {
    int33_state.press_count[1] = 3;
    int33_state.press_x[1] = 17;
    int33_state.press_y[1] = 23;
    int33_state.buttons = 2;
    cpu.AX = 0x0005;
    cpu.BX = 1;
    bios_interrupt(0x33);
    EXPECT_EQ(cpu.AX, 2);
    EXPECT_EQ(cpu.BX, 3);
    EXPECT_EQ(cpu.CX, 17);
    EXPECT_EQ(cpu.DX, 23);
    cpu.AX = 0x0005;
    cpu.BX = 1;
    bios_interrupt(0x33);
    EXPECT_EQ(cpu.BX, 0);
    cpu.AX = 0x0000;
    bios_interrupt(0x33);
    EXPECT_EQ(cpu.AX, 0xFFFF);
    EXPECT_EQ(int33_state.x, 320);
    EXPECT_EQ(int33_state.max_x, 639);
}

TEST_F(Bios, TickCountAndFixedAnswers) {
    mem_write32(BIOS_DATA_SEGMENT, BIOS_TICK_COUNT, 0x00012345);
    cpu.AX = 0;
    bios_interrupt(0x1A);
    EXPECT_EQ(cpu.CX, 0x0001);
    EXPECT_EQ(cpu.DX, 0x2345);
    EXPECT_EQ(the.polls, 1);
    bios_interrupt(0x12);
    EXPECT_EQ(cpu.AX, 0x0280);
    cpu.AX = 0x8600;
    bios_interrupt(0x15);
    EXPECT_TRUE(cpu_flags() & FLAG_CF);
    EXPECT_EQ(cpu_ah(), 0x86);
}

TEST_F(Bios, ClockReadsSpinningOnTheHostClockWait) {
    the.virtual_clock = false;
    int waits_seen = 0;
    // Bounded only against a hang: on a busy machine the host's millisecond may change within
    // many a run of 21 reads before one fits in it.
    for (int i = 0; i < 1000000 && waits_seen == 0; ++i) {
        const double before = the.clock_ms; // the stand-in wait advances it
        cpu.AX = 0;
        bios_interrupt(0x1A);
        if (the.clock_ms != before) waits_seen = i + 1;
    }
    // The first read starts the millisecond and 20 more pass within it; the 22nd waits (later
    // when the host's millisecond happens to change during the loop and restarts the count).
    EXPECT_GE(waits_seen, 22);
}

TEST_F(Bios, DivideErrorStopsTheMachine) {
    EXPECT_EXIT(bios_interrupt(0x00), ::testing::ExitedWithCode(255), "kestu: divide error");
}

// ---- EMS -------------------------------------------------------------------------------------

class Ems : public pc {
  protected:
    static u8 call(u16 ax, u16 bx = 0, u16 dx = 0) {
        cpu.AX = ax;
        cpu.BX = bx;
        cpu.DX = dx;
        ems_interrupt();
        return cpu_ah();
    }
    static u16 allocate(u16 pages) {
        EXPECT_EQ(call(0x4300, pages), 0);
        return cpu.DX;
    }
};

TEST_F(Ems, MappingCopiesPagesInAndOut) {
    const u16 h = allocate(4);
    EXPECT_EQ(h, 1);
    ASSERT_EQ(call(0x4400, 2, h), 0); // logical 2 at physical 0
    mem_write8(0x9000, 0, 0x77);
    ASSERT_EQ(call(0x4400, 3, h), 0); // logical 3 replaces it
    EXPECT_EQ(mem_read8(0x9000, 0), 0);
    EXPECT_EQ(ems_logical_page(h, 2)[0], 0x77);
    ASSERT_EQ(call(0x4400, 2, h), 0);
    EXPECT_EQ(mem_read8(0x9000, 0), 0x77);

    ASSERT_EQ(call(0x4401, 2, h), 0); // the same page at physical 1
    EXPECT_EQ(ems_physical_handle(0), -1) << "a logical page is never in the frame twice";
    EXPECT_EQ(mem_read8(0x9400, 0), 0x77);
}

TEST_F(Ems, ReallocatingDownUnmapsTheCutPages) {
    const u16 h = allocate(4);
    ASSERT_EQ(call(0x4403, 3, h), 0);
    mem_write8(0x9C00, 5, 0x55);
    ASSERT_EQ(call(0x5100, 2, h), 0);
    EXPECT_EQ(cpu.BX, 2);
    EXPECT_EQ(ems_physical_handle(3), -1);
    EXPECT_EQ(ems_free_pages(), 126);
}

TEST_F(Ems, ErrorsAndCounts) {
    struct row {
        const char *name;
        u16 ax, bx, dx;
        u8 status;
    };
    const u16 h = allocate(2);
    const row rows[] = {
        {"129 pages", 0x4300, 129, 0, 0x88},         {"map with a bad handle", 0x4400, 0, 9, 0x83},
        {"logical page 2 of 2", 0x4400, 2, h, 0x8A}, {"physical page 4", 0x4404, 0, h, 0x8B},
        {"free handle 0", 0x4500, 0, 0, 0x83},       {"function 60h", 0x6000, 0, 0, 0x84},
        {"pages of handle 9", 0x4C00, 0, 9, 0x83},
    };
    for (const row &r : rows) EXPECT_EQ(call(r.ax, r.bx, r.dx), r.status) << r.name;
    EXPECT_EQ(call(0x4300, 0), 0) << "0 pages is allowed";
    EXPECT_EQ(call(0x4B00), 0);
    EXPECT_EQ(cpu.BX, 3) << "system handle, the 2-page and the 0-page handle";
    EXPECT_EQ(call(0x4200), 0);
    EXPECT_EQ(cpu.BX, 126);
    EXPECT_EQ(cpu.DX, 128);
}

TEST_F(Ems, ThirtyOneHandlesAtMost) {
    for (int i = 0; i < 31; ++i) ASSERT_EQ(call(0x4300, 1), 0) << i;
    EXPECT_EQ(call(0x4300, 1), 0x85);
    EXPECT_EQ(call(0x4500, 0, 7), 0);
    EXPECT_EQ(call(0x4300, 1), 0);
    EXPECT_EQ(cpu.DX, 7);
}

TEST_F(Ems, MapMultipleBySegment) {
    const u16 h = allocate(3);
    struct row {
        u16 segment;
        u8 status;
        int physical;
    };
    const row rows[] = {{0x9800, 0, 2}, {0x8C00, 0x8B, -1}, {0xA000, 0x8B, -1}};
    for (const row &r : rows) {
        mem_write16(SCRATCH, 0, 1);
        mem_write16(SCRATCH, 2, r.segment);
        cpu.AX = 0x5001;
        cpu.CX = 1;
        cpu.DX = h;
        cpu.DS = SCRATCH;
        cpu.SI = 0;
        ems_interrupt();
        EXPECT_EQ(cpu_ah(), r.status) << std::hex << r.segment;
        if (r.physical >= 0) {
            EXPECT_EQ(ems_physical_logical(r.physical), 1);
        }
    }
}

TEST_F(Ems, UnmapTellsTheUndoHookBeforeOverwriting) {
    static int seen_handle, seen_page;
    static u8 seen_byte;
    ems_before_page_write = [](int handle, int page, const u8 *contents) {
        seen_handle = handle;
        seen_page = page;
        seen_byte = contents[0];
    };
    const u16 h = allocate(1);
    ASSERT_EQ(call(0x4400, 0, h), 0);
    mem_write8(0x9000, 0, 0x99);
    ASSERT_EQ(call(0x4400, 0xFFFF, h), 0);
    ems_before_page_write = nullptr;
    EXPECT_EQ(seen_handle, h);
    EXPECT_EQ(seen_page, 0);
    EXPECT_EQ(seen_byte, 0) << "the contents before the frame's copy";
    EXPECT_EQ(ems_logical_page(h, 0)[0], 0x99);
}

// ---- Ports -----------------------------------------------------------------------------------

using Ports = pc;

TEST_F(Ports, DmaAddressByFlipFlop) {
    port_out(0x0C, 0);
    port_out(0x02, 0x34);
    port_out(0x02, 0x12);
    EXPECT_EQ(dma_channels[1].base_address, 0x1234);
    EXPECT_EQ(port_in(0x02), 0x34);
    EXPECT_EQ(port_in(0x02), 0x12);
    port_out(0x83, 0x05);
    EXPECT_EQ(dma_channels[1].page, 0x05);
}

TEST_F(Ports, TimerCountFromTwoBytes) {
    port_out(0x43, 0x36);
    port_out(0x40, 0x9C);
    port_out(0x40, 0x2E);
    EXPECT_EQ(pit_channel0_count, 0x2E9C);
    port_out(0x40, 0x11); // low byte pending
    port_out(0x43, 0x76); // channel 1: the flip-flop stays
    port_out(0x40, 0x22);
    EXPECT_EQ(pit_channel0_count, 0x2211);
}

TEST_F(Ports, SnapshotRestoresAHalfWrittenTimerCount) {
    port_out(0x40, 0x34); // low byte pending
    ports_snapshot saved;
    ports_save(saved);
    port_out(0x40, 0x12);
    port_out(0x40, 0x99); // a new low byte pending
    ports_restore(saved);
    port_out(0x40, 0x56);
    EXPECT_EQ(pit_channel0_count, 0x5634);
}

TEST_F(Ports, DspResetRepliesAa) {
    port_out(0x226, 1);
    port_out(0x226, 0);
    EXPECT_EQ(port_in(0x22E), 0xFF);
    EXPECT_EQ(port_in(0x22A), 0xAA);
    EXPECT_EQ(port_in(0x22E), 0x7F);
    EXPECT_EQ(port_in(0x22A), 0xFF) << "empty queue";
    EXPECT_EQ(port_in(0x22C), 0x7F);
    port_out(0x226, 0); // not armed: no reset
    EXPECT_EQ(port_in(0x22E), 0x7F);
}

TEST_F(Ports, DspCommandCollectsItsArguments) {
    port_out(0x22C, 0x40);
    EXPECT_EQ(sb_dsp.command, 0x40);
    EXPECT_EQ(sb_dsp.arguments_needed, 1) << "the time constant is still to come";
    port_out(0x22C, 0x83);
    EXPECT_EQ(sb_dsp.arguments_needed, 0);
    EXPECT_EQ(sb_dsp.rate, 8000);
    port_out(0x22C, 0xE1); // version: runs at once
    EXPECT_EQ(port_in(0x22A), 4);
    EXPECT_EQ(port_in(0x22A), 5);
}

TEST_F(Ports, MixerAndMpuAnswers) {
    port_out(0x224, 0x80);
    EXPECT_EQ(port_in(0x225), 4);
    port_out(0x224, 0x81);
    EXPECT_EQ(port_in(0x225), 2);
    EXPECT_EQ(port_in(0x331), 0x80);
    port_out(0x331, 0xFF);
    EXPECT_EQ(port_in(0x331), 0x00);
    EXPECT_EQ(port_in(0x330), 0xFE);
    EXPECT_EQ(port_in(0x331), 0x80);
    EXPECT_EQ(port_in(0x0B89), 0xFF);
}

TEST_F(Ports, OplDetectionReachesTheSoundChip) {
    port_out(0x388, 0x04);
    port_out(0x389, 0x60);
    port_out(0x389, 0x80);
    EXPECT_EQ(port_in(0x388), 0x00);
    port_out(0x388, 0x02);
    port_out(0x389, 0xFF);
    port_out(0x388, 0x04);
    port_out(0x389, 0x21);
    EXPECT_EQ(port_in(0x388) & 0xE0, 0xC0);
    EXPECT_EQ(opl_registers[0x02], 0xFF);
    EXPECT_EQ(port_in(0x228) & 0xE0, 0xC0) << "one register file behind both port pairs";
}

TEST_F(Ports, DacWritesAndReads) {
    port_out(0x3C8, 5);
    port_out(0x3C9, 0x3F);
    port_out(0x3C9, 0x3F);
    port_out(0x3C9, 0x3F);
    port_out(0x3C9, 0x40);
    EXPECT_EQ(vga_dac[15], 0x3F);
    EXPECT_EQ(vga_dac[17], 0x3F);
    EXPECT_EQ(vga_dac[18], 0x00);
    port_out(0x3C7, 5);
    EXPECT_EQ(port_in(0x3C9), 0x3F);
}

TEST_F(Ports, StatusPortUnderTheVirtualClock) {
    int retrace = 0, first_retrace_reads = 0;
    for (int i = 0; i < 56; ++i) {
        const u8 v = port_in(0x3DA);
        if (v == 0x09) {
            ++retrace;
            if (i < 8) ++first_retrace_reads;
        }
    }
    EXPECT_EQ(the.clock_ms, 14.0);
    EXPECT_EQ(first_retrace_reads, 8);
    EXPECT_EQ(retrace, 8);
}

TEST_F(Ports, StatusPortCountsTowardThePoll) {
    cpu.irq_countdown = 2;
    port_in(0x3DA);
    EXPECT_EQ(the.polls, 0);
    port_in(0x3DA);
    EXPECT_EQ(the.polls, 1);
}

TEST_F(Ports, StatusPortSpinningOnTheHostClockYieldsTheProcessor) {
    the.virtual_clock = false;
    const u32 start = kestu_test::host_ticks();
    // Until the first wait: 22 reads within one millisecond of the host, the count of reads
    // bounded only against a hang (on a busy machine the millisecond may change within many a
    // run of reads before one fits in it).
    int reads = 0;
    while (reads < 1000000 && the.pumps == 0) {
        port_in(0x3DA);
        ++reads;
    }
    EXPECT_GE(the.pumps, 1) << "a spin on the port waited for the next millisecond";
    EXPECT_GE(reads, 22) << "the first 21 reads of a millisecond do not wait";
    EXPECT_GE(kestu_test::host_ticks() - start, 1u);
}

TEST_F(Ports, PortLogRecordsTheDeviceWrites) {
    port_write_log log{};
    port_write_log_current = &log;
    port_out(0x388, 0x04);
    port_out(0x3C8, 0x01); // the DAC is not recorded
    port_out(0x83, 0x02);
    port_write_log_current = nullptr;
    ASSERT_EQ(log.count, 2u);
    EXPECT_EQ(log.entries[0], 0x38804u);
    EXPECT_EQ(log.entries[1], 0x8302u);
    std::free(log.entries);
}

} // namespace
