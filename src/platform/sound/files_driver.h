// The files driver: the program's own sound driver, which plays the game's music and sound
// effects from Ogg Vorbis and WAV files of a "sound" folder through the sound channels, in place
// of a card's driver file. The DOS exec emulation installs it when the game loads its
// sound-driver file (4B03h): it writes a stub driver header at the load segment, so that the
// game's loader links five entry offsets (10h-14h), and binds its own record, so that the
// game's far calls to them reach the entry routines below.
//
// Stub at the driver segment S (the rest of S:0000-00FF zero): 28h, 2Ah u16 S; 2Ch u16 0100h;
// 32h-3Ah u16 10h-14h, the entries; 40h u16 the piece counter (the music request in force,
// never 0 once one came).
//
// Sound folders, in order, each when set: the custom folder, the game folder (not under
// KESTU_CLASSIC=0), the Openvast folder, the asset pack. For command c of kind K ("music",
// "effects") a folder F offers F/sound/K/XX.ogg, .wav (c in hexadecimal, 2 digits below 256,
// else 4; upper case first, then lower case), then the list F/sound/K.txt: lines of "hex name
// [loop]", "#" starting a comment, naming F/sound/K/name. Only the names that the host file
// layer's folder indexes hold are opened (host_find_file): a missing folder, or a name a folder
// lacks, costs no open.
#pragma once

#include "machine.h"

#include <cstddef>

// The longest path the driver builds; a longer one counts as no file.
constexpr std::size_t FILES_DRIVER_PATH = 1400;
constexpr u16 FILES_DRIVER_PIECE_COUNTER = 0x40;
constexpr int FILES_DRIVER_MUSIC_VOLUME = 176;
constexpr int FILES_DRIVER_EFFECT_VOLUME = 232;

// 1 exactly when KESTU_MUSIC is "files": the files driver then replaces any driver file.
int files_driver_forced();
// Installs the files driver at load_segment in place of the driver file name; non-zero when
// installed, 0 when it declines.
int files_driver_install(const char *name, u16 load_segment);

// The entries (far calls to S:0010-S:0014): the argument at SS:SP + 4, the result in AX, the
// far return address removed.
void files_driver_init();
void files_driver_command();
void files_driver_shutdown();
void files_driver_tick();
void files_driver_service();

// Music command c on channel 0 (a new piece number, the file found, opened or awaited).
void files_driver_play_music(u16 command);
// Opens the awaited music file once it has arrived (every command and tick).
void files_driver_poll_fetch();
// 1 and the path and loop flag when a file serves the command, 0 when none does (marked in the
// not-found table), -1 when the table marks it already. A file found is given again without
// probing the folders for FOLDER_TRUST_NS (host_files.h) after it was found.
int files_driver_find_file(const char *kind, u16 command, char *path, int *loop);
// Fades channels 1-5 over ms (closes them at once below 1 ms).
void files_driver_fade_effects(int ms);
// "files_driver: " and the message under KESTU_TRACE_MUSIC.
[[gnu::format(printf, 1, 2)]] void files_driver_trace(const char *format, ...);

// Tests: the driver's host state back to the start (not-found table, pending fetch, round
// robin, the once-only message and the cached settings).
void files_driver_forget();
