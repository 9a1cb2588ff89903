// HD targets, tags and colours. The HD pass draws into copies ("targets") of the DOS memory and
// of the game's host pixel buffers; beside every copied byte a tag says whether the byte shows
// its HD pixel (N x N premultiplied ARGB words with the 8-bit colour under each sub-pixel) or
// its palette colour. HD pixels live in page blocks of 4096 bytes' worth, made on first need;
// each page has a change counter that the HD present sums per row.
#pragma once

#include "machine.h"

#include <cstddef>

constexpr int HD_MAX_TARGETS = 32;
constexpr u32 HD_PAGE_BYTES = 4096;

struct hd_target {
    u8 *game;       // the memory it stands for, or null
    u8 *copy;       // what the HD pass draws into
    u64 size;       // bytes of both
    u8 *tags;       // one per byte: 1 = shows its HD pixel
    u8 **pages;     // page blocks, null until needed
    u64 page_count; // (size + 4095) / 4096
    i32 *counters;  // one change counter a page
};

extern hd_target hd_targets[HD_MAX_TARGETS];
extern int hd_target_count;

// The scale N (1, 2, 3, 4, 6 or 8; 0 before the hd init) and N x N.
extern int hd_scale;
extern int hd_scale_squared;
// KESTU_HD_DEBUG as read by the hd init (0 when unset).
extern int hd_debug_level;
// Target 0's copy: the whole DOS memory array (DOS_MEMORY_SIZE bytes).
extern u8 *hd_shadow;

// Colours: the current DAC as ARGB, the reference a fade is measured against, and the fade
// (256 = none).
extern u32 hd_palette[256];
extern u8 hd_reference_dac[768];
extern u32 hd_reference_palette[256];
extern int hd_fade;
extern bool hd_reference_valid;
// Frames the HD present composed.
extern unsigned long hd_frames_composed;
// An unwatched trial's HD renderer: nobody sees its frames, so the copies get their 8-bit bytes
// alone, without tags, HD pixels, page counters or art (which only the HD present reads).
extern bool hd_unseen;
// The render8_hd_pass of the HD renderer's drawing: 1, or 0 when unseen.
inline u8 hd_pass() {
    return hd_unseen ? 0 : 1;
}

// The allocator of all HD data (calloc; tests replace it to see the out-of-memory exit).
extern void *(*hd_allocate)(std::size_t count, std::size_t size);
// "kestu: no memory for the HD renderer" and exit code 1.
[[noreturn]] void hd_out_of_memory();

// A new target copying game (or zeroed when null); its copy, or null with the table full.
u8 *hd_target_add(u8 *game, u64 size);
void hd_target_remove(int index);
// The target whose game memory or copy holds the address, -1 when none.
int hd_target_by_game(const u8 *address);
int hd_target_by_copy(const u8 *address);

// The HD side of 8-bit writes and copies (addresses inside copies).
void hd_mark_written(const u8 *bytes, u32 count);
void hd_copy_tags(const u8 *dst, const u8 *src, u32 count);
// Clears the tags of a range and bumps its pages (the target and range already known).
void hd_clear_range(int target, u64 position, u64 count);
// Adds 1 to the counter of the page holding position.
void hd_bump_page(int target, u64 position);

// The page block of a position's page, made when missing.
u8 *hd_page_block(int target, u64 position);
// One byte's HD pixel: N x N ARGB words and N x N colour numbers. An untagged byte reads as
// zero words over its own colour.
void hd_pixel_read(int target, u64 position, u32 *argb, u8 *colours);
void hd_pixel_write(int target, u64 position, const u32 *argb, const u8 *colours);

// Follows the DAC palette (768 6-bit values); a uniform darkening of the reference is a fade.
void hd_palette_update(const u8 dac[768]);
// The N x N output words of one 8-bit pixel; stride in words between output rows.
void hd_compose_pixel(int target, u64 position, u8 colour, u32 *out, int stride, bool behind);

// "hd report: ..." at exit (registered by the hd init) when hd_report_wanted.
void hd_report();
// Whether the report is printed: KESTU_HD_DEBUG other than 0, KESTU_HD_CHECK or
// KESTU_HD_REPORT. Its count of frames makes the HD present compose every frame.
bool hd_report_wanted();
// Removes every target, frees the shadow and forgets the scale (tests).
void hd_targets_reset();

// Premultiplied ARGB helpers.
inline u32 hd_alpha(u32 c) {
    return c >> 24;
}
// c over the word beneath: channel + (beneath x (255 - alpha) + 127) / 255, at most 255.
u32 hd_over(u32 c, u32 beneath);
