// The game's reader of its packed files (ZEBKPACK 2.0) and its three FAB decoders, on the
// emulated machine. The container and the stream format are drawn in src/platform/zebkpack.h
// and src/platform/fab.h; the token loop is the shared core of src/platform/fab.cpp.
//
// zebkpack_stream (202 bytes, owned by the caller):
//   +0  u16 open flag         +2  u16 reading (mode holds 'r')   +4  u8 kind (0 file)
//   +6  u16 FILE (near)       +8  u16 FFFFh after opening        +12 8 bytes, other kinds only
//   +20 u32 total of the entries' unpacked sizes                 +24 u16 next item
//   +26 176 a copy of the file's header: magic +26, count +40, entry i at +42 + 10 i
//       (entry: +0 method, +1 second byte, +2 u32 size, +6 u32 packed size)
//
// zebkpack_methods (DS:26C6h-26E3h):
//   26C6h 4 compressor parameter block (26C9h = FFh)   26CAh u16 method of the current item
//   26CCh far compressor of other methods (0)          26D0h far decoder of other methods (0)
//   26D4h far FAB compressor (0)   26D8h far decode_streams   26DCh far decode_to_memory
//   26E0h far decode_memory
//
// zebkpack_transfer_state (DS:A622h-A64Bh), the one transfer in progress:
//   A622h far work buffer   A626h u16 work size   A628h u32 total written
//   A62Ch i32 destination room (negative: no limit)   A630h i32 source left (negative: none)
//   A634h u32 total read   A638h u16 destination FILE   A63Ah far write routine
//   A63Eh far destination memory   A642h u16 source FILE   A644h far read routine
//   A648h far source memory
//
// Read and write routines take (far pointer to a u16 count n, far buffer), move up to n bytes
// and return the bytes moved in AX.
#pragma once

#include "machine.h"

// Data-segment offsets.
constexpr u16 ZEBKPACK_MAGIC_TEXT = 0x240A;   // "ZEBKPACK 2.0", compared (12 characters)
constexpr u16 ZEBKPACK_MAGIC_HEADER = 0x2418; // "ZEBKPACK 2.0", 1Ah, 00h: written
constexpr u16 ZEBKPACK_NAME_COPY = 0x244C;    // 13 bytes: the name last opened
constexpr u16 ZEBKPACK_OPEN_COUNT = 0x242E;   // u32 packed files opened
constexpr u16 ZEBKPACK_WORK_BUFFER = 0x245A;  // far: a supplied work buffer, 0 when none
constexpr u16 ZEBKPACK_WORK_RELEASE = 0x245E; // far: its release routine, 0 when none
constexpr u16 ZEBKPACK_PACK_NAME = 0x2462;    // "$pack$"
constexpr u16 ZEBKPACK_SYS_NAME = 0x2674;     // "$sys$" (memory blocks' own text)
constexpr u16 ZEBKPACK_PARAMETERS = 0x26C6;
constexpr u16 ZEBKPACK_METHOD = 0x26CA;
constexpr u16 ZEBKPACK_SLOT_COMPRESS_OTHER = 0x26CC;
constexpr u16 ZEBKPACK_SLOT_DECODE_OTHER = 0x26D0;
constexpr u16 ZEBKPACK_SLOT_COMPRESS_FAB = 0x26D4;
constexpr u16 ZEBKPACK_SLOT_DECODE_STREAMS = 0x26D8;
constexpr u16 ZEBKPACK_SLOT_DECODE_TO_MEMORY = 0x26DC;
constexpr u16 ZEBKPACK_SLOT_DECODE_MEMORY = 0x26E0;

constexpr u16 XFER_WORK = 0xA622;
constexpr u16 XFER_WORK_SIZE = 0xA626;
constexpr u16 XFER_WRITTEN = 0xA628;
constexpr u16 XFER_ROOM = 0xA62C;
constexpr u16 XFER_SOURCE_LEFT = 0xA630;
constexpr u16 XFER_READ = 0xA634;
constexpr u16 XFER_DEST_FILE = 0xA638;
constexpr u16 XFER_WRITE_ROUTINE = 0xA63A;
constexpr u16 XFER_DEST_MEMORY = 0xA63E;
constexpr u16 XFER_SOURCE_FILE = 0xA642;
constexpr u16 XFER_READ_ROUTINE = 0xA644;
constexpr u16 XFER_SOURCE_MEMORY = 0xA648;

// zebkpack_stream fields.
constexpr u16 ZSTREAM_OPEN = 0;
constexpr u16 ZSTREAM_READING = 2;
constexpr u16 ZSTREAM_KIND = 4;
constexpr u16 ZSTREAM_FILE = 6;
constexpr u16 ZSTREAM_MARK = 8;
constexpr u16 ZSTREAM_TOTAL = 20;
constexpr u16 ZSTREAM_NEXT = 24;
constexpr u16 ZSTREAM_HEADER = 26;
constexpr u16 ZSTREAM_COUNT = 40;
constexpr u16 ZSTREAM_ENTRIES = 42;
constexpr u16 ZSTREAM_SIZE = 202;
constexpr u16 ZEBKPACK_HEADER_BYTES = 176;
constexpr u16 ZEBKPACK_ITEMS_MAX = 16;

// The routines' far addresses as the game stores them (their overlay call stubs).
constexpr far_pointer ZEBKPACK_READ_MEMORY_ADDRESS = 0x0F10'1B2F;
constexpr far_pointer ZEBKPACK_READ_FILE_ADDRESS = 0x0F06'1B2F;
constexpr far_pointer ZEBKPACK_WRITE_MEMORY_ADDRESS = 0x0EFC'1B2F;
constexpr far_pointer ZEBKPACK_WRITE_FILE_ADDRESS = 0x0EF2'1B2F;
constexpr far_pointer ZEBKPACK_FAB_STREAMS_ADDRESS = 0x0014'1C2F;
constexpr far_pointer ZEBKPACK_FAB_TO_MEMORY_ADDRESS = 0x000A'1C2F;
constexpr far_pointer ZEBKPACK_FAB_MEMORY_ADDRESS = 0x0000'1C2F;

// Work sizes of the transfers.
constexpr u16 ZEBKPACK_WORK_STREAMS = 14380;
constexpr u16 ZEBKPACK_WORK_TO_MEMORY = 2080;
constexpr u16 ZEBKPACK_WORK_MEMORY = 4;
constexpr u16 ZEBKPACK_WORK_OTHER_DECODE = 12574;
constexpr u16 ZEBKPACK_WORK_COPY = 4096;

inline u16 zstream_count(far_pointer s) {
    return far_read16(far_add(s, ZSTREAM_COUNT));
}
inline u8 zstream_entry_method(far_pointer s, u16 i) {
    return far_read8(far_add(s, static_cast<u16>(ZSTREAM_ENTRIES + 10 * i)));
}
inline u32 zstream_entry_size(far_pointer s, u16 i) {
    return far_read32(far_add(s, static_cast<u16>(ZSTREAM_ENTRIES + 10 * i + 2)));
}
inline u32 zstream_entry_packed_size(far_pointer s, u16 i) {
    return far_read32(far_add(s, static_cast<u16>(ZSTREAM_ENTRIES + 10 * i + 6)));
}

// Writes the reader's initial data (magic texts, "$pack$", the method word) into the data
// segment, as the built-in data segment holds them.
void packed_file_write_initial(); // not a game function

u16 zebkpack_init_methods();
u16 zebkpack_open(u16 method, u16 mode, far_pointer name, far_pointer stream);
u32 zebkpack_read(u32 size, far_pointer stream, u32 count, far_pointer destination);
u16 zebkpack_close(far_pointer stream);
void zebkpack_set_compression(u8 value, far_pointer stream);
far_pointer zebkpack_set_work_buffer(far_pointer buffer, far_pointer release);
u16 zebkpack_release_work_buffer();
u16 zebkpack_stream_handle(far_pointer pointer);
u32 zebkpack_transfer(u16 method, u16 source_kind, u16 destination_kind, far_pointer destination,
                      far_pointer source, u32 size);
u16 zebkpack_run_method(u16 method, u16 variant);
u16 zebkpack_copy_stored();
u16 zebkpack_read_memory(far_pointer count, far_pointer buffer);
u16 zebkpack_read_file(far_pointer count, far_pointer buffer);
u16 zebkpack_write_memory(far_pointer count, far_pointer buffer);
u16 zebkpack_write_file(far_pointer count, far_pointer buffer);
u32 file_write_far_block(u32 size, u16 stream, u32 count, far_pointer source);

// The decoders: 0, 22 for a bad header, the work size (or 4) for a missing buffer or result
// pointer, and the system's own codes 23 to 25 (fab.h) for damaged streams.
u16 zebkpack_fab_decode_memory(far_pointer result, far_pointer destination, far_pointer source);
u16 zebkpack_fab_decode_to_memory(far_pointer work, far_pointer destination, far_pointer read);
u16 zebkpack_fab_decode_streams(far_pointer work, far_pointer write, far_pointer read);
