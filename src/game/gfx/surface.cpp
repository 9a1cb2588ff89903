// The game's surfaces (see surface.h for the record).
#include "surface.h"

#include "crt_data.h"
#include "file_helpers.h"
#include "glue_crt_file.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_file_helpers.h"
#include "glue_packed_file.h"
#include "glue_surface.h"
#include "renderer.h"

namespace {

// Fills the view as if the record lay in DOS memory, where rows are packed and the pitch equals
// the width. pixels stays null, so surface_view_from has to set it, and usually another pitch, for
// host surfaces.
void view_set(surface_view *v, const dos_surface_value &s) {
    v->height = static_cast<i16>(s.height);
    v->width = s.width;
    v->segment = s.segment;
    v->offset = s.offset;
    v->pixels = nullptr;
    v->pitch = static_cast<i16>(s.width);
}

// The clip of a rectangle whose four words lie at seg:address; 1 when it is empty.
u16 clip_words(u16 seg, u16 ax, u16 ay, u16 aw, u16 ah, u16 record) {
    // All four words are read as signed before any is written back, so a rectangle may start left
    // of or above the surface.
    const i16 x = static_cast<i16>(mem_read16(seg, ax));
    const i16 y = static_cast<i16>(mem_read16(seg, ay));
    const i16 w = static_cast<i16>(mem_read16(seg, aw));
    const i16 h = static_cast<i16>(mem_read16(seg, ah));
    const i16 sw = static_cast<i16>(ds_read16(static_cast<u16>(record + DOS_SURFACE_WIDTH)));
    const i16 sh = static_cast<i16>(ds_read16(static_cast<u16>(record + DOS_SURFACE_HEIGHT)));
    const i16 cx = x > 0 ? x : 0;
    const i16 cy = y > 0 ? y : 0;
    // Right and bottom are inclusive edges in 16-bit arithmetic. With x = -5, w = 20 and a
    // 320-pixel surface, cx is 0, right is 14 and the clipped width is 14 - 0 + 1 = 15.
    const i16 right = static_cast<i16>(x + w - 1), bottom = static_cast<i16>(y + h - 1);
    const i16 cw = static_cast<i16>(
        static_cast<i16>(right < static_cast<i16>(sw - 1) ? right : sw - 1) - cx + 1);
    const i16 ch = static_cast<i16>(
        static_cast<i16>(bottom < static_cast<i16>(sh - 1) ? bottom : sh - 1) - cy + 1);
    // The words are rewritten even when nothing is left, so after a result of 1 the width or
    // height may be zero or negative.
    mem_write16(seg, ax, static_cast<u16>(cx));
    mem_write16(seg, ay, static_cast<u16>(cy));
    mem_write16(seg, aw, static_cast<u16>(cw));
    mem_write16(seg, ah, static_cast<u16>(ch));
    // Subtracting 1 as unsigned folds zero and negative sizes into one test: 0 becomes 65535 and
    // counts as empty, while 1 becomes 0 and passes.
    return (static_cast<u16>(cw - 1) > 32766 || static_cast<u16>(ch - 1) > 32766) ? 1 : 0;
}

// The four stack words of save and restore: height +4, width +6, y +8, x +10.
u16 clip_stack_arguments(u16 record, u16 height, u16 width, u16 y, u16 x) {
    // Stores the arguments in the stack words so that clip_words can clip them in place. Callers
    // must read the words back with SP unchanged, because their own parameters still hold the
    // unclipped values.
    const u16 sp = cpu.SP;
    mem_write16(cpu.SS, static_cast<u16>(sp + 4), height);
    mem_write16(cpu.SS, static_cast<u16>(sp + 6), width);
    mem_write16(cpu.SS, static_cast<u16>(sp + 8), y);
    mem_write16(cpu.SS, static_cast<u16>(sp + 10), x);
    return clip_words(cpu.SS, static_cast<u16>(sp + 10), static_cast<u16>(sp + 8),
                      static_cast<u16>(sp + 6), static_cast<u16>(sp + 4), record);
}

u16 surface_allocate_common(u16 width, u16 height, u16 record, far_pointer name) {
    // Widened before multiplying, so a surface over 64 KB keeps its full size.
    const u32 size = static_cast<u32>(width) * height;
    const far_pointer block = name ? memory_allocate_named(size, name) : memory_allocate(size);
    // The address is stored before the null check, so a failed allocation leaves a record that
    // reads as having no block, with its old width and height untouched.
    ds_write16(static_cast<u16>(record + DOS_SURFACE_OFFSET), far_offset(block));
    ds_write16(static_cast<u16>(record + DOS_SURFACE_SEGMENT), far_segment(block));
    if (far_is_null(block)) return 0;
    ds_write16(static_cast<u16>(record + DOS_SURFACE_WIDTH), width);
    ds_write16(static_cast<u16>(record + DOS_SURFACE_HEIGHT), height);
    surface_view v;
    view_set(&v, {height, width, far_offset(block), far_segment(block)});
    v.pitch = 0;
    renderer_current->surface_allocated(&v);
    return 0xFFFF;
}

} // namespace

// Turns a record into something the renderer can use. Ordinary segments keep the DOS view; for the
// host segment the offset is a buffer number that selects pixels and pitch. pixels remains null
// when the number matches nothing or its buffer is not available.
surface_view *surface_view_from(surface_view *v, const dos_surface_value &s) {
    view_set(v, s);
    if (s.segment != SURFACE_HOST_SEGMENT) return v;
    v->pitch = wide_plane_width();
    const u16 number = s.offset;
    // The terrain and zoom buffers are resolved before the wide mode test, so they work with wide
    // mode off.
    if (number == HOST_BUFFER_TERRAIN) {
        i32 pitch = 0;
        if (u8 *terrain = map_view_terrain_buffer(&pitch)) {
            v->pixels = terrain;
            v->pitch = pitch;
        }
        return v;
    }
    if (number == HOST_BUFFER_ZOOM) {
        v->pitch = 160;
        v->pixels = map_view_zoom_buffer();
        return v;
    }
    // The remaining numbers all refer to the wide planes, so without wide mode the view goes back
    // with null pixels.
    if (!wide_mode_is_on()) return v;
    if (number == HOST_BUFFER_WIDE_PLANE0 || number == HOST_BUFFER_WIDE_PLANE1) {
        v->pixels = wide_plane(number == HOST_BUFFER_WIDE_PLANE0 ? 0 : 1);
    } else if (number >= HOST_BUFFER_REDIRECTED &&
               ((number - HOST_BUFFER_REDIRECTED) >> 4) < wide_redirection_count()) {
        // Number 152 is 128 + 16 + 8: (152 - 128) >> 4 gives redirection 1, and bit 3 picks plane
        // 1. The redirection's x and y then become pixel (0, 0) of the view.
        int x = 0, y = 0, mode = 0;
        wide_redirection((number - HOST_BUFFER_REDIRECTED) >> 4, &x, &y, &mode);
        u8 *plane = wide_plane((number & 8) ? 1 : 0);
        if (plane) v->pixels = plane + static_cast<std::ptrdiff_t>(v->pitch) * y + x;
    }
    return v;
}

surface_view *surface_view_read(surface_view *v, u16 segment, u16 offset) {
    return surface_view_from(v, dos_surface_read(segment, offset));
}

u16 surface_allocate(u16 width, u16 height, u16 record) {
    return surface_allocate_common(width, height, record, 0);
}

u16 surface_allocate_named(u16 width, u16 height, u16 record, u16 name) {
    return surface_allocate_common(width, height, record, far_make(DATA_SEGMENT, name));
}

// Returns FFFFh when a block was freed and 0 when the record held none. Since the record is zeroed
// either way, a second call on it frees nothing.
u16 surface_free(u16 record) {
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, record);
    u16 result = 0;
    if (s.offset || s.segment) {
        surface_view v;
        view_set(&v, s);
        v.pitch = 0;
        // The renderer is told while the block still exists; only then is the memory released.
        renderer_current->surface_freed(&v);
        memory_free(far_make(s.segment, s.offset));
        result = 0xFFFF;
    }
    dos_surface_write(DATA_SEGMENT, record, {0, 0, 0, 0});
    return result;
}

u16 surface_clip_rectangle(u16 x_address, u16 y_address, u16 record, u16 height_address,
                           u16 width_address) {
    return clip_words(DATA_SEGMENT, x_address, y_address, width_address, height_address, record);
}

far_pointer surface_pixel_address(u16 x, u16 y, u16 record) {
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, record);
    // No bounds check is made and the offset wraps at 16 bits. For x = 10, y = 2, width 320 and
    // offset 0 the result is offset 650.
    return far_make(s.segment, static_cast<u16>(s.offset + x + y * s.width));
}

u8 surface_get_pixel(u16 x, u16 y, dos_surface_value surface) {
    surface_view v;
    surface_view_from(&v, surface);
    return renderer_current->get_pixel(&v, static_cast<i16>(x), static_cast<i16>(y));
}

// Only the low byte of the colour is drawn, but the whole word is returned.
u16 surface_set_pixel(u16 x, u16 y, u16 colour, dos_surface_value surface) {
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->set_pixel(&v, static_cast<i16>(x), static_cast<i16>(y),
                                static_cast<u8>(colour));
    return colour;
}

// Saves the clipped rectangle and returns the handle that surface_restore_area needs. Mode -8
// tries memory first and falls through to a temporary file if the allocation fails, -2 saves
// nothing, and other modes go straight to a file.
u16 surface_save_area(u16 mode, u16 surface, u16 height, u16 width, u16 y, u16 x) {
    if (clip_stack_arguments(surface, height, width, y, x))
        return static_cast<u16>(SAVED_AREA_NOTHING);
    const u16 sp = cpu.SP;
    height = mem_read16(cpu.SS, static_cast<u16>(sp + 4));
    width = mem_read16(cpu.SS, static_cast<u16>(sp + 6));
    y = mem_read16(cpu.SS, static_cast<u16>(sp + 8));
    x = mem_read16(cpu.SS, static_cast<u16>(sp + 10));
    const i16 m = static_cast<i16>(mode);
    if (m == -8) {
        surface_allocate_named(width, height, SAVED_AREA_SURFACE, SAVED_AREA_BLOCK_NAME);
        const dos_surface_value saved = dos_surface_read(DATA_SEGMENT, SAVED_AREA_SURFACE);
        // A null address here means the allocation failed, and control moves on to the file below.
        if (saved.offset || saved.segment) {
            call_surface_blit(x, y, 0, height, width, 0, saved,
                              dos_surface_read(DATA_SEGMENT, surface));
            return static_cast<u16>(SAVED_AREA_IN_MEMORY);
        }
    } else if (m == -2) {
        return static_cast<u16>(SAVED_AREA_NOTHING);
    }
    const i16 file = static_cast<i16>(surface_area_write_temp_file(x, y, surface, height, width));
    if (file < 0) return static_cast<u16>(SAVED_AREA_NOTHING);
    // Packs the file number into the handle: file 3 becomes -13, which the restore decodes as 13 -
    // 10 = 3.
    return static_cast<u16>(-10 - file);
}

// The handle carries no geometry, so the caller must pass the rectangle used for the save;
// clipping it again on a surface of the same size gives the same rows and width.
u16 surface_restore_area(u16 handle, u16 surface, u16 height, u16 width, u16 y, u16 x) {
    if (clip_stack_arguments(surface, height, width, y, x)) return 1;
    const u16 sp = cpu.SP;
    height = mem_read16(cpu.SS, static_cast<u16>(sp + 4));
    width = mem_read16(cpu.SS, static_cast<u16>(sp + 6));
    y = mem_read16(cpu.SS, static_cast<u16>(sp + 8));
    x = mem_read16(cpu.SS, static_cast<u16>(sp + 10));
    const i16 k = static_cast<i16>(handle);
    // Handles -10 to -19 stand for files 0 to 9. Lower values, and those not matched below, only
    // yield a number: -3 gives -2.
    if (k < -19) return static_cast<u16>(k + 19);
    if (k <= -10)
        return surface_area_read_temp_file(static_cast<u16>(-k - 10), ds_read16(SAVED_AREA_KEEP),
                                           surface, height, width, y, x);
    if (k == SAVED_AREA_IN_MEMORY) {
        const u16 drawn =
            call_surface_blit(0, 0, x, height, width, y, dos_surface_read(DATA_SEGMENT, surface),
                              dos_surface_read(DATA_SEGMENT, SAVED_AREA_SURFACE));
        // Unless the keep word is set, the saved copy is freed after drawing, so the handle can be
        // used once.
        if (ds_read16(SAVED_AREA_KEEP) == 0) return surface_free(SAVED_AREA_SURFACE);
        return drawn;
    }
    return static_cast<u16>(k + 1);
}

namespace {

// The name of temporary area file n into the frame buffer at `at`.
void temp_file_name(u16 at, u16 n) {
    call_crt_far_strcpy(far_make(cpu.SS, at), far_make(DATA_SEGMENT, FILES_TEMP_NAME));
    call_text_append_zero_padded_number(n, 1, far_make(cpu.SS, at));
}

// One byte per temporary file; nonzero means the slot is taken.
u16 slot_mark(u16 n) {
    return static_cast<u16>(FILES_TEMP_MARKS + n);
}

} // namespace

u16 surface_area_write_temp_file(u16 x, u16 y, u16 record, u16 height, u16 width) {
    // Reserves room for the file name on the emulated stack and moves SP below it, so the calls
    // that follow cannot overwrite it. Each exit must restore SP.
    const u16 sp = cpu.SP;
    const u16 name = static_cast<u16>(sp - 2 - 44);
    cpu.SP = static_cast<u16>(name - 2);
    u16 number = 0xFFFF;
    for (int tries = 0; tries < 11; ++tries) {
        // The search starts after the slot tried last and wraps round, and the last number is
        // stored even when that slot is busy. The name is built before the test, so on leaving the
        // loop it matches the chosen number.
        const u16 n = static_cast<u16>((ds_read8(FILES_TEMP_LAST) + 1) % FILES_TEMP_SLOTS);
        ds_write8(FILES_TEMP_LAST, static_cast<u8>(n));
        temp_file_name(name, n);
        if (ds_read8(slot_mark(n)) == 0) {
            number = n;
            break;
        }
    }
    if (number == 0xFFFF) {
        cpu.SP = sp;
        cpu.AX = 0xFFFF;
        return 0xFFFF;
    }
    // The slot is claimed before the file is opened and released further down if opening or
    // writing fails.
    ds_write8(slot_mark(number), 0xFF);
    // crt_fopen takes near names: the frame lies in the data segment (SS = DS).
    const u16 stream = call_crt_fopen(name, FILES_MODE_WB);
    bool written = stream != 0;
    if (written) {
        surface_view view;
        surface_view_read(&view, DATA_SEGMENT, record);
        for (u16 r = 0; r < height && written; ++r) {
            const far_pointer row = call_surface_pixel_address(x, static_cast<u16>(y + r), record);
            // The renderer gets the file number and the row index within the area, the same pair
            // restore_area_row receives later, so it can match its own copy of the row to the
            // file's.
            renderer_current->save_area_row(&view, static_cast<i16>(x), static_cast<i16>(y + r),
                                            number, r, height, width);
            written = call_file_write_far_block(width, stream, 1, row) != 0;
        }
        call_crt_fclose(stream);
    }
    u16 result = number;
    if (!written) {
        // A slot whose file was not written whole is given back, and its partial file removed
        // (the game keeps both for the rest of the run).
        if (stream != 0) call_crt_remove(name);
        ds_write8(slot_mark(number), 0);
        result = 0xFFFF;
    }
    cpu.SP = sp;
    cpu.AX = result;
    return result;
}

u16 surface_area_read_temp_file(u16 file, u16 keep, u16 record, u16 height, u16 width, u16 y,
                                u16 x) {
    const u16 sp = cpu.SP;
    const u16 name = static_cast<u16>(sp - 2 - 42);
    cpu.SP = static_cast<u16>(name - 2);
    temp_file_name(name, file);
    const u16 stream = call_crt_fopen(name, FILES_MODE_RB);
    // When the file cannot be opened the slot mark is left as it was and 0 is returned.
    if (stream == 0) {
        cpu.SP = sp;
        cpu.AX = 0;
        return 0;
    }
    surface_view view;
    surface_view_read(&view, DATA_SEGMENT, record);
    for (u16 r = 0; r < height; ++r) {
        const far_pointer row = call_surface_pixel_address(x, static_cast<u16>(y + r), record);
        // A failed read ends the loop: rows already restored stay, and the file is still closed
        // and, unless kept, removed.
        if (call_file_read_far_block(width, stream, 1, row) == 0) break;
        renderer_current->restore_area_row(&view, static_cast<i16>(x), static_cast<i16>(y + r),
                                           file, r, width);
    }
    u16 result = call_crt_fclose(stream);
    // Without keep, the slot becomes available again and the file is deleted, and the result is
    // that of the removal instead of the close. With keep, the mark stays set and the writer
    // passes over this slot.
    if (keep == 0) {
        ds_write8(slot_mark(file), 0);
        result = call_crt_remove(name);
    }
    cpu.SP = sp;
    cpu.AX = result;
    return result;
}
