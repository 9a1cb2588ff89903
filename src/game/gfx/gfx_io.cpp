// The loaders' seam: by default the run-time's streams and the game's packed-file reader.
#include "gfx_needs.h"

#include "glue_crt_number.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_file_helpers.h"
#include "glue_mouse.h"
#include "glue_packed_file.h"
#include "glue_text_helpers.h"
#include "glue_timer.h"
#include "screen_needs.h"
#include "wide_mode.h"

namespace {

u32 default_pack_read(far_pointer stream, u32 size, far_pointer dst) {
    // One element of the whole item's size: 1 when it was read.
    return call_zebkpack_read(size, stream, 1, dst) == 1 ? 1 : 0;
}

u16 default_pack_open(far_pointer name, u16 mode, far_pointer stream) {
    return call_zebkpack_open(0, mode, name, stream);
}

// The item's packed bytes are passed over in the file and the next item index advances.
u16 default_pack_skip(far_pointer stream) {
    const u16 item = zebkpack_stream_next_item(stream);
    const u16 file = far_read16(far_add(stream, ZEBKPACK_STREAM_FILE));
    if (call_crt_fseek(file, zebkpack_stream_item_packed_size(stream, item), 1) != 0) return 1;
    far_write16(far_add(stream, ZEBKPACK_STREAM_NEXT_ITEM), static_cast<u16>(item + 1));
    return 0;
}

void default_pack_close(far_pointer stream) {
    call_zebkpack_close(stream);
}

void default_file_close(u16 stream) {
    call_crt_fclose(stream);
}

// The run-time's buffers are near: the loaders' buffers lie in the data group (DS = SS), so the
// offset is what the run-time takes.
u16 default_file_read(far_pointer buffer, u16 size, u16 count, u16 stream) {
    return call_crt_fread(far_offset(buffer), size, count, stream);
}

u16 default_file_open(u16 name, u16 mode) {
    return call_game_file_open(mode, far_make(DATA_SEGMENT, name));
}

void default_extension(u16 name, u16 extension) {
    call_file_name_add_default_extension(far_make(DATA_SEGMENT, extension),
                                         far_make(DATA_SEGMENT, name));
}

far_pointer default_itoa(u16 value, far_pointer buffer, u16 radix) {
    call_crt_itoa(value, far_offset(buffer), radix);
    return buffer;
}

far_pointer default_allocate(u32 size, far_pointer name) {
    return name ? memory_allocate_named(size, name) : memory_allocate(size);
}

void default_picture_hooks(u16 name) {
    screen_picture_name_note(name);
    picture_load_hook();
}

} // namespace

const gfx_io_ops gfx_io_default = {
    default_file_open, default_file_read, default_file_close,       default_pack_open,
    default_pack_read, default_pack_skip, default_pack_close,       default_allocate,
    memory_free,       call_timer_ticks,  call_clock_ticks,         default_picture_hooks,
    default_extension, default_itoa,      call_mouse_within_bounds,
};
gfx_io_ops gfx_io = gfx_io_default;
