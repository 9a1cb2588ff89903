// The game's sound front end: option gates, moods and the background-music loop, and the far
// calls into the linked driver's entries.
#include "sound_music.h"

#include "game_header.h"
#include "glue_random.h"
#include "glue_sound_music.h"

#include <array>
#include <initializer_list>

namespace {

// Pieces 1-26 -> track; pieces 13-22 map by rule (piece + 27) and hold 0 here.
constexpr std::array<u8, 26> MUSIC_PIECE_TRACKS = {
    32, 33, 34, 35, 58, 59, 56, // 1-7
    36, 37, 38, 39, 57,         // 8-12
    0,  0,  0,  0,  0,  0,      // 13-18
    0,  0,  0,  0,              // 19-22
    51, 50, 53, 54,             // 23-26
};
static_assert(MUSIC_PIECE_TRACKS.size() == 26);

struct piece_range {
    u16 first;
    u16 count;
};

// Moods 1-7 by the pieces they choose from; moods 5-7 have a single piece and a track of their
// own that they never repeat.
struct mood_row {
    piece_range pieces;
    u16 own_track; // 0 = none
};
constexpr std::array<mood_row, 8> MUSIC_MOODS = {{
    {{0, 0}, 0},   // 0: the no-mood choice
    {{1, 7}, 0},   // 1
    {{8, 5}, 0},   // 2
    {{13, 6}, 0},  // 3
    {{19, 4}, 0},  // 4
    {{23, 1}, 51}, // 5
    {{25, 1}, 53}, // 6
    {{26, 1}, 54}, // 7
}};

// The mood a picked piece leaves current when no next mood was set. Piece 7 belongs to mood 1's
// set yet counts as mood 2 here, as the game has it.
u16 mood_of_piece(u16 piece) {
    if (piece <= 6) return 1;
    if (piece <= 12) return 2;
    if (piece <= 18) return 3;
    if (piece <= 22) return 4;
    if (piece <= 24) return 5;
    if (piece == 25) return 6;
    return 7;
}

bool option_on(u16 word) {
    return ds_read16(word) != 0;
}

// Event tunes on and Background airs off: a change starts exactly one piece.
void arm_one_shot() {
    if (option_on(MUSIC_EVENT_TUNES) && !option_on(MUSIC_BACKGROUND_AIRS))
        ds_write16(MUSIC_ONE_SHOT, 1);
}

// random_reseed with the word the game pushes (and the reseed never reads).
void reseed_pushing(u16 word) {
    cpu_push16(ds_read16(word));
    call_random_reseed();
    cpu.SP = static_cast<u16>(cpu.SP + 2);
}

piece_range no_mood_choice() {
    piece_range r;
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        r = {13, 6};
        if (call_random_between(0, 4) == 0) r = {1, 12};
    } else {
        r = {1, 12};
        if (call_random_between(0, 8) == 0) r = {13, 11};
    }
    if (ds_read8(MUSIC_DEMO_MODE) != 0) r = {1, 24};
    return r;
}

// A far call into the linked driver through the pointer at DS:slot; the arguments are pushed
// already. Returns the driver's AX.
u16 driver_far_call(u16 slot) {
    const far_pointer entry = ds_read_far(slot);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(far_segment(entry), far_offset(entry));
    return cpu.AX;
}

} // namespace

u16 music_piece_track(u16 piece) {
    const i16 p = static_cast<i16>(piece);
    u16 track;
    if (p < 1 || p > 26)
        track = 37;
    else if (p >= 13 && p <= 22)
        track = static_cast<u16>(p + 27);
    else
        track = MUSIC_PIECE_TRACKS[static_cast<size_t>(p - 1)];
    cpu.AX = track;
    return track;
}

u16 sound_driver_linked() {
    cpu.AX = ds_read8(SOUND_DRIVER_LINKED);
    return cpu.AX;
}

u16 sound_command(u16 command) {
    const bool send = static_cast<i16>(command) < 16 ||
                      ((command & 0x20) && option_on(MUSIC_EVENT_TUNES)) ||
                      ((command & 0x40) && option_on(MUSIC_SOUND_CUES));
    if (send) return call_sound_driver_command(command);
    return cpu.AX; // a dropped command leaves AX as it was
}

u16 sound_driver_command(u16 command) {
    if (ds_read8(SOUND_QUEUE_BUSY) != 0) {
        const u8 count = ds_read8(SOUND_QUEUE_COUNT);
        if (count < SOUND_QUEUE_SIZE) {
            ds_write16(static_cast<u16>(SOUND_QUEUE + 2 * count), command);
            ds_write8(SOUND_QUEUE_COUNT, static_cast<u8>(count + 1));
            cpu.AX = command;
        } else {
            cpu_set_al(count);
        }
        return cpu.AX;
    }
    cpu_push16(command);
    const u16 answer = driver_far_call(SOUND_DRIVER_COMMAND);
    cpu.SP = static_cast<u16>(cpu.SP + 2);
    return answer;
}

u16 sound_driver_init(u16 w1, u16 w2, u16 w3, u16 w4, u16 w5, u16 w6, u16 w7) {
    for (const u16 w : {w7, w6, w5, w4, w3, w2, w1}) cpu_push16(w);
    const u16 answer = driver_far_call(SOUND_DRIVER_INIT);
    cpu.SP = static_cast<u16>(cpu.SP + 14);
    return answer;
}

u16 sound_driver_shutdown() {
    return driver_far_call(SOUND_DRIVER_SHUTDOWN);
}

u16 sound_driver_tick() {
    return driver_far_call(SOUND_DRIVER_TICK);
}

u16 sound_driver_service() {
    return driver_far_call(SOUND_DRIVER_SERVICE);
}

void music_update() {
    if (!option_on(MUSIC_BACKGROUND_AIRS) && ds_read16(MUSIC_ONE_SHOT) == 0) return;
    if (call_sound_driver_command(SOUND_COMMAND_PLAYING) != 0) return;
    ds_write16(MUSIC_ONE_SHOT, 0);
    u16 track;
    const i16 requested = static_cast<i16>(ds_read16(MUSIC_REQUESTED_TRACK));
    if (requested >= 0) {
        track = static_cast<u16>(requested);
        ds_write16(MUSIC_REQUESTED_TRACK, 0xFFFF);
    } else {
        reseed_pushing(MUSIC_RESEED_WORD_1);
        piece_range choice = no_mood_choice();
        const u16 next = ds_read16(MUSIC_NEXT_MOOD);
        const u16 playing = ds_read16(MUSIC_PLAYING_TRACK);
        if (next >= 1 && next <= 7) {
            const mood_row &m = MUSIC_MOODS[next];
            if (m.own_track == 0 || m.own_track != playing) choice = m.pieces;
        }
        u16 piece;
        do {
            piece = static_cast<u16>(choice.first + call_random_between(0, choice.count - 1));
            track = call_music_piece_track(piece);
        } while (track == playing);
        reseed_pushing(MUSIC_RESEED_WORD_2);
        ds_write16(MUSIC_CURRENT_MOOD, next == 0 ? mood_of_piece(piece) : next);
        ds_write16(MUSIC_NEXT_MOOD, ds_read16(MUSIC_MOOD_AFTER));
        ds_write16(MUSIC_MOOD_AFTER, 0);
    }
    ds_write16(MUSIC_PLAYING_TRACK, track);
    call_sound_command(track);
}

void music_change_mood(u16 mood) {
    ds_write16(MUSIC_NEXT_MOOD, mood);
    if (mood == ds_read16(MUSIC_CURRENT_MOOD)) return;
    arm_one_shot();
    call_sound_command(SOUND_COMMAND_STOP);
}

void music_play_track(u16 track) {
    if (track == ds_read16(MUSIC_PLAYING_TRACK)) return;
    ds_write16(MUSIC_REQUESTED_TRACK, track);
    arm_one_shot();
    if (static_cast<i16>(track) >= 0) call_sound_command(SOUND_COMMAND_STOP);
}

u16 music_set_next_mood(u16 mood) {
    ds_write16(MUSIC_NEXT_MOOD, mood);
    cpu.AX = mood;
    return mood;
}

u16 music_set_mood_after(u16 mood) {
    ds_write16(MUSIC_MOOD_AFTER, mood);
    cpu.AX = mood;
    return mood;
}

void music_event_mood(u16 mood) {
    if (option_on(MUSIC_EVENT_TUNES) && !option_on(MUSIC_BACKGROUND_AIRS))
        call_music_change_mood(mood);
    else
        call_music_set_next_mood(mood);
}
