// The digitized-sound module on the emulated EMS, Sound Blaster, DMA and interrupt controller,
// with the project's driver image and samples file: init results by kind, loading within the
// free EMS pages, the page-crossing sample, the DSP reset's bound, 16-bit DMA, the high IRQ
// lines and the port sequences of each card family.
#include "card_driver_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

using card_test::card;
using card_test::LOAD;

// Tests either run the whole initialization and then play samples, or set the module's variables
// directly with set_card and call one routine. What reaches the hardware is read from a log of
// port writes, whose entries hold the port followed by the byte: 22CD1h is D1h written to port
// 22Ch. Tests that end a block call card_interrupt by hand.
class DigiModule : public card {
  protected:
    // digi_initialize as the init entries call it: DS = the load segment, the poll running.
    static u16 initialize(u16 kind, u16 port = 0x220, u16 irq = 7, u16 dma = 1) {
        cpu.DS = LOAD;
        cpu.irq_countdown = 2000;
        const u16 result = digi_initialize(port, kind, irq, dma);
        // The countdown is moved far away once initialization is over, so that the tests can
        // decide themselves when a block ends.
        cpu.irq_countdown = 1 << 30;
        return result;
    }
    // Copies the driver image over the load segment again, so that a further initialization in the
    // same test starts from the image and not from what the previous one left there.
    void reload_image() { mem_write_block(LOAD, 0, image.data(), static_cast<u32>(image.size())); }
    // The module's variables for a start without init.
    static void set_card(u16 kind, u8 channel) {
        digi_set_var16(DIGI_KIND, kind);
        digi_set_var16(DIGI_PORT, 0x220);
        digi_set_var8(DIGI_DMA_CHANNEL, channel);
        // Page, address and count ports come from the driver's own tables, indexed by channel. The
        // mask, mode and flip-flop ports depend on the controller: channels 0 to 3 belong to the
        // first, 4 to 7 to the second.
        digi_set_var16(DIGI_DMA_PAGE_PORT, digi_var8(DIGI_PAGE_PORTS + channel));
        digi_set_var16(DIGI_DMA_ADDRESS_PORT, digi_var8(DIGI_ADDRESS_PORTS + channel));
        digi_set_var16(DIGI_DMA_COUNT_PORT, digi_var8(DIGI_COUNT_PORTS + channel));
        digi_set_var16(DIGI_DMA_MASK_PORT, channel < 4 ? 0x0A : 0xD4);
        digi_set_var16(DIGI_DMA_MODE_PORT, channel < 4 ? 0x0B : 0xD6);
        digi_set_var16(DIGI_DMA_FLIP_FLOP_PORT, channel < 4 ? 0x0C : 0xD8);
        digi_set_var8(DIGI_DMA_MODE, 0x48);
        // Two different bytes, so that the order in which the rate is sent can be seen in the log:
        // 34h must come before 12h.
        digi_set_var16(DIGI_RATE_VALUE, 0x1234);
        digi_set_var8(DIGI_OUTPUT_RUNS, 0);
    }
    // Ends the playing block as the card's interrupt would: the shared irq entry.
    static void card_interrupt() {
        // An x86 interrupt leaves flags, code segment and offset on the stack, in this order. The
        // entry is called as a function, so the frame has to be built by hand first.
        cpu_push16(cpu_flags());
        cpu_push16(0xFFFF);
        cpu_push16(0x000F);
        EXPECT_EQ(sound_driver_dispatch(LOAD, SOUND_DRIVER_IRQ), 1);
    }
};

TEST_F(DigiModule, InitResultsByKind) {
    const std::pair<u16, u16> rows[] = {{18, DIGI_READY},        {24, DIGI_READY},
                                        {32, DIGI_READY},        {19, DIGI_NO_INTERRUPT},
                                        {20, DIGI_NO_INTERRUPT}, {21, DIGI_NO_INTERRUPT},
                                        {22, DIGI_NO_INTERRUPT}, {23, DIGI_NO_INTERRUPT},
                                        {35, DIGI_BAD_KIND},     {16, DIGI_BAD_KIND}};
    for (const auto &[kind, expected] : rows) {
        SCOPED_TRACE(kind);
        // Image and DSP are both put back before each kind; otherwise a row would depend on the
        // one before it.
        reload_image();
        sb_dsp_reset();
        EXPECT_EQ(initialize(kind), expected);
        EXPECT_EQ(cpu.DS, LOAD) << "DS put back";
        if (expected == DIGI_BAD_KIND) continue;
        EXPECT_EQ(digi_var8(DIGI_DMA_MODE), 0x48);
        EXPECT_EQ(digi_var16(DIGI_HOOKED), 0) << "released";
        EXPECT_EQ(mem_read16(0, 0x0F * 4), 0x0F) << "vector 0Fh back at its stub";
        if (expected != DIGI_READY) continue;
        EXPECT_EQ(digi_var32(DIGI_SIZE_LOADED), 70000u);
        EXPECT_EQ(digi_var16(DIGI_SAMPLE_COUNT), 35);
        EXPECT_EQ(digi_var16(DIGI_FRAME_SEGMENT), 0x9000);
        // An EMS page has 4000h bytes, so physical page 1 begins at 90000h + 4000h.
        EXPECT_EQ(digi_var32(DIGI_PAGE1_LINEAR), 0x94000u);
        EXPECT_EQ(digi_var16(DIGI_QUEUE_TAIL), DIGI_QUEUE);
        // The rate is kept as a complement: 1000000 / 22050 = 45, and the complement of 45 is
        // FFD2h.
        EXPECT_EQ(digi_var16(DIGI_RATE_VALUE), static_cast<u16>(~(1000000 / 22050)));
        EXPECT_GE(digi_var16(DIGI_DSP_VERSION), 0x0103);
        // The samples are in the EMS pages as the file holds them: sample 1 at 2000.
        const std::vector<u8> file = card_test::driver_file("DIGI.NVT");
        const u8 *page0 = ems_logical_page(digi_var16(DIGI_EMS_HANDLE), 0);
        ASSERT_NE(page0, nullptr);
        EXPECT_EQ(std::vector<u8>(page0 + 2000, page0 + 2010),
                  std::vector<u8>(file.begin() + 2000, file.begin() + 2010));
    }
}

TEST_F(DigiModule, WithoutEmsOrSamplesFileInitFails) {
    write_file("DIGI.NVT", "");
    std::remove(path("DIGI.NVT").c_str());
    EXPECT_EQ(initialize(18), DIGI_NO_SAMPLES);
    reload_image();
    mem_write8(card_test::DATA, DIGI_BLOCK_EMS_NAME, 'X');
    // The samples file is still absent here, so this answer also shows that EMS is looked for
    // before the file.
    EXPECT_EQ(initialize(18), DIGI_NO_EMS);
}

TEST_F(DigiModule, OnlyTheFreePagesAreLoadedAndSamplesBeyondAreNotCounted) {
    // 70,000 bytes need 5 pages; leave 4 free.
    cpu.AX = 0x4300;
    // EMS function 43h allocates BX pages; taking all but four limits what initialization can
    // load.
    cpu.BX = static_cast<u16>(ems_free_pages() - 4);
    cpu_interrupt(0x67);
    ASSERT_EQ(cpu_ah(), 0);
    ASSERT_EQ(ems_free_pages(), 4);
    EXPECT_EQ(initialize(18), DIGI_READY);
    EXPECT_EQ(digi_var32(DIGI_SIZE_LOADED), 65536u);
    // Four pages hold 65536 bytes and the samples are 2000 bytes long. Samples 0 to 31 end at
    // 64000, while sample 32 would need bytes up to 66000.
    EXPECT_EQ(digi_var16(DIGI_SAMPLE_COUNT), 32) << "sample 32 ends at 66,000";
    EXPECT_EQ(digi_play_sample(32), 1);
}

TEST_F(DigiModule, APageCrossingSamplePlaysInTwoBlocks) {
    ASSERT_EQ(initialize(18), DIGI_READY);
    // A table entry is an address and a length. From 3F00h the page has 100h bytes left, so the
    // 300h bytes are split into 100h and 200h.
    digi_set_var32(DIGI_SAMPLE_TABLE, 0x3F00);
    digi_set_var32(DIGI_SAMPLE_TABLE + 4, 0x300);
    start_log();
    cpu.irq_countdown = 1 << 30;
    EXPECT_EQ(digi_play_sample(0), 0);
    EXPECT_EQ(digi_var8(DIGI_OUTPUT_RUNS), 0xFF);
    EXPECT_EQ(digi_var16(DIGI_EMS_PAGE), 0);
    EXPECT_EQ(logged_to(0x02), (std::vector<u8>{0x00, 0x3F})) << "from 9000:3F00";
    // The DMA controller takes the length less one, low byte first: 100h bytes are sent as FFh,
    // 00h and 200h bytes as FFh, 01h.
    EXPECT_EQ(logged_to(0x03), (std::vector<u8>{0xFF, 0x00})) << "100h bytes";
    EXPECT_EQ(logged_to(0x83), (std::vector<u8>{0x09}));
    EXPECT_EQ(digi_var8(DIGI_MORE_BLOCKS), 1);
    EXPECT_EQ(digi_var32(DIGI_BLOCK_ADDRESS), 0x90000u) << "wrapped to physical page 0";
    start_log();
    card_interrupt();
    EXPECT_EQ(digi_var16(DIGI_EMS_PAGE), 1) << "logical page 1 mapped at physical page 0";
    EXPECT_EQ(logged_to(0x02), (std::vector<u8>{0x00, 0x00}));
    EXPECT_EQ(logged_to(0x03), (std::vector<u8>{0xFF, 0x01})) << "200h bytes";
    EXPECT_EQ(digi_var8(DIGI_MORE_BLOCKS), 0);
    // The last block's interrupt finds the queue empty and releases the card.
    card_interrupt();
    EXPECT_EQ(digi_var8(DIGI_OUTPUT_RUNS), 0);
    EXPECT_EQ(digi_var16(DIGI_HOOKED), 0);
}

TEST_F(DigiModule, AFullQueueAnswersTheTakenLength) {
    ASSERT_EQ(initialize(18), DIGI_READY);
    // The second double word of a queue entry is its length, and a length other than 0 marks the
    // entry as taken. The answer merges both halves of it: 0003h or 0005h = 0007h.
    digi_set_var32(DIGI_QUEUE + 4, 0x00030005);
    EXPECT_EQ(digi_play_sample(1), 0x0007);
    EXPECT_EQ(digi_var16(DIGI_QUEUE_TAIL), DIGI_QUEUE);
    // The full queue is noticed before the sample number is checked, so even number 200 gets the
    // queue's answer; the count is reached once the entry is free.
    EXPECT_EQ(digi_play_sample(200), 0x0007);
    digi_set_var32(DIGI_QUEUE + 4, 0);
    EXPECT_EQ(digi_play_sample(200), 1) << "beyond the count";
}

TEST_F(DigiModule, ADspThatNeverAnswersFailsAfterSixtyFourTries) {
    // At base 21Eh the status port is 22Ch, whose bit 7 never sets: 64 tries of 512 reads. At
    // 240h no device answers and each try ends on its first read (FFh, not AAh).
    const std::pair<u16, int> rows[] = {{0x21E, 64 * 511 + 63}, {0x240, 63}};
    // Polls lie between the reads, so a try of 512 reads counts 511, and 64 tries have 63 more
    // between them: 32767 in all. When each try ends on its first read, the 63 remain.
    for (const auto &[port, tries] : rows) {
        SCOPED_TRACE(port);
        reload_image();
        cpu.DS = LOAD;
        // A structured binding cannot be captured by a lambda before C++20, hence the copy.
        const u16 p = port;
        const int counted = polls([p] { EXPECT_EQ(digi_initialize(p, 18, 7, 1), DIGI_NO_DSP); });
        // 5 pages loaded, the speaker's 500 busy reads, then the tries.
        EXPECT_EQ(counted, 5 + 499 + tries);
    }
}

TEST_F(DigiModule, TheSpeakerGivesUpOnABusyPort) {
    set_card(18, 1);
    digi_set_var16(DIGI_PORT, 0x240);
    start_log();
    const int counted = polls([] { digi_speaker(1); });
    // 500 reads of the busy port have 499 polls between them. The command is then given up, so
    // nothing is logged.
    EXPECT_EQ(counted, 499);
    EXPECT_TRUE(logged().empty());
    digi_set_var16(DIGI_PORT, 0x220);
    digi_speaker(1);
    EXPECT_EQ(logged(), (std::vector<u32>{0x22CD1}));
}

TEST_F(DigiModule, SixteenBitDmaOnChannelFive) {
    set_card(18, 5);
    start_log();
    // Linear address 12345h is sent as a word address, 12345h / 2 = 91A2h, low byte first. The
    // count FFh is halved to 7Fh in the same way. Channel 5 is channel 1 of the second controller,
    // hence 49h for the mode and 01h to unmask it.
    digi_start_output(0x2345, 0x0001, 0x00FF);
    const std::vector<u32> expected = {0xD405, 0xD649, 0x8B01,  0xD801,  0xC4A2,  0xC491,  0xC67F,
                                       0xC600, 0xD401, 0x22C40, 0x22C34, 0x22C14, 0x22C7F, 0x22C00};
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(cpu.AX, 1);
}

TEST_F(DigiModule, StartSequencesByKind) {
    const std::vector<u32> dma = {0x0A05, 0x0B49, 0x8309, 0x0C09, 0x0200,
                                  0x0200, 0x03FF, 0x0300, 0x0A01};
    // The common DMA part masks the channel, sets it up and unmasks it; clearing the flip-flop
    // before the address makes the low byte go first. A card's own writes are put before and after
    // that part.
    const auto with_dma = [&](std::vector<u32> before, const std::vector<u32> &after) {
        before.insert(before.end(), dma.begin(), dma.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    std::vector<u32> reg11;
    for (int i = 0; i < 8; ++i) reg11.insert(reg11.end(), {0x2240B, 0x22500});
    std::vector<u32> kind34_before = {0x22409, 0x22580, 0x22409, 0x22500, 0x2240C, 0x22517};
    kind34_before.insert(kind34_before.end(), reg11.begin(), reg11.end());
    kind34_before.insert(kind34_before.end(), {0x22409, 0x22576});
    struct row {
        u16 kind;
        std::vector<u32> expected;
        u16 answer;
    };
    const row rows[] = {
        {17, with_dma({0x22BB6, 0x22A34, 0x22A12}, {0x22C00, 0x22E00}), 1},
        {18, with_dma({}, {0x22C40, 0x22C34, 0x22C14, 0x22CFF, 0x22C00}), 1},
        {25,
         with_dma({0xF8AB9}, {0xF8880, 0x138B36, 0x138834, 0x138812, 0x138B74, 0x138900, 0x138901,
                              0xB8901, 0xB8B08, 0xF8AB9, 0xF8AF9, 0xB8AF9}),
         1},
        {34, with_dma(kind34_before, {0x22409, 0x22577, 0x2240C, 0x22515}), 1},
        {19, dma, 19},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        set_card(r.kind, 1);
        start_log();
        digi_start_output(0x0000, 0x0009, 0x00FF);
        EXPECT_EQ(logged(), r.expected);
        // Kind 19 has the DMA set up but no card writes after it. It answers its own number
        // instead of 1, and the output is not marked as running.
        EXPECT_EQ(cpu.AX, r.answer);
        EXPECT_EQ(digi_var8(DIGI_OUTPUT_RUNS), r.answer == 1 ? 0xFF : 0);
    }
}

TEST_F(DigiModule, InterruptLineTenUsesVectorSeventyTwo) {
    set_card(18, 1);
    digi_set_var8(DIGI_IRQ_LINE, 10);
    const far_pointer before = mem_read_far(0, 0x72 * 4);
    start_log();
    digi_irq_hook(SOUND_DRIVER_IRQ);
    EXPECT_EQ(mem_read16(0, 0x72 * 4), SOUND_DRIVER_IRQ);
    EXPECT_EQ(mem_read16(0, 0x72 * 4 + 2), LOAD);
    EXPECT_EQ(logged(), (std::vector<u32>{0xA1FB})) << "bit 2 of port A1h cleared";
    start_log();
    digi_release();
    EXPECT_EQ(mem_read_far(0, 0x72 * 4), before);
    EXPECT_EQ(logged(), (std::vector<u32>{0x0A05, 0xA1FF}));
}

TEST_F(DigiModule, OnlyKindThirtyFourDeniesItsInterrupt) {
    for (const u16 kind : {17, 18, 24, 25, 32, 33, 34, 40}) {
        set_card(kind, 1);
        EXPECT_EQ(digi_irq_acknowledge(0), kind == 34 ? 0 : 1) << kind;
    }
}

TEST_F(DigiModule, StopEmptiesTheQueue) {
    ASSERT_EQ(initialize(18), DIGI_READY);
    EXPECT_EQ(digi_stop_sample(), 1) << "nothing plays";
    EXPECT_EQ(digi_play_sample(3), 0);
    EXPECT_EQ(digi_var16(DIGI_STARTED), 1);
    // Queue entries are eight bytes long, so this is the length of the second one. Stopping has to
    // clear waiting entries as well as the playing one, and bring head and tail back to the first.
    digi_set_var32(DIGI_QUEUE + 8 + 4, 2000); // a queued entry
    EXPECT_EQ(digi_stop_sample(), 0);
    EXPECT_EQ(digi_var8(DIGI_OUTPUT_RUNS), 0);
    EXPECT_EQ(digi_var32(DIGI_QUEUE + 8 + 4), 0u);
    EXPECT_EQ(digi_var16(DIGI_QUEUE_HEAD), DIGI_QUEUE);
    EXPECT_EQ(digi_var16(DIGI_QUEUE_TAIL), DIGI_QUEUE);
}

// The interrupt test's wait lets time pass at its polls: under the host clock too, the test
// block ends (and its interrupt arrives) within the rounds.
u32 host_wait(u32 ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return machine_clock();
}

TEST_F(DigiModule, TheInterruptTestEndsUnderTheHostClock) {
    // The clock is switched in several places: the machine's clock, the poll hook, the test
    // machine's flag and the wait. They have to agree, or the wait and the polls would measure
    // different times.
    machine_clock_use_virtual(false);
    poll_hooks.host_ticks = saved_hooks.host_ticks;
    pc_test::the.virtual_clock = false;
    dos_links.wait = host_wait;
    for (const u16 kind : {18, 24, 32}) {
        reload_image();
        sb_dsp_reset();
        EXPECT_EQ(initialize(kind), DIGI_READY) << kind;
    }
}

} // namespace
