// The game's packed-file reader and FAB decoders on the emulated machine.
//
// Mends of the game's faults, each leaving well-formed files and streams as they were:
// - zebkpack_open refuses an item count above 16, which would overrun the caller's 202-byte
//   record (and the emulated stack it lives on); zebkpack_read of an item at or past the count
//   reads nothing.
// - The decoders stop with a code of their own (fab.h: 23 a distance before the start of the
//   output, 24 output past the destination, 25 no end token) where the game's read or wrote
//   outside its buffers. The destination's size is the transfer's destination room; the memory
//   decoder's stream ends with its DOS memory block, the buffered decoders' where the read
//   routine delivered fewer bytes than asked.
// - A transfer whose routine slot is empty reports error -29 as the game does and, should the
//   report return, moves nothing instead of calling through a null pointer.
#include "packed_file.h"

#include "crt_data.h"
#include "crt_number.h"
#include "crt_stdio.h"
#include "crt_stream.h"
#include "crt_string.h"
#include "dispatch.h"
#include "fab.h"
#include "glue_crt_file.h"
#include "glue_crt_number.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_packed_file.h"
#include "text_needs.h"

#include <initializer_list>
#include <iterator>

namespace {

constexpr u16 ERROR_NO_ROUTINE = static_cast<u16>(-29);
constexpr u16 ERROR_ROUTINE_FAILED = static_cast<u16>(-28);
constexpr u16 ERROR_LEVEL = 3;
constexpr u16 ERROR_MODULE = 24;

far_pointer ds_far(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}

far_pointer normalize(far_pointer p) {
    const u16 off = far_offset(p);
    return far_make(static_cast<u16>(far_segment(p) + off / 16), static_cast<u16>(off & 0x0F));
}

// A far pointer advanced by n bytes and normalized.
far_pointer far_advance(far_pointer p, u32 n) {
    const u32 linear = mem_linear(far_segment(p), far_offset(p)) + n;
    return far_make(static_cast<u16>(linear >> 4), static_cast<u16>(linear & 0x0F));
}

// Far-calls a routine the game holds only as an address, with far pointer arguments (the first
// lowest on the stack) and a zero return address; the routine removes its arguments.
u16 far_call_pointers(far_pointer routine, std::initializer_list<far_pointer> args) {
    const u16 saved_sp = cpu.SP;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
        cpu_push16(far_segment(*it));
        cpu_push16(far_offset(*it));
    }
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(far_segment(routine), far_offset(routine));
    cpu.SP = saved_sp;
    return cpu.AX;
}

// A read or write routine: the library's own four run as C through their call wrappers.
u16 call_routine(far_pointer routine, far_pointer count, far_pointer buffer) {
    switch (routine) {
    case ZEBKPACK_READ_MEMORY_ADDRESS: return call_zebkpack_read_memory(count, buffer);
    case ZEBKPACK_READ_FILE_ADDRESS: return call_zebkpack_read_file(count, buffer);
    case ZEBKPACK_WRITE_MEMORY_ADDRESS: return call_zebkpack_write_memory(count, buffer);
    case ZEBKPACK_WRITE_FILE_ADDRESS: return call_zebkpack_write_file(count, buffer);
    default: return far_call_pointers(routine, {count, buffer});
    }
}

u16 call_decoder(far_pointer routine, far_pointer a, far_pointer b, far_pointer c) {
    switch (routine) {
    case ZEBKPACK_FAB_STREAMS_ADDRESS: return call_zebkpack_fab_decode_streams(a, b, c);
    case ZEBKPACK_FAB_TO_MEMORY_ADDRESS: return call_zebkpack_fab_decode_to_memory(a, b, c);
    case ZEBKPACK_FAB_MEMORY_ADDRESS: return call_zebkpack_fab_decode_memory(a, b, c);
    default: return far_call_pointers(routine, {a, b, c});
    }
}

i32 signed32(u32 v) {
    return static_cast<i32>(v);
}

// Bytes from p to the end of the emulated memory.
u32 room_to_memory_end(far_pointer p) {
    const u32 linear = mem_linear(far_segment(p), far_offset(p));
    return linear < DOS_MEMORY_SIZE ? DOS_MEMORY_SIZE - linear : 0;
}

// The destination's size as the transfer knows it: its room, or the rest of memory when the
// room is unlimited.
u32 destination_limit(far_pointer destination) {
    const u32 to_end = room_to_memory_end(destination);
    const i32 room = signed32(ds_read32(XFER_ROOM));
    return room >= 0 && static_cast<u32>(room) < to_end ? static_cast<u32>(room) : to_end;
}

// Bytes from p to the end of the DOS memory block it lies in (its control block sits in the
// paragraph below the block), or to the end of memory when p is not inside one.
u32 source_limit(far_pointer p) {
    const u16 seg = far_segment(p);
    const u8 kind = mem_read8(static_cast<u16>(seg - 1), 0);
    if (seg != 0 && (kind == 'M' || kind == 'Z')) {
        const u32 block = static_cast<u32>(mem_read16(static_cast<u16>(seg - 1), 3)) * 16;
        return far_offset(p) < block ? block - far_offset(p) : 0;
    }
    return room_to_memory_end(p);
}

// The work area of a buffered decoder, aligned up to a paragraph.
u16 aligned_segment(far_pointer work) {
    return static_cast<u16>(far_segment(work) + (far_offset(work) + 15u) / 16u);
}

// What the buffered decoders keep at the start of their work area.
constexpr u16 WORK_BP = 0x00;
constexpr u16 WORK_DS = 0x02;
constexpr u16 WORK_SHIFT = 0x04;
constexpr u16 WORK_MASK = 0x05;
constexpr u16 WORK_FILL = 0x06;
constexpr u16 WORK_WINDOW = 0x08;
constexpr u16 WORK_PARAGRAPHS = 0x0A;
// zebkpack_fab_decode_to_memory
constexpr u16 TO_MEMORY_COUNT = 0x0C;
constexpr u16 TO_MEMORY_INPUT = 0x10;
// zebkpack_fab_decode_streams
constexpr u16 STREAMS_READ = 0x0C;
constexpr u16 STREAMS_WRITE = 0x10;
constexpr u16 STREAMS_COUNT = 0x14;
constexpr u16 STREAMS_TOTAL = 0x16;
constexpr u16 STREAMS_INPUT = 0x1C;
constexpr u16 STREAMS_OUTPUT = 0x281C;
constexpr u16 INPUT_BLOCK = 2048;
constexpr u16 OUTPUT_BLOCK = 4096;

void work_begin(u16 seg) {
    mem_write16(seg, WORK_BP, cpu.BP);
    mem_write16(seg, WORK_DS, cpu.DS);
}

// Stores the parameters derived from the window bits once the header has been read.
void work_store_window(u16 seg, int bits) {
    fab_window w;
    if (!fab_window_from_bits(static_cast<u8>(bits), &w)) return;
    mem_write8(seg, WORK_SHIFT, w.shift);
    mem_write8(seg, WORK_MASK, w.length_mask);
    mem_write8(seg, WORK_FILL, static_cast<u8>(0xFF << (bits - 8)));
    mem_write16(seg, WORK_WINDOW, w.size);
    mem_write16(seg, WORK_PARAGRAPHS, static_cast<u16>(w.size / 16));
}

// Input through a read routine, a block of 2048 bytes at a time. A block that came back short
// is the end of the data: reading past it ends decoding (the game read stale bytes).
struct routine_source {
    u16 seg;   // work area
    u16 block; // input block's offset in it
    u16 count; // count word's offset in it
    far_pointer routine;
    u16 position;  // next byte in the block
    u16 valid;     // bytes the routine delivered into the block
    bool ended;    // a block came back short
    int header_at; // bytes read so far, up to the window byte
};

int routine_source_read(void *context) {
    auto *s = static_cast<routine_source *>(context);
    if (s->position >= s->valid) {
        if (s->ended) return -1;
        mem_write16(s->seg, s->count, INPUT_BLOCK);
        const u16 got =
            call_routine(s->routine, far_make(s->seg, s->count), far_make(s->seg, s->block));
        s->valid = got < INPUT_BLOCK ? got : INPUT_BLOCK;
        s->ended = s->valid < INPUT_BLOCK;
        s->position = 0;
        if (s->valid == 0) return -1;
    }
    const u8 b = mem_read8(s->seg, static_cast<u16>(s->block + s->position++));
    if (s->header_at < 4 && ++s->header_at == 4) work_store_window(s->seg, b);
    return b;
}

// Output straight into far memory, at most limit bytes, addressed linearly.
struct memory_sink {
    u32 start;
    u32 limit;
    u32 position;
};

int memory_literal(void *context, u8 value) {
    auto *s = static_cast<memory_sink *>(context);
    if (s->position >= s->limit) return FAB_OUTPUT_OVERFLOW;
    dos_memory[s->start + s->position++] = value;
    return FAB_OK;
}

int memory_match(void *context, u32 distance, u32 length) {
    auto *s = static_cast<memory_sink *>(context);
    if (distance > s->position) return FAB_BAD_DISTANCE;
    if (length > s->limit - s->position) return FAB_OUTPUT_OVERFLOW;
    const u32 to = s->start + s->position;
    for (u32 i = 0; i < length; ++i) dos_memory[to + i] = dos_memory[to + i - distance];
    s->position += length;
    return FAB_OK;
}

// Output into the streams decoder's 4096-byte block, flushed through the write routine when
// full; the window below the block keeps the last 2^I bytes for back-references.
struct block_sink {
    u16 seg;
    far_pointer routine;
    u16 fill;
    u32 window; // 2^I, known once the header is read
};

void block_flush(block_sink *s) {
    mem_write16(s->seg, STREAMS_COUNT, s->fill);
    mem_write32(s->seg, STREAMS_TOTAL, mem_read32(s->seg, STREAMS_TOTAL) + s->fill);
    call_routine(s->routine, far_make(s->seg, STREAMS_COUNT), far_make(s->seg, STREAMS_OUTPUT));
    if (s->fill == OUTPUT_BLOCK) {
        const u16 keep = static_cast<u16>(s->window);
        const u16 from = static_cast<u16>(STREAMS_OUTPUT + OUTPUT_BLOCK - keep);
        mem_copy(s->seg, static_cast<u16>(from - OUTPUT_BLOCK), s->seg, from, keep);
    }
    s->fill = 0;
}

void block_put(block_sink *s, u8 value) {
    if (s->fill == OUTPUT_BLOCK) block_flush(s);
    mem_write8(s->seg, static_cast<u16>(STREAMS_OUTPUT + s->fill++), value);
}

int block_literal(void *context, u8 value) {
    block_put(static_cast<block_sink *>(context), value);
    return FAB_OK;
}

int block_match(void *context, u32 distance, u32 length) {
    auto *s = static_cast<block_sink *>(context);
    // The core has checked the distance against the output so far; the window holds 2^I bytes.
    if (distance > s->window) return FAB_BAD_DISTANCE;
    for (u32 i = 0; i < length; ++i) {
        if (s->fill == OUTPUT_BLOCK) block_flush(s);
        const u16 from = static_cast<u16>(STREAMS_OUTPUT + s->fill - distance);
        block_put(s, mem_read8(s->seg, from));
    }
    return FAB_OK;
}

} // namespace

void packed_file_write_initial() {
    mem_write_block(DATA_SEGMENT, ZEBKPACK_MAGIC_TEXT, "ZEBKPACK 2.0", 13);
    mem_write_block(DATA_SEGMENT, ZEBKPACK_MAGIC_HEADER, "ZEBKPACK 2.0\x1A", 14);
    mem_write_block(DATA_SEGMENT, ZEBKPACK_PACK_NAME, "$pack$", 7);
    ds_write16(ZEBKPACK_METHOD, 1);
}

u16 zebkpack_init_methods() {
    ds_write8(ZEBKPACK_PARAMETERS + 3, 0xFF);
    ds_write16(ZEBKPACK_METHOD, 1);
    ds_write_far(ZEBKPACK_SLOT_COMPRESS_FAB, 0);
    ds_write_far(ZEBKPACK_SLOT_DECODE_STREAMS, ZEBKPACK_FAB_STREAMS_ADDRESS);
    ds_write_far(ZEBKPACK_SLOT_DECODE_TO_MEMORY, ZEBKPACK_FAB_TO_MEMORY_ADDRESS);
    ds_write_far(ZEBKPACK_SLOT_DECODE_MEMORY, ZEBKPACK_FAB_MEMORY_ADDRESS);
    return 0;
}

u16 zebkpack_open(u16 method, u16 mode, far_pointer name, far_pointer stream) {
    // A copy of the name that nothing reads: at most 13 characters.
    for (u16 i = 0; i < 13; ++i) {
        const u8 c = far_read8(far_add(name, i));
        ds_write8(static_cast<u16>(ZEBKPACK_NAME_COPY + i), c);
        if (c == 0) break;
    }
    far_write16(far_add(stream, ZSTREAM_OPEN), 0);
    call_crt_strlwr(mode);
    const u16 reading = call_crt_strchr(mode, 'r') != 0 ? 1 : 0;
    far_write8(far_add(stream, ZSTREAM_KIND), 0);
    far_write16(far_add(stream, ZSTREAM_MARK), 0xFFFF);
    const u16 file = text_needs.game_file_open(mode, name);
    far_write16(far_add(stream, ZSTREAM_FILE), file);
    if (file == 0) return 1;
    far_write16(far_add(stream, ZSTREAM_NEXT), 0);
    far_write16(far_add(stream, ZSTREAM_READING), reading);

    bool ok = false;
    if (reading) {
        stack_frame position(4);
        call_crt_fgetpos(file, position.base);
        const far_pointer header = far_add(stream, ZSTREAM_HEADER);
        ok = text_needs.file_read_far_block(16, file, 1, header) == 1 &&
             call_crt_far_strncmp(header, ds_far(ZEBKPACK_MAGIC_TEXT), 12) == 0;
        const u16 count = ok ? zstream_count(stream) : 0;
        // The record holds 16 entries: a larger count would be read over what follows it.
        if (count > ZEBKPACK_ITEMS_MAX) ok = false;
        if (ok)
            ok = text_needs.file_read_far_block(static_cast<u32>(count) * 10, file, 1,
                                                far_add(stream, ZSTREAM_ENTRIES)) == 1;
        if (ok) {
            ds_write32(position.base, ds_read32(position.base) + ZEBKPACK_HEADER_BYTES);
            call_crt_fsetpos(file, position.base);
            u32 total = 0;
            for (u16 i = 0; i < count; ++i) total += zstream_entry_size(stream, i);
            far_write32(far_add(stream, ZSTREAM_TOTAL), total);
        }
    } else {
        far_write16(far_add(stream, ZSTREAM_COUNT), 0);
        far_write8(far_add(stream, ZSTREAM_ENTRIES), lo_byte(method));
        const far_pointer header = far_add(stream, ZSTREAM_HEADER);
        call_crt_far_strcpy(header, ds_far(ZEBKPACK_MAGIC_HEADER));
        ok = call_file_write_far_block(ZEBKPACK_HEADER_BYTES, file, 1, header) != 0;
        if (ok) far_write32(far_add(stream, ZSTREAM_TOTAL), 0);
    }
    if (!ok) {
        call_crt_fclose(file);
        return 1;
    }
    ds_write32(ZEBKPACK_OPEN_COUNT, ds_read32(ZEBKPACK_OPEN_COUNT) + 1);
    far_write16(far_add(stream, ZSTREAM_OPEN), 1);
    return 0;
}

u32 zebkpack_read(u32 size, far_pointer stream, u32 count, far_pointer destination) {
    if (size == 0) return 0;
    const u32 total = count == 1 ? size : call_crt_long_multiply(count, size);
    const u16 i = far_read16(far_add(stream, ZSTREAM_NEXT));
    far_write16(far_add(stream, ZSTREAM_NEXT), static_cast<u16>(i + 1));
    // Entries past the count are not the file's (past 16 not even the record's).
    if (i >= zstream_count(stream) || i >= ZEBKPACK_ITEMS_MAX) return 0;
    const u8 method = zstream_entry_method(stream, i);
    ds_write16(ZEBKPACK_METHOD, method);
    const u32 packed = zstream_entry_packed_size(stream, i);
    const u16 file = far_read16(far_add(stream, ZSTREAM_FILE));

    u32 transferred = 0;
    far_pointer block = 0;
    if (method != 0) block = text_needs.memory_allocate_named(packed, ds_far(ZEBKPACK_SYS_NAME));
    if (block != 0) {
        if (text_needs.file_read_far_block(packed, file, 1, block) == 1)
            transferred = call_zebkpack_transfer(1, 0, 0, destination, block, total);
        text_needs.memory_free(block);
    } else {
        stack_frame position(4);
        call_crt_fgetpos(file, position.base);
        transferred =
            call_zebkpack_transfer(method == 0 ? 2 : 1, 1, 0, destination, ds_far(file), total);
        // The decoder reads whole blocks past the item's end.
        if (method != 0) call_crt_fseek(file, ds_read32(position.base) + packed, 0);
    }
    if (transferred == size) return 1;
    return static_cast<u32>(signed32(transferred) / signed32(size));
}

u16 zebkpack_close(far_pointer stream) {
    if (far_read16(far_add(stream, ZSTREAM_OPEN)) == 0) return 0;
    const u16 file = far_read16(far_add(stream, ZSTREAM_FILE));
    u16 result = 0;
    if (far_read8(far_add(stream, ZSTREAM_KIND)) == 0 &&
        far_read16(far_add(stream, ZSTREAM_READING)) == 0) {
        call_crt_rewind(file);
        if (call_file_write_far_block(ZEBKPACK_HEADER_BYTES, file, 1,
                                      far_add(stream, ZSTREAM_HEADER)) == 0)
            result = 1;
    }
    call_crt_fclose(file);
    far_write16(far_add(stream, ZSTREAM_OPEN), 0);
    return result;
}

void zebkpack_set_compression(u8 value, far_pointer stream) {
    far_write8(far_add(stream, ZSTREAM_ENTRIES + 1), value);
}

far_pointer zebkpack_set_work_buffer(far_pointer buffer, far_pointer release) {
    ds_write_far(ZEBKPACK_WORK_BUFFER, buffer);
    ds_write_far(ZEBKPACK_WORK_RELEASE, release);
    return release;
}

u16 zebkpack_release_work_buffer() {
    const far_pointer release = ds_read_far(ZEBKPACK_WORK_RELEASE);
    if (release == 0) return 0;
    return far_call_pointers(release, {});
}

u16 zebkpack_stream_handle(far_pointer pointer) {
    cpu.BX = far_offset(pointer);
    cpu.ES = far_segment(pointer);
    return far_offset(pointer);
}

u32 zebkpack_transfer(u16 method, u16 source_kind, u16 destination_kind, far_pointer destination,
                      far_pointer source, u32 size) {
    if (source_kind == 1) {
        ds_write_far(XFER_READ_ROUTINE, ZEBKPACK_READ_FILE_ADDRESS);
        ds_write16(XFER_SOURCE_FILE, call_zebkpack_stream_handle(source));
    } else {
        ds_write_far(XFER_READ_ROUTINE, ZEBKPACK_READ_MEMORY_ADDRESS);
        ds_write_far(XFER_SOURCE_MEMORY, source);
    }
    if (destination_kind == 1) {
        ds_write_far(XFER_WRITE_ROUTINE, ZEBKPACK_WRITE_FILE_ADDRESS);
        ds_write16(XFER_DEST_FILE, call_zebkpack_stream_handle(destination));
    } else if (destination_kind == 0) {
        ds_write_far(XFER_WRITE_ROUTINE, ZEBKPACK_WRITE_MEMORY_ADDRESS);
        ds_write_far(XFER_DEST_MEMORY, destination);
    }
    ds_write32(XFER_WRITTEN, 0);
    ds_write32(XFER_READ, 0);
    const u16 method_word = ds_read16(ZEBKPACK_METHOD);
    const bool fab = method_word == 1;

    enum { RESULT_SIZE, RESULT_WRITTEN, RESULT_READ } result_at = RESULT_SIZE;
    u16 work_size = 0;
    u16 variant = 0;
    u16 slot = 0; // 0: no slot to check
    if (method == 1) {
        ds_write32(XFER_SOURCE_LEFT, 0xFFFFFFFF);
        ds_write32(XFER_ROOM, size);
        if (fab && (source_kind == 1 || destination_kind == 1) &&
            (destination_kind == 1 || destination_kind == 2)) {
            slot = ZEBKPACK_SLOT_DECODE_STREAMS;
            work_size = ZEBKPACK_WORK_STREAMS;
            result_at = RESULT_WRITTEN;
        } else if (fab && source_kind == 0 && destination_kind == 0 &&
                   ds_read_far(ZEBKPACK_SLOT_DECODE_MEMORY) != 0) {
            work_size = ZEBKPACK_WORK_MEMORY;
            variant = 2;
        } else if (fab) {
            slot = ZEBKPACK_SLOT_DECODE_TO_MEMORY;
            work_size = ZEBKPACK_WORK_TO_MEMORY;
            variant = 1;
        } else {
            slot = ZEBKPACK_SLOT_DECODE_OTHER;
            work_size = ZEBKPACK_WORK_OTHER_DECODE;
            result_at = RESULT_WRITTEN;
        }
        if (slot != 0 && ds_read_far(slot) == 0) {
            text_needs.error_report(ERROR_NO_ROUTINE, ERROR_LEVEL, ERROR_MODULE, method_word, 1);
            return 0;
        }
    } else if (method == 2) {
        work_size = ZEBKPACK_WORK_COPY;
        ds_write32(XFER_SOURCE_LEFT, size);
        ds_write32(XFER_ROOM, size);
        result_at = RESULT_WRITTEN;
    } else {
        work_size = fab ? 29118 : 35256;
        if (ds_read_far(fab ? ZEBKPACK_SLOT_COMPRESS_FAB : ZEBKPACK_SLOT_COMPRESS_OTHER) == 0) {
            text_needs.error_report(ERROR_NO_ROUTINE, ERROR_LEVEL, ERROR_MODULE, method_word, 0);
            return 0;
        }
        ds_write32(XFER_SOURCE_LEFT, size);
        ds_write32(XFER_ROOM, 0xFFFFFFFF);
        result_at = RESULT_READ;
    }

    const far_pointer supplied = ds_read_far(ZEBKPACK_WORK_BUFFER);
    far_pointer work = supplied;
    if (work == 0) {
        work = text_needs.memory_allocate_named(work_size, ds_far(ZEBKPACK_PACK_NAME));
        if (work == 0) return 0;
    }
    ds_write_far(XFER_WORK, work);
    ds_write16(XFER_WORK_SIZE, work_size);

    bool failed = false;
    if (method == 1 && destination_kind == 0) {
        const u16 code = call_zebkpack_run_method(1, variant);
        if (code != 0) {
            failed = true;
            text_needs.error_report(ERROR_ROUTINE_FAILED, ERROR_LEVEL, ERROR_MODULE, code,
                                    1000u + variant);
        }
    } else {
        const u16 governing = method == 1 ? XFER_ROOM : XFER_SOURCE_LEFT;
        while (signed32(ds_read32(governing)) > 0) {
            const u16 code = call_zebkpack_run_method(method, 0);
            if (code != 0) {
                failed = true;
                text_needs.error_report(ERROR_ROUTINE_FAILED, ERROR_LEVEL, ERROR_MODULE,
                                        destination_kind, method);
                break;
            }
        }
    }
    if (supplied != 0)
        call_zebkpack_release_work_buffer();
    else
        text_needs.memory_free(work);
    if (failed) return 0;
    switch (result_at) {
    case RESULT_WRITTEN: return ds_read32(XFER_WRITTEN);
    case RESULT_READ: return ds_read32(XFER_READ);
    default: return size;
    }
}

u16 zebkpack_run_method(u16 method, u16 variant) {
    const far_pointer work = ds_read_far(XFER_WORK);
    const far_pointer write = ds_read_far(XFER_WRITE_ROUTINE);
    const far_pointer read = ds_read_far(XFER_READ_ROUTINE);
    if (method == 1) {
        if (ds_read16(ZEBKPACK_METHOD) != 1)
            return call_decoder(ds_read_far(ZEBKPACK_SLOT_DECODE_OTHER), work, write, read);
        if (variant == 0)
            return call_decoder(ds_read_far(ZEBKPACK_SLOT_DECODE_STREAMS), work, write, read);
        if (variant == 1)
            return call_decoder(ds_read_far(ZEBKPACK_SLOT_DECODE_TO_MEMORY), work,
                                ds_read_far(XFER_DEST_MEMORY), read);
        return call_decoder(ds_read_far(ZEBKPACK_SLOT_DECODE_MEMORY), work,
                            ds_read_far(XFER_DEST_MEMORY), ds_read_far(XFER_SOURCE_MEMORY));
    }
    if (method == 2) return call_zebkpack_copy_stored();
    const far_pointer compressor =
        ds_read_far(ds_read16(ZEBKPACK_METHOD) == 1 ? ZEBKPACK_SLOT_COMPRESS_FAB
                                                    : ZEBKPACK_SLOT_COMPRESS_OTHER);
    if (compressor == 0) return 0xFFFF; // no compressor: nothing can run
    stack_frame count(2);
    ds_write16(count.base, 4096);
    return far_call_pointers(compressor,
                             {ds_far(count.base), ds_far(ZEBKPACK_PARAMETERS), work, write, read});
}

u16 zebkpack_copy_stored() {
    const far_pointer work = ds_read_far(XFER_WORK);
    const u16 work_size = ds_read16(XFER_WORK_SIZE);
    stack_frame count(2);
    while (signed32(ds_read32(XFER_SOURCE_LEFT)) >= 1) {
        const u32 left = ds_read32(XFER_SOURCE_LEFT);
        const u16 n = left < work_size ? static_cast<u16>(left) : work_size;
        ds_write16(count.base, n);
        if (call_routine(ds_read_far(XFER_READ_ROUTINE), ds_far(count.base), work) != n) return 4;
        call_routine(ds_read_far(XFER_WRITE_ROUTINE), ds_far(count.base), work);
    }
    return 0;
}

u16 zebkpack_read_memory(far_pointer count, far_pointer buffer) {
    u32 left = ds_read32(XFER_SOURCE_LEFT);
    if (left == 0) return 0;
    u16 n = far_read16(count);
    if ((left >> 16) != 0xFFFF) {
        if (n > left) n = static_cast<u16>(left);
        ds_write32(XFER_SOURCE_LEFT, left - n);
    }
    ds_write32(XFER_READ, ds_read32(XFER_READ) + n);
    const far_pointer from = ds_read_far(XFER_SOURCE_MEMORY);
    mem_copy(far_segment(buffer), far_offset(buffer), far_segment(from), far_offset(from), n);
    ds_write_far(XFER_SOURCE_MEMORY, far_advance(normalize(from), n));
    return n;
}

u16 zebkpack_write_memory(far_pointer count, far_pointer buffer) {
    u32 room = ds_read32(XFER_ROOM);
    if (room == 0) return 0;
    u16 n = far_read16(count);
    if ((room >> 16) != 0xFFFF) {
        if (n > room) n = static_cast<u16>(room);
        ds_write32(XFER_ROOM, room - n);
    }
    ds_write32(XFER_WRITTEN, ds_read32(XFER_WRITTEN) + n);
    const far_pointer to = ds_read_far(XFER_DEST_MEMORY);
    mem_copy(far_segment(to), far_offset(to), far_segment(buffer), far_offset(buffer), n);
    ds_write_far(XFER_DEST_MEMORY, far_advance(normalize(to), n));
    return n;
}

u16 zebkpack_read_file(far_pointer count, far_pointer buffer) {
    const i32 left = signed32(ds_read32(XFER_SOURCE_LEFT));
    u16 n = far_read16(count);
    if (left >= 0 && n > left) n = static_cast<u16>(left);
    if (n == 0) return 0;
    const u16 got =
        static_cast<u16>(text_needs.file_read_far_block(1, ds_read16(XFER_SOURCE_FILE), n, buffer));
    if (left > 0) ds_write32(XFER_SOURCE_LEFT, static_cast<u32>(left - got));
    ds_write32(XFER_READ, ds_read32(XFER_READ) + got);
    return got;
}

u16 zebkpack_write_file(far_pointer count, far_pointer buffer) {
    const i32 room = signed32(ds_read32(XFER_ROOM));
    u16 n = far_read16(count);
    if (room >= 0 && n > room) n = static_cast<u16>(room);
    if (call_file_write_far_block(n, ds_read16(XFER_DEST_FILE), 1, buffer) == 0) return 0;
    if (room > 0) ds_write32(XFER_ROOM, static_cast<u32>(room - n));
    ds_write32(XFER_WRITTEN, ds_read32(XFER_WRITTEN) + n);
    return n;
}

u32 file_write_far_block(u32 size, u16 stream, u32 count, far_pointer source) {
    if (size == 0) return 0;
    if (!(stream_flags(stream) & CRT_STREAM_UNBUFFERED)) call_crt_setbuf(stream, 0);
    const u32 total =
        count == 1 && signed32(size) >= 0 ? size : call_crt_long_multiply(count, size);
    if (signed32(total) <= 0) return 0;
    u32 requested = 0, written = 0;
    stack_frame done(2);
    far_pointer at = source;
    while (requested < total) {
        const u32 rest = total - requested;
        const u16 piece = rest < 61440 ? static_cast<u16>(rest) : 61440;
        if (call_crt_dos_write(stream_handle(stream), at, piece, done.base) != 0) break;
        const u16 n = ds_read16(done.base);
        written += n;
        const u32 offset = static_cast<u32>(far_offset(at)) + n;
        u16 seg = far_segment(at);
        if (offset > 0xFFFF) seg = static_cast<u16>(seg + 0x1000);
        at = far_make(seg, static_cast<u16>(offset));
        requested += piece;
    }
    if (written == size) return 1;
    return static_cast<u32>(signed32(written) / signed32(size));
}

u16 zebkpack_fab_decode_memory(far_pointer result, far_pointer destination, far_pointer source) {
    if (result == 0) return 4;
    u32 length = 0;
    const int code = fab_decode_far(source, source_limit(source), destination,
                                    destination_limit(destination), &length);
    far_write32(result, length);
    return static_cast<u16>(code);
}

u16 zebkpack_fab_decode_to_memory(far_pointer work, far_pointer destination, far_pointer read) {
    const u16 seg = aligned_segment(work);
    if (seg == 0) return ZEBKPACK_WORK_TO_MEMORY;
    work_begin(seg);
    routine_source in{seg, TO_MEMORY_INPUT, TO_MEMORY_COUNT, read, 0, 0, false, 0};
    memory_sink out{mem_linear(far_segment(destination), far_offset(destination)),
                    destination_limit(destination), 0};
    const fab_source source{&in, routine_source_read};
    const fab_sink sink{&out, memory_literal, memory_match, nullptr};
    const int code = fab_decode(&source, &sink, nullptr);
    far_write32(work, out.position);
    return static_cast<u16>(code);
}

u16 zebkpack_fab_decode_streams(far_pointer work, far_pointer write, far_pointer read) {
    const u16 seg = aligned_segment(work);
    if (seg == 0) return ZEBKPACK_WORK_STREAMS;
    work_begin(seg);
    mem_write_far(seg, STREAMS_READ, read);
    mem_write_far(seg, STREAMS_WRITE, write);
    mem_write32(seg, STREAMS_TOTAL, 0);
    routine_source in{seg, STREAMS_INPUT, STREAMS_COUNT, read, 0, 0, false, 0};
    block_sink out{seg, write, 0, 0};
    // The window size comes from the header, which the core reads first: the sink takes it
    // from the work area, where the source stored it.
    struct window_reader {
        routine_source *in;
        block_sink *out;
    } both{&in, &out};
    const fab_source source{&both, [](void *context) {
                                auto *b = static_cast<window_reader *>(context);
                                const int v = routine_source_read(b->in);
                                if (b->out->window == 0 && b->in->header_at == 4)
                                    b->out->window = mem_read16(b->in->seg, WORK_WINDOW);
                                return v;
                            }};
    const fab_sink sink{&out, block_literal, block_match, nullptr};
    const int code = fab_decode(&source, &sink, nullptr);
    if (code == FAB_OK && out.fill > 0) block_flush(&out);
    far_write32(work, mem_read32(seg, STREAMS_TOTAL));
    return static_cast<u16>(code);
}
