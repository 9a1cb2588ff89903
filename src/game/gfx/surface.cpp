// The game's surfaces (see surface.h for the record).
#include "surface.h"

#include "glue_draw.h"

namespace {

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
    const i16 x = static_cast<i16>(mem_read16(seg, ax));
    const i16 y = static_cast<i16>(mem_read16(seg, ay));
    const i16 w = static_cast<i16>(mem_read16(seg, aw));
    const i16 h = static_cast<i16>(mem_read16(seg, ah));
    const i16 sw = static_cast<i16>(ds_read16(static_cast<u16>(record + DOS_SURFACE_WIDTH)));
    const i16 sh = static_cast<i16>(ds_read16(static_cast<u16>(record + DOS_SURFACE_HEIGHT)));
    const i16 cx = x > 0 ? x : 0;
    const i16 cy = y > 0 ? y : 0;
    const i16 right = static_cast<i16>(x + w - 1), bottom = static_cast<i16>(y + h - 1);
    const i16 cw = static_cast<i16>(
        static_cast<i16>(right < static_cast<i16>(sw - 1) ? right : sw - 1) - cx + 1);
    const i16 ch = static_cast<i16>(
        static_cast<i16>(bottom < static_cast<i16>(sh - 1) ? bottom : sh - 1) - cy + 1);
    mem_write16(seg, ax, static_cast<u16>(cx));
    mem_write16(seg, ay, static_cast<u16>(cy));
    mem_write16(seg, aw, static_cast<u16>(cw));
    mem_write16(seg, ah, static_cast<u16>(ch));
    return (static_cast<u16>(cw - 1) > 32766 || static_cast<u16>(ch - 1) > 32766) ? 1 : 0;
}

// The four stack words of save and restore: height +4, width +6, y +8, x +10.
u16 clip_stack_arguments(u16 record, u16 height, u16 width, u16 y, u16 x) {
    const u16 sp = cpu.SP;
    mem_write16(cpu.SS, static_cast<u16>(sp + 4), height);
    mem_write16(cpu.SS, static_cast<u16>(sp + 6), width);
    mem_write16(cpu.SS, static_cast<u16>(sp + 8), y);
    mem_write16(cpu.SS, static_cast<u16>(sp + 10), x);
    return clip_words(cpu.SS, static_cast<u16>(sp + 10), static_cast<u16>(sp + 8),
                      static_cast<u16>(sp + 6), static_cast<u16>(sp + 4), record);
}

u16 surface_allocate_common(u16 width, u16 height, u16 record, far_pointer name) {
    const u32 size = static_cast<u32>(width) * height;
    const far_pointer block = name ? memory_allocate_named(size, name) : memory_allocate(size);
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

surface_view *surface_view_from(surface_view *v, const dos_surface_value &s) {
    view_set(v, s);
    if (s.segment != SURFACE_HOST_SEGMENT) return v;
    v->pitch = wide_plane_width();
    const u16 number = s.offset;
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
    if (!wide_mode_is_on()) return v;
    if (number == HOST_BUFFER_WIDE_PLANE0 || number == HOST_BUFFER_WIDE_PLANE1) {
        v->pixels = wide_plane(number == HOST_BUFFER_WIDE_PLANE0 ? 0 : 1);
    } else if (number >= HOST_BUFFER_REDIRECTED &&
               ((number - HOST_BUFFER_REDIRECTED) >> 4) < wide_redirection_count()) {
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

u16 surface_free(u16 record) {
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, record);
    u16 result = 0;
    if (s.offset || s.segment) {
        surface_view v;
        view_set(&v, s);
        v.pitch = 0;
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
    return far_make(s.segment, static_cast<u16>(s.offset + x + y * s.width));
}

u8 surface_get_pixel(u16 x, u16 y, dos_surface_value surface) {
    surface_view v;
    surface_view_from(&v, surface);
    return renderer_current->get_pixel(&v, static_cast<i16>(x), static_cast<i16>(y));
}

u16 surface_set_pixel(u16 x, u16 y, u16 colour, dos_surface_value surface) {
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->set_pixel(&v, static_cast<i16>(x), static_cast<i16>(y),
                                static_cast<u8>(colour));
    return colour;
}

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
    return static_cast<u16>(-10 - file);
}

u16 surface_restore_area(u16 handle, u16 surface, u16 height, u16 width, u16 y, u16 x) {
    if (clip_stack_arguments(surface, height, width, y, x)) return 1;
    const u16 sp = cpu.SP;
    height = mem_read16(cpu.SS, static_cast<u16>(sp + 4));
    width = mem_read16(cpu.SS, static_cast<u16>(sp + 6));
    y = mem_read16(cpu.SS, static_cast<u16>(sp + 8));
    x = mem_read16(cpu.SS, static_cast<u16>(sp + 10));
    const i16 k = static_cast<i16>(handle);
    if (k < -19) return static_cast<u16>(k + 19);
    if (k <= -10)
        return surface_area_read_temp_file(static_cast<u16>(-k - 10), ds_read16(SAVED_AREA_KEEP),
                                           surface, height, width, y, x);
    if (k == SAVED_AREA_IN_MEMORY) {
        const u16 drawn =
            call_surface_blit(0, 0, x, height, width, y, dos_surface_read(DATA_SEGMENT, surface),
                              dos_surface_read(DATA_SEGMENT, SAVED_AREA_SURFACE));
        if (ds_read16(SAVED_AREA_KEEP) == 0) return surface_free(SAVED_AREA_SURFACE);
        return drawn;
    }
    return static_cast<u16>(k + 1);
}
