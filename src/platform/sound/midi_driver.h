// The MIDI music drivers (the Roland-layout and the General-MIDI-layout images): one set of
// native routines for both, each entry first selecting the layout record of the bound driver
// (the General MIDI one when the record's gm_flag is set). Every MIDI byte goes to the emulated
// MPU-401 in UART mode, which only records it: the music is the byte stream in the port log.
//
// The driver data lies at the load segment + the record's data offset / 16; a few variables
// lie in the image area beside the code (the "image" fields below). Nine slots of 40 bytes
// each play one score on MIDI channel n (slot 1 at slots + 0, slot 9 at slots + 40, slot n at
// slots + 40 x n otherwise); slots 1-6 and 9 carry music, 7 and 8 effects.
//
// The slot record (40 bytes):
//   +0 wait (0 = free)  +1/+2/+3 pitch-bend, volume, pan steps  +4 last note  +5 program
//   +6 velocity  +7 release gap (bit 7 legato)  +8 fixed length  +9 note-off counter
//   +10/+11 volume sweep counter, period  +12 bend counter  +13/+14 pan counter, period
//   +15 pan  +16 volume  +17 bend high byte  +18 bend period  +19 bend duration
//   +20 score start  +22 position  +24/+26 inner, outer marks  +28/+30 inner, outer counters
//   +32 identity (the score started)  +34 return position  +37 transposition  +38 fade flag
#pragma once

#include "machine.h"

#include <array>
#include <cstddef>

using midi_routine = void (*)();

// One row of a driver's routine table: a driver routine offset with a routine of its own.
struct midi_routine_row {
    u16 offset;
    midi_routine routine;
};

// One piece start (a driver routine kept as data): {slot kind, score, count flag} items.
struct midi_piece_item {
    u16 kind; // 16 music, 17 effect, 18 any, 1-9 that slot
    u16 score;
    u16 count_flag;
};
struct midi_piece_record {
    u16 key;
    u8 stop_kind; // 0 none, 1 music slots, 2 all, 3 reset all, 4 variable 2 = 0 then as 1
    u16 sample_a, result_a, sample_b, result_b;
    std::array<midi_piece_item, 9> items;
};

struct midi_driver_layout {
    bool is_general_midi;
    // Driver data.
    u16 digitized_status, sysex_checksum, init_word, init_word_value, result_word, random_word;
    u16 data_port, status_port, sysex_header, tick_word, bar_counter, beat, bar_ticks;
    u16 time_signature, busy_word, running_status, status_byte, stop_reading, time_factor;
    u16 time_step, bar_ticks_copy, score_variables, score_position, slots, channel, note_table;
    u16 current_slot, countdown, countdown_period, countdown_routine, end_score;
    u16 swap_call;
    std::array<u16, 4> swap_bytes;
    u16 toggle_call, toggle_byte, indirect_call, indirect_table, stop_call, value_call;
    // Image area.
    u16 init_flag, tick_count, fade_countdown, fade_rate;
    std::array<u16, 4> command_tables; // commands 0-31, 32-63, 8020h and above, 64-801Fh
    std::array<u16, 4> command_limits;
    const midi_piece_record *pieces;
    std::size_t piece_count;
    const midi_routine_row *routines;
    std::size_t routine_count;
};

extern const midi_driver_layout midi_gm_layout;
extern const midi_driver_layout midi_roland_layout;

// Selects the layout of the bound driver record and answers it (every entry does this first).
const midi_driver_layout &midi_select_layout();
const midi_driver_layout &midi_layout();
u16 midi_data_segment();
// The record offset of slot n (1-9).
u16 midi_slot_record(int n);

// Commands one slot step reads at most before it ends a slot whose score never reaches a note.
constexpr int MIDI_SCORE_CODE_LIMIT = 4096;
constexpr u16 MIDI_SLOT_SIZE = 40;

// ---- Entries (bound through the driver records; declared in sound_driver.h) ----------------
// roland_driver_init, _command, _shutdown, _tick, _service and gm_driver_mpu_irq.

// ---- MPU-401 and driver routines --------------------------------------------------------------
u16 midi_mpu_write(u8 byte);
u16 midi_mpu_reset();
void midi_call_handler(u16 offset);
u16 midi_send_byte_list(u16 list);
void midi_clear_slots();
void midi_reset_channels();
void midi_reset_all();
void midi_reset();
void midi_stop_all();
void midi_stop_music_channels();
void midi_stop_music_slots();
void midi_stop_effect_channels();
void midi_stop_effect_slots();
void midi_silence_channels();
void midi_restore_volumes();
void midi_is_playing();

// ---- Score interpreter and channel messages --------------------------------------------------
void midi_slot_step();
void midi_slot_start(int n, u16 score);
void midi_special_controller(u8 code);
void midi_score_call(u16 routine);
void midi_send_note_on(u8 note);
void midi_send_controller(u8 number, u8 value);
void midi_send_pitch_bend();
void midi_send_program();
void midi_send_volume();
void midi_send_pan();
void midi_score_controller(u8 number);
void midi_notes_off();
void midi_play_sample(u16 n);
void midi_set_reverb(u8 mode, u8 time, u8 level);
u16 midi_any_slot_flag();
u8 midi_score_next_byte();
i8 midi_score_next_signed_byte();
u16 midi_score_next_word();
u16 midi_score_position();
u8 midi_slot_get_byte(u16 field);
void midi_slot_set_byte(u16 field, u8 value);
u16 midi_slot_get_word(u16 field);
void midi_slot_set_word(u16 field, u16 value);
void midi_slot_add_word(u16 n);
void midi_score_read_step(u8 signature, u8 step);
void midi_score_read_scaled(u8 factor);
u16 midi_random_step();

// ---- Pieces ----------------------------------------------------------------------------------
void midi_start_piece(const midi_piece_record &record);
u16 midi_find_slot_playing(u16 score);
void midi_start_piece_unless_playing(u16 score, u16 key);
void midi_start_piece_after();
void midi_start_piece_once();
void midi_start_piece_timed();
void midi_start_fixed_piece_1();
void midi_start_fixed_piece_2();
void midi_start_fixed_piece_3();
void midi_start_fixed_piece_4();
void midi_start_fixed_piece_gm();
void midi_start_random_piece();
// The record of the current layout with the key, or null.
const midi_piece_record *midi_find_piece(u16 key);
