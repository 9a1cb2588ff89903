// The built-in text files: the system's own copies of the game's eleven sectioned text files
// (GAME.TXT, NAMES.TXT, ...), kept as plain files in src/platform/assets/game_text and embedded at
// build time, served when the game opens one of those names and no other source has it.
#pragma once

#include <cstddef>
#include <cstdio>

#include "host_files.h"

// A file embedded into the program (tools/embed_files.py writes the table).
struct embedded_file {
    const char *name; // base name, "NAMES.TXT"
    const char *data; // the file's bytes, followed by a NUL that length leaves out
    size_t length;
};
extern const embedded_file game_text_files[];
extern const size_t game_text_files_count;

// The first line of the served GAME.TXT, followed by an empty line.
constexpr const char *GAME_TEXT_BANNER = "; keStu's GAME.TXT (src/platform/assets/game_text)";

// The host services game_text_open works through; game_text_host_default holds the platform's.
struct game_text_host {
    // Finds name (which may hold "text/") in folder: 1 with out_path filled, else 0.
    int (*find_file)(const char *folder, const char *name, char *out_path, size_t path_size);
    // A stream holding the bytes, positioned at its start; null on failure. The bytes stay
    // valid for the rest of the run (the platform's reads them in place).
    FILE *(*temp_file)(const char *name, const void *data, size_t length);
    // A file that the asset pack (Openvast or asset folder) provides or builds; null when none.
    FILE *(*pack_open)(const char *name);
};
extern const game_text_host game_text_host_default;

// The built-in file of that name (ignoring case), or null when it is not one of the eleven.
const embedded_file *game_text_builtin(const char *name);

// Opens a text file the game names, positioned at its start, or null:
// GAME.TXT is always the built-in one; the other ten come from "text/<NAME>" in the Openvast
// folder, then the asset folder, then the built-in copy (lines ended by CR LF); any other name
// goes to the asset pack when an asset or Openvast folder is set.
FILE *game_text_open(const char *name);
FILE *game_text_open_with(const char *name, const game_text_host *host);

// provided by asset_convert: serving a name from the asset pack (text, data, map and sound
// files as they are; pictures, sprite sheets, fonts, palettes and hex dumps built from sources)
FILE *asset_pack_open(const char *name);
