/*
 * Plays the game round by round until the running flag drops. game_loop prepares the screen and
 * calls round_play, which moves the natives, hands the powers in index order to nation_turn, and
 * then advances the calendar and tests for the end. The steps share their state through the game
 * header and fixed data segment words. The loaded flag makes a resumed round skip its opening work
 * and the powers before the human's, until nation_turn clears it. When the running flag is
 * cleared, the later powers lose their turns and the loop ends after the round.
 */
#include "turn_loop.h"

#include "colony_record.h"
#include "game_flow.h"
#include "game_flow_needs.h"
#include "game_header.h"
#include "glue_ai_turn.h"
#include "glue_colony_screen.h"
#include "glue_europe_screen.h"

#include "glue_chaining.h"
#include "glue_colony_table.h"
#include "glue_draw.h"
#include "glue_game_end.h"
#include "glue_game_flow_needs.h"
#include "glue_hall_of_fame.h"
#include "glue_independence_war.h"
#include "glue_input_helpers.h"
#include "glue_map_input.h"
#include "glue_menu_bar.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_minimap.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_nation_turn.h"
#include "glue_pedia_woodcut.h"

#include "glue_natives_turn.h"
#include "glue_random.h"
#include "glue_relations.h"
#include "glue_save_file.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_top_line.h"
#include "glue_turn_loop.h"
#include "nation_record.h"
#include "surface.h"
#include "unit.h"

namespace {

// Values of player_controller. A power with NONE gets no turn processing and no turn, though
// nation_turn still makes it the current nation.
constexpr u8 CONTROLLER_HUMAN = 0;
constexpr u8 CONTROLLER_COMPUTER = 1;
constexpr u8 CONTROLLER_NONE = 2;
constexpr u8 OPTION_AUTOSAVE = 0x04; // game_options bit 2
constexpr u16 ADVISOR_HOT_SEAT = 2;
constexpr u16 GOODS = 16;
constexpr u16 FIRST_EVENT_LAST = 25;

bool running() {
    return game_header_game_running() != 0;
}
bool game_loaded() {
    return ds_read8(FLOW_GAME_LOADED) != 0;
}
bool demo_mode() {
    return ds_read8(FLOW_DEMO_MODE) != 0;
}
bool automatic_play() {
    return ds_read16(FLOW_AUTOMATIC_PLAY) != 0;
}

// The view goes to the nation, or to the forced view nation when there is one.
void view_nation_set(u16 nation) {
    // Nation 0 is a valid forced view, so only a negative override means that there is none.
    const i16 forced = game_header_view_override();
    game_header_set_viewing_nation(forced >= 0 ? forced : static_cast<i16>(nation));
}

// The game restarted after the ending: the final score and the question whether to play on.
void final_score_after_ending() {
    call_keyboard_flush();
    call_music_change_mood(FLOW_MUSIC_MOOD_FINAL);
    call_game_end_show_score();
    call_screen_redraw_all();
    // Running is cleared first and only answer 2 sets it again; after another answer game_loop
    // does not enter its loop.
    game_header_set_game_running(0);
    game_header_set_reveal_all(1);
    if (static_cast<i16>(call_message_show_game_text(FLOW_TEXT_SCORED)) == 2)
        game_header_set_game_running(1);
    game_header_set_state_flags(game_header_state_flags() | FLOW_STATE_SCORE_DEALT);
    // If play goes on, a word still set would make round_play run the closing again at the end of
    // the next round.
    ds_write16(FLOW_GAME_ENDED, 0);
}

// In hot-seat play each human's turn opens on a blank screen that names the nation, with the
// view on its colony nearest the map's centre.
void hot_seat_handover(u16 n) {
    call_surface_fill(0, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    call_message_set_table_string(0, call_nation_original_adjective(static_cast<i16>(n)));
    call_message_show_with_advisor(FLOW_TEXT_MULTINEXT, ADVISOR_HOT_SEAT);
    view_nation_set(n);
    // The search starts at half the map's size, so a map of 60 by 80 gives (30, 40). A result of
    // -1 means no colony, and the cursor and view centre then stay as they were.
    const i16 colony = static_cast<i16>(
        call_colony_find_nearest(static_cast<u16>(ds_read16(FLOW_MAP_WIDTH) / 2),
                                 static_cast<u16>(ds_read16(FLOW_MAP_HEIGHT) / 2), n, 0xFFFF));
    if (colony != -1) {
        const u16 c = static_cast<u16>(colony);
        ds_write16(FLOW_MAP_CURSOR_X, colony_x(c));
        ds_write16(FLOW_MAP_CURSOR_Y, colony_y(c));
        ds_write16(FLOW_VIEW_CENTRE_X, colony_x(c));
        ds_write16(FLOW_VIEW_CENTRE_Y, colony_y(c));
    }
    call_screen_redraw_all();
}

// One power's part of a round; true when a human played it.
bool nation_turn(u16 n) {
    game_header_set_current_nation(static_cast<i16>(n));
    const u8 controller = player_controller(n);
    if (controller == CONTROLLER_HUMAN && (game_header_game_flags() & GAME_FLAG_HOT_SEAT))
        hot_seat_handover(n);
    // On the first turn after a load the flag is still set, so this processing and the autosave
    // are left out for that nation. Both apply again from the next power on, because the flag is
    // cleared at the end of this function.
    if (!game_loaded() && controller != CONTROLLER_NONE) call_nation_process_turn();
    const bool autosave = (game_header_game_options() & OPTION_AUTOSAVE) != 0;
    bool human = false;
    if (controller == CONTROLLER_HUMAN) {
        view_nation_set(n);
        call_status_panel_draw(1);
        // The save falls after the turn processing and before the player's orders, which matches
        // the skipped processing when a loaded game resumes.
        if (!game_loaded() && autosave) call_game_autosave();
        call_mercenaries_offer();
        call_human_turn_run();
        human = true;
    } else if (controller == CONTROLLER_COMPUTER) {
        if (static_cast<i16>(n) == game_header_viewing_nation() || game_header_reveal_all() != 0)
            call_status_panel_draw(1);
        // A computer playing the human nation's seat still makes the autosave when that nation
        // comes up.
        if (!game_loaded() && static_cast<i16>(n) == game_header_human_nation() && autosave)
            call_game_autosave();
        call_ai_nation_turn(n);
    }
    ds_write8(FLOW_GAME_LOADED, 0);
    game_header_set_end_of_turn_word(0);
    return human;
}

// Moves the turn on by one and the date with it: a whole year before 1600, half a year from then
// on. With season 0, 1599 leads to 1600 season 0, then 1600 season 1, then 1601 season 0.
void calendar_advance() {
    game_header_set_turn(static_cast<i16>(game_header_turn() + 1));
    const i16 year = game_header_year();
    if (year < FLOW_YEAR_OF_SEASONS) {
        game_header_set_year(static_cast<i16>(year + 1));
        return;
    }
    // Shown on leaving season 0 of 1600, so the text comes once: the next call finds season 1.
    if (year == FLOW_YEAR_OF_SEASONS && game_header_season() == 0)
        call_message_show_game_text(FLOW_TEXT_TIMECHANGE);
    game_header_set_season(static_cast<i16>(game_header_season() + 1));
    if (game_header_season() >= 2) {
        game_header_set_season(0);
        game_header_set_year(static_cast<i16>(game_header_year() + 1));
    }
}

// The demonstration's screens every fourth round, and its restart.
void demonstration_step() {
    const u16 turn = static_cast<u16>(game_header_turn());
    const u16 human = static_cast<u16>(game_header_human_nation());
    // Together with the remainder by 3 this cycles through the screens in 12 turns: turn 4 leaves
    // 1 (a colony), turn 8 leaves 2 (Europe) and turn 12 leaves 0 (the first events).
    if ((turn & 0xFF) % 4 == 0) {
        switch (turn % 3) {
        case 1: {
            // y is drawn before x; swapping the two calls would give another point from the same
            // random sequence.
            const u16 y = call_random_between(2, static_cast<u16>(ds_read16(FLOW_MAP_HEIGHT) - 2));
            const u16 x = call_random_between(2, static_cast<u16>(ds_read16(FLOW_MAP_WIDTH) - 2));
            const i16 colony = static_cast<i16>(call_colony_find_nearest(x, y, human, 0xFFFF));
            if (colony != -1) call_colony_screen_run(static_cast<u16>(colony));
            break;
        }
        case 2: call_europe_screen_run(human, 0xFFFF); break;
        default:
            // Runs through the event numbers until a call returns 0. The counter is stored before
            // the call, so a later visit continues after the number last tried, and 25 is itself
            // the last one tried.
            while (static_cast<i16>(ds_read16(FLOW_FIRST_EVENT_COUNTER)) < FIRST_EVENT_LAST) {
                const u16 event = static_cast<u16>(ds_read16(FLOW_FIRST_EVENT_COUNTER) + 1);
                ds_write16(FLOW_FIRST_EVENT_COUNTER, event);
                if (call_first_event_show(event) == 0) break;
            }
            break;
        }
    }
    if ((game_header_state_flags() & STATE_FLAG_INDEPENDENCE) ||
        game_header_year() >= FLOW_DEMO_LAST_YEAR)
        ds_write8(FLOW_DEMO_RESTART, 1);
    if (call_clock_ticks() >= FLOW_DEMO_TICKS || ds_read8(FLOW_DEMO_RESTART) != 0) {
        call_game_save_slot(FLOW_SLOT_DEMO);
        game_header_set_game_running(0);
        call_program_run_opening();
    }
}

// Plays one round. The calendar moves before the end test, so the test and the final save see the
// new date.
void round_play(bool first) {
    if (!game_loaded()) game_header_set_end_of_turn_word(0);
    if (first) call_status_panel_draw(1);
    if (!game_loaded()) {
        call_european_nations_rank();
        const i16 units = game_header_unit_count();
        // The whole unit table is reset at once, so this has to come before the natives and powers
        // move.
        for (i16 u = 0; u < units; ++u) unit_set_moves_used(static_cast<u16>(u), 0);
        view_nation_set(static_cast<u16>(game_header_human_nation()));
        call_natives_process_turn();
    }
    u16 human_turns = 0;
    for (u16 n = 0; n < NATION_COUNT && running(); ++n) {
        // A loaded game resumes at the human's nation.
        if (game_loaded() && static_cast<i16>(n) < game_header_human_nation()) continue;
        if (nation_turn(n)) ++human_turns;
    }
    // Automatic play is switched off before the next test, so a player who interrupts it can get
    // the human turn below in this same round.
    if (automatic_play() && !demo_mode() &&
        call_mouse_state(FLOW_INPUT_MOUSE_X, FLOW_INPUT_MOUSE_Y) != 0)
        ds_write16(FLOW_AUTOMATIC_PLAY, 0);
    // When no power is played by a human, this turn is what still lets the player give orders in
    // the round.
    if (human_turns == 0 && !automatic_play() && !demo_mode()) {
        view_nation_set(static_cast<u16>(game_header_human_nation()));
        call_human_turn_run();
    }
    if (running()) calendar_advance();
    const bool trial = call_ai_trial_settings() != 0;
    if (trial) call_trial_turn_end();
    if (!demo_mode() && !automatic_play() && running()) {
        call_game_check_end_conditions();
        // The ended word is not cleared here; a game_loop that starts with it set goes through the
        // final score first.
        if (ds_read16(FLOW_GAME_ENDED) != 0) {
            call_game_save_slot(FLOW_SLOT_END);
            game_header_set_game_running(0);
            call_program_run_closing();
        }
    }
    if (demo_mode() && !trial) demonstration_step();
}

} // namespace

void game_loop() {
    call_menu_bar_create();
    call_turn_indicator_fill(4);
    call_minimap_centre_on_view();
    call_turn_indicator_fill(5);
    call_screen_redraw_all();
    // Rebuilds the price table after a load, one row of 16 goods per nation: nation 2, goods 3 is
    // entry 35. Each entry is one below the nation's price and stops at 0, so 5 gives 4, and 1
    // gives 0.
    if (game_loaded()) {
        for (u16 n = 0; n < NATION_COUNT; ++n) {
            call_european_nation_select(static_cast<i16>(n));
            for (u16 g = 0; g < GOODS; ++g) {
                const i8 price = nation_price(n, g);
                ds_write8(static_cast<u16>(FLOW_MARKET_SELL_PRICES + GOODS * n + g),
                          price < 2 ? 0 : static_cast<u8>(price - 1));
            }
        }
    }
    // This has to precede the loop, because the player's answer decides whether the loop runs at
    // all.
    if (ds_read16(FLOW_GAME_ENDED) != 0) final_score_after_ending();
    bool first = true;
    while (running()) {
        round_play(first);
        first = false;
    }
    if (call_ai_trial_settings() != 0) call_trial_write_outputs(FLOW_TEXT_GAME_OVER);
}

void game_autosave() {
    u16 slot = FLOW_SLOT_TURN;
    // The season test keeps the second turn of a decade year out of slot 8: 1610 season 0 goes to
    // slot 8, 1610 season 1 to slot 9.
    if (game_header_year() % 10 == 0 && game_header_season() == 0 && game_header_turn() >= 3)
        slot = FLOW_SLOT_DECADE;
    call_game_save_slot(slot);
}
