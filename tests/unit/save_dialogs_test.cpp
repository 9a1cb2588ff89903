// The save and load dialogs and the file list (src/game/flow/save_dialogs.h), with the message
// building and running stood in by recorders and the files in the test double of DOS.
#include "call_recorder.h"
#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "game_header.h"
#include "glue_save_dialogs.h"
#include "glue_save_file.h"
#include "message_show.h"
#include "new_game_texts.h"
#include "process_state.h"
#include "save_dialogs.h"
#include "save_file.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Runs the save, load and map-choosing dialogs without a screen: recorders take the place of the
// message functions, and the files live in the fake DOS. Loading a message empties the option
// list, each added element is appended to it, and running the message files a copy of the list
// under shown and hands back the next scripted answer. A test therefore sets up files and answers
// first, calls a dialog, then compares the recorded options, the result and the files. Slots and
// maps are numbered from 1 in a list, so an answer is the index plus one.
constexpr u32 MESSAGE = 0x12340000u;
constexpr u16 NAME = 0xE000;
constexpr u16 GLYPH_WIDTH = 6; // every character of the stood-in fonts

// Copies a string out of the emulated memory. The offset comes before the segment, as the two
// words stand in the recorded arguments, while mem_read_string takes them the other way round; the
// buffer limits the copy to 200 bytes.
std::string far_string(u16 offset, u16 segment) {
    char text[200];
    mem_read_string(segment, offset, text, sizeof text);
    return text;
}

class SaveDialogs : public WorldTest {
  protected:
    call_recorder fakes;
    std::vector<std::pair<u16, std::string>> options;            // id and text, as added
    std::vector<std::vector<std::pair<u16, std::string>>> shown; // the options of each run
    std::deque<i16> answers;
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        WorldTest::SetUp();
        fake.reset();
        as_found.set(crt_int21, [] { fake.service(); });
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        ds_write16(CRT_PSP_SEGMENT, 0x0100);
        world.map({"~~~~", "~pp~", "~pp~", "~~~~"});
        fakes.take("message_load", 0,
                   [this](const auto &) {
                       options.clear();
                       return MESSAGE;
                   },
                   {"ax", "bx", "dx"});
        // The fifth word is the option's id, and the third and fourth are the offset and segment
        // of its text. The text is copied at the call, so a caller that builds the next line in
        // the same buffer does not change it.
        fakes.take("message_add_element", 5, [this](const auto &a) -> u32 {
            options.emplace_back(a[4], far_string(a[2], a[3]));
            return MESSAGE;
        });
        fakes.take("message_run", 2, [this](const auto &) -> u32 {
            shown.push_back(options);
            if (answers.empty()) {
                ADD_FAILURE() << "a dialog ran without a scripted answer";
                // With -1 the dialogs return (the file dialog gives -2, the load dialog 1), so a
                // missing answer fails the test without looping on.
                return static_cast<u16>(-1);
            }
            const i16 a = answers.front();
            answers.pop_front();
            return static_cast<u16>(a);
        });
        fakes.take("memory_free", 2);
        fakes.take("message_set_font", 3);
        fakes.take("message_set_string", 3);
        fakes.take("message_show", 0, nullptr, {"ax", "bx", "dx"});
        fakes.take("font_text_width", 4,
                   [](const auto &a) -> u32 {
                       return static_cast<u32>(GLYPH_WIDTH * far_string(a[1], a[2]).size());
                   },
                   {"ax"});
        // Entries 128 apart share a place, and the text shows just the last digit of the number:
        // entry 106 is written at EB50h as "t6". The result carries the segment in the high word
        // and the offset in the low one.
        fakes.take("string_table_entry_far", 1, [](const auto &a) -> u32 {
            // Entry n reads as "tN" at DS:E800h + 8 n.
            const u16 at = static_cast<u16>(0xE800 + 8 * (a[0] % 128));
            ds_write8(at, 't');
            ds_write8(static_cast<u16>(at + 1), static_cast<u8>('0' + a[0] % 10));
            ds_write8(static_cast<u16>(at + 2), 0);
            return static_cast<u32>(DATA_SEGMENT) << 16 | at;
        });
    }
    void TearDown() override {
        dispatch_as_found.reset();
        WorldTest::TearDown();
    }
    std::vector<std::string> texts(std::size_t run) const {
        std::vector<std::string> out;
        for (const auto &[id, text] : shown.at(run)) out.push_back(std::to_string(id) + " " + text);
        return out;
    }
};

TEST_F(SaveDialogs, TwentyFiveMapsMakeThreePages) {
    for (int i = 0; i < 25; ++i) fake.files["MAP" + std::to_string(10 + i) + ".MP"].data = {1};
    // Option 99 leads to the next page and 98 to the previous one: the answers go through pages 1,
    // 2, 3, 2 and 1, where 3 picks the third map, index 2, which is MAP12.MP.
    answers = {99, 99, 98, 98, 3};
    EXPECT_EQ(call_file_choose_dialog(MESSAGE_FILE_GAME, TEXT_MAPTOLOAD, TEXT_MAP_PATTERN, NAME),
              2);
    ASSERT_EQ(shown.size(), 5u);
    // Ten maps and the 99; the middle page has both links around its ten, and the last has the 98
    // and the remaining five.
    EXPECT_EQ(shown[0].size(), 11u);
    EXPECT_EQ(shown[0].back().first, 99);
    EXPECT_EQ(shown[1].size(), 12u);
    EXPECT_EQ(shown[1].front().first, 98);
    EXPECT_EQ(shown[2].size(), 6u);
    EXPECT_EQ(shown[2].front().first, 98);
    EXPECT_EQ(shown[2].back().second, "MAP34.MP");
    EXPECT_EQ(far_string(NAME, DATA_SEGMENT), "MAP12.MP");
    // Leaving the list gives -2, which keeps it apart from the -1 that the next test gets when
    // there are no maps.
    answers = {-1};
    EXPECT_EQ(static_cast<i16>(call_file_choose_dialog(MESSAGE_FILE_GAME, TEXT_MAPTOLOAD,
                                                       TEXT_MAP_PATTERN, NAME)),
              -2);
}

TEST_F(SaveDialogs, TenMapsNeedNoMore) {
    for (int i = 0; i < 10; ++i) fake.files["MAP" + std::to_string(i) + ".MP"].data = {1};
    // Ten maps fill one page exactly, so option 10 is the last map, index 9, and no 99 is added.
    answers = {10};
    EXPECT_EQ(call_file_choose_dialog(MESSAGE_FILE_GAME, TEXT_MAPTOLOAD, TEXT_MAP_PATTERN, NAME),
              9);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 10u);
    fake.files.clear();
    // No answer is scripted: with no file found the call must return -1 before it runs a message,
    // or the recorder reports a failure.
    EXPECT_EQ(static_cast<i16>(call_file_choose_dialog(MESSAGE_FILE_GAME, TEXT_MAPTOLOAD,
                                                       TEXT_MAP_PATTERN, NAME)),
              -1);
}

TEST_F(SaveDialogs, SlotLinesTellWhatEachSlotHolds) {
    // Slot 1: a demonstration save, every power a computer one: labelled by power 0.
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
    game_header_set_year(1650);
    game_header_set_season(1);
    ASSERT_EQ(call_game_save_slot(1), 0);
    // Slot 2: a leader's name of 30 characters (23 kept by the record) cut to fit.
    player_set_controller(2, PLAYER_HUMAN);
    player_set_leader_name(2, "Bartholomew Montgomery-Smy");
    ASSERT_EQ(call_game_save_slot(2), 0);
    // Three bytes that are no save: the slot must list as empty and stay 0 in the readable table,
    // though its file exists.
    fake.files["COLONY04.SAV"].data = {'n', 'o', 't'};
    const far_pointer m = call_save_slots_message_create(TEXT_SAVEGAME, 8);
    EXPECT_FALSE(far_is_null(m));
    // Building the message does not run it, so the recorder has not filed the options and the test
    // does it.
    shown.push_back(options);
    const auto lines = texts(0);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "1 (EMPTY)");
    // difficulty name, leader, "of the", nationality, season, year
    EXPECT_EQ(lines[1].substr(0, 2), "2 ");
    EXPECT_NE(lines[1].find("Leader 0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(", "), std::string::npos);
    EXPECT_NE(lines[1].find(" 1650"), std::string::npos);
    EXPECT_EQ(lines[4], "5 (EMPTY)");
    // 100 pixels hold 16 characters of the leader's name.
    EXPECT_NE(lines[2].find(" Bartholomew Mont "), std::string::npos) << lines[2];
    // Taking off the one-digit id and its space leaves the label, which at six pixels a character
    // may have up to 50 characters (300 pixels).
    for (const std::string &l : lines) EXPECT_LE((l.size() - 2) * GLYPH_WIDTH, 304u) << l;
    const u8 readable[8] = {0, 1, 1, 0, 0, 0, 0, 0};
    for (u16 s = 0; s < 8; ++s)
        EXPECT_EQ(ds_read8(static_cast<u16>(SAVE_SLOT_FILE_TABLE + s)), readable[s]);
}

TEST_F(SaveDialogs, AnEmptySlotCannotBeLoaded) {
    ASSERT_EQ(call_game_save_slot(3), 0);
    answers = {2}; // slot 1: empty
    // A result of 1 says that no game was loaded, after an empty slot as after the -1 below; 0
    // says that a save was loaded.
    EXPECT_EQ(call_game_load_dialog(), 1);
    EXPECT_EQ(fakes.count("message_show"), 0u);
    answers = {4}; // slot 3
    EXPECT_EQ(call_game_load_dialog(), 0);
    ASSERT_EQ(fakes.count("message_show"), 1u);
    answers = {-1};
    EXPECT_EQ(call_game_load_dialog(), 1);
}

// A cut file is refused whole: "Could not load", and the dialog says that nothing changed, so
// that neither the opening menu nor the map screen's menu ends the game.
TEST_F(SaveDialogs, ACutSaveIsRefusedAndNothingChanges) {
    // The file holds 1600 while each row sets 1650 before loading, so the year afterwards tells
    // which game stands.
    game_header_set_year(1600);
    ASSERT_EQ(call_game_save_slot(0), 0);
    const std::vector<u8> whole = fake.files.at("COLONY00.SAV").data;
    struct row {
        const char *name;
        std::size_t size;
        u16 result, section;
        i16 year;
    };
    const row rows[] = {
        {"cut to 1,000 bytes", 1000, 1, TEXT_LOADERROR, 1650},
        {"cut to half", whole.size() / 2, 1, TEXT_LOADERROR, 1650},
        {"cut by one byte", whole.size() - 1, 1, TEXT_LOADERROR, 1650},
        {"whole", whole.size(), 0, TEXT_LOADGOOD, 1600},
    };
    for (const row &r : rows) {
        fake.files["COLONY01.SAV"].data.assign(whole.begin(),
                                               whole.begin() + static_cast<long>(r.size));
        game_header_set_year(1650);
        fakes.calls.clear();
        answers = {2}; // slot 1
        EXPECT_EQ(call_game_load_dialog(), r.result) << r.name;
        EXPECT_EQ(fakes.calls_of("message_show"),
                  std::vector<std::string>{"message_show " + std::to_string(r.section) + " " +
                                           std::to_string(MESSAGE_FILE_GAME) + " 0"})
            << r.name;
        EXPECT_EQ(game_header_year(), r.year) << r.name;
    }
}

TEST_F(SaveDialogs, TheSaveDialogWritesTheChosenSlot) {
    answers = {6};
    call_game_save_dialog();
    EXPECT_TRUE(fake.files.count("COLONY05.SAV"));
    ASSERT_EQ(fakes.count("message_show"), 1u);
    answers = {0};
    call_game_save_dialog();
    EXPECT_EQ(fakes.count("message_show"), 1u);
}

// A slot's file that is there but does not read as a saved game lists as empty, and a save into
// the slot replaces it, as the game has it; each listing names each such file once, with why it
// does not read. A slot without a file and a slot with a whole save are listed without a word.
TEST_F(SaveDialogs, ASlotFileThatDoesNotReadIsNamedOnceEachListing) {
    ASSERT_EQ(call_game_save_slot(2), 0);
    const std::vector<u8> whole = fake.files.at("COLONY02.SAV").data;
    std::vector<u8> older = whole;
    // The signature ends with the file's first zero byte, at index 8, and the version starts two
    // bytes on, at index 10.
    const std::size_t version =
        static_cast<std::size_t>(std::find(older.begin(), older.end(), u8{0}) - older.begin() + 2);
    // A zero would wrap to 255 at the decrement, and the file would no longer pass for an older
    // version.
    ASSERT_GT(older.at(version), 0);
    --older[version];
    const std::string text(300, 'x');
    // Four files that do not read, each for its own reason: empty, cut to 40 bytes, long but
    // without the signature, and whole with a lower version.
    fake.files["COLONY01.SAV"].data = {};
    fake.files["COLONY03.SAV"].data.assign(whole.begin(), whole.begin() + 40);
    fake.files["COLONY04.SAV"].data.assign(text.begin(), text.end());
    fake.files["COLONY05.SAV"].data = older;
    const std::string tail = "; its slot lists as empty, and a save into it replaces the file\n";
    const std::string said =
        "kestu: COLONY01.SAV does not read as a saved game: it is empty "
        "(0 bytes)" +
        tail + "kestu: COLONY03.SAV does not read as a saved game: it is cut short" + tail +
        "kestu: COLONY04.SAV does not read as a saved game: it is another "
        "kind of file, or a save of a newer version" +
        tail +
        "kestu: COLONY05.SAV does not read as a saved game: it is a save of "
        "an older version" +
        tail;
    // The second round shows that the lines come again with a new listing rather than once for the
    // program.
    for (int listing = 0; listing < 2; ++listing) {
        SCOPED_TRACE(listing);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(far_is_null(call_save_slots_message_create(TEXT_SAVEGAME, 8)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
        shown.push_back(options);
        const auto lines = texts(shown.size() - 1);
        ASSERT_EQ(lines.size(), 8u);
        for (const int empty : {0, 1, 3, 4, 5, 6, 7})
            EXPECT_EQ(lines[empty], std::to_string(empty + 1) + " (EMPTY)");
    }
    answers = {2}; // slot 1: the empty file is replaced by the save
    testing::internal::CaptureStderr();
    call_game_save_dialog();
    testing::internal::GetCapturedStderr();
    // The same world is saved again, so a size equal to the first save's shows that a whole save
    // took the empty file's place.
    EXPECT_EQ(fake.files.at("COLONY01.SAV").data.size(), whole.size());
}

} // namespace
