// The layout of text boxes: a table of box rectangles for boxes built in code, the screen
// edges and the box that does not fit, portraits beside and above, and the line wrapping.
#include "message_fixture.h"

#include "glue_message.h"
#include "glue_message_layout.h"
#include "message_layout.h"
#include "sprite_sizes.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace message_test;

namespace {

struct rect {
    i16 x, y, w, h;
    bool operator==(const rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream &operator<<(std::ostream &out, const rect &r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
rect box(far_pointer m) {
    return {message_int(m, MESSAGE_BOX_X), message_int(m, MESSAGE_BOX_Y),
            message_int(m, MESSAGE_BOX_WIDTH), message_int(m, MESSAGE_BOX_HEIGHT)};
}
rect shown(far_pointer m) {
    return {message_int(m, MESSAGE_SHOWN_X), message_int(m, MESSAGE_SHOWN_Y),
            message_int(m, MESSAGE_SHOWN_WIDTH), message_int(m, MESSAGE_SHOWN_HEIGHT)};
}

class MessageLayout : public MessageTest {
  public:
    far_pointer create(u16 flags = 0) {
        ds_write16(MESSAGE_NEXT_FLAGS, flags);
        return call_message_create(1024, ds_read_far(MESSAGE_FONT));
    }
    void add_line(far_pointer m, const char *text) {
        call_message_add_line(m, ds_far(name(text, 5)));
    }
    // A portrait record with a sheet whose sprite 1 is w x h, as message_load_portrait leaves it.
    void portrait(far_pointer m, u16 w, u16 h, u16 overlap_y = 0, u16 side = 0, u16 overlap_x = 0) {
        const far_pointer p = far_add(m, 900); // unused room of the text space
        message_set_far(p, PORTRAIT_SHEET, sheet(0x7800, w, h, overlap_y, side, overlap_x));
        message_set_far(p, PORTRAIT_OVERLAY, 0);
        message_set_far(m, MESSAGE_PORTRAIT, p);
    }
};

TEST_F(MessageLayout, BoxRectangles) {
    const int fh = FONT_HEIGHT;
    const struct {
        const char *what;
        std::function<void(MessageLayout &, far_pointer)> build;
        u16 flags;
        rect expected;
    } rows[] = {
        {"one word: 80 + 6 wide, 3 + 6 + one line + 3 high",
         [](MessageLayout &t, far_pointer m) { t.add_line(m, "Word"); },
         0,
         {117, 90, 86, 3 + 6 + (fh + 1) + 3}},
        {"x 300 moves to 220",
         [](MessageLayout &t, far_pointer m) {
             t.add_line(m, "Word");
             message_set_word(m, MESSAGE_TEXT_WIDTH, 94);
             message_set_word(m, MESSAGE_REQUESTED_X, 300);
             message_set_word(m, MESSAGE_REQUESTED_Y, 10);
         },
         0,
         {220, 10, 100, 21}},
        {"frameless: no border, no spacing",
         [](MessageLayout &t, far_pointer m) { t.add_line(m, "Word"); },
         MESSAGE_FRAMELESS,
         {120, 96, 80, fh + 1}},
        {"two choices under a line",
         [](MessageLayout &t, far_pointer m) {
             t.add_line(m, "Word");
             call_message_add_element(m, ds_far(name("Yes", 6)), 1);
             call_message_add_element(m, ds_far(name("No", 6)), 2);
         },
         0,
         {117, 79, 86, 3 + 6 + (fh + 1) + 2 * (fh + 3) + 3}},
    };
    for (const auto &r : rows) {
        const far_pointer m = create(r.flags);
        r.build(*this, m);
        EXPECT_EQ(call_message_layout(m), 0) << r.what;
        EXPECT_EQ(box(m), r.expected) << r.what;
        EXPECT_EQ(shown(m), r.expected) << r.what;
    }
    EXPECT_TRUE(message_machine::errors.empty());
}

TEST_F(MessageLayout, EmptyBoxAndTheBoxThatDoesNotFit) {
    const far_pointer empty = create();
    EXPECT_EQ(call_message_layout(empty), 1);

    const far_pointer wide = create();
    add_line(wide, "Word");
    message_set_word(wide, MESSAGE_TEXT_WIDTH, 324); // 330 with the border
    EXPECT_EQ(call_message_layout(wide), 0);
    ASSERT_EQ(message_machine::errors.size(), 1u);
    EXPECT_EQ(message_machine::errors[0].code, -81);
    EXPECT_EQ(message_machine::errors[0].level, 2);
    EXPECT_EQ(message_machine::errors[0].module, 41);
    EXPECT_EQ(static_cast<i32>(message_machine::errors[0].value2), -10) << "box x";
}

TEST_F(MessageLayout, FieldsGoWhenElementsMeetThem) {
    const far_pointer m = create();
    call_message_add_element(m, ds_far(name("Yes", 6)), 1);
    call_message_add_text_field(m, ds_far(name("Name:", 6)), 0, 10);
    call_message_layout(m);
    EXPECT_EQ(message_word(m, MESSAGE_FIELD_COUNT), 0);
    EXPECT_EQ(message_far(m, MESSAGE_FIRST_FIELD), 0u);
}

// A field of more "W"s than the screen holds (with the pack's large font a trade route's name
// of 31 letters is one): the input box takes what the screen leaves beside the label, and the
// box fills the screen's width instead of failing the layout.
TEST_F(MessageLayout, ALongFieldKeepsTheBoxOnTheScreen) {
    for (const u16 length : {80, 200}) {
        message_machine::errors.clear();
        const far_pointer m = create();
        add_line(m, "Give this trade route a name.");
        const far_pointer f = call_message_add_text_field(m, ds_far(name("Name:", 6)), 0, length);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(message_int(f, FIELD_INPUT_WIDTH) + message_int(f, FIELD_LABEL_WIDTH), 304)
            << length;
        EXPECT_EQ(message_word(f, FIELD_MAX_LENGTH), length);
        EXPECT_EQ(call_message_layout(m), 0) << length;
        EXPECT_TRUE(message_machine::errors.empty()) << length;
        EXPECT_EQ(box(m), (rect{0, box(m).y, 320, box(m).h})) << length;
    }
}

TEST_F(MessageLayout, TribePortraitsStandBesideTheBox) {
    const struct {
        i16 portrait;
        bool left;
    } rows[] = {{3, true}, {4, false}, {8, true}, {1, false}};
    for (const auto &r : rows) {
        ds_write16(MESSAGE_TRIBE_PORTRAIT, static_cast<u16>(r.portrait));
        const far_pointer m = create();
        add_line(m, "Word");
        portrait(m, 60, 80);
        call_message_layout(m);
        const far_pointer p = message_far(m, MESSAGE_PORTRAIT);
        // total = 86 + 60 + 6 = 152: shown from 84, the portrait and the box 3 apart.
        EXPECT_EQ(message_int(m, MESSAGE_SHOWN_X), 84) << r.portrait;
        EXPECT_EQ(message_int(m, MESSAGE_SHOWN_WIDTH), 152) << r.portrait;
        if (r.left) {
            EXPECT_EQ(message_int(p, PORTRAIT_X), 84) << r.portrait;
            EXPECT_EQ(message_int(m, MESSAGE_BOX_X), 84 + 60 + 3 + 3) << r.portrait;
        } else {
            EXPECT_EQ(message_int(m, MESSAGE_BOX_X), 84) << r.portrait;
            EXPECT_EQ(message_int(p, PORTRAIT_X), 84 + 3 + 86) << r.portrait;
        }
        EXPECT_EQ(message_int(p, PORTRAIT_Y), 100 - 41) << r.portrait;
    }
}

TEST_F(MessageLayout, AdvisorPortraitAboveAndDropped) {
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 2);
    const far_pointer m = create();
    add_line(m, "Word");
    portrait(m, 40, 50, /*overlap_y*/ 10, /*side*/ 1);
    call_message_layout(m);
    const far_pointer p = message_far(m, MESSAGE_PORTRAIT);
    const i16 h = static_cast<i16>(50 + 21 - 10);
    EXPECT_EQ(message_int(p, PORTRAIT_X), 160 - 20);
    EXPECT_EQ(message_int(p, PORTRAIT_Y), 100 - (h >> 1));
    EXPECT_EQ(message_int(m, MESSAGE_BOX_Y), 100 - (h >> 1) + 40) << "overlapping by 10 rows";
    // Shown from the box's left to its noted right edge (one past the box).
    EXPECT_EQ(shown(m), (rect{117, static_cast<i16>(100 - (h >> 1)), 87, h}));
    EXPECT_EQ(message_flags(m) & MESSAGE_PORTRAIT_DROPPED, 0);

    const far_pointer tall = create();
    add_line(tall, "Word");
    portrait(tall, 40, 190, 0, 0);
    call_message_layout(tall);
    EXPECT_NE(message_flags(tall) & MESSAGE_PORTRAIT_DROPPED, 0);
    EXPECT_EQ(box(tall), (rect{117, 90, 86, 21})) << "the box keeps its centred place";
}

// The three header words (+16, +18, +20) of a portrait sheet of the project's pack, as its
// layout.txt gives them ("set NAME COUNT A B W8,W10,W12,W14,W16,W18,W20").
std::vector<u16> pack_portrait_words(const std::string &set) {
    std::ifstream in(std::string(KESTU_ASSET_DIR) + "/layout.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name, words;
        int count = 0, a = 0, b = 0;
        if (!(fields >> kind >> name >> count >> a >> b >> words) || kind != "set" || name != set)
            continue;
        std::vector<u16> all;
        std::istringstream list(words);
        for (std::string word; std::getline(list, word, ',');)
            all.push_back(static_cast<u16>(std::stoi(word)));
        if (all.size() >= 7) return {all[4], all[5], all[6]};
    }
    ADD_FAILURE() << "the pack's layout.txt has no header words for " << set;
    return {0, 0, 0};
}

TEST_F(MessageLayout, ThePacksPortraitsLeaveTheTextFree) {
    // Every advisor's and leader's portrait of the pack, above or beside a box of one line and
    // one of several: the portrait may rest on the box's frame but never on its text.
    std::vector<std::string> sets;
    for (int n = 0; n < 10; ++n) sets.push_back("MSS" + std::to_string(n));
    for (int n = 0; n < 4; ++n) sets.push_back("MYR" + std::to_string(n));
    for (const std::string &set : sets) {
        const kestu_test::sprite_size size = kestu_test::pack_sprite_size(set, 1);
        const std::vector<u16> words = pack_portrait_words(set);
        for (const char *text : {"Word", "A line of text as wide as the box may grow to be, "
                                         "and then some more words on the next line."}) {
            ds_write16(MESSAGE_ADVISOR_PORTRAIT, 1);
            const far_pointer m = create();
            add_line(m, text);
            portrait(m, static_cast<u16>(size.width), static_cast<u16>(size.height), words[0],
                     words[1], words[2]);
            call_message_layout(m);
            const far_pointer p = message_far(m, MESSAGE_PORTRAIT);
            ASSERT_EQ(message_flags(m) & MESSAGE_PORTRAIT_DROPPED, 0) << set;
            const i16 px = message_int(p, PORTRAIT_X), py = message_int(p, PORTRAIT_Y);
            const i16 tx = message_int(m, MESSAGE_TEXT_X), ty = message_int(m, MESSAGE_TEXT_Y);
            const i16 tw = message_int(m, MESSAGE_TEXT_WIDTH);
            const bool apart = px + size.width <= tx || tx + tw <= px || py + size.height <= ty;
            EXPECT_TRUE(apart) << set << " at (" << px << ", " << py << ") over the text from ("
                               << tx << ", " << ty << "), " << tw << " wide: " << text;
        }
    }
}

TEST_F(MessageLayout, WrappingJoinsLinesAndBreaksLongWords) {
    const far_pointer m = create();
    // avail = 80 - 4 = 76: 19 characters of 4 pixels.
    add_line(m, "aaaa bbbb cccc");
    add_line(m, "dddd eeee");
    EXPECT_EQ(call_message_wrap_lines(0, m), 2 * (FONT_HEIGHT + 1))
        << "the two lines flow into one another and wrap once";

    const far_pointer w = create();
    add_line(w, "x");
    add_line(w, "wwwwwwwwwwwwwwwwwwwwwwwwwwww"); // 28 characters: wider than the box
    EXPECT_EQ(call_message_wrap_lines(0, w), 2 * (FONT_HEIGHT + 1));

    const far_pointer first = create();
    add_line(first, "wwwwwwwwwwwwwwwwwwwwwwwwwwww");
    EXPECT_EQ(call_message_wrap_lines(0, first), 2 * (FONT_HEIGHT + 1))
        << "an empty line before a first word wider than the box";

    // A word longer than 87 characters and a line longer than 263 are cut, not overrun.
    const far_pointer huge = create();
    message_set_word(huge, MESSAGE_TEXT_WIDTH, 2000);
    const std::string word(200, 'q');
    add_line(huge, word.c_str());
    EXPECT_EQ(call_message_wrap_lines(0, huge), FONT_HEIGHT + 1);
}

} // namespace
