// The loaded sound driver: binding a driver image to the program's own driver routines and
// dispatching the game's far calls into it.
//
// When the game loads its sound-driver file (DOS 4B03h), sound_driver_identify hashes the image's
// code part (32-bit FNV-1a over the record's data-offset bytes) and binds the first card record
// whose hash matches; the files driver binds its own record when it installs. A far call into
// the bound segment at one of the record's entry offsets then runs the bound routine instead of
// the image's x86 code (sound_driver_dispatch). KESTU_ORIGINAL naming a card record runs its x86
// code instead; KESTU_VERIFY naming an entry compares the two (init and shutdown never).
//
// The card records' hashes are those of genuine driver files, which this project does not have:
// they are left 0, so no image matches them (docs/architecture.md, "Sound drivers").
#pragma once

#include "machine.h"

#include <cstdint>

// A bound routine: reads its arguments at SS:SP + 4, leaves its result in AX and removes the
// far return address (the interrupt entries: an interrupt return).
using sound_driver_routine = void (*)();

struct sound_driver_entry {
    std::uint64_t offset; // in the driver image
    const char *name;
    sound_driver_routine routine; // null: no routine, so no entry
};

struct sound_driver_record {
    const char *name; // also the word KESTU_ORIGINAL names it by
    u32 expected_hash;
    u16 data_offset; // bytes hashed; the driver's data segment starts here
    u16 size_beyond; // the image has at least data_offset + size_beyond bytes
    u16 digi_module; // the digitized-sound module's variables and handlers
    u16 sample_module;
    u16 module_data;
    u16 module_image;
    std::uint64_t gm_flag;
    sound_driver_entry entries[5];   // init, command, shutdown, tick, service
    const sound_driver_entry *extra; // ends with an entry whose name is null; null for none
    const char *irq_test_name;
    const char *irq_name;
};

// Offsets of the shared interrupt entries from the record's digitized-sound module.
constexpr u16 SOUND_DRIVER_IRQ_TEST = 0x67B;
constexpr u16 SOUND_DRIVER_IRQ = 0x6E4;
// Bytes of the module that the interrupt entries use.
constexpr u16 DIGI_IRQ_SEEN = 0x5D;
constexpr u16 DIGI_BLOCK_ADDRESS = 0x6E; // u16 low, u16 high at 70h
constexpr u16 DIGI_BLOCK_LENGTH = 0x72;  // u16 low, u16 high at 74h
constexpr u16 DIGI_MORE_BLOCKS = 0x76;

extern const sound_driver_record files_driver_record;
extern const sound_driver_record adlib_driver_record;
extern const sound_driver_record pas_driver_record;
extern const sound_driver_record roland_driver_record;
extern const sound_driver_record gm_driver_record;

// Identifies a driver image just loaded (before its relocations): binds the first card record
// whose hash matches, else none. 1 when a record matched.
int sound_driver_identify(const char *file_name, u16 load_segment, const u8 *image, u32 length);
// 1 when the far call to segment:offset was carried out by a routine of the loaded driver.
int sound_driver_dispatch(u16 segment, u16 offset);
// The x86 side of a verified driver call: the image's code at the entry being compared; AX.
u32 sound_driver_run_original();
// Makes the record current at the segment (the files driver's installation).
void sound_driver_bind(const sound_driver_record *record, u16 segment);
// The current record (null for none) and its load segment.
const sound_driver_record *sound_driver_current();
u16 sound_driver_segment();
// The segment of the loaded driver when it is the program's files driver, else 0.
u16 sound_driver_files_segment();

// The interrupt entries that every card driver's digitized-sound module installs.
void sound_driver_irq_test();
void sound_driver_irq();

// Tests: one further record tried after the card records (a fixture image's hash), or null.
// Forget clears the binding and the KESTU_ORIGINAL cache.
void sound_driver_set_test_record(const sound_driver_record *record);
void sound_driver_forget();

// ---- Needed from other modules ------------------------------------------------------------

// provided by the card drivers: the native routines bound to each card record's entries
void adlib_driver_init();
void adlib_driver_command();
void adlib_driver_shutdown();
void adlib_driver_tick();
void adlib_driver_service();
void pas_driver_init();
void pas_driver_command();
void pas_driver_shutdown();
void pas_driver_tick();
void pas_driver_service();
// The Roland and General MIDI records bind the same five routines (each picks its layout).
void roland_driver_init();
void roland_driver_command();
void roland_driver_shutdown();
void roland_driver_tick();
void roland_driver_service();
void gm_driver_mpu_irq();

// provided by the digitized-sound module, working on the current driver's module (DS = the
// driver's load segment): whether the interrupt was the card's (test: only note it), one DMA
// block's count, starting a block, the next queued sample (0 when none), releasing the card.
int digi_irq_acknowledge(int test);
u16 digi_dma_setup(u16 address_low, u16 length_low, u16 length_high);
void digi_start_output(u16 address_low, u16 address_high, u16 count);
int digi_next_sample();
void digi_release();
