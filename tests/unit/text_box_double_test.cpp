// The recording text-box double of tests/support/text_box_double.h, over the tests' toy text
// box (a placeholder: its body would stop the machine) called through its call wrapper.
#include "text_box_double.h"

#include "dispatch.h"
#include "glue_glue_toys.h"
#include "glue_toys.h"
#include "world_fixture.h"

#include <gtest/gtest-spi.h>

using namespace kestu_test;

namespace {

class TextBoxDoubleTest : public WorldTest {};

TEST_F(TextBoxDoubleTest, AnswersFromTheScriptAndRecordsSectionsAndSlots) {
    recording_text_boxes boxes;
    boxes.intercept("toy_show_section", text_box_form::show_game_text);
    boxes.intercept("toy_set_number", text_box_form::set_number);
    boxes.answer(2);
    boxes.answer(-1);
    const u16 sp = cpu.SP;

    EXPECT_EQ(call_toy_ask_twice(1492), 2 * 10 - 1);

    EXPECT_EQ(cpu.SP, sp);
    EXPECT_EQ(boxes.answers_left(), 0u);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].function, "toy_show_section");
    EXPECT_EQ(boxes.calls[0].file, "GAME");
    EXPECT_EQ(boxes.calls[0].section, "TOYFIRST");
    EXPECT_EQ(boxes.calls[0].numbers[0], 1492);
    EXPECT_EQ(boxes.calls[0].answer, 2);
    EXPECT_EQ(boxes.calls[1].section, "TOYSECOND");
    EXPECT_EQ(boxes.calls[1].answer, -1);
    ASSERT_EQ(boxes.setter_calls.size(), 1u);
    EXPECT_EQ(boxes.setter_calls[0], "toy_set_number 0 = 1492");
    // The setter wrote the slot where the real text boxes keep it.
    EXPECT_EQ(ds_read32(recording_text_boxes::NUMBER_SLOTS), 1492u);
}

TEST_F(TextBoxDoubleTest, GoesAwayWithItsScope) {
    {
        recording_text_boxes boxes;
        EXPECT_NE(glue_double_hook, nullptr);
    }
    EXPECT_EQ(glue_double_hook, nullptr);
}

TEST_F(TextBoxDoubleTest, ReachesTheStandInThroughAnX86FarCall) {
    // The dispatch table calls the entry thunk, which asks the same seam.
    recording_text_boxes boxes;
    boxes.intercept("toy_show_section", text_box_form::show_game_text);
    boxes.answer(3);
    mem_write_block(DATA_SEGMENT, TOY_FIRST_SECTION, "FARCALL", 8);
    cpu.BX = TOY_FIRST_SECTION;
    cpu_push16(0x1234); // return address, as an x86 caller leaves it
    cpu_push16(0x5678);
    const u16 sp = cpu.SP;
    EXPECT_EQ(glue_entry_toy_show_section(), 3u);
    EXPECT_EQ(cpu.SP, sp + 4);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "FARCALL");
}

TEST_F(TextBoxDoubleTest, AShowBeyondTheScriptFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            recording_text_boxes boxes;
            boxes.intercept("toy_show_section", text_box_form::show_game_text);
            boxes.intercept("toy_set_number", text_box_form::set_number);
            boxes.answer(1);
            call_toy_ask_twice(7);
        },
        "with no scripted answer left");
    EXPECT_NONFATAL_FAILURE(
        {
            recording_text_boxes boxes;
            boxes.answer(1);
        },
        "were never asked for");
}

TEST_F(TextBoxDoubleTest, TextAndNumberAnswersLandWhereTheGameReadsThem) {
    // message_show_text_input and message_show_number_input forms on the toy box.
    recording_text_boxes boxes;
    boxes.intercept("toy_show_section", text_box_form::show_number_input);
    boxes.answer_number(-5);
    mem_write_block(DATA_SEGMENT, TOY_FIRST_SECTION, "HOWMANY", 8);
    cpu.AX = TOY_FIRST_SECTION; // the number input takes its section in AX
    EXPECT_EQ(call_toy_show_section(0), 0);
    EXPECT_EQ(static_cast<i16>(ds_read16(recording_text_boxes::LAST_NUMBER)), -5);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "HOWMANY");

    boxes.intercept("toy_set_number", text_box_form::show_text_input);
    boxes.answer_text("Roanoke");
    cpu.AX = TOY_FIRST_SECTION;
    cpu.BX = 0;
    cpu.DX = 0;
    const u16 sp = cpu.SP;
    call_toy_set_number(23, 0);
    EXPECT_EQ(cpu.SP, sp);
    char typed[16];
    mem_read_string(DATA_SEGMENT, recording_text_boxes::TEXT_INPUT_TEXT, typed, sizeof typed);
    EXPECT_STREQ(typed, "Roanoke");
    EXPECT_EQ(boxes.calls[1].argument, 23);
}

} // namespace
