// A headless run under the virtual clock: a script types a colony's name into the COLONY
// dialog through the whole input path (script runner, machine key queue, keyboard port and
// interrupt 9, the BIOS keyboard buffer, key_read) and the name arrives in text_input_text.
#include "message_fixture.h"

#include "glue_message_show.h"
#include "message_dialog.h"
#include "poll.h"
#include "script.h"

#include <string>

using namespace message_test;

namespace {

void no_present(int, int) {}
void no_audio(u32) {}
u32 fixed_host_ticks() {
    return 5000;
}
// Each dialog pass lets the machine run for about two milliseconds of virtual time.
void pass_with_polls() {
    ++message_machine::passes;
    for (int i = 0; i < 10; ++i) machine_poll();
    if (message_machine::passes == message_machine::RUNAWAY_PASSES) {
        ADD_FAILURE() << "the dialog did not end";
        message_machine::trial = true;
    }
}

class MessageScript : public MessageTest {
  protected:
    poll_hooks_record saved_hooks = poll_hooks;

    void SetUp() override {
        MessageTest::SetUp();
        for (u8 n : {0x08, 0x09, 0x15, 0x1B, 0x1C}) {
            mem_write16(0, static_cast<u16>(n * 4), n);
            mem_write16(0, static_cast<u16>(n * 4 + 2), BIOS_SEGMENT);
        }
        poll_hooks.present = no_present;
        poll_hooks.audio_step = no_audio;
        poll_hooks.host_ticks = fixed_host_ticks;
        next_frame_ms = 1u << 30;
        next_timer_tick_ms = 0;
        last_poll_ms = 0xFFFFFFFF;
        poll_active = 0;
        machine_clock_use_virtual(true);
        virtual_clock_ms = 0;
        cpu.flags.IF = 1;
        message_needs.music_update = pass_with_polls;
    }
    void TearDown() override {
        script_reset();
        machine_clock_use_virtual(false);
        poll_hooks = saved_hooks;
        MessageTest::TearDown();
    }
};

TEST_F(MessageScript, TypesANameIntoColony) {
    write_file("name.script", "wait 0.1\ntype Boston\nkey BackSpace\ntype n\nkey Return\n");
    ASSERT_TRUE(script_load(path("name.script").c_str()));
    ds_write8(TEXT_INPUT_TEXT, 0);
    EXPECT_EQ(call_message_show_text_input(name("COLONY", 2), name("GAME", 3), 0, 23), 0);
    EXPECT_EQ(far_text(ds_far(TEXT_INPUT_TEXT)), "Boston");
    EXPECT_GT(message_machine::passes, 50) << "the keys came while the dialog ran";
}

} // namespace
