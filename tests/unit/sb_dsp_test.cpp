// The emulated Sound Blaster DSP: its ports, replies and commands, and DMA blocks mixed into
// the audio ring at the programmed rate with their end-of-block interrupt.
#include "audio.h"
#include "ports.h"
#include "sound_chips.h"

#include "process_state.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drives the DSP through its ports as a sound driver would, then checks three things: the sb_dsp
// state, the DMA channel's address and the cells of mix_ring. A case fills dos_memory, points
// channel 1 at it and sends command bytes, which mix the whole block into the ring at once and set
// block_end_ms. Time passes only through the argument of sb_poll_block_end, which raises the
// interrupt when that moment is reached and, for auto-init, starts the next block. DSP, ring, DMA
// channels and memory are globals, so SetUp clears the first three, while memory keeps what
// earlier cases wrote.
constexpr u32 NOW = 5000; // the machine clock at the start of each case, ms

// Audio output must be on for the DMA to mix: a WAV capture turns it on without a device.
class SbDspTest : public ::testing::Test {
  protected:
    std::string wav_path;
    kestu_test::kept_values as_found; // the DSP, whose running block would outlive the test

    // The DSP is kept before anything here touches it. KESTU_WAV has to be set when audio_boot_at
    // runs and is removed straight after, so that a later boot in the same process does not
    // inherit the capture. The ring is cleared because blocks are added to its cells, not stored
    // over them.
    void SetUp() override {
        as_found.keep(sb_dsp);
        wav_path = sound_test_path("capture.wav");
        setenv("KESTU_NO_AUDIO", "1", 1);
        setenv("KESTU_WAV", wav_path.c_str(), 1);
        audio_boot_at(NOW);
        unsetenv("KESTU_WAV");
        std::memset(mix_ring, 0, sizeof mix_ring);
        sb_dsp_reset();
        opl_reset();
        std::memset(dma_channels, 0, sizeof dma_channels);
    }
    // Output is shut down before the capture file is removed, and the DSP is restored last so that
    // nothing done here can alter the values put back.
    void TearDown() override {
        audio_shutdown();
        std::remove(wav_path.c_str());
        as_found.restore();
    }

    // Every write happens at NOW, even after a case has polled at a later time. A block started by
    // a command therefore ends relative to NOW, while one restarted by the poll ends relative to
    // the poll.
    void out(u16 port, u8 value) { sb_port_write(port, value, NOW); }
    void command(std::initializer_list<u8> bytes) {
        for (u8 b : bytes) out(0x22C, b);
    }
    // Programs DMA channel 1 as a driver does: page, address, count (length - 1), mode.
    void program_dma(u8 page, u16 address, u32 length, bool auto_init) {
        dma_channel &c = dma_channels[1];
        c.page = page;
        c.base_address = c.current_address = address;
        c.base_count = c.current_count = static_cast<u16>(length - 1);
        c.mode = auto_init ? 0x59 : 0x49;
    }
};

// Writing 1 and then 0 to 226h is the reset handshake. The three stale replies set first must
// vanish, leaving AAh alone in the queue. Bit 7 of 22Eh says a reply is waiting, so it is read
// before 22Ah takes the byte; on 22Ch a clear bit 7 means the DSP accepts a write.
TEST_F(SbDspTest, ResetLeavesAAhToRead) {
    sb_dsp.reply_count = 3;
    out(0x226, 1);
    out(0x226, 0);
    EXPECT_EQ(sb_port_read(0x22E), 0xFF);
    EXPECT_EQ(sb_port_read(0x22A), 0xAA);
    EXPECT_EQ(sb_port_read(0x22A), 0xFF);
    EXPECT_EQ(sb_port_read(0x22E), 0x7F);
    EXPECT_EQ(sb_port_read(0x22C), 0x7F);
}

TEST_F(SbDspTest, ResetWithoutArmingDoesNothing) {
    out(0x226, 0);
    EXPECT_EQ(sb_port_read(0x22A), 0xFF);
}

TEST_F(SbDspTest, ResetEndsARunningBlockAndAnUnfinishedCommand) {
    program_dma(0x02, 0, 1000, false);
    command({0x14, 0xE7, 0x03});
    ASSERT_EQ(sb_dsp.block_running, 1);
    command({0x40}); // waits for its argument
    out(0x226, 1);
    out(0x226, 0);
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, 0u);
    // A block_end_ms of 0 means that no interrupt is due, so even a poll long after the old end
    // must not fire.
    EXPECT_EQ(sb_poll_block_end(NOW + 10000), 0);
    command({0xE1}); // a new command, not the 40h argument
    // Takes the AAh left by the reset. Had the reset kept the unfinished 40h, E1h would have been
    // swallowed as its time constant and no version byte would follow.
    sb_port_read(0x22A);
    EXPECT_EQ(sb_port_read(0x22A), 4);
}

TEST_F(SbDspTest, Replies) {
    struct row {
        const char *name;
        std::initializer_list<u8> bytes;
        std::initializer_list<u8> reply;
    };
    const row rows[] = {
        {"version 4.05", {0xE1}, {4, 5}},
        {"complement", {0xE0, 0x5A}, {0xA5}},
        {"test byte", {0xE4, 0x3C, 0xE8}, {0x3C}},
        {"speaker on", {0xD1, 0xD8}, {0xFF}},
        {"speaker off", {0xD3, 0xD8}, {0x00}},
        {"unknown command answers nothing", {0x38, 0x01, 0xFF}, {}},
    };
    for (const row &r : rows) {
        sb_dsp_reset();
        command(r.bytes);
        for (u8 want : r.reply) EXPECT_EQ(sb_port_read(0x22A), want) << r.name;
        // An empty queue reads as FFh, so one more read after the expected bytes shows that no
        // extra reply was queued.
        EXPECT_EQ(sb_port_read(0x22A), 0xFF) << r.name << ": nothing more";
    }
}

TEST_F(SbDspTest, CopyrightFillsTheQueueWithoutItsZero) {
    command({0xE3});
    ASSERT_EQ(sb_dsp.reply_count, 16);
    // The length is given explicitly because the queue is full at 16 characters and holds no
    // terminating zero to stop at.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(sb_dsp.reply), 16),
              std::string(sb_dsp_copyright, 16));
    // Replies that find the queue full are dropped.
    command({0xE1});
    EXPECT_EQ(sb_dsp.reply_count, 16);
}

TEST_F(SbDspTest, TimeConstantAndRate) {
    struct row {
        std::initializer_list<u8> bytes;
        i32 rate;
    };
    // 40h takes a time constant, with rate = 1000000 / (256 - constant): 83h is 131, giving
    // 1000000 / 125 = 8000, and A6h is 166, giving 1000000 / 90 = 11111 rounded down. 41h and 42h
    // take the rate itself, high byte first, unlike the block lengths, which come low byte first.
    for (const row &r : {row{{0x40, 0x83}, 8000}, row{{0x40, 0xA6}, 11111},
                         row{{0x41, 0xAC, 0x44}, 44100}, row{{0x42, 0x56, 0x22}, 22050}}) {
        command(r.bytes);
        EXPECT_EQ(sb_dsp.rate, r.rate);
    }
}

TEST_F(SbDspTest, MixerReportsIrqDmaAndPendingInterrupt) {
    // Registers 80h and 81h are bit masks, not numbers: 4 is the bit for IRQ 7 and 2 is bit 1, for
    // DMA channel 1. Register 82h shows the pending interrupt in bit 0 until a read of 22Eh clears
    // it.
    out(0x224, 0x80);
    EXPECT_EQ(sb_port_read(0x225), 4);
    out(0x224, 0x81);
    EXPECT_EQ(sb_port_read(0x225), 2);
    out(0x224, 0x82);
    EXPECT_EQ(sb_port_read(0x225), 0);
    sb_dsp.interrupt_pending = 1;
    EXPECT_EQ(sb_port_read(0x225), 1);
    sb_port_read(0x22E); // acknowledges
    EXPECT_EQ(sb_port_read(0x225), 0);
}

TEST_F(SbDspTest, SingleCycleBlockPlaysAtItsRateAndEndsWithOneInterrupt) {
    // 1000 bytes at 11025 Hz: 90 ms, every source byte in two output samples.
    for (u32 i = 0; i < 1000; ++i) dos_memory[0x23000 + i] = static_cast<u8>(i * 7);
    program_dma(0x02, 0x3000, 1000, false);
    command({0x41, 0x2B, 0x11}); // 11025 Hz
    command({0x14, 0xE7, 0x03}); // 1000 bytes
    EXPECT_EQ(sb_dsp.block_running, 1);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 90);
    for (u32 k = 0; k < 2000; ++k) {
        // The output runs at 22050 Hz, so at 11025 Hz samples k = 0 and 1 both come from byte 0.
        // Samples are unsigned with 80h as silence: 80h * 128 - 16384 = 0, and the extremes 00h
        // and FFh give -16384 and 16256.
        const u8 byte = static_cast<u8>((k / 2) * 7);
        ASSERT_EQ(mix_ring[k], byte * 128 - 16384) << "output sample " << k;
    }
    EXPECT_EQ(mix_ring[2000], 0);
    EXPECT_EQ(dma_channels[1].current_address, 0x3000 + 1000);

    EXPECT_EQ(sb_poll_block_end(NOW + 89), 0);
    EXPECT_EQ(sb_dsp.interrupt_pending, 0);
    // 1000 * 1000 / 11025 is 90.7, cut to 90 ms, and the end moment itself already counts as
    // reached. A single-cycle block must leave nothing due afterwards, which the poll at 500 ms
    // checks.
    EXPECT_EQ(sb_poll_block_end(NOW + 90), 1);
    EXPECT_EQ(sb_dsp.interrupt_pending, 1);
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_poll_block_end(NOW + 500), 0) << "one interrupt only";
    EXPECT_EQ(sb_port_read(0x22E), 0x7F);
    EXPECT_EQ(sb_dsp.interrupt_pending, 0);
}

TEST_F(SbDspTest, AutoInitialisedBlocksRepeatAndWrapInTheBuffer) {
    for (u32 i = 0; i < 512; ++i) dos_memory[0x10000 + i] = static_cast<u8>(i < 256 ? 0xC0 : 0x40);
    program_dma(0x01, 0x0000, 512, true);
    command({0x40, 0x83});       // 8000 Hz
    command({0x48, 0xFF, 0x00}); // blocks of 256 bytes: 32 ms
    command({0x1C});
    EXPECT_EQ(sb_dsp.auto_init, 1);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 32);
    EXPECT_EQ(dma_channels[1].current_address, 256);
    EXPECT_EQ(mix_ring[0], 0xC0 * 128 - 16384);

    // The poll starts the next block at the end of each: the second half, then the first.
    ASSERT_EQ(sb_poll_block_end(NOW + 32), 1);
    EXPECT_EQ(sb_dsp.block_running, 1);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 64);
    // The second block ends at 512, the programmed length, so the address returns to the base
    // instead of running on. No audio step has moved the mix position, so both blocks land on cell
    // 0 and add up: 8192 from C0h and -8192 from 40h give 0.
    EXPECT_EQ(dma_channels[1].current_address, 0);
    EXPECT_EQ(mix_ring[0], (0xC0 + 0x40) * 128 - 2 * 16384) << "second block from the same cell";
    ASSERT_EQ(sb_poll_block_end(NOW + 64), 1);
    EXPECT_EQ(dma_channels[1].current_address, 256);

    // Exit auto-init: the running block ends with a last interrupt.
    command({0xDA});
    ASSERT_EQ(sb_poll_block_end(NOW + 96), 1);
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, 0u);
}

TEST_F(SbDspTest, HighSpeedAndModeByteCommands) {
    program_dma(0x03, 0, 65536, true);
    command({0x41, 0x56, 0x22});       // 22050 Hz
    // C6h and C0h carry a mode byte before the length, low byte first and one less than the size:
    // 089Fh is 2207, so 2208 bytes, and 2208 * 1000 / 22050 gives 100 ms. The 91h further down has
    // no arguments and takes its size from the preceding 48h.
    command({0xC6, 0x00, 0x9F, 0x08}); // 8-bit auto-init, 2208 bytes
    EXPECT_EQ(sb_dsp.auto_init, 1);
    EXPECT_EQ(sb_dsp.block_size, 2208u);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 100);
    command({0xC0, 0x00, 0x4F, 0x04}); // single-cycle, 1104 bytes
    EXPECT_EQ(sb_dsp.auto_init, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 50);
    command({0x48, 0x4F, 0x04});
    command({0x91});
    EXPECT_EQ(sb_dsp.auto_init, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 50);
}

TEST_F(SbDspTest, BlockLengths) {
    struct row {
        const char *name;
        i32 rate;
        u32 size, ms;
        int samples; // output samples mixed
    };
    const row rows[] = {
        {"11025 bytes at 11025 Hz", 11025, 11025, 1000, 22050},
        {"1 byte at 44100 Hz", 44100, 1, 0, 0},
        {"a longer block mixes one second", 8000, 16000, 2000, 22050},
    };
    for (const row &r : rows) {
        std::memset(mix_ring, 0, sizeof mix_ring);
        std::memset(dos_memory + 0x40000, 0xFF, 0x10000);
        program_dma(0x04, 0, 65536, false);
        sb_dsp.rate = r.rate;
        EXPECT_EQ(sb_dma_block_at(r.size, NOW), r.ms) << r.name;
        // A block too short to last a millisecond still gets its end 1 ms ahead, so its interrupt
        // comes on a later poll; the function itself returns the unrounded-up 0.
        EXPECT_EQ(sb_dsp.block_end_ms, NOW + (r.ms ? r.ms : 1)) << r.name;
        int mixed = 0;
        // Memory is filled with FFh, which mixes to 16256, so a cell that was written cannot be
        // mistaken for an untouched one. The 2000 ms row fills only 22050 cells, yet its address
        // moves on by all 16000 bytes.
        for (i32 cell : mix_ring) mixed += cell != 0;
        EXPECT_EQ(mixed, r.samples) << r.name;
        EXPECT_EQ(dma_channels[1].current_address, static_cast<u16>(r.size)) << r.name;
    }
}

TEST_F(SbDspTest, NothingMixedWhenSilencedButTheTimeRuns) {
    struct row {
        const char *name;
        std::initializer_list<u8> before;
    };
    for (const row &r : {row{"speaker off", {0xD3}}, row{"paused", {0xD0}}}) {
        // The reset undoes the previous row's command, so that the paused row does not pass merely
        // because the speaker is still off. The block itself is 0063h + 1 = 100 bytes, or 12 ms at
        // 8000 Hz.
        sb_dsp_reset();
        std::memset(mix_ring, 0, sizeof mix_ring);
        std::memset(dos_memory + 0x20000, 0xFF, 100);
        program_dma(0x02, 0, 100, false);
        command(r.before);
        command({0x40, 0x83, 0x14, 0x63, 0x00});
        EXPECT_EQ(mix_ring[0], 0) << r.name;
        EXPECT_EQ(sb_dsp.block_end_ms, NOW + 12) << r.name;
        EXPECT_EQ(sb_poll_block_end(NOW + 12), 1) << r.name;
    }
    // And with no audio output at all.
    audio_shutdown();
    sb_dsp_reset();
    command({0xD1, 0x14, 0x63, 0x00});
    EXPECT_EQ(mix_ring[0], 0);
    EXPECT_NE(sb_dsp.block_end_ms, 0u);
}

TEST_F(SbDspTest, SilenceAndInterruptRequestOnlyRunTheTimer) {
    command({0x40, 0x83});       // 8000 Hz
    command({0x80, 0x3F, 0x1F}); // 8000 samples of silence
    // 1F3Fh is 7999, so the sum is 8000000 / 8000 + 1 = 1001 ms. block_running stays 0 because no
    // DMA is involved; the poll goes by block_end_ms.
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + (0x1F3Fu * 1000 + 1000) / 8000 + 1);
    EXPECT_EQ(sb_dsp.block_running, 0);
    // Fakes a running auto-init block. F2h has to cancel both flags, otherwise the poll would
    // start another block after the requested interrupt.
    sb_dsp.auto_init = 1;
    sb_dsp.block_running = 1;
    command({0xF2});
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 1);
    EXPECT_EQ(sb_dsp.auto_init, 0);
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_poll_block_end(NOW + 1), 1);
    EXPECT_EQ(sb_dsp.interrupt_pending, 1);
}

TEST_F(SbDspTest, SixteenBitDmaIsRefused) {
    command({0xB6, 0x10, 0xFF, 0x03});
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, 0u);
}

TEST_F(SbDspTest, DmaPageBeyondMemoryReadsNothing) {
    // Page FFh points 16 MB up, far past the emulated memory: the block is silent but still
    // runs its time and moves the address on.
    program_dma(0xFF, 0xFF00, 512, false);
    command({0x40, 0x83, 0x14, 0xFF, 0x01});
    for (i32 cell : mix_ring) ASSERT_EQ(cell, 0);
    // The address is 16 bits wide and wraps without carrying into the page: FF00h + 200h becomes
    // 0100h.
    EXPECT_EQ(dma_channels[1].current_address, static_cast<u16>(0xFF00 + 512));
    EXPECT_EQ(sb_dsp.block_end_ms, NOW + 64);
    // The last page inside the memory still plays up to its last byte.
    dos_memory[DOS_MEMORY_SIZE - 1] = 0xFF;
    // Page 11h with offset FFFFh is address 11FFFFh, which has to be the last byte of dos_memory
    // for the FFh written above to be heard.
    program_dma(0x11, 0xFFFF, 1, false);
    sb_dsp.rate = 22050;
    sb_dma_block_at(1, NOW);
    EXPECT_EQ(mix_ring[0], 0xFF * 128 - 16384);
}

TEST_F(SbDspTest, BlockWritesFromTheMixPosition) {
    mix_samples_done = 44090; // the next sample to be produced lies ten cells before the end
    std::memset(dos_memory + 0x20000, 0x90, 20);
    program_dma(0x02, 0, 20, false);
    // At 22050 Hz each byte makes one output sample, so the 20 bytes take cells 44090 to 44099 and
    // then 0 to 9.
    sb_dsp.rate = 22050;
    sb_dma_block_at(20, NOW);
    EXPECT_EQ(mix_ring[44089], 0);
    EXPECT_EQ(mix_ring[44090], 0x90 * 128 - 16384);
    EXPECT_EQ(mix_ring[44099], 0x90 * 128 - 16384);
    EXPECT_EQ(mix_ring[0], 0x90 * 128 - 16384) << "wraps to the ring's start";
    EXPECT_EQ(mix_ring[9], 0x90 * 128 - 16384);
    EXPECT_EQ(mix_ring[10], 0);
}

} // namespace

namespace {

TEST_F(SbDspTest, TraceLines) {
    setenv("KESTU_TRACE_SOUND", "1", 1);
    sound_trace_read_env();
    unsetenv("KESTU_TRACE_SOUND");
    testing::internal::CaptureStderr();
    command({0x40, 0x83});
    sb_dsp.auto_init = 1;
    sb_dma_block_at(100, NOW);
    // 14h must clear the auto_init set by hand above, which is why the second line lacks the
    // suffix. The refused B6h still consumes its three arguments; otherwise they would be taken as
    // commands of their own.
    command({0x14, 0x09, 0x00});
    command({0xB6, 0x10, 0x00, 0x00});
    command({0x05});
    const std::string err = testing::internal::GetCapturedStderr();
    // The level is read from the environment only on request, so it has to be read again now that
    // the variable is gone, or later cases would go on tracing.
    sound_trace_read_env();
    EXPECT_EQ(sound_trace_level, 0);
    EXPECT_EQ(err, "sb: block of 100 bytes at 8000 Hz (auto-init)\n"
                   "sb: block of 10 bytes at 8000 Hz\n"
                   "sb: 16-bit DMA not supported\n"
                   "sb: DSP command 05\n");
}

TEST_F(SbDspTest, QuietWithoutTheTrace) {
    testing::internal::CaptureStderr();
    command({0x14, 0x09, 0x00, 0xB6, 0x10, 0x00, 0x00, 0x05});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
