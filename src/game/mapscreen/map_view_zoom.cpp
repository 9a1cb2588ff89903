/*
 * Shrinks 16-pixel drawings to the tile size of the wide map view. For terrain,
 * map_view_draw_terrain_zoomed swaps the background record for the zoom buffer, lets the ordinary
 * drawing fill it, swaps the record back and reduces the result. Objects are drawn twice over two
 * different colours, so that the reduction can tell their pixels from empty ones. Both paths take
 * their source coordinates from map_view_zoom_source. Buffers are made on first use, registered
 * with renderer_current and kept until map_view_zoom_release, though a changed view size replaces
 * the zoom buffer earlier.
 */
#include "map_view_zoom.h"

#include "glue_map.h"
#include "glue_map_objects.h"
#include "glue_map_view.h"
#include "glue_map_view_zoom.h"
#include "glue_status_panel.h"
#include "glue_terrain_draw.h"
#include "map.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "poll.h"
#include "screen_needs.h"
#include "sprite.h"
#include "status_line.h"
#include "terrain_draw.h"
#include "wide_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Memory from this hook is given back with std::free, so a replacement must return either null or
// a block that std::free accepts.
void *(*map_view_zoom_allocate)(std::size_t count, std::size_t size) = std::calloc;
int map_sprite_reduce_second_pass = 0;

namespace {

const char profile_reduce_terrain[] = "zoom: reduce terrain";
const char profile_reduced_sprite[] = "zoom: reduced sprite";

constexpr u16 SCRATCH_NUMBER_UNUSED = 0; // the scratch surface is addressed by its view alone
// The 64 rows hold four blocks of 16: the images of margin kinds 0, 1 and 2 at rows 0, 16 and 32,
// and at row 48 the background pixels that make_margin_image has to put back.
constexpr int SCRATCH_WIDTH = 16, SCRATCH_ROWS = 64, SCRATCH_SAVED_ROW = 48;
constexpr u16 SPRITE_UNEXPLORED = 149;
// Kind 0 is unexplored, 1 ocean and 2 sea lane; the number also picks the image's place in the
// scratch, row 16 * kind.
constexpr u16 MARGIN_KINDS = 3;

// The zoom buffer (host buffer 48) and the column tables of the reduction.
struct zoom_state {
    u8 *pixels = nullptr;
    int width = 0, height = 0;
    // Both tables are indexed by the destination column: column j is reduced from the source
    // columns first[j] up to but not including end[j].
    i32 *first = nullptr, *end = nullptr;
    // Number of entries in each of the two tables, 0 while there are none.
    int capacity = 0;
} zoom;

// The scratch surface of the margin tiles and the two object buffers (host buffer 64).
u8 scratch[SCRATCH_WIDTH * SCRATCH_ROWS];
bool scratch_registered = false;
// Both buffers go by the one number HOST_BUFFER_ZOOM; object_current decides which of them
// map_view_zoom_buffer returns.
u8 *object_buffers[2] = {nullptr, nullptr};
int object_current = 0;

// Rounds towards minus infinity where C++ division rounds towards zero: floor_div(-1, 10) is -1,
// not 0. Coordinates left of or above a cell's origin depend on this.
int floor_div(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

surface_view background_view() {
    surface_view v{};
    surface_view_read(&v, DATA_SEGMENT, BACKGROUND_SURFACE);
    return v;
}
surface_view host_view(u8 *pixels, int width, int height, u16 number) {
    return {static_cast<i16>(height),
            static_cast<u16>(width),
            SURFACE_HOST_SEGMENT,
            number,
            pixels,
            width};
}

// Keeps the buffer while the size is unchanged. Otherwise the old one is taken from the renderer
// before it is freed, so that the renderer is not left with a dangling pointer, and the new one is
// registered only once its size is recorded.
void ensure_zoom_buffer(int width, int height) {
    if (zoom.pixels && zoom.width == width && zoom.height == height) return;
    if (zoom.pixels) renderer_current->remove_host_buffer(zoom.pixels);
    std::free(zoom.pixels);
    zoom.pixels = nullptr;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    zoom.pixels = static_cast<u8 *>(map_view_zoom_allocate(size, 1));
    if (!zoom.pixels) {
        std::fprintf(stderr, "kestu: no memory for the zoomed view\n");
        machine_exit(1);
    }
    zoom.width = width;
    zoom.height = height;
    renderer_current->add_host_buffer(zoom.pixels, static_cast<u32>(size));
}

// Grows both tables together without keeping their contents, since reduce_terrain refills the
// columns it uses. If either allocation fails, both are dropped and the capacity becomes 0, so a
// later call tries again; the caller then skips the reduction instead of ending the program.
bool ensure_column_tables(int count) {
    if (count <= zoom.capacity) return true;
    std::free(zoom.first);
    std::free(zoom.end);
    zoom.first = static_cast<i32 *>(map_view_zoom_allocate(static_cast<std::size_t>(count), 4));
    zoom.end = static_cast<i32 *>(map_view_zoom_allocate(static_cast<std::size_t>(count), 4));
    if (zoom.first && zoom.end) {
        zoom.capacity = count;
        return true;
    }
    std::free(zoom.first);
    std::free(zoom.end);
    zoom.first = zoom.end = nullptr;
    zoom.capacity = 0;
    return false;
}

i16 word(u16 at) {
    return map_view_word(at);
}

// The rectangle widened by map_view_zoom_clip, through words on the game stack.
void widened_by_zoom_clip(i16 &x0, i16 &y0, i16 &x1, i16 &y1) {
    // The clip routine takes data-segment offsets and changes the words in place, so the four
    // corners are written to an 8-byte frame and read back after the call.
    stack_frame corners(8);
    map_view_set_word(corners.at(0), x0);
    map_view_set_word(corners.at(2), y0);
    map_view_set_word(corners.at(4), x1);
    map_view_set_word(corners.at(6), y1);
    call_map_view_zoom_clip(corners.at(0), corners.at(2), corners.at(4), corners.at(6));
    x0 = map_view_word(corners.at(0));
    y0 = map_view_word(corners.at(2));
    x1 = map_view_word(corners.at(4));
    y1 = map_view_word(corners.at(6));
}

// The reduction of the buffer onto the background for the tile rectangle (x0, y0)-(x1, y1).
void reduce_terrain(i16 x0, i16 y0, i16 x1, i16 y1) {
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    widened_by_zoom_clip(x0, y0, x1, y1);
    const int t = wide_view_tile_size;
    const int fx = word(MAP_VIEW_FIRST_X), fy = word(MAP_VIEW_FIRST_Y);
    const int mx = word(MAP_VIEW_MARGIN_X), my = word(MAP_VIEW_MARGIN_Y);
    const surface_view bg = background_view();
    // The margins count in tiles, so tile fx - mx starts at pixel 0. The right end is exclusive
    // and is cut to both the view's pixel width and the surface, whichever is smaller.
    const int c0 = std::max(0, (x0 - fx + mx) * t);
    const int c1 =
        std::min({(x1 - fx + mx + 1) * t, static_cast<int>(word(MAP_VIEW_PIXEL_WIDTH_WORD)),
                  static_cast<int>(bg.width)});
    const int r0 = std::max(0, (y0 - fy + my) * t);
    const int r1 = std::min((y1 - fy + my + 1) * t, static_cast<int>(bg.height));
    // The tables are indexed by absolute column, so they need c1 entries and not c1 - c0.
    if (c0 < c1 && ensure_column_tables(c1)) {
        for (int j = c0; j < c1; ++j) {
            // Each destination column covers at least one source column, even where the clamps at
            // the buffer's edge would leave none. At t = 10, column 0 takes source columns 0 and
            // 1, because s(1) = 2, and column 9 takes column 15 alone, because s(10) = 16.
            zoom.first[j] = std::clamp(map_view_zoom_source(j, t), 0, zoom.width - 1);
            zoom.end[j] =
                std::max(std::min(map_view_zoom_source(j + 1, t), zoom.width), zoom.first[j] + 1);
        }
        const surface_view src =
            host_view(zoom.pixels, zoom.width, zoom.height, HOST_BUFFER_TERRAIN);
        for (int r = r0; r < r1; ++r) {
            const int f = map_view_zoom_source(r, t);
            if (f < 0 || f >= zoom.height) continue;
            const int e = std::max(std::min(map_view_zoom_source(r + 1, t), zoom.height), f + 1);
            for (int j = c0; j < c1; ++j)
                renderer_current->reduce_pixel(&bg, j, r, &src, zoom.first[j], f, zoom.first[j], f,
                                               zoom.end[j], e);
        }
    }
    if (profile_enabled()) profile_record(profile_reduce_terrain, start);
}

// ---- margin tiles ----

u8 tile_byte(u16 layer, int x, int y) {
    return far_read8(far_add(map_layer_pointer(layer), static_cast<u16>(y * map_width() + x)));
}

// A position outside the map is judged by the nearest tile inside the map's outermost ring: column
// -2 is looked up as column 1. A seen mask of 0 skips the visibility test. Anything explored that
// is not sea lane counts as ocean, land included, and a large map gives ocean without any lookup.
u16 margin_kind(i16 k, i16 j) {
    if (ds_read16(MAP_LARGE_MAP) != 0) return 1;
    const int x = std::clamp<int>(k, 1, map_width() - 2),
              y = std::clamp<int>(j, 1, map_height() - 2);
    const u8 mask = ds_read8(TILE_SEEN_MASK);
    if (mask != 0 && (tile_byte(MAP_LAYER_VISIBILITY, x, y) & mask) == 0) return 0;
    return call_terrain_type_shown(tile_byte(MAP_LAYER_TERRAIN, x, y)) == TERRAIN_SEA_LANE ? 2 : 1;
}

// The image of a margin kind, drawn in the background's top-left block and kept in the scratch.
void make_margin_image(u16 kind, int w, int h) {
    const surface_view bg = background_view();
    const surface_view sc = host_view(scratch, SCRATCH_WIDTH, SCRATCH_ROWS, SCRATCH_NUMBER_UNUSED);
    // The tile routines draw into the background itself, so the block they overwrite is saved
    // first and put back last. The finished image has to be copied out between those two steps.
    renderer_current->copy_rectangle(&sc, 0, SCRATCH_SAVED_ROW, &bg, 0, 0, w, h);
    renderer_current->fill_rectangle(&bg, 0, 0, w, h, 0);
    // These words place the tile's sprites: a 16 by 16 tile gets column 8 and row 15.
    // map_view_fill_margins saves them before its loop and restores them after it.
    ds_write16(TILE_CENTRE_COLUMN, static_cast<u16>(w / 2));
    ds_write16(TILE_BOTTOM_ROW, static_cast<u16>(h - 1));
    if (kind == 0)
        call_map_tile_draw_phys0_sprite(SPRITE_UNEXPLORED);
    else
        call_map_tile_draw_terrain_sprite(kind == 1 ? TERRAIN_OCEAN : TERRAIN_SEA_LANE);
    renderer_current->copy_rectangle(&sc, 0, 16 * kind, &bg, 0, 0, w, h);
    renderer_current->copy_rectangle(&bg, 0, 0, &sc, 0, SCRATCH_SAVED_ROW, w, h);
}

// ---- reduced objects ----

void ensure_object_buffers() {
    // The two buffers are made and released together, so testing the first one is enough.
    if (object_buffers[0]) return;
    for (u8 *&b : object_buffers) {
        b = static_cast<u8 *>(map_view_zoom_allocate(ZOOM_BUFFER_WIDTH * ZOOM_BUFFER_HEIGHT, 1));
        if (!b) {
            std::fprintf(stderr, "kestu: no memory for the zoomed view\n");
            machine_exit(1);
        }
        renderer_current->add_host_buffer(b, ZOOM_BUFFER_WIDTH * ZOOM_BUFFER_HEIGHT);
    }
}

surface_view object_view(int index) {
    return host_view(object_buffers[index], ZOOM_BUFFER_WIDTH, ZOOM_BUFFER_HEIGHT,
                     HOST_BUFFER_ZOOM);
}

// The object drawn at full size at the cell (72, 40) of buffer index over the colour.
void draw_object(int index, u8 colour, u16 kind, u16 object, u16 flags, u16 labels) {
    // Must be set before the drawing calls, because the surface record handed to them names only
    // the shared buffer number.
    object_current = index;
    map_sprite_reduce_second_pass = index;
    const surface_view v = object_view(index);
    renderer_current->fill_rectangle(&v, 0, 0, ZOOM_BUFFER_WIDTH, ZOOM_BUFFER_HEIGHT, colour);
    const dos_surface_value buffer{ZOOM_BUFFER_HEIGHT, ZOOM_BUFFER_WIDTH, HOST_BUFFER_ZOOM,
                                   SURFACE_HOST_SEGMENT};
    const u16 x = REDUCED_CELL_X, y = REDUCED_CELL_Y;
    if (kind == 0) {
        // Units and the cursor are drawn to the screen surface, so its record is pointed at the
        // buffer for the call and then restored. Villages and colonies take the surface as an
        // argument and need no swap.
        const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, buffer);
        call_unit_draw_direct(object, flags, x, 100, 16, y);
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, screen);
    } else if (kind == MAP_REDUCED_CURSOR) {
        const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, buffer);
        map_cursor_sprite_draw(object, x, SCREEN_SURFACE, y, ds_read_far(ICONS_SHEET));
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, screen);
    } else if (kind == 1) {
        call_village_draw_direct(object, x, y, 100, buffer);
    } else {
        call_colony_draw_direct(object, x, y, labels, labels, 100, buffer);
    }
    map_sprite_reduce_second_pass = 0;
}

std::vector<u8> object_pixels(int index) {
    return {object_buffers[index], object_buffers[index] + ZOOM_BUFFER_WIDTH * ZOOM_BUFFER_HEIGHT};
}

// In the wide mode the surface may be wider than the map view; the smaller width keeps objects at
// the right edge from spilling past the view.
int destination_width(const surface_view &dst) {
    int width = dst.width;
    if (map_view_wide_on()) width = std::min<int>(width, word(MAP_VIEW_PIXEL_WIDTH_WORD));
    return width;
}

// The colony's labels, unreduced and centred on the tile.
void draw_colony_labels(u16 colony, u16 name_flag, i16 x, i16 y, const surface_view &dst, int t) {
    // The four passes share two buffers, so the labelled pair is copied out before the unlabelled
    // pair overwrites it.
    draw_object(0, 0, 2, colony, 0, name_flag);
    draw_object(1, 255, 2, colony, 0, name_flag);
    const std::vector<u8> la = object_pixels(0), lb = object_pixels(1);
    draw_object(0, 0, 2, colony, 0, 0);
    draw_object(1, 255, 2, colony, 0, 0);
    const std::vector<u8> ua = object_pixels(0), ub = object_pixels(1);
    // A label pixel is solid with labels on, meaning equal over both colours, and is not already
    // the same solid pixel without them. A label pixel that matches the colony's picture beneath
    // it is therefore left out.
    auto label = [&](int i) { return la[i] == lb[i] && !(ua[i] == ub[i] && ua[i] == la[i]); };
    int left = ZOOM_BUFFER_WIDTH, right = -1, top = ZOOM_BUFFER_HEIGHT, bottom = -1;
    for (int r = 0; r < ZOOM_BUFFER_HEIGHT; ++r)
        for (int k = 0; k < ZOOM_BUFFER_WIDTH; ++k)
            if (label(r * ZOOM_BUFFER_WIDTH + k)) {
                left = std::min(left, k);
                right = std::max(right, k);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    // No label pixel was found, so the bounds still hold their starting values.
    if (right < left) return;
    const int width = destination_width(dst);
    for (int r = top; r <= bottom; ++r)
        for (int k = left; k <= right; ++k) {
            const int i = r * ZOOM_BUFFER_WIDTH + k;
            if (!label(i)) continue;
            // The label box is centred on the tile: with left 60, right 99 and t = 10, it runs
            // from x - 15 to x + 24. Only the distance from the cell to the label's top row is
            // scaled, so top = 56 puts that row at y + 10; the rows below follow one for one.
            const int dx = x + t / 2 + k - (left + right + 1) / 2;
            const int dy = y + t * (top - REDUCED_CELL_Y) / 16 + (r - top);
            if (dx >= width) continue;
            renderer_current->set_pixel(&dst, dx, dy, la[i]);
        }
}

} // namespace

// Buffers leave the renderer before they are freed. The pointers return to null and the capacity
// to 0, which is what makes the ensure functions allocate again. The scratch is a static array and
// is only unregistered.
void map_view_zoom_release() {
    if (zoom.pixels) renderer_current->remove_host_buffer(zoom.pixels);
    std::free(zoom.pixels);
    std::free(zoom.first);
    std::free(zoom.end);
    zoom = {};
    for (u8 *&b : object_buffers) {
        if (b) renderer_current->remove_host_buffer(b);
        std::free(b);
        b = nullptr;
    }
    object_current = 0;
    if (scratch_registered) renderer_current->remove_host_buffer(scratch);
    scratch_registered = false;
}

// Returns null and leaves *pitch untouched while there is no buffer.
u8 *map_view_terrain_buffer(i32 *pitch) {
    if (zoom.pixels) *pitch = zoom.width;
    return zoom.pixels;
}

u8 *map_view_zoom_buffer() {
    return object_buffers[object_current];
}

// The floor division keeps m within 0 to t - 1 for negative p as well: p = -1 at t = 10 gives q =
// -1, m = 9 and the result -1, the last pixel of the tile before. t must not be 1, which would
// divide by zero.
int map_view_zoom_source(int p, int t) {
    const int q = floor_div(p, t), m = p - q * t;
    return q * 16 + (m * 15 + (t - 1) / 2) / (t - 1);
}

// Does nothing without margins or for an empty rectangle. An edge moves only if it coincides with
// the view's first or last tile, so a redraw in the middle of the view is not widened. With fx =
// 1, mx = 2, t = 10 and 240 pixels, the columns become -1 to 22, which are the 24 tiles that fit.
void map_view_zoom_clip(u16 x0, u16 y0, u16 x1, u16 y1) {
    if (!map_view_wide_on() || word(MAP_VIEW_SMALL) != 0) return;
    const i16 mx = word(MAP_VIEW_MARGIN_X), my = word(MAP_VIEW_MARGIN_Y);
    if ((mx == 0 && my == 0) || word(x0) > word(x1) || word(y0) > word(y1)) return;
    map_view_wide_size_is_fine(); // a changed zoom level first resets the wide words
    const int t = wide_view_tile_size;
    const i16 fx = word(MAP_VIEW_FIRST_X), fy = word(MAP_VIEW_FIRST_Y);
    const int pw = word(MAP_VIEW_PIXEL_WIDTH_WORD), ph = word(MAP_VIEW_PIXEL_HEIGHT_WORD);
    const i16 nx0 = word(x0) == fx ? static_cast<i16>(fx - mx) : word(x0);
    const i16 ny0 = word(y0) == fy ? static_cast<i16>(fy - my) : word(y0);
    const i16 nx1 = word(x1) == word(MAP_VIEW_LAST_X)
                        ? static_cast<i16>(fx + (t + pw - 1) / t - mx - 1)
                        : word(x1);
    const i16 ny1 = word(y1) == word(MAP_VIEW_LAST_Y)
                        ? static_cast<i16>(fy + (t + ph - 1) / t - my - 1)
                        : word(y1);
    map_view_set_word(x0, nx0);
    map_view_set_word(y0, ny0);
    map_view_set_word(x1, nx1);
    map_view_set_word(y1, ny1);
}

void map_view_draw_terrain_zoomed(i16 x, i16 y, i16 w, i16 nation, i16 h) {
    call_map_view_layout();
    const i16 x0 = std::max(x, word(MAP_VIEW_FIRST_X)), y0 = std::max(y, word(MAP_VIEW_FIRST_Y));
    const i16 x1 = std::min(static_cast<i16>(x + w - 1), word(MAP_VIEW_LAST_X));
    const i16 y1 = std::min(static_cast<i16>(y + h - 1), word(MAP_VIEW_LAST_Y));
    const int t = wide_view_tile_size;
    const int pw = word(MAP_VIEW_PIXEL_WIDTH_WORD), ph = word(MAP_VIEW_PIXEL_HEIGHT_WORD);
    // Rounds the view up to whole tiles and adds two more: 240 pixels at t = 14 make 18 tiles, so
    // the buffer is 18 * 16 + 32 = 320 wide.
    ensure_zoom_buffer((t + pw - 1) / t * 16 + 32, (t + ph - 1) / t * 16 + 32);
    // The full-size pass: the layout reports 16-pixel tiles and the background is the buffer.
    zoom_full_size_pass = 1;
    const dos_surface_value background = dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE);
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE,
                      {static_cast<u16>(zoom.height), static_cast<u16>(zoom.width),
                       HOST_BUFFER_TERRAIN, SURFACE_HOST_SEGMENT});
    call_map_view_draw_terrain_rect(x, y, w, nation, h);
    // The flag has to be cleared before the second layout call, so that the layout words describe
    // the fine tiles again when reduce_terrain reads them.
    zoom_full_size_pass = 0;
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, background);
    call_map_view_layout();
    if (x0 <= x1 && y0 <= y1 && background_view().pixels) reduce_terrain(x0, y0, x1, y1);
}

void map_view_fill_margins(i16 x0, i16 y0, i16 x1, i16 y1) {
    if (word(MAP_VIEW_SMALL) != 0) return;
    const i16 mx = word(MAP_VIEW_MARGIN_X), my = word(MAP_VIEW_MARGIN_Y);
    if (mx == 0 && my == 0) return;
    i16 wx0 = x0, wy0 = y0, wx1 = x1, wy1 = y1;
    widened_by_zoom_clip(wx0, wy0, wx1, wy1);
    // Nothing was widened, so the rectangle touches no edge that has a margin.
    if (wx0 == x0 && wy0 == y0 && wx1 == x1 && wy1 == y1) return;
    const int w = word(MAP_VIEW_TILE_WIDTH), h = word(MAP_VIEW_TILE_HEIGHT);
    // A larger tile would not fit its 16 by 16 block in the scratch.
    if (!background_view().pixels || w > 16 || h > 16) return;
    if (!scratch_registered) {
        renderer_current->add_host_buffer(scratch, sizeof scratch);
        scratch_registered = true;
    }
    const u16 saved_column = ds_read16(TILE_CENTRE_COLUMN), saved_row = ds_read16(TILE_BOTTOM_ROW);
    // Images are made when first needed and last for this call only, since the tile size may
    // differ at the next one.
    bool made[MARGIN_KINDS] = {false, false, false};
    const i16 fx = word(MAP_VIEW_FIRST_X), fy = word(MAP_VIEW_FIRST_Y);
    const surface_view sc = host_view(scratch, SCRATCH_WIDTH, SCRATCH_ROWS, SCRATCH_NUMBER_UNUSED);
    for (i16 j = wy0; j <= wy1; ++j)
        for (i16 k = wx0; k <= wx1; ++k) {
            if (x0 <= k && k <= x1 && y0 <= j && j <= y1) continue;
            const u16 kind = margin_kind(k, j);
            if (!made[kind]) {
                make_margin_image(kind, w, h);
                made[kind] = true;
            }
            const surface_view bg = background_view();
            renderer_current->copy_rectangle(&bg, (k - fx + mx) * w, (j - fy + my) * h, &sc, 0,
                                             16 * kind, w, h);
        }
    ds_write16(TILE_CENTRE_COLUMN, saved_column);
    ds_write16(TILE_BOTTOM_ROW, saved_row);
}

// Reduces the object without its labels, then lays a colony's labels over the result at full size,
// where shrinking would blur the lettering. For a colony, flags therefore acts only as the label
// switch and is not passed on as drawing flags.
void map_sprite_draw_reduced(u16 kind, u16 object, u16 flags, i16 x, i16 y,
                             dos_surface_value surface) {
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    ensure_object_buffers();
    const u16 unit_flags = kind == 0 ? flags : 0;
    draw_object(0, 0, kind, object, unit_flags, 0);
    draw_object(1, 255, kind, object, unit_flags, 0);
    surface_view dst{};
    surface_view_from(&dst, surface);
    const surface_view sa = object_view(0), sb = object_view(1);
    const int t = wide_view_tile_size, width = destination_width(dst);
    for (int o = -REDUCED_CELL_Y; o < ZOOM_BUFFER_HEIGHT - REDUCED_CELL_Y; ++o) {
        const int so = map_view_zoom_source(o, t), so1 = map_view_zoom_source(o + 1, t);
        // The loops span the buffer's full size, but a smaller tile reaches its edge sooner. At t
        // = 10, only o from -25 to 34 maps into the source rows -40 to 55, which makes 60 rows out
        // of 96.
        if (so < -REDUCED_CELL_Y || so >= ZOOM_BUFFER_HEIGHT - REDUCED_CELL_Y) continue;
        for (int i = -REDUCED_CELL_X; i < ZOOM_BUFFER_WIDTH - REDUCED_CELL_X; ++i) {
            const int si = map_view_zoom_source(i, t), si1 = map_view_zoom_source(i + 1, t);
            if (si < -REDUCED_CELL_X || si >= ZOOM_BUFFER_WIDTH - REDUCED_CELL_X) continue;
            if (x + i >= width) continue;
            renderer_current->reduce_sprite_pixel(&dst, x + i, y + o, &sa, &sb, REDUCED_CELL_X + si,
                                                  REDUCED_CELL_Y + so, REDUCED_CELL_X + si,
                                                  REDUCED_CELL_Y + so, REDUCED_CELL_X + si1,
                                                  REDUCED_CELL_Y + so1);
        }
    }
    if (kind == 2 && flags != 0) draw_colony_labels(object, flags, x, y, dst, t);
    if (profile_enabled()) profile_record(profile_reduced_sprite, start);
}

namespace {

void map_view_wide_leave(int plane_width) {
    // The status area is reset only if it starts at column 0 and spans the whole plane; one placed
    // elsewhere keeps its width.
    if (ds_read16(STATUS_AREA_WIDTH) == plane_width && ds_read16(STATUS_AREA_X) == 0)
        ds_write16(STATUS_AREA_WIDTH, 320);
    map_view_set_word(MAP_VIEW_PIXEL_WIDTH_WORD, 240);
    map_view_set_word(MAP_VIEW_PIXEL_HEIGHT_WORD, 192);
}

} // namespace

u16 wide_map_check_resize() {
    const wide_mode_state_record &state = wide_mode_state;
    // While a redirection is active the size is not even compared, so the full redraw cannot start
    // in the middle of redirected drawing.
    if (!state.on || state.redirection_count != 0) return 0;
    int width = 0, height = 0;
    wide_wanted_size(&width, &height);
    if (width == state.width && height == state.height) return 0;
    call_screen_redraw_all();
    return 1;
}

void (*const wide_mode_leave_map_screen)(int plane_width) = map_view_wide_leave;
