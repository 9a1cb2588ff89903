// The menu bar's own commands and the option dialogs' searches on a small world, with the text
// boxes and the commands of unbuilt modules recorded.
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_menu_bar.h"
#include "glue_option_dialogs.h"
#include "menu_bar.h"
#include "option_dialogs.h"
#include "sound_music.h"
#include "text_box_double.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_needs.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Counting from zero, column 5 of row 2 is a 'p' tile with 'p' on all eight sides. The fixture
// puts the map cursor there, and the colony search test founds its colony on the same tile.
const map_art MAP = {
    "~~~~~~~~~~", //
    "~~~pppppp~", //
    "~~~pppppp~", //
    "~~~pppppp~", //
    "~~~~~~~~~~", //
};

// Each test queues answers, runs a menu command, then checks three things: the boxes opened
// (boxes.calls), the calls that reached replaced functions (fakes) and the game data left behind.
// Answers are used in the order queued, so a command that opens one box more or fewer shifts every
// later answer in that test.
class MenuCommand : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;

    // Copied when the fixture is constructed, before SetUp replaces one of the hooks. The table is
    // global, so TearDown must put the copy back or the changed hook would reach later tests.
    unit_needs_table saved_unit_needs = unit_needs;

    void SetUp() override {
        WorldTest::SetUp();
        world.map(MAP);
        // The new unit's type rules ask the founding fathers (none held).
        unit_needs.nation_has_founding_father = [](i16, u16) -> u16 { return 0; };
        boxes.intercept_setters(false);
        // The number is how many arguments are written into the call record. With 1, a redraw is
        // recorded as "map_view_redraw 1", the name followed by the argument's value.
        for (const char *name :
             {"map_view_redraw", "tribe_delete_villages", "pedia_show_terrain", "sound_command"})
            fakes.take(name, 1);
        for (const char *name : {"war_of_succession", "view_mode_enter", "screen_redraw_all"})
            fakes.take(name, 0);
        fakes.take("map_view_centre_on", 3);
        fakes.take("europe_screen_run", 2);
        // The commands read their tile from here: the created unit is expected at 5, 2, and Land
        // Survey tests whether this tile is seen.
        ds_write16(0x8540, 5); // the map cursor
        ds_write16(0x853E, 2);
    }
    void TearDown() override {
        unit_needs = saved_unit_needs;
        WorldTest::TearDown();
    }
    // Reads up to the zero byte, or 80 characters if none turns up, so a missing terminator cannot
    // run the loop through the whole segment.
    static std::string ds_text(u16 at) {
        std::string out;
        for (u8 c; (c = ds_read8(at)) != 0 && out.size() < 80; ++at)
            out.push_back(static_cast<char>(c));
        return out;
    }
    // The cast to signed lets tests compare with -1 and -2 directly: a stored 0xFFFE reads back as
    // -2.
    static i16 header(u16 field) { return static_cast<i16>(ds_read16(game_header_field(field))); }
    static void set_header(u16 field, i16 v) {
        ds_write16(game_header_field(field), static_cast<u16>(v));
    }
};

TEST_F(MenuCommand, MakeUnitOtherNationDutchColonists) {
    // A new unit is appended, so the count before the command is also the index of the unit it
    // creates.
    const i16 before = header(GAME_HEADER_UNIT_COUNT);
    // Choices count from 1 while the stored values count from 0: answer 4 gives nation 3 and
    // answer 1 gives unit type 0.
    boxes.answer(14); // Other Nation
    boxes.answer(4);  // Dutch
    boxes.answer(1);  // Colonists
    call_menu_command_create_unit();
    ASSERT_EQ(header(GAME_HEADER_UNIT_COUNT), before + 1);
    const u16 u = static_cast<u16>(before);
    EXPECT_EQ(unit_type(u), 0);
    EXPECT_EQ(unit_nation(u), 3);
    EXPECT_EQ(unit_x(u), 5);
    EXPECT_EQ(unit_y(u), 2);
    // The mask leaves the low four bits out of the check; just the high four must all be set.
    EXPECT_EQ(unit_nation_seen_by(u) & 0xF0, 0xF0);
    ASSERT_EQ(boxes.calls.size(), 3u);
    EXPECT_EQ(boxes.calls[0].section, "CREATE");
    EXPECT_EQ(boxes.calls[0].file, "DEBUG");
    EXPECT_EQ(boxes.calls[1].section, "FOREIGN");
    EXPECT_EQ(fakes.calls_of("map_view_redraw"), (std::vector<std::string>{"map_view_redraw 1"}));
    EXPECT_EQ(world_check(), "");
}

TEST_F(MenuCommand, BravesWithoutAVillageMakeNothing) {
    // 0xFFFF is the "no village" result. The command then creates no unit, yet it still redraws
    // the map once.
    fakes.take("village_find_nearest", 4, [](const auto &) { return 0xFFFFu; });
    const i16 before = header(GAME_HEADER_UNIT_COUNT);
    boxes.answer(10);
    call_menu_command_create_unit();
    EXPECT_EQ(header(GAME_HEADER_UNIT_COUNT), before);
    EXPECT_EQ(fakes.count("map_view_redraw"), 1u);
    // Escape ends the command; a full table asks nothing.
    boxes.answer(-1);
    call_menu_command_create_unit();
    EXPECT_EQ(header(GAME_HEADER_UNIT_COUNT), before);
    // Just the count is raised; no records are filled in. The total of two boxes below is one for
    // the braves and one for Escape, so the full table opened none.
    set_header(GAME_HEADER_UNIT_COUNT, 300);
    call_menu_command_create_unit();
    EXPECT_EQ(boxes.calls.size(), 2u);
}

TEST_F(MenuCommand, WholeMapThenOwnViewIsProposed) {
    // Two option bits are set to show that choosing the whole map clears 0x80 and leaves 0x20
    // alone.
    game_header_set_game_options(0x80 | 0x20);
    set_header(GAME_HEADER_VIEW_OVERRIDE, -1);
    boxes.answer(5);
    call_menu_command_set_view();
    // The argument is the choice the box proposes: 5 while the map is hidden, 6 once it is
    // revealed.
    EXPECT_EQ(boxes.calls[0].argument, 5);
    EXPECT_EQ(header(GAME_HEADER_REVEAL_ALL), 1);
    EXPECT_EQ(header(GAME_HEADER_VIEW_OVERRIDE), -1);
    EXPECT_EQ(game_header_game_options(), 0x20);
    boxes.answer(-1);
    call_menu_command_set_view();
    EXPECT_EQ(boxes.calls[1].argument, 6) << "Own View proposed";
    EXPECT_EQ(header(GAME_HEADER_REVEAL_ALL), 0);
    // The override ends up one below the answer, with Escape not treated apart: 3 gives 2, and -1
    // gives -2.
    EXPECT_EQ(header(GAME_HEADER_VIEW_OVERRIDE), -2) << "Escape, as the game does";
    boxes.answer(3);
    call_menu_command_set_view();
    EXPECT_EQ(header(GAME_HEADER_VIEWING_NATION), 2);
    EXPECT_EQ(header(GAME_HEADER_VIEW_OVERRIDE), 2);
}

TEST_F(MenuCommand, ChangePlayerNoneAndYesLetsTheComputerPlay) {
    // Answer 5 is None, which hands all four powers to the computer. The 1 answers the SETAUTO box
    // that follows and ends up in the word at 0x0826.
    boxes.answer(5);
    boxes.answer(1);
    call_menu_command_set_human();
    for (u16 n = 0; n < 4; ++n) EXPECT_EQ(ds_read8(player_field(n, PLAYER_CONTROLLER)), 1);
    EXPECT_EQ(ds_read16(0x0826), 1);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].section, "SETAUTO");
    // Escape changes nothing; a power becomes the human one.
    boxes.answer(-1);
    call_menu_command_set_human();
    // Nation 2 is checked because the next answer, 3, selects it. Its controller must still be 1
    // here for the later change to 0 to prove anything.
    EXPECT_EQ(ds_read8(player_field(2, PLAYER_CONTROLLER)), 1);
    boxes.answer(3);
    call_menu_command_set_human();
    EXPECT_EQ(ds_read8(player_field(2, PLAYER_CONTROLLER)), 0);
    EXPECT_EQ(header(GAME_HEADER_HUMAN_NATION), 2);
    EXPECT_EQ(header(GAME_HEADER_CURRENT_NATION), 2);
}

TEST_F(MenuCommand, RaiseRebelSupport) {
    game_header_set_game_flags(0);
    set_header(GAME_HEADER_REBEL_SHARE, 40);
    // With no tory nation the command raises the share and calls war_of_succession without opening
    // a box. The single box counted at the end belongs to the second run.
    set_header(GAME_HEADER_TORY_NATION, -1);
    call_menu_command_force_event();
    EXPECT_EQ(header(GAME_HEADER_REBEL_SHARE), 75);
    EXPECT_EQ(fakes.count("war_of_succession"), 1u);
    // At 75 with a tory power and independence and the intervention: the forced event.
    set_header(GAME_HEADER_TORY_NATION, 1);
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE | 0x02);
    boxes.answer(0);
    call_menu_command_force_event();
    EXPECT_EQ(game_header_state_flags() & 0x20, 0x20);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "FORCED");
    // Still one call in total, so the second run took the forced event instead of the war.
    EXPECT_EQ(fakes.count("war_of_succession"), 1u);
}

TEST_F(MenuCommand, ClearTribesListsOnlyTribesInTheGame) {
    // Flag 0x80 keeps a tribe out of the list, so tribes 2 and 5 remain. Their people names are
    // asked for as nations 6 and 9, because tribes follow the four powers.
    for (u16 t = 0; t < TRIBE_COUNT; ++t) tribe_set_flags(t, t == 2 || t == 5 ? 0 : 0x80);
    fakes.take("message_create", 3, [](const auto &) { return 0x60000000u; });
    fakes.take("message_add_element", 5);
    // The choice is the tribe number plus one, not the position in the list: 6 deletes the
    // villages of tribe 5, although the list has two entries.
    fakes.take("message_run", 2, [](const auto &) { return 6u; });
    fakes.take("memory_free", 2);
    fakes.take("nation_people_name", 1, [](const auto &a) { return static_cast<u32>(a[0]); });
    fakes.take("string_table_entry_far", 1, [](const auto &) { return 0x60000100u; });
    call_menu_command_clear_tribe();
    const std::vector<std::string> people = fakes.calls_of("nation_people_name");
    EXPECT_EQ(people, (std::vector<std::string>{"nation_people_name 6", "nation_people_name 9"}));
    const std::vector<std::string> added = fakes.calls_of("message_add_element");
    ASSERT_EQ(added.size(), 2u);
    // The text after the last space is the last recorded argument, here the choice value given to
    // the element.
    EXPECT_EQ(added[0].substr(added[0].rfind(' ') + 1), "3");
    EXPECT_EQ(added[1].substr(added[1].rfind(' ') + 1), "6");
    EXPECT_EQ(fakes.calls_of("tribe_delete_villages"),
              (std::vector<std::string>{"tribe_delete_villages 5"}));
    EXPECT_EQ(fakes.count("map_view_redraw"), 1u);
}

TEST_F(MenuCommand, EuropeAndLandSurvey) {
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    boxes.answer(0);
    call_menu_command_europe();
    EXPECT_EQ(boxes.calls[0].section, "EUROPENOTAVAIL");
    // Independence is still set, but with the whole map revealed the command asks which power's
    // Europe to open instead of refusing. It proposes 2 for viewing nation 1, and answer 3 opens
    // nation 2.
    set_header(GAME_HEADER_REVEAL_ALL, 1);
    set_header(GAME_HEADER_VIEWING_NATION, 1);
    boxes.answer(3);
    call_menu_command_europe();
    EXPECT_EQ(boxes.calls[1].section, "SETEUROPE");
    EXPECT_EQ(boxes.calls[1].argument, 2);
    EXPECT_EQ(fakes.calls_of("europe_screen_run"),
              (std::vector<std::string>{"europe_screen_run 2 -1"}));
    // Land Survey: an unseen tile does nothing for a European viewer, the whole map opens it.
    set_header(GAME_HEADER_REVEAL_ALL, 0);
    call_menu_command_terrain_info();
    EXPECT_EQ(fakes.count("pedia_show_terrain"), 0u);
    set_header(GAME_HEADER_REVEAL_ALL, 1);
    call_menu_command_terrain_info();
    EXPECT_EQ(fakes.count("pedia_show_terrain"), 1u);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
}

TEST_F(MenuCommand, SeekColonyNeedsASeenTileAndIgnoresCase) {
    world.colony(1, 5, 2, "Port Bell");
    // The typed name matches apart from case, but nation 0 has not seen the tile, so the search
    // reports NOCITY. Revealing the map is what makes the second search succeed.
    set_header(GAME_HEADER_VIEWING_NATION, 0);
    boxes.answer_text("port BELL");
    boxes.answer(0);
    call_colony_find_by_name();
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "FINDCITY");
    EXPECT_EQ(boxes.calls[1].section, "NOCITY");
    EXPECT_EQ(boxes.calls[1].strings[0], "port BELL");
    EXPECT_EQ(fakes.count("map_view_centre_on"), 0u);
    set_header(GAME_HEADER_REVEAL_ALL, 1);
    boxes.answer_text("PORT bell");
    call_colony_find_by_name();
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              (std::vector<std::string>{"map_view_centre_on 5 2 1"}));
    EXPECT_EQ(fakes.count("view_mode_enter"), 1u);
    // Escape from the field ends the search.
    boxes.answer_text("x", -1);
    call_colony_find_by_name();
    // Four boxes are FINDCITY and NOCITY from the first search, then one FINDCITY from each of the
    // others. Escape therefore gives no NOCITY, even though "x" matches no colony.
    EXPECT_EQ(boxes.calls.size(), 4u);
}

TEST_F(MenuCommand, TheTunePicker) {
    // The picker loads and runs its own box: message_run gives the choice.
    u32 choice = 15;
    fakes.take("message_load", 0, [](const auto &) { return 0x60000000u; }, {"ax", "bx", "dx"});
    fakes.take("message_element_set_highlighted", 4);
    // The lambda holds choice by reference, so assigning to choice later changes the picker's next
    // answer without taking message_run again.
    fakes.take("message_run", 2, [&](const auto &) { return choice; });
    fakes.take("memory_free", 2);
    // Track 48 belongs to choice 14, which the picker must pass as its default and highlight.
    ds_write16(MUSIC_PLAYING_TRACK, 48);
    boxes.answer(4); // "Native Tunes", then its fourth tune
    call_music_pick_dialog();
    const std::string load = fakes.calls_of("message_load").at(0);
    EXPECT_EQ(load.substr(load.rfind(' ') + 1), "14") << "the martial tune marks choice 14";
    const std::string marked = fakes.calls_of("message_element_set_highlighted").at(0);
    EXPECT_EQ(marked.substr(marked.size() - 5), " 14 1");
    EXPECT_EQ(boxes.calls.at(0).section, "PICKINDIAN");
    EXPECT_EQ(ds_read16(MUSIC_PLAYING_TRACK), 54);
    EXPECT_EQ(fakes.calls_of("sound_command"), (std::vector<std::string>{"sound_command 54"}));
    // Escape in a sub-list, or in the picker, changes nothing.
    choice = 13;
    // Choice 13 also opens a sub-list, which uses up this Escape. The next run returns 0xFFFF from
    // the picker itself and needs no queued answer.
    boxes.answer(-1);
    call_music_pick_dialog();
    choice = 0xFFFF;
    call_music_pick_dialog();
    EXPECT_EQ(ds_read16(MUSIC_PLAYING_TRACK), 54);
    EXPECT_EQ(fakes.count("sound_command"), 1u);
    // A plain choice maps through the table: choice 10 plays track 56.
    choice = 10;
    call_music_pick_dialog();
    EXPECT_EQ(ds_read16(MUSIC_PLAYING_TRACK), 56);
}

TEST_F(MenuCommand, LandfallNamesTheCountryEvenAfterEscape) {
    fakes.take("first_event_show", 1);
    set_header(GAME_HEADER_CURRENT_NATION, 1);
    game_header_set_state_flags(STATE_FLAG_TUTORIAL_TIPS);
    boxes.answer_text("New Albion");
    // Answers the TUTORIAL2 box, which appears because the tutorial flag is set. The second
    // landfall clears the flag and so adds just one box, making three.
    boxes.answer(0);
    call_landfall_ask_country_name();
    EXPECT_EQ(ds_text(player_field(1, PLAYER_COUNTRY_NAME)), "New Albion");
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "LANDHO");
    EXPECT_EQ(boxes.calls[0].text, "Country 1") << "the old name is the default";
    EXPECT_EQ(boxes.calls[1].section, "TUTORIAL2");
    // Escape still takes the field's text; a long one is cut to the 23 characters of the name.
    game_header_set_state_flags(0);
    boxes.answer_text("Terra Incognita del Norte Grande", -1);
    call_landfall_ask_country_name();
    // "Terra Incognita del " is 20 characters, so three more fit before the cut at 23.
    EXPECT_EQ(ds_text(player_field(1, PLAYER_COUNTRY_NAME)), "Terra Incognita del Nor");
    EXPECT_EQ(boxes.calls.size(), 3u);
    // first_event_show runs on both landfalls, whether or not the name box was escaped or the
    // tutorial flag was set.
    EXPECT_EQ(fakes.count("first_event_show"), 2u);
}

} // namespace
