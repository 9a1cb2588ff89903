// The shows' sound driver: the project's AdLib-layout image loaded through DOS 4B03h into the
// block the shows allocate, bound to the native AdLib driver, initialised from CONFIG.NVT's
// words, given commands and shut down; and the shows without sound when the card's file is
// missing.
#include "anim_toolkit.h"
#include "card_driver_fixture.h"
#include "dos.h"

namespace {

constexpr u16 SHOW_DATA = 0x2000; // the shows' data and stack segment

class ShowDriver : public card_test::card {
  protected:
    void SetUp() override {
        card::SetUp();
        sound_driver_forget(); // the fixture's binding at its own segment goes
        const std::vector<u8> file = card_test::driver_file("ASOUND.NVT");
        write_file("ASOUND.NVT", std::string(file.begin(), file.end()));
        // The shows keep 0100h-2FFFh (data and stack at 2000h); the driver's block goes above.
        cpu.ES = DOS_PSP_SEGMENT;
        cpu.BX = 0x3000 - DOS_PSP_SEGMENT;
        cpu.AX = 0x4A00;
        dos_int21();
        cpu.DS = cpu.ES = cpu.SS = SHOW_DATA;
        cpu.SP = 0xF000;
    }
    void TearDown() override {
        anim_sound_driver_shutdown();
        card::TearDown();
    }
    static constexpr u16 WORDS[ANIM_SOUND_WORDS] = {0x0330, 16, 2, 0x0220, 0, 7, 1};
};

TEST_F(ShowDriver, TheAdLibImageLoadsThroughDosAndPlays) {
    ASSERT_EQ(anim_sound_driver_letter(WORDS[1]), 'A');
    start_log();
    ASSERT_TRUE(anim_sound_driver_load('A', WORDS));
    EXPECT_TRUE(anim_sound_driver_loaded());
    EXPECT_EQ(cpu.DS, SHOW_DATA); // the shows' segments come back
    // The native driver's init reset the OPL2 through its ports.
    EXPECT_FALSE(logged_to(0x388).empty());
    EXPECT_FALSE(logged_to(0x389).empty());

    // A piece and the drain the chain runs before it goes on.
    anim_sound_driver_command(0x34);
    anim_sound_driver_drain(30001);
    anim_sound_driver_shutdown();
    EXPECT_FALSE(anim_sound_driver_loaded());
    // The block went back to DOS: the same room can be allocated again.
    cpu.AX = 0x4800;
    cpu.BX = 0xFFFF;
    cpu_interrupt(0x21);
    const u16 largest = cpu.BX;
    ASSERT_TRUE(anim_sound_driver_load('A', WORDS));
    anim_sound_driver_shutdown();
    cpu.AX = 0x4800;
    cpu.BX = 0xFFFF;
    cpu_interrupt(0x21);
    EXPECT_EQ(cpu.BX, largest);
}

TEST_F(ShowDriver, AMissingDriverFileLeavesTheShowsSilent) {
    // No PSOUND.NVT in the folder and no sound folders: 4B03h fails and nothing stays allocated.
    cpu.AX = 0x4800;
    cpu.BX = 0xFFFF;
    cpu_interrupt(0x21);
    const u16 largest = cpu.BX;
    EXPECT_FALSE(anim_sound_driver_load('P', WORDS));
    EXPECT_FALSE(anim_sound_driver_loaded());
    EXPECT_EQ(anim_sound_driver_command(8), 0);
    cpu.AX = 0x4800;
    cpu.BX = 0xFFFF;
    cpu_interrupt(0x21);
    EXPECT_EQ(cpu.BX, largest);
}

} // namespace
