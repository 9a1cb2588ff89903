// The game's sound front end: the one entry for every sound (sound_command) with its three
// option gates, the music moods and the background-music loop, and the far calls into the
// linked sound driver's five entries (sound_loader.h links them).
//
// music_state (DS offsets, all u16):
//   0094h requested track (negative: none, pick by mood)   0096h track now playing
//   0098h mood after the coming pick   009Ah next mood   009Ch current mood
//   009Eh one-shot flag (pick one piece even while Background airs is off)
//   00A0h Event tunes   00A2h Background airs   00A4h Sound cues (nonzero = on)
// sound_command_queue: 26B4h u16 x 8, 26C4h u8 count, 26C5h u8 busy. Nothing sets the busy
// byte or empties the queue; it belongs to the layout and to sound_driver_command all the same.
// sound_driver_pointers: far pointers (offset, segment) at A654h init, A658h command, A65Ch
// shutdown, A660h tick, A664h service; 26A2h u8 the linked byte (FFh once linked).
#pragma once

#include "machine.h"

constexpr u16 MUSIC_REQUESTED_TRACK = 0x0094;
constexpr u16 MUSIC_PLAYING_TRACK = 0x0096;
constexpr u16 MUSIC_MOOD_AFTER = 0x0098;
constexpr u16 MUSIC_NEXT_MOOD = 0x009A;
constexpr u16 MUSIC_CURRENT_MOOD = 0x009C;
constexpr u16 MUSIC_ONE_SHOT = 0x009E;
constexpr u16 MUSIC_EVENT_TUNES = 0x00A0;
constexpr u16 MUSIC_BACKGROUND_AIRS = 0x00A2;
constexpr u16 MUSIC_SOUND_CUES = 0x00A4;

constexpr u16 SOUND_QUEUE = 0x26B4;
constexpr u16 SOUND_QUEUE_COUNT = 0x26C4;
constexpr u16 SOUND_QUEUE_BUSY = 0x26C5;
constexpr u16 SOUND_QUEUE_SIZE = 8;

constexpr u16 SOUND_DRIVER_LINKED = 0x26A2;
constexpr u16 SOUND_DRIVER_INIT = 0xA654;
constexpr u16 SOUND_DRIVER_COMMAND = 0xA658;
constexpr u16 SOUND_DRIVER_SHUTDOWN = 0xA65C;
constexpr u16 SOUND_DRIVER_TICK = 0xA660;
constexpr u16 SOUND_DRIVER_SERVICE = 0xA664;

// The words the seeds of the background music's two reseeds are pushed from (never read).
constexpr u16 MUSIC_RESEED_WORD_1 = 0x83A8;
constexpr u16 MUSIC_RESEED_WORD_2 = 0x83A6;
// demo_mode (game flow): every piece may play.
constexpr u16 MUSIC_DEMO_MODE = 0x0828;

// Driver commands the front end relies on.
constexpr u16 SOUND_COMMAND_STOP = 1;
constexpr u16 SOUND_COMMAND_PLAYING = 8;

// The track of a piece 1-26: below 1 or above 26 give 37; 13-22 give piece + 27.
u16 music_piece_track(u16 piece);
// AX = the byte DS:26A2h (nonzero once a sound driver has been linked).
u16 sound_driver_linked();

// Gates the command by the three options and sends it; a dropped command leaves AX as it was.
u16 sound_command(u16 command);
// Queues the command while the busy byte is set, else far-calls the driver's command entry.
u16 sound_driver_command(u16 command);
// The driver's init entry with the seven configuration words (word 1 lowest); 0 = success.
u16 sound_driver_init(u16 w1, u16 w2, u16 w3, u16 w4, u16 w5, u16 w6, u16 w7);
// The driver's shutdown, tick and service entries; AX = the driver's answer.
u16 sound_driver_shutdown();
u16 sound_driver_tick();
u16 sound_driver_service();

// Starts the next piece when none plays (called once a round by every input loop).
void music_update();
// Sets the next mood and, when it differs from the current one, ends the piece now playing.
void music_change_mood(u16 mood);
// Requests a track unless it plays already; a negative track only drops a pending request.
void music_play_track(u16 track);
u16 music_set_next_mood(u16 mood);
u16 music_set_mood_after(u16 mood);
// A game event's mood: at once with Event tunes on and Background airs off, else next.
void music_event_mood(u16 mood);
