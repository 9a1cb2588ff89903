// The process entry of both programs: settings from the command line, the folders, the window,
// the load of the game's program (or, in the standalone build, its palette and the built-in data
// segment), then the boot.
#include "dispatch.h"
#include "exe_load.h"
#include "fixes.h"
#include "host.h"
#include "host_files.h"
#include "input.h"
#include "machine_boot.h"
#include "present.h"
#include "renderer.h"
#include "settings.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

#if KESTU_STANDALONE
const char *const PROGRAM_NAME = "kestu-standalone";
const char *const GAME_MARKER_UPPER = "OSTRELL.PAL";
const char *const GAME_MARKER_LOWER = "ostrell.pal";
#else
const char *const PROGRAM_NAME = "kestu";
const char *const GAME_MARKER_UPPER = "OSTRELL.EXE";
const char *const GAME_MARKER_LOWER = "ostrell.exe";
#endif

// The not-found text on the standard error stream, and in a message box where there is a
// display; then the platform is shut down.
int files_not_found() {
    char text[2600];
    const std::string game = settings_shown(folder_set.game);
#if KESTU_STANDALONE
    std::snprintf(text, sizeof text,
                  "The game's files were not found: neither the free asset pack (the folder "
                  "\"assets\" next to keStu, or $KESTU_ASSETS) nor Norvast's files in '%s'.",
                  game.c_str());
#else
    std::snprintf(text, sizeof text,
                  "Norvast's files were not found in '%s'.\n\n"
                  "keStu needs your own copy of the DOS game. Put its folder (the one that holds "
                  "OSTRELL.EXE) next to keStu and name it \"game\", or put keStu into that "
                  "folder, or give the folder as the first argument. Without a copy, "
                  "kestu-standalone, built beside keStu, plays the game from the project's own "
                  "asset pack.",
                  game.c_str());
#endif
    std::fprintf(stderr, "%s: %s\n", "keStu", text);
    if (host_has_display())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "keStu", text, host_window);
    platform_shutdown();
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // The quit signals are caught before anything else is done: one that comes while the start
    // looks at the folders is a quit like any other, acted on at the first poll.
    input_catch_quit_signals();
    host_files_ignore_size_limit_signal();
    // -h or --help anywhere asks for the usage. Any other first argument that begins with "-"
    // is a mistake, never a game folder (which would be made under that name), and so is a later
    // argument that is not a setting: the game does not start.
    if (const int status = startup_answer_options(argc, argv, PROGRAM_NAME, KESTU_STANDALONE != 0);
        status >= 0)
        return status;
    // A first argument written as a setting is the game folder all the same (a folder is made
    // under that name): said first, so that the user does not take it for a setting applied.
    std::fputs(startup_first_argument_line(argc, argv, PROGRAM_NAME).c_str(), stderr);
    startup_apply_arguments(argc, argv);
    // A misspelt name or a value a setting does not take is said now, not when it is first read
    // (or never); the rule corrections' list is read now for the same reason.
    // An empty file or folder that the run depends on (a script, the asset pack) refuses it, as
    // an empty game folder does: said with the others, and the run ends below with status 2.
    const int refused = settings_check_environment(environ);
    (void)fix_enabled(0);

    // An AI trial of kestu-standalone keeps nothing in the game folder and needs none: it does
    // not stop for one that it cannot use. kestu's trial plays the game from there.
    const bool trial = settings_switch(std::getenv("KESTU_AI_TRIAL"), 0) != 0;
    char *base_path = SDL_GetBasePath();
    const char *base = base_path ? base_path : "";
    const int game_found = startup_find_game_folder(
        argc, argv, base, GAME_MARKER_UPPER, GAME_MARKER_LOWER, folder_set.game,
        sizeof folder_set.game, !(KESTU_STANDALONE && trial));
    if (game_found == -2 || refused != 0) {
        // An empty name given for it or for another path the run needs: a bad argument or
        // setting, refused before anything starts.
        SDL_free(base_path);
        return 2;
    }
    const bool folders_ok =
        game_found == 0 &&
        startup_custom_folder(std::getenv("KESTU_CUSTOM"), folder_set.game, folder_set.custom,
                              sizeof folder_set.custom) == 0 &&
        startup_find_pack_folder("KESTU_ASSETS", std::getenv("KESTU_ASSETS"), base, "assets",
                                 "layout.txt", folder_set.asset, sizeof folder_set.asset) == 0 &&
        startup_find_pack_folder("KESTU_OPENVAST", std::getenv("KESTU_OPENVAST"), base, "openvast",
                                 "CREDITS.txt", folder_set.openvast,
                                 sizeof folder_set.openvast) == 0;
    SDL_free(base_path);
    if (!folders_ok) return 1;

#if !KESTU_STANDALONE
    // A switch that names a function at a synthetic address would run or compare x86 bytes that
    // are not that function: refused before anything starts.
    if (glue_check_switches(std::getenv("KESTU_ORIGINAL"), std::getenv("KESTU_VERIFY"),
                            dispatch_entries, dispatch_entry_count) != 0) {
        return 1;
    }
#endif

    sides_mode = settings_parse_sides(std::getenv("KESTU_SIDES"));
    settings_read_screen(std::getenv("KESTU_RESIZABLE"), std::getenv("KESTU_VERIFY"),
                         std::getenv("KESTU_SCREEN"));
    settings_read_window(std::getenv("KESTU_WINDOW"));
    // The settings read by the boot are read here, before the game's files are looked for: a
    // run that stops for want of them still says a value it does not take.
    settings_read_seed(std::getenv("KESTU_SEED"));
    renderer_choose_at_start();

    // Where no window can show and nothing was asked of SDL, a run that waits for a player
    // would wait unseen until it is killed: it ends at once with one line.
    const bool sdl_started = SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0;
    const std::string no_display = startup_no_display_line(
        SDL_GetHint(SDL_HINT_VIDEODRIVER), sdl_started ? SDL_GetCurrentVideoDriver() : nullptr,
        std::getenv("KESTU_AI_TRIAL"), std::getenv("KESTU_SCRIPT"),
        std::getenv("KESTU_SCRIPT_QUIT"));
    if (!no_display.empty()) {
        std::fputs(no_display.c_str(), stderr);
        SDL_Quit();
        return 1;
    }
    if (!sdl_started) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    host_window = SDL_CreateWindow("keStu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   window_width, window_height, SDL_WINDOW_RESIZABLE);
    if (!host_window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    host_renderer = SDL_CreateRenderer(host_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!host_renderer) host_renderer = SDL_CreateRenderer(host_window, -1, 0);
    if (!host_renderer) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return 1;
    }
    if (resizable_mode == 0) SDL_RenderSetLogicalSize(host_renderer, 1600, 1200);
    host_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (!host_texture) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    host_cursor_hidden = 1;

#if KESTU_STANDALONE
    // The game's palette shows that the game's files (or the asset pack) are there.
    std::size_t palette_size = 0;
    u8 *palette = host_read_game_file("OSTRELL.PAL", &palette_size);
    const bool found = palette != nullptr;
    std::free(palette);
    if (found && exe_load("OSTRELL.EXE") == 0) {
        // An AI trial writes nothing into the game folder (no autosave, no saved game, no hall
        // of honour), so it does not make one, and goes on where none can be made; a write
        // would still make it (host_fopen). A game could keep no save there: it does not start.
        if (!trial && startup_make_game_folder(folder_set.game) < 0) {
            platform_shutdown();
            return 1;
        }
        machine_boot();
    }
    return files_not_found();
#else
    const char *dos_program = std::getenv("KESTU_DOS_PROGRAM");
    exe_dos_program_mode = dos_program && dos_program[0] != '\0';
    if (exe_load(exe_dos_program_mode ? dos_program : "OSTRELL.EXE") == 0) {
        // The installed game's folder keeps its saves: one that cannot take them is said, and
        // the game starts for the games saved there (a trial saves nothing).
        if (!exe_dos_program_mode && !trial) startup_say_unwritable_game_folder(folder_set.game);
        machine_boot();
    }
    if (exe_dos_program_mode) {
        // A program of the user's own: the loader's line has named it and why it does not load;
        // the advice to install the game would be wrong.
        platform_shutdown();
        return 1;
    }
    return files_not_found();
#endif
}
