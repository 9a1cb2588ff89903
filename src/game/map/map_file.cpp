// The map's layers and the map file.
#include "map_file.h"

#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_file_helpers.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_memory.h"
#include "glue_packed_file.h"
#include "glue_text_helpers.h"
#include "map_layers.h"
#include "surface.h"

namespace {

far_pointer near_text(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}

void set_error(u16 error) {
    ds_write16(MAP_ERROR, error);
}

// The tile count as the game stores it: the signed product of width and height.
u32 signed_tile_count() {
    return static_cast<u32>(static_cast<i32>(map_width()) * static_cast<i32>(map_height()));
}

// Whether width and height describe a map that fits the layers: each side at least 3, and
// the unsigned product within 12000 tiles and within the bytes allocated for each layer
// (when the layers exist). The game trusted the file's header.
bool map_size_fits(bool layers_allocated) {
    const i16 w = map_width(), h = map_height();
    if (!map_size_playable(w, h)) return false;
    const u32 tiles = static_cast<u32>(w) * static_cast<u32>(h);
    return !layers_allocated || tiles <= map_layer_bytes();
}

} // namespace

u16 map_file_open(u16 mode) {
    call_file_name_set_extension(near_text(MAP_FILE_EXTENSION), near_text(MAP_FILE_NAME),
                                 near_text(MAP_FILE_NAME));
    return call_game_file_open(mode, near_text(MAP_FILE_NAME));
}

u16 map_update_large_flag() {
    const u16 large = static_cast<i32>(map_tile_count()) > static_cast<i32>(MAP_LARGEST_TILE_COUNT);
    ds_write16(MAP_TOO_LARGE, large);
    if (large) set_error(MAP_ERROR_TOO_LARGE);
    return large;
}

void map_layers_init_surfaces() {
    for (u16 layer = 0; layer < MAP_LAYER_COUNT; ++layer) {
        const far_pointer p = map_layer_pointer(layer);
        dos_surface_write(DATA_SEGMENT, map_layer_surface_record(layer),
                          dos_surface_value{static_cast<u16>(map_height()),
                                            static_cast<u16>(map_width()), far_offset(p),
                                            far_segment(p)});
    }
}

u16 map_allocate_layers(u16 maximum) {
    u16 size = static_cast<u16>(map_width() * map_height());
    if (ds_read16(MAP_TOO_LARGE)) size = MAP_LARGE_LAYER_SIZE;
    if (maximum) size = MAP_LARGEST_TILE_COUNT;
    const u32 bytes = static_cast<u32>(static_cast<i32>(static_cast<i16>(size)));
    map_set_layer_bytes(bytes);
    ds_write16(MAP_VIEW_PIXEL_WIDTH, 240);
    ds_write16(MAP_VIEW_PIXEL_HEIGHT, 192);
    for (u16 layer = 0; layer < MAP_LAYER_COUNT; ++layer) {
        const far_pointer p =
            call_memory_allocate_named(bytes, near_text(SURFACE_DEFAULT_BLOCK_NAME));
        if (far_is_null(p)) return 1;
        map_set_layer_pointer(layer, p);
    }
    call_map_layers_init_surfaces();
    return 0;
}

u16 map_load_size_and_allocate(u16 maximum) {
    u16 result = 1;
    u16 stream = 0;
    if (ds_read16(MAP_SIZE_SET) == 0) {
        stream = call_map_file_open(MAP_MODE_READ);
        map_set_width(MAP_DEFAULT_WIDTH);
        map_set_height(MAP_DEFAULT_HEIGHT);
        map_set_tile_count(static_cast<u32>(MAP_DEFAULT_WIDTH * MAP_DEFAULT_HEIGHT));
        if (stream != 0) {
            if (call_crt_fread(MAP_WIDTH, 1, 4, stream) == 4) {
                map_set_tile_count(signed_tile_count());
            } else {
                map_set_width(MAP_DEFAULT_WIDTH);
                map_set_height(MAP_DEFAULT_HEIGHT);
            }
        }
    }
    if (!call_map_update_large_flag()) {
        if (!map_size_fits(false)) {
            set_error(MAP_ERROR_TOO_LARGE);
        } else if (call_map_allocate_layers(maximum) != 0) {
            set_error(MAP_ERROR_ALLOCATION);
        } else {
            result = 0;
        }
    }
    if (stream != 0) call_crt_fclose(stream);
    return result;
}

u16 map_load() {
    const u16 stream = call_map_file_open(MAP_MODE_READ);
    if (stream == 0) {
        set_error(MAP_ERROR_OPEN);
        return 1;
    }
    u16 result = 1;
    stack_frame version(2);
    if (call_crt_fread(MAP_WIDTH, 1, 4, stream) != 4 ||
        call_crt_fread(version.at(), 1, 2, stream) != 2) {
        set_error(MAP_ERROR_HEADER);
    } else if (const u16 v = mem_read16(cpu.SS, version.at());
               v != MAP_FILE_VERSION_ACCEPTED &&
               !(ds_read16(MAP_FILE_VERSION) & MAP_FILE_VERSION_ANY)) {
        // The width and height read stay (new-game set-up then ends with the map error).
        set_error(MAP_ERROR_VERSION);
    } else {
        ds_write16(MAP_FILE_VERSION, v);
        map_set_tile_count(signed_tile_count());
        if (call_map_update_large_flag()) {
            // map_error is 9999
        } else if (!map_size_fits(true)) {
            set_error(MAP_ERROR_TOO_LARGE);
        } else {
            // A layer that reads short fails the load (the game accepted any non-empty read).
            const u32 tiles = map_tile_count();
            const u16 errors[3] = {MAP_ERROR_TERRAIN, MAP_ERROR_FLAGS, MAP_ERROR_OCCUPATION};
            u16 layer = 0;
            for (; layer < 3; ++layer)
                if (call_file_read_far_block(1, stream, tiles, map_layer_pointer(layer)) != tiles) {
                    set_error(errors[layer]);
                    break;
                }
            if (layer == 3) {
                set_error(MAP_ERROR_NONE);
                call_map_layers_init_surfaces();
                result = 0;
            }
        }
    }
    call_crt_fclose(stream);
    return result;
}

u16 map_save() {
    // A map that does not fit its layers is refused before the file is opened, so the file on
    // disk stays as it was (the game truncated it to its header and reported success).
    if (ds_read16(MAP_TOO_LARGE) || !map_size_fits(true)) {
        set_error(MAP_ERROR_TOO_LARGE);
        return 1;
    }
    const u16 stream = call_map_file_open(MAP_MODE_WRITE);
    if (stream == 0) {
        set_error(MAP_ERROR_OPEN);
        return 1;
    }
    u16 result = 1;
    if (call_crt_fwrite(MAP_WIDTH, 1, 4, stream) != 4 ||
        call_crt_fwrite(MAP_FILE_VERSION, 1, 2, stream) != 2) {
        set_error(MAP_ERROR_HEADER);
    } else {
        const u32 tiles = static_cast<u32>(map_width()) * static_cast<u32>(map_height());
        const u16 errors[3] = {MAP_ERROR_TERRAIN, MAP_ERROR_FLAGS, MAP_ERROR_FLAGS};
        u16 layer = 0;
        for (; layer < 3; ++layer)
            if (call_file_write_far_block(1, stream, tiles, map_layer_pointer(layer)) != tiles) {
                set_error(errors[layer]);
                break;
            }
        if (layer == 3) {
            set_error(MAP_ERROR_NONE);
            result = 0;
        }
    }
    call_crt_fclose(stream);
    return result;
}

u16 map_create_empty(i16 width, i16 height) {
    map_set_width(width);
    map_set_height(height);
    map_set_tile_count(signed_tile_count());
    if (call_map_update_large_flag()) return 1;
    // The fill covers the tile count's low word: a size that the layers cannot hold is refused.
    if (!map_size_fits(true)) {
        set_error(MAP_ERROR_TOO_LARGE);
        return 1;
    }
    const u16 n = static_cast<u16>(map_tile_count());
    call_crt_far_memset(map_layer_pointer(MAP_LAYER_TERRAIN), TERRAIN_OCEAN, n);
    call_crt_far_memset(map_layer_pointer(MAP_LAYER_FLAGS), 0, n);
    call_crt_far_memset(map_layer_pointer(MAP_LAYER_OCCUPATION), 0, n);
    set_error(MAP_ERROR_NONE);
    ds_write16(MAP_FILE_VERSION, MAP_FILE_VERSION_ACCEPTED);
    return 0;
}

void map_clear_occupant_nations() {
    const i16 w = map_width(), h = map_height();
    for (i16 y = 0; y < h; ++y)
        for (i16 x = 0; x < w; ++x) call_map_set_occupant_nation(x, y, -1);
}
