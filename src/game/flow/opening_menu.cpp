/*
 * Brings the player from program start to a game that is ready, or reports that there is none. The
 * entry function tries the game saved at the last ending, then the demonstration, then the menu,
 * and returns 0 for ready and 1 for leaving. The menu loops over its choices: each is turned into
 * an outcome that shows the menu again, starts the game or leaves. Sub-screens draw over the
 * menu's background and change the message style, so the loop loads the picture and sets the style
 * again before the next round.
 */
#include "opening_menu.h"

#include "game_flow.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_hall_of_fame.h"
#include "glue_input_helpers.h"
#include "glue_king_audience.h"
#include "glue_message.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_mouse.h"
#include "glue_new_game.h"
#include "glue_opening_menu.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_random.h"
#include "glue_save_dialogs.h"
#include "glue_save_file.h"
#include "glue_sound_music.h"
#include "message_show.h"
#include "new_game.h"
#include "new_game_texts.h"
#include "palette.h"
#include "save_file.h"
#include "surface.h"
#include "trial.h"

namespace {

// 256 colours of three bytes each; the buffer passed to opening_menu_prepare_screen must have this
// size.
constexpr u16 PALETTE_SIZE = 768;
constexpr u16 FILE_NAME_BUFFER = 16;
constexpr u16 SLOT_DEMO = 5;
constexpr i16 DEMO_LAST_YEAR = 1699;
constexpr u16 MOUSE_PRESENT = 0x83AC;
constexpr u16 SOUND_MENU = 51;
constexpr u16 MOOD_INDEPENDENCE = 3;
constexpr u16 MOOD_START = 1;
constexpr u16 MOOD_AFTER = 2;
constexpr u16 COLOUR_PAIRS = 3;
constexpr u16 VGA_SEGMENT = 0xA000;

// The values are the menu's answers, and their order matters: menu_run treats everything up to
// MENU_DESIGN as a new game.
enum menu_choice : i16 {
    MENU_RANDOM_WORLD = 1,
    MENU_AMERICAS = 2,
    MENU_DESIGN = 3,
    MENU_RESUME = 4,
    MENU_HALL_OF_HONOUR = 5,
};

dos_surface_value surface_at(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}

bool demo_mode() {
    return ds_read8(FLOW_DEMO_MODE) != 0;
}

void pointer_show() {
    if (!demo_mode() && ds_read16(MOUSE_PRESENT) != 0) call_mouse_pointer_unhide();
}

void game_loaded_set() {
    ds_write8(FLOW_GAME_LOADED, 1);
}

// The W switch: slot 10, the game saved when the last one ended; true when it loaded.
bool resume_after_ending() {
    call_music_set_next_mood(MOOD_INDEPENDENCE);
    stack_frame name(FILE_NAME_BUFFER);
    call_save_file_name(name.at(), SAVE_SLOT_END);
    if (call_game_load_file(name.at()) != 0) return false;
    pointer_show();
    game_loaded_set();
    return true;
}

// The demonstration and the AI trial: slot 5 while it is before 1700, else a new random world
// of four computer powers. 0 ready, 1 failed.
u16 demo_start() {
    {
        stack_frame frame(FILE_NAME_BUFFER + GAME_HEADER_SIZE);
        const u16 name = frame.at(), header = frame.at(FILE_NAME_BUFFER);
        call_save_file_name(name, SLOT_DEMO);
        // The conditions run from left to right: with trial settings the slot is not even read,
        // and the game is loaded only after its header has shown a year up to 1699. A game in 1700
        // or later leads to a new world.
        if (ai_trial_settings() == 0 && call_save_file_read_header(name, header, 0) == 0 &&
            static_cast<i16>(ds_read16(static_cast<u16>(header + GAME_HEADER_YEAR))) <=
                DEMO_LAST_YEAR &&
            call_game_load_file(name) == 0) {
            game_loaded_set();
            return 0;
        }
    }
    if (call_new_game_create(0) != 0) return 1;
    // Done after the creation, so that the choice holds for the finished player records.
    for (u16 n = 0; n < PLAYER_RECORD_COUNT; ++n) player_set_controller(n, PLAYER_COMPUTER);
    trial_game_start();
    return 0;
}

// Loads the menu's picture with its palette: false when it is missing (then the fallback
// screen is set up).
bool menu_picture_load(const stack_frame &palette) {
    if (call_picture_load(TEXT_OPENMENU, surface_at(BACKGROUND_SURFACE), 0, palette.far()) == 0)
        return true;
    call_opening_menu_prepare_screen(palette.at());
    return false;
}

// The picture shown again after a sub-screen: its palette first, then its colours swapped.
void menu_picture_show_again(const stack_frame &palette) {
    call_screen_prepare_for_opening();
    call_palette_set(palette.far());
    call_opening_menu_replace_colors();
    call_screen_restore_saved_copy();
}

// "New game, the AMERICAS": the true map or a map file; false when the player left.
bool americas_map_choose() {
    // An answer of 0 or less leaves, 1 takes the true map, and anything higher opens the file
    // dialog, where a negative result also leaves.
    const i16 a = static_cast<i16>(call_message_show_game_text(TEXT_AMERICA));
    if (a <= 0) return false;
    if (a == 1) return true;
    stack_frame chosen(FILE_NAME_BUFFER);
    if (static_cast<i16>(call_file_choose_dialog(MESSAGE_FILE_GAME, TEXT_MAPTOLOAD,
                                                 TEXT_MAP_PATTERN, chosen.at())) < 0)
        return false;
    // When the chosen file already has the name in EDITOR_MAP_NAME, neither the name nor the flag
    // is touched.
    if (call_crt_strcmp(chosen.at(), EDITOR_MAP_NAME) != 0) {
        ds_write16(EDITOR_MAP_FLAG, 1);
        call_crt_strcpy(EDITOR_MAP_NAME, chosen.at());
    }
    return true;
}

enum menu_outcome { MENU_AGAIN, MENU_READY, MENU_LEAVE };

// Fills the world options, lets the player change them or choose a map, and then creates the game.
// Leaving one of these screens, or a result of 1 from the creation, goes back to the menu; a
// higher result means that no map was made and leaves it.
menu_outcome new_game_choice(i16 w) {
    bool redraw = false;
    // The design choice starts its screen with every option at 1; the other two choices draw each
    // option at random.
    for (u16 o = 0; o < WORLD_OPTION_COUNT; ++o)
        ds_write16(static_cast<u16>(WORLD_OPTIONS + 2 * o),
                   w == MENU_DESIGN ? 1 : call_random_between(0, 3));
    if (w == MENU_DESIGN && call_world_options_choose() != 0) redraw = true;
    call_screen_prepare_for_game();
    if (w == MENU_AMERICAS && !americas_map_choose()) redraw = true;
    if (redraw) return MENU_AGAIN;
    const u16 r = call_new_game_create(w == MENU_AMERICAS ? 1 : 0);
    if (r == 1) return MENU_AGAIN;
    return r > 1 ? MENU_LEAVE : MENU_READY;
}

// Shows the load dialog on a wooden background. The background is optional: if its picture does
// not load, the dialog still opens. A result of 1 returns to the menu and a higher one leaves it.
menu_outcome resume_choice() {
    call_screen_prepare_for_game();
    if (call_picture_load_into_surface(TEXT_WOODPANL, surface_at(BACKGROUND_SURFACE), 0) == 0) {
        call_message_next_without_box();
        call_screen_restore_saved_copy();
    }
    const u16 r = call_game_load_dialog();
    if (r == 1) return MENU_AGAIN;
    if (r > 1) return MENU_LEAVE;
    game_loaded_set();
    // A game already in its independence phase gets that mood at once; any other plays the start
    // mood and has the next one set to follow it.
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        call_music_change_mood(MOOD_INDEPENDENCE);
    } else {
        call_music_change_mood(MOOD_START);
        call_music_set_mood_after(MOOD_AFTER);
    }
    return MENU_READY;
}

// The menu itself, from its first picture: 0 a game is ready, 1 the player left.
u16 menu_run() {
    stack_frame palette(PALETTE_SIZE);
    const bool picture = menu_picture_load(palette);
    if (picture) {
        // After the opening the palette is left alone here and the top rows are copied between the
        // screen and the background; otherwise the palette is set right away. Both ways meet in
        // the steps below.
        if (ds_read8(FLOW_FROM_OPENING) != 0)
            call_surface_copy_rectangle(0, 0, 320, OPENING_MENU_PICTURE_ROWS,
                                        dos_surface_value{200, 320, 0, VGA_SEGMENT},
                                        surface_at(BACKGROUND_SURFACE));
        else
            call_palette_set(palette.far());
        // The palette is set again once the colours are swapped and the screen restored.
        call_opening_menu_replace_colors();
        call_screen_restore_saved_copy();
        call_palette_set(palette.far());
    }
    call_sound_driver_command(SOUND_MENU);
    call_message_set_version_strings();
    pointer_show();
    for (;;) {
        // Repeated in every round because screen_prepare_for_game, which the choices call,
        // switches to the game's style. Without the picture the game's style stays.
        if (picture) call_message_style_set_opening();
        call_message_set_version_strings();
        const i16 w = static_cast<i16>(call_message_show_game_text(TEXT_BEGINMENU));
        if (w <= 0 || w > static_cast<i16>(OPENING_MENU_CHOICES)) return 1;
        menu_outcome outcome = MENU_AGAIN;
        if (w <= MENU_DESIGN) {
            outcome = new_game_choice(w);
        } else if (w == MENU_RESUME) {
            outcome = resume_choice();
        } else {
            call_screen_prepare_for_game();
            // The hall leaves the outcome at MENU_AGAIN, so the menu follows it.
            call_hall_of_fame_show(0);
        }
        if (outcome == MENU_READY) return 0;
        if (outcome == MENU_LEAVE) return 1;
        // The picture is loaded anew because a sub-screen may have replaced the background, as
        // resume_choice does with its wooden panel.
        if (menu_picture_load(palette)) menu_picture_show_again(palette);
    }
}

} // namespace

u16 opening_menu() {
    // A slot that a save cut short (a kill, a crash) left only in its temporary file comes
    // back before anything reads the slots.
    save_file_recover_slots();
    u16 result = 1;
    // The flag alone does not decide: if the saved game does not load, the tests below are still
    // made.
    if (ds_read16(FLOW_GAME_ENDED) != 0 && resume_after_ending())
        result = 0;
    else if (demo_mode())
        result = demo_start();
    else
        result = menu_run();
    // Runs on every way out, so the caller gets a cleared screen with the game's palette and
    // message style.
    call_screen_prepare_for_game();
    return result;
}

void opening_menu_prepare_screen(u16 palette) {
    call_surface_fill(0, surface_at(BACKGROUND_SURFACE));
    call_screen_prepare_for_game();
    mem_copy(DATA_SEGMENT, palette, FLOW_START_PALETTE_SEGMENT, FLOW_START_PALETTE_OFFSET,
             PALETTE_SIZE);
}

// Swaps colours in the background surface by a table of byte pairs; pair 2 is read at offsets 4
// and 5. It changes the surface and not the screen, so the callers restore the saved copy
// afterwards.
void opening_menu_replace_colors() {
    for (u16 k = 0; k < COLOUR_PAIRS; ++k)
        call_surface_replace_color(0, 0, 320,
                                   ds_read8(static_cast<u16>(TABLE_MENU_COLOURS + 2 * k)),
                                   ds_read8(static_cast<u16>(TABLE_MENU_COLOURS + 2 * k + 1)), 200,
                                   surface_at(BACKGROUND_SURFACE));
}

// Clears the screen before it changes the palette, so the old picture is not seen in the new
// colours.
void screen_prepare_for_game() {
    call_screen_clear();
    call_palette_set(CURRENT_PALETTE);
    call_message_style_set_game();
}

// Leaves the palette alone, unlike screen_prepare_for_game; menu_picture_show_again sets the
// menu's own palette right after it.
void screen_prepare_for_opening() {
    call_screen_clear();
    call_message_style_set_opening();
}
