// Pictures and screen preparation (see picture.h).
#include "picture.h"

#include "gfx_needs.h"
#include "glue_palette.h"
#include "palette.h"

#include <cstring>

namespace {

// Names in the data segment.
constexpr u16 EXTENSION_FOR_LOAD = 0x2402;    // "PIK"
constexpr u16 MODE_FOR_LOAD = 0x2406;         // "rb"
constexpr u16 EXTENSION_FOR_SURFACE = 0x23FA; // "PIK"
constexpr u16 MODE_FOR_SURFACE = 0x23FE;      // "rb"

// The loader's frame on the emulated stack (SS is the data segment while game code runs).
constexpr u16 FRAME_NAME = 0;     // 80 bytes
constexpr u16 FRAME_INFO = 80;    // 8 bytes
constexpr u16 FRAME_CONTEXT = 88; // u32 size, far pointer to the stream
constexpr u16 FRAME_STREAM = 96;  // 202 bytes
constexpr u16 FRAME_SIZE = 298;

// Called once by the renderer with the far address of the picture's first pixel: the next item
// of the stream, size bytes, read there. user: the context's offset on the stack.
i32 picture_load_read_callback(far_pointer pixels, i32 user) {
    const u16 context = static_cast<u16>(user);
    const u32 size = mem_read32(cpu.SS, context);
    const far_pointer stream = mem_read_far(cpu.SS, static_cast<u16>(context + 4));
    return gfx_io.pack_read(stream, size, pixels) ? 1 : 0;
}

u16 picture_load_common(u16 extension, u16 mode, bool with_palette) {
    // The arguments as the hooks left them: name +4, surface +6, bottom +14, palette +16.
    const u16 args = cpu.SP;
    const u16 name = mem_read16(cpu.SS, static_cast<u16>(args + 4));
    const dos_surface_value surface = dos_surface_read(cpu.SS, static_cast<u16>(args + 6));
    const u16 bottom = mem_read16(cpu.SS, static_cast<u16>(args + 14));
    const far_pointer palette = mem_read_far(cpu.SS, static_cast<u16>(args + 16));
    const u16 saved_si = cpu.SI, saved_di = cpu.DI;
    cpu.SP = static_cast<u16>(cpu.SP - FRAME_SIZE);
    const u16 frame = cpu.SP;
    auto at = [&](u16 field) { return far_make(cpu.SS, static_cast<u16>(frame + field)); };
    char text[80];
    mem_read_string(DATA_SEGMENT, name, text, 70);
    mem_write_block(cpu.SS, static_cast<u16>(frame + FRAME_NAME), text, std::strlen(text) + 1);
    gfx_io.default_extension(static_cast<u16>(frame + FRAME_NAME), extension);
    mem_read_string(cpu.SS, static_cast<u16>(frame + FRAME_NAME), text, sizeof text);

    const far_pointer stream = at(FRAME_STREAM);
    u16 result = 1;
    if (gfx_io.pack_open(at(FRAME_NAME), mode, stream) == 0) {
        // The game leaves the stream open when a read fails after the open; it is closed on
        // every path here.
        const far_pointer info = at(FRAME_INFO);
        if (gfx_io.pack_read(stream, 8, info)) {
            const u16 height = far_read16(info), width = far_read16(far_add(info, 2));
            const i16 y = bottom ? static_cast<i16>(surface.height - height) : 0;
            const u32 size = static_cast<u32>(
                static_cast<i32>(static_cast<i16>(width) * static_cast<i16>(height)));
            mem_write32(cpu.SS, static_cast<u16>(frame + FRAME_CONTEXT), size);
            mem_write_far(cpu.SS, static_cast<u16>(frame + FRAME_CONTEXT + 4), stream);
            surface_view v;
            surface_view_from(&v, surface);
            const i32 placed = renderer_current->load_picture(
                &v, 0, y, width, height, text, picture_load_read_callback,
                static_cast<u16>(frame + FRAME_CONTEXT));
            if (placed && (!with_palette || gfx_io.pack_read(stream, 768, palette))) result = 0;
        }
        gfx_io.pack_close(stream);
    }
    cpu.SP = static_cast<u16>(frame + FRAME_SIZE);
    cpu.SI = saved_si;
    cpu.DI = saved_di;
    return result;
}

} // namespace

u16 picture_load(u16 name, dos_surface_value, u16, far_pointer) {
    gfx_io.picture_hooks(name);
    return picture_load_common(EXTENSION_FOR_LOAD, MODE_FOR_LOAD, true);
}

u16 picture_load_into_surface(u16 name, dos_surface_value, u16) {
    gfx_io.picture_hooks(name);
    return picture_load_common(EXTENSION_FOR_SURFACE, MODE_FOR_SURFACE, false);
}

void screen_fade_out() {
    const u16 saved_sp = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 768);
    const far_pointer buffer = far_make(cpu.SS, cpu.SP);
    call_palette_read_vga(buffer);
    call_palette_fade_out(0, buffer);
    cpu.SP = saved_sp;
}
