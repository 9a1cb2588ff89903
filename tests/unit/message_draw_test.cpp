// Drawing text boxes, as small pixel tables: every character of the test font is a 4 x 8 block
// of font colour 1, so a row of the screen shows which colour each character took.
// Colours: normal 1, disabled 2, highlight 3, second 4, third 5; background 6, selection 9.
#include "message_fixture.h"

#include "asset_convert.h"
#include "game_header.h"
#include "glue_message.h"
#include "glue_message_draw.h"
#include "glue_message_layout.h"
#include "message_draw.h"
#include "sprite.h"
#include "tribe_record.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace message_test;

namespace {

class MessageDraw : public MessageTest {
  protected:
    void SetUp() override {
        // Must come first: it loads the built-in data segment, which would overwrite the colours
        // set below.
        MessageTest::SetUp();
        const u16 colours[] = {1, 2, 3, 4, 5};
        // The five text colours are words that follow one another, so the normal colour's address
        // plus 2 * i reaches each in turn.
        for (u16 i = 0; i < 5; ++i)
            ds_write16(static_cast<u16>(MESSAGE_NEXT_NORMAL_COLOR + 2 * i), colours[i]);
        ds_write16(MESSAGE_BACKGROUND_COLOR, 6);
        ds_write16(MESSAGE_SELECTION_COLOR, 9);
        ds_write16(MESSAGE_NEXT_FLAGS, 0);
        m = call_message_create(1024, ds_read_far(MESSAGE_FONT));
    }
    // Draws one text at the top left corner and returns the screen's first line up to the last
    // pixel the text took. The drawing call gives the x just past the text: "a b" ends at 4 + 2 +
    // 4 = 10, so pixels 0 to 9 are read.
    std::string text_row(const char *text, u16 flags = 0) {
        mem_fill(SCREEN_SEGMENT, 0, 0, 320 * 8);
        // The highlight state is kept in the data segment between calls, so it is put back to
        // normal to keep one text's marks out of the next.
        ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
        const u16 end =
            call_message_draw_text(0, 0, flags, ds_far(name(text, 4)), message_style(m));
        // A text that takes no room ends at 0; the first pixel is then returned instead of asking
        // for one at -1.
        return row(0, 0, end ? end - 1 : 0);
    }
    far_pointer m = 0;
};

TEST_F(MessageDraw, TextMarks) {
    // Braces switch the highlight on and off, and a tilde flips it for one character: plain text
    // gets a highlighted letter, highlighted text a normal one. Flag 1 overrides both with the
    // disabled colour, and a bar ends the drawing.
    const struct {
        const char *text;
        u16 flags;
        const char *pixels;
    } rows[] = {
        {"{Yes}", 0, "333333333333"}, {"~No", 0, "33331111"},   {"{a~bc}", 0, "333311113333"},
        {"~No", 1, "22222222"},       {"ab|cd", 0, "11111111"}, {"a b", 0, "1111..1111"},
    };
    for (const auto &r : rows) EXPECT_EQ(text_row(r.text, r.flags), r.pixels) << r.text;
}

TEST_F(MessageDraw, CheckMarks) {
    message_set_word(m, MESSAGE_FLAGS, MESSAGE_CHECK_BOXES);
    call_message_add_element(m, ds_far(name("Sound", 4)), 1);
    call_message_add_element(m, ds_far(name("Music", 4)), 2);
    call_message_element_set_value(m, 1, 1);
    // With nothing selected there is no bar of colour 9 behind the text, so the gap between mark
    // and text reads as blank.
    message_set_far(m, MESSAGE_SELECTED_ELEMENT, 0);
    ASSERT_EQ(call_message_layout(m), 0);
    call_message_draw_elements(0, m);
    // The mark becomes part of the element's own text: ']' for a ticked box and '[' for an empty
    // one. The tilde before it is what gives it the hot-key colour.
    EXPECT_EQ(far_text(message_far(element(m, 0), ELEMENT_TEXT)), "~] Sound");
    EXPECT_EQ(far_text(message_far(element(m, 1), ELEMENT_TEXT)), "~[ Music");
    // Two pixels of inset and four of margin lie between the choice column's edge and the first
    // character.
    const int x = message_int(m, MESSAGE_CHOICE_X) + 2 + 4;
    // The mark in the hot-key colour, a blank, then the text in the normal colour.
    EXPECT_EQ(row(message_int(m, MESSAGE_CHOICE_Y) + 1, x, x + 9), "3333..1111");
}

TEST_F(MessageDraw, RightPartsAndDividers) {
    // An element with an empty text becomes a divider. It still takes a whole row, which is why
    // the next element is looked for FONT_HEIGHT + 3 lower.
    call_message_add_element(m, ds_far(name("", 4)), 1);
    call_message_add_element(m, ds_far(name("Gold|100", 4)), 2);
    message_set_far(m, MESSAGE_SELECTED_ELEMENT, 0);
    ASSERT_EQ(call_message_layout(m), 0);
    call_message_draw_elements(0, m);
    const int fh = FONT_HEIGHT, margin = 4;
    const int x = message_int(m, MESSAGE_CHOICE_X) + 2;
    const int y0 = message_int(m, MESSAGE_CHOICE_Y);
    // The divider: one row at half the row height across the column, in the normal colour.
    const int column = message_int(m, MESSAGE_CHOICE_WIDTH) - 4;
    EXPECT_EQ(row(y0 + fh / 2, x, x + column - 1), std::string(static_cast<size_t>(column), '1'));
    // The pixel past the right end and the one below must be blank, so the line is neither too
    // long nor more than one pixel thick.
    EXPECT_EQ(pixel(x + column, y0 + fh / 2), 0);
    EXPECT_EQ(pixel(x, y0 + fh / 2 + 1), 0);
    // "Gold" at the left, "100" ending at the column's right margin.
    const int y1 = y0 + fh + 3;
    const int end =
        message_int(m, MESSAGE_CHOICE_X) + message_int(m, MESSAGE_CHOICE_WIDTH) - 2 - margin;
    EXPECT_EQ(row(y1 + 1, x + margin, x + margin + 16), "1111111111111111.");
    // "100" is 12 pixels wide. The 14 read here take in one blank on either side, which fixes both
    // ends of the right-hand part.
    EXPECT_EQ(row(y1 + 1, end - 13, end), ".111111111111.");
}

TEST_F(MessageDraw, SelectionBarAndDisabledElement) {
    call_message_add_element(m, ds_far(name("On", 4)), 1);
    call_message_add_element(m, ds_far(name("~Off", 4)), 2);
    call_message_element_set_disabled(m, 2, 1);
    ASSERT_EQ(call_message_layout(m), 0);
    call_message_draw_elements(0, m);
    const int x = message_int(m, MESSAGE_CHOICE_X) + 2;
    const int y0 = message_int(m, MESSAGE_CHOICE_Y);
    // This is the row's top line, one above the letters, so no text breaks up the bar.
    EXPECT_EQ(row(y0, x - 1, x + 5), "9999999") << "the selected row's bar";
    EXPECT_EQ(row(y0 + FONT_HEIGHT + 3 + 1, x + 4, x + 15), "222222222222")
        << "a disabled element, hot key included";
}

TEST_F(MessageDraw, FieldCursor) {
    // The cursor counts as one more glyph while there is room: four letters in a field of five
    // give 5. A full field has none, so "abc" of three gives 3, and an empty field shows the
    // cursor alone.
    const struct {
        const char *text;
        u16 length;
        int glyphs;
    } rows[] = {{"abcd", 5, 5}, {"abc", 3, 3}, {"", 3, 1}};
    for (const auto &r : rows) {
        const far_pointer f = call_message_create(512, ds_read_far(MESSAGE_FONT));
        call_message_add_text_field(f, ds_far(name("N", 4)), ds_far(name(r.text, 5)), r.length);
        ASSERT_EQ(call_message_layout(f), 0);
        mem_fill(SCREEN_SEGMENT, 0, 0, 64000);
        call_message_draw_text_fields(0, f);
        const far_pointer field = message_far(f, MESSAGE_FIRST_FIELD);
        const int bx = message_int(f, MESSAGE_CHOICE_X) + 2 + message_int(field, FIELD_LABEL_WIDTH);
        // A line that crosses both the letters and the cursor; each of them adds four pixels of
        // colour 1 to the count.
        const int y = message_int(f, MESSAGE_CHOICE_Y) + 3 + FONT_HEIGHT - 1;
        int drawn = 0;
        // Inside the input box (its outline stands at input width + 5).
        const int input_width = message_int(field, FIELD_INPUT_WIDTH);
        for (int x = bx + 3; x < bx + 5 + input_width; ++x) drawn += pixel(x, y) == 1;
        EXPECT_EQ(drawn, 4 * r.glyphs) << "\"" << r.text << "\" of " << r.length;
    }
}

TEST_F(MessageDraw, FramelessBoxOverAPictureShowsThePicture) {
    mem_fill(BACKGROUND_SEGMENT, 0, 0x0E, 64000);
    ds_write16(MESSAGE_PATTERN_SURFACE, 0x93F0);
    ds_write16(MESSAGE_FRAMELESS_NOW, 1);
    // At 10, 10, four pixels wide and two high. Colour 7 is passed as well but must not show, as
    // the pixels come from the background surface at the same place.
    call_message_fill_rectangle(10, 10, 4, 0, 0, 0, 7, 0, 0, 0, 2,
                                dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    EXPECT_EQ(row(10, 9, 14), ".eeee.");
    EXPECT_EQ(row(11, 10, 13), "eeee");
    EXPECT_EQ(row(12, 10, 13), "....");
    // Not frameless and without a pattern: a plain fill in colour 7.
    ds_write16(MESSAGE_PATTERN_SURFACE, 0);
    ds_write16(MESSAGE_FRAMELESS_NOW, 0);
    call_message_fill_rectangle(10, 20, 4, 0, 0, 0, 7, 0, 0, 0, 1,
                                dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    EXPECT_EQ(row(20, 10, 13), "7777");
}

TEST_F(MessageDraw, FrameAroundAPanelWithoutAMessage) {
    ds_write16(MESSAGE_OUTLINE_COLOR, 5);
    ds_write16(MESSAGE_FRAME_LIGHT_COLOR, 3);
    ds_write16(MESSAGE_FRAME_DARK_COLOR, 2);
    // The first argument is the message, here null, so the frame depends only on the colours in
    // the data segment. The panel is 10 wide and 8 high, and its outermost pixels stay untouched.
    call_message_draw_frame(0, 0, 0, 10, 8);
    EXPECT_EQ(row(0, 0, 9), "..........");
    EXPECT_EQ(row(1, 0, 9), ".55555555.");
    EXPECT_EQ(row(2, 0, 9), ".53333335.") << "the light top line over the side lines";
    EXPECT_EQ(row(3, 0, 9), ".52666635.");
    // At the bottom the dark line runs over the light right side, the reverse of the top line over
    // the dark left side.
    EXPECT_EQ(row(5, 0, 9), ".52222225.");
}

TEST_F(MessageDraw, PortraitNames) {
    game_header_set_human_nation(1);
    // Tribe 2's alarm towards nation 1, the human player here. The name takes the tribe after IND
    // and a step of the alarm after the A: 60 gives 2.
    tribe_set_alarm_field(2, 1, 60);
    ds_write16(MESSAGE_TRIBE_PORTRAIT, 2);
    call_message_set_tribe_leader_portrait(m);
    EXPECT_EQ(far_text(message_far(m, MESSAGE_PORTRAIT_NAME)), "IND2A2");

    ds_write16(MESSAGE_TRIBE_PORTRAIT, 8);
    call_message_set_tribe_leader_portrait(m);
    // Portrait 8 is the king and no tribe, so the alarm plays no part in the name.
    EXPECT_EQ(far_text(message_far(m, MESSAGE_PORTRAIT_NAME)), "KING");
    EXPECT_EQ(ds_read16(MESSAGE_KING_SHOWN), 1);
    EXPECT_EQ(ds_read16(MESSAGE_KING_FRAME), 1);

    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 3);
    call_message_set_advisor_portrait(m);
    EXPECT_EQ(far_text(message_far(m, MESSAGE_PORTRAIT_NAME)), "MSS3");
    ds_write16(MESSAGE_EUROPEAN_PORTRAIT, 2);
    call_message_set_european_portrait(m);
    EXPECT_EQ(far_text(message_far(m, MESSAGE_PORTRAIT_NAME)), "MYR2");
}

TEST_F(MessageDraw, StyleSetters) {
    call_message_style_set_opening();
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_NORMAL_COLOR), 254);
    EXPECT_EQ(ds_read16(MESSAGE_PATTERN_SURFACE), 0x9400);
    EXPECT_EQ(ds_read16(MESSAGE_PALETTE_REFRESH), 0);
    // Set on top of the opening style, so the call has to change what that left: the normal colour
    // from 254 to 44h, the pattern surface from 9400h to 93F0h and the palette refresh from 0 to
    // 1.
    call_message_style_set_game();
    // The names tables' colour bytes DS:0830h: 44h, 95h, 18h, 00h, 10h, 79h, 0Eh, 7Fh, 76h, 71h.
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_NORMAL_COLOR), 0x44);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_HIGHLIGHT_COLOR), 0x95);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_DISABLED_COLOR), 0x18);
    EXPECT_EQ(ds_read16(MESSAGE_SELECTION_COLOR2), 0x79);
    EXPECT_EQ(ds_read16(MESSAGE_OUTLINE_COLOR), 0x7F);
    EXPECT_EQ(ds_read16(MESSAGE_FRAME_DARK_COLOR), 0x71);
    EXPECT_EQ(ds_read16(MESSAGE_BACKGROUND_COLOR), 6) << "the background stays";
    EXPECT_EQ(ds_read16(MESSAGE_PATTERN_SURFACE), 0x93F0);
    EXPECT_EQ(ds_read16(MESSAGE_PALETTE_REFRESH), 1);
}

} // namespace

// ---- loading portraits ----

namespace {

// A packed sprite sheet NAME.SS of solid sprites (w x h in colour 5) in the game folder, in the
// layout the asset pack writes.
std::vector<u8> sheet_file(const std::vector<std::pair<int, int>> &sizes) {
    std::vector<u8> header(152, 0), entries(16 * sizes.size(), 0), rows, palette(768, 0);
    // Stores the low byte first and drops whatever is above 16 bits, so a sheet's packed rows must
    // stay under 64 KB.
    auto put16 = [](std::vector<u8> &v, std::size_t at, unsigned x) {
        v[at] = static_cast<u8>(x);
        v[at + 1] = static_cast<u8>(x >> 8);
    };
    for (std::size_t n = 0; n < sizes.size(); ++n) {
        const auto [w, h] = sizes[n];
        // Where this sprite's rows will start. The encoder appends to the same buffer, so the
        // packed length is known only afterwards, as the growth since this point.
        const std::size_t at = rows.size();
        std::vector<u8> pixels(static_cast<std::size_t>(w * h), 5);
        asset_encode_sprite(pixels.data(), w, h, &rows);
        // Each entry is 16 bytes: the offset of the rows at 0, their length at 4, the width at 12
        // and the height at 14. The second sprite's width is therefore at 16 + 12 = 28.
        put16(entries, 16 * n, static_cast<unsigned>(at));
        put16(entries, 16 * n + 4, static_cast<unsigned>(rows.size() - at));
        put16(entries, 16 * n + 12, static_cast<unsigned>(w));
        put16(entries, 16 * n + 14, static_cast<unsigned>(h));
    }
    header[1] = 1;
    put16(header, 4, 3);
    put16(header, 12, 1);
    put16(header, 38, static_cast<unsigned>(sizes.size()));
    put16(header, 140, 200);
    put16(header, 148, static_cast<unsigned>(rows.size()));
    return asset_zebkpack_write({header, entries, palette, rows});
}

class MessagePortrait : public MessageDraw {
  protected:
    void write_sheet(const char *file, const std::vector<std::pair<int, int>> &sizes) {
        const std::vector<u8> bytes = sheet_file(sizes);
        // The string is built from a range, so zero bytes in the packed sheet do not cut the file
        // short.
        write_file(file, std::string(bytes.begin(), bytes.end()));
    }
    // Makes a new message on every call, so a portrait loaded earlier cannot pass for this one.
    // The name has to be set before the load, which finds the sheet by it.
    far_pointer load_portrait(i16 tribe) {
        ds_write16(MESSAGE_TRIBE_PORTRAIT, static_cast<u16>(tribe));
        const far_pointer box = call_message_create(1024, ds_read_far(MESSAGE_FONT));
        call_message_set_tribe_leader_portrait(box);
        call_message_load_portrait(box);
        return box;
    }
};

TEST_F(MessagePortrait, KingWithAndWithoutHisFaceSheet) {
    write_sheet("KING.SS", {{60, 70}});
    write_sheet("KIN2.SS", {{60, 70}, {60, 70}, {60, 70}});
    const far_pointer box = load_portrait(8);
    const far_pointer p = message_far(box, MESSAGE_PORTRAIT);
    ASSERT_TRUE(p);
    EXPECT_EQ(sprite_width(message_far(p, PORTRAIT_SHEET), 1), 60);
    const far_pointer overlay = message_far(p, PORTRAIT_OVERLAY);
    ASSERT_TRUE(overlay);
    // The word at 4 of a loaded sheet is its number of sprites. Three shows that the overlay came
    // from KIN2.SS, as KING.SS has one.
    EXPECT_EQ(far_read16(far_add(message_far(overlay, PORTRAIT_SHEET), 4)), 3);
    EXPECT_EQ(ds_read16(MESSAGE_PORTRAIT_IN_ARENA), 0);

    // KING.SS stays in the folder, so the null portrait below is due to the missing face alone.
    std::remove(path("KIN2.SS").c_str());
    const far_pointer without = load_portrait(8);
    EXPECT_EQ(message_far(without, MESSAGE_PORTRAIT), 0u) << "no face: no king at all";
}

TEST_F(MessagePortrait, TribeLeaderByMood) {
    game_header_set_human_nation(0);
    tribe_set_alarm_field(2, 0, 60);
    write_sheet("IND2A2.SS", {{50, 60}});
    const far_pointer box = load_portrait(2);
    const far_pointer p = message_far(box, MESSAGE_PORTRAIT);
    ASSERT_TRUE(p);
    EXPECT_EQ(sprite_height(message_far(p, PORTRAIT_SHEET), 1), 60);
    // The higher alarm moves the name on from IND2A2 to IND2A3, for which no sheet was written.
    tribe_set_alarm_field(2, 0, 80);
    EXPECT_EQ(message_far(load_portrait(2), MESSAGE_PORTRAIT), 0u) << "IND2A3 is missing";
}

} // namespace
