// What the graphics modules call in other modules, and the narrow seam through which their
// loaders read files. Each group names its provider.
#pragma once

#include "machine.h"
#include "packed_file.h"

// ---- the loaders' seam ----
// The loaders read files only through this table. Its default entries call the run-time's
// streams and the packed-file reader above; tests put readers of host files in.
struct gfx_io_ops {
    // A game file opened "rb": a stream handle, 0 when it did not open.
    u16 (*file_open)(u16 name, u16 mode);
    // count items of size bytes into dst: the items read.
    u16 (*file_read)(far_pointer dst, u16 size, u16 count, u16 stream);
    void (*file_close)(u16 stream);
    // A packed file opened into the caller's stream record: 0 success, 1 failure.
    u16 (*pack_open)(far_pointer name, u16 mode, far_pointer stream);
    // The next item read whole (size bytes) into dst: 1 read, 0 failed.
    u32 (*pack_read)(far_pointer stream, u32 size, far_pointer dst);
    // The next item passed over unread: 0 done.
    u16 (*pack_skip)(far_pointer stream);
    void (*pack_close)(far_pointer stream);
    // A memory block of the game's memory manager (name 0: the default name), and its release.
    far_pointer (*allocate)(u32 size, far_pointer name);
    u16 (*release)(far_pointer block);
    // The game timer's tick count and the game's clock.
    u32 (*timer_ticks)();
    u32 (*clock_ticks)();
    // Before a picture load: the wide map mode notes the name and may replace the loader's
    // surface argument (screen_picture_name_note, picture_load_hook).
    void (*picture_hooks)(u16 name);
    // ".extension" added to the name at DS:name when it has none, upper-cased
    // (file_name_add_default_extension).
    void (*default_extension)(u16 name, u16 extension);
    // value in the radix as text at buffer (crt_itoa), and whether the mouse lies in a box
    // (mouse_within_bounds).
    far_pointer (*itoa)(u16 value, far_pointer buffer, u16 radix);
    u16 (*mouse_within)(u16 left, u16 top, u16 right, u16 bottom);
};
extern gfx_io_ops gfx_io;
extern const gfx_io_ops gfx_io_default;

// zebkpack_stream record (202 bytes, the caller's): the fields the loaders read.
constexpr u16 ZEBKPACK_STREAM_SIZE = 202;
constexpr u16 ZEBKPACK_STREAM_OPEN = 0;
constexpr u16 ZEBKPACK_STREAM_FILE = 6;
constexpr u16 ZEBKPACK_STREAM_NEXT_ITEM = 24;
constexpr u16 ZEBKPACK_STREAM_HEADER = 26;
constexpr u16 ZEBKPACK_STREAM_COUNT = 40;
constexpr u16 ZEBKPACK_STREAM_ENTRIES = 42; // + 10i: method, second byte, size, packed size

inline u16 zebkpack_stream_next_item(far_pointer s) {
    return far_read16(far_add(s, ZEBKPACK_STREAM_NEXT_ITEM));
}
inline u32 zebkpack_stream_item_size(far_pointer s, u16 item) {
    return far_read32(far_add(s, static_cast<u16>(ZEBKPACK_STREAM_ENTRIES + 10 * item + 2)));
}
inline u32 zebkpack_stream_item_packed_size(far_pointer s, u16 item) {
    return far_read32(far_add(s, static_cast<u16>(ZEBKPACK_STREAM_ENTRIES + 10 * item + 6)));
}
