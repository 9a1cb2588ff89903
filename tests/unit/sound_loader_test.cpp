// The game's sound-driver loader over the real DOS services, with driver images of our own (MZ
// files whose entries are x86 code run by the interpreter): the file name from the pattern, the
// block and its owner name, the memory need, the linked pointers, the timer, the bounded init
// retry and the shut-down; and the card table's letters.
#include "crt_file.h"
#include "crt_pc_fixture.h"

#include "exe_load.h"
#include "glue_sound_loader.h"
#include "glue_sound_music.h"
#include "sound_driver.h"
#include "sound_loader.h"
#include "sound_music.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc_test::crt_pc;

// Image offsets of the test driver's counters.
constexpr u16 INIT_CALLS = 0x60, INIT_ANSWER = 0x62, LAST_COMMAND = 0x64, COMMAND_CALLS = 0x66,
              SHUTDOWN_CALLS = 0x68, INIT_WORD_1 = 0x6A, INIT_WORD_7 = 0x6C;

// A driver image: the header words 28h-3Ah (28h and 2Ah relocated to the load segment), entries
// at 100h-180h (20h apart), counters at 60h-6Ch. init answers the word at 62h.
std::string driver_file(u16 need_bytes, u16 init_answer) {
    std::vector<u8> image(0x1A0, 0);
    const auto put16 = [&](size_t at, u16 v) {
        image[at] = static_cast<u8>(v);
        image[at + 1] = static_cast<u8>(v >> 8);
    };
    put16(0x2C, need_bytes);
    for (u16 i = 0; i < 5; ++i) put16(0x32 + 2 * i, static_cast<u16>(0x100 + 0x20 * i));
    put16(INIT_ANSWER, init_answer);
    const std::vector<u8> init = {0x55, 0x8B, 0xEC,                         // push bp; mov bp,sp
                                  0x8B, 0x46, 0x06, 0x2E, 0xA3, 0x6A, 0x00, // [cs:6A] = word 1
                                  0x8B, 0x46, 0x12, 0x2E, 0xA3, 0x6C, 0x00, // [cs:6C] = word 7
                                  0x5D, 0x2E, 0xFF, 0x06, 0x60, 0x00,       // pop bp; inc [cs:60]
                                  0x2E, 0xA1, 0x62, 0x00, 0xCB};            // ax = [cs:62]; retf
    const std::vector<u8> command = {0x55, 0x8B, 0xEC, 0x8B, 0x46, 0x06, 0x2E, 0xA3, 0x64, 0x00,
                                     0x2E, 0xFF, 0x06, 0x66, 0x00, 0x31, 0xC0, 0x5D, 0xCB};
    const std::vector<u8> shutdown = {0x2E, 0xFF, 0x06, 0x68, 0x00, 0x31, 0xC0, 0xCB};
    const std::vector<u8> answer_0 = {0x31, 0xC0, 0xCB};
    const std::vector<u8> *entries[] = {&init, &command, &shutdown, &answer_0, &answer_0};
    for (size_t i = 0; i < 5; ++i)
        std::copy(entries[i]->begin(), entries[i]->end(), image.begin() + 0x100 + 0x20 * i);
    EXPECT_LE(init.size(), 0x20u);

    std::vector<u8> header(48, 0);
    const size_t total = header.size() + image.size();
    header[0] = 'M', header[1] = 'Z';
    header[2] = static_cast<u8>(total % 512), header[3] = static_cast<u8>((total % 512) >> 8);
    header[4] = static_cast<u8>((total + 511) / 512);
    header[6] = 2; // relocations
    header[8] = 3; // header paragraphs
    header[0x18] = 0x1C;
    header[0x1C] = 0x28; // 0000:0028
    header[0x20] = 0x2A; // 0000:002A
    std::string file(header.begin(), header.end());
    file.append(image.begin(), image.end());
    return file;
}

class SoundLoader : public crt_pc {
  protected:
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;
    void SetUp() override {
        crt_pc::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        cpu.irq_countdown = 1 << 30;
        as_found.set_text(folder_set.custom, "");
        as_found.set_text(folder_set.asset, "");
        as_found.set_text(folder_set.openvast, "");
        // The program keeps 0100h-2FFFh (its data segment inside); the rest is free.
        cpu.ES = DOS_PSP_SEGMENT;
        cpu.BX = 0x3000 - DOS_PSP_SEGMENT;
        cpu.AX = 0x4A00;
        dos_int21();
        ASSERT_FALSE(carry());
        cpu.DS = cpu.ES = cpu.SS = DATA_SEGMENT;
        cpu.SP = pc_test::CRT_STACK_TOP;
        const char pattern[] = "#SOUND.NVT";
        mem_write_block(DATA_SEGMENT, SOUND_DRIVER_PATTERN, pattern, sizeof pattern);
        ds_write16(SOUND_DRIVER_FROM_CURRENT, 1);
        sound_driver_forget();
    }
    void TearDown() override {
        sound_driver_forget();
        dispatch_as_found.reset();
        crt_pc::TearDown();
    }
    // sound_initialize with the letter and the configuration words 1-7 = 101h-107h.
    static u16 initialize(u8 letter) {
        return call_sound_initialize(letter, 0x101, SOUND_DRIVER_PATTERN, 0x107, 0x106, 0x105,
                                     0x104, 0x103, 0x102);
    }
    static void expect_unlinked() {
        for (u16 i = 0; i < 5; ++i) {
            EXPECT_EQ(ds_read_far(static_cast<u16>(SOUND_DRIVER_INIT + 4 * i)),
                      far_make(SOUND_NO_ENTRY_SEGMENT, SOUND_NO_ENTRY_OFFSET))
                << i;
        }
    }
    static bool block_free(u16 segment) {
        return mem_read16(static_cast<u16>(segment - 1), 1) == 0;
    }
};

TEST_F(SoundLoader, LoadsLinksStartsAndShutsDownADriver) {
    write_file("ASOUND.NVT", driver_file(0x100, 0));
    const u16 s = initialize('A');
    ASSERT_NE(s, 0);
    EXPECT_EQ(ds_read16(SOUND_DRIVER_SEGMENT), s);
    EXPECT_EQ(ds_read8(SOUND_DRIVER_LINKED), 0xFF);
    // Header word 2Ah is the load segment and 2Ch is 100h: 16 + 0 + 8 paragraphs.
    EXPECT_EQ(mem_read16(static_cast<u16>(s - 1), 3), 24);
    char name[9] = {};
    mem_read_block(static_cast<u16>(s - 1), 8, name, 8);
    EXPECT_STREQ(name, "$sound$ ");
    for (u16 i = 0; i < 5; ++i) {
        EXPECT_EQ(ds_read_far(static_cast<u16>(SOUND_DRIVER_INIT + 4 * i)),
                  far_make(s, static_cast<u16>(0x100 + 0x20 * i)));
    }
    EXPECT_EQ(mem_read16(s, INIT_CALLS), 1);
    EXPECT_EQ(mem_read16(s, INIT_WORD_1), 0x101);
    EXPECT_EQ(mem_read16(s, INIT_WORD_7), 0x107);
    EXPECT_EQ(ds_read16(TIMER_SOUND_DRIVER), s);

    EXPECT_EQ(call_sound_driver_command(0x2A), 0);
    EXPECT_EQ(mem_read16(s, LAST_COMMAND), 0x2A);

    call_sound_shutdown();
    EXPECT_EQ(mem_read16(s, LAST_COMMAND), 0) << "command 0 before the shutdown entry";
    EXPECT_EQ(mem_read16(s, COMMAND_CALLS), 2);
    EXPECT_EQ(mem_read16(s, SHUTDOWN_CALLS), 1);
    EXPECT_EQ(ds_read16(SOUND_DRIVER_SEGMENT), 0);
    EXPECT_EQ(ds_read16(TIMER_SOUND_DRIVER), 0);
    EXPECT_TRUE(block_free(s));
    expect_unlinked();
    EXPECT_EQ(ds_read8(SOUND_DRIVER_LINKED), 0xFF) << "the linked byte stays";
    // Unlinked entries answer 0.
    cpu.AX = 0x5555;
    EXPECT_EQ(call_sound_driver_command(8), 0);
}

TEST_F(SoundLoader, TheNameComesFromTheGameFolderPathUnlessTheSwitchIsSet) {
    ds_write16(SOUND_DRIVER_FROM_CURRENT, 0);
    write_file("GSOUND.NVT", driver_file(0x100, 0));
    const u16 s = initialize('G');
    EXPECT_NE(s, 0);
    call_sound_shutdown();
}

TEST_F(SoundLoader, AnInitThatAlwaysFailsEndsAfterThreeTries) {
    write_file("ASOUND.NVT", driver_file(0x100, 'A'));
    testing::internal::CaptureStderr();
    const u16 s = initialize('A');
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s, 0);
    EXPECT_NE(err.find("kestu: the sound driver ASOUND.NVT did not start after 3 tries"),
              std::string::npos)
        << err;
    EXPECT_EQ(ds_read16(SOUND_DRIVER_SEGMENT), 0);
    EXPECT_EQ(ds_read16(TIMER_SOUND_DRIVER), 0);
    expect_unlinked();
    // The freed block still holds the driver's count of init calls.
    const u16 freed = static_cast<u16>(0x3000 + 1);
    EXPECT_TRUE(block_free(freed));
    EXPECT_EQ(mem_read16(freed, INIT_CALLS), 3);
}

TEST_F(SoundLoader, MissingOrTooSmallDriversLeaveTheGameSilent) {
    // No file: segment 0, the pointers at the stub, not linked.
    EXPECT_EQ(initialize('R'), 0);
    expect_unlinked();
    EXPECT_EQ(ds_read8(SOUND_DRIVER_LINKED), 0);
    // A letter of 0 leaves an empty name.
    EXPECT_EQ(initialize(0), 0);
    // A driver that needs more than the free memory (1008h paragraphs of about FFEh) is freed.
    write_file("PSOUND.NVT", driver_file(0xFFF0, 0));
    cpu.ES = DOS_PSP_SEGMENT;
    cpu.BX = 0x8000 - DOS_PSP_SEGMENT;
    cpu.AX = 0x4A00;
    dos_int21();
    ASSERT_FALSE(carry());
    cpu.DS = cpu.ES = DATA_SEGMENT;
    EXPECT_EQ(initialize('P'), 0);
    EXPECT_TRUE(block_free(0x8001));
    expect_unlinked();
}

TEST_F(SoundLoader, ShutdownAndUnloadWithoutADriver) {
    ds_write_far(SOUND_DRIVER_COMMAND, far_make(0x1234, 0x5678));
    ds_write16(SOUND_DRIVER_SEGMENT, 0);
    call_sound_shutdown();
    EXPECT_EQ(ds_read16(SOUND_DRIVER_SEGMENT), 0);
    EXPECT_EQ(ds_read_far(SOUND_DRIVER_COMMAND), far_make(0x1234, 0x5678));
    call_sound_driver_unload(0);
    EXPECT_EQ(ds_read_far(SOUND_DRIVER_COMMAND), far_make(0x1234, 0x5678));
    call_sound_driver_unlink();
    EXPECT_EQ(cpu.AX, SOUND_NO_ENTRY_SEGMENT);
    EXPECT_EQ(cpu.BX, SOUND_NO_ENTRY_OFFSET);
    EXPECT_EQ(cpu.CX, 0);
}

struct letter_case {
    u16 code;
    u8 letter;
    u16 dx;
    u16 index;
};

TEST_F(SoundLoader, CardCodesGiveTheirDriverLetters) {
    const letter_case cases[] = {{0x19, 'A', 0xFFFF, 7},  {0x20, 'P', 0xFFFF, 6},
                                 {0x38, 'G', 0xFFFF, 12}, {0x02, 'N', 0, 0xFFFF},
                                 {0x00, 'N', 0xFFFF, 0},  {0x01, 'I', 0xFFFF, 1},
                                 {0xFF, 0, 0xFFFF, 13},   {0x130, 'N', 0, 0xFFFF}};
    for (const letter_case &c : cases) {
        EXPECT_EQ(call_sound_card_driver_letter(c.code), c.letter) << std::hex << c.code;
        EXPECT_EQ(cpu.DX, c.dx) << std::hex << c.code;
        EXPECT_EQ(call_sound_card_index(c.code), c.index) << std::hex << c.code;
        if (c.index == 0xFFFF) {
            EXPECT_EQ(cpu.BX, 0x2770);
            EXPECT_EQ(cpu.DX, 16);
        } else {
            EXPECT_EQ(cpu.BX, 0x26F8 + 8 * c.index);
            EXPECT_EQ(cpu.DX, c.index + 1);
        }
    }
}

} // namespace
