// The wide map mode (see wide_mode.h).
#include "wide_mode.h"

#include "draw.h"
#include "glue_draw.h"
#include "mouse.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// The mode's state at the start: off, no planes, the classic size.
constexpr wide_mode_state_record WIDE_MODE_START = {
    0, WIDE_MIN_WIDTH, WIDE_MIN_HEIGHT, nullptr, nullptr, nullptr, {}, {}, 0, 0, 0, -1, {}};
} // namespace

// The one state record of the mode. Entering fills the saved records and the planes. Leaving keeps
// the planes and their size for the next entry, and only wide_mode_release puts the start values
// back.
wide_mode_state_record wide_mode_state = WIDE_MODE_START;
void *(*wide_mode_allocate)(std::size_t count, std::size_t size) = std::calloc;
void (*wide_mode_output_size)(int *width, int *height) = host_output_size;
char screen_picture_name[64] = "";

namespace {

// The loader's surface argument on the stack: height, width, offset (the host buffer number
// for host surfaces), segment.
constexpr u16 LOADER_SURFACE = 6;
// Third word of the surface argument: 6 + 2 x 2 = 10, with the segment in the next word at 12.
constexpr u16 LOADER_SURFACE_NUMBER = 10;
constexpr u16 LOADER_SURFACE_SEGMENT = 12;
constexpr int PICTURE_NAME_CHARS = 63;
constexpr int PANEL_WIDTH = 80, CLASSIC_PANEL_X = 240;
constexpr int MENU_BAR_ROWS = 7;

wide_mode_state_record &state = wide_mode_state;

// The colon counts too, so "C:FOO.PIK" loses its drive and gives "FOO".
bool is_separator(char c) {
    return c == '/' || c == ':' || c == '\\';
}

bool wide_debug() {
    return std::getenv("KESTU_WIDE_DEBUG") != nullptr;
}

// Takes the size from the state at the time of the call, so a record written before a resize is
// out of date until it is written again.
dos_surface_value plane_record(u16 number) {
    return {static_cast<u16>(state.height), static_cast<u16>(state.width), number,
            SURFACE_HOST_SEGMENT};
}
// Made afresh for each use: a view kept across allocate_planes would point at freed pixels.
surface_view plane_view(u16 number) {
    surface_view v{};
    surface_view_from(&v, plane_record(number));
    return v;
}
// Built by hand from state.display, not resolved from a number as plane_view does.
surface_view display_view() {
    return {static_cast<i16>(state.height),
            static_cast<u16>(state.width),
            SURFACE_HOST_SEGMENT,
            WIDE_DISPLAY_PLANE_NUMBER,
            state.display,
            state.width};
}

// The renderer must forget a buffer before its memory is freed. The pointers go back to null, so a
// second release does nothing and the next redraw sees that it has to allocate.
void release_planes() {
    for (u8 **plane : {&state.plane0, &state.plane1, &state.display}) {
        if (*plane) renderer_current->remove_host_buffer(*plane);
        std::free(*plane);
        *plane = nullptr;
    }
}

// Replaces all three planes, so their old contents are lost. Each takes one byte per pixel: 2048 x
// 1536 needs 3,145,728 bytes.
void allocate_planes(int width, int height) {
    release_planes();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (u8 **plane : {&state.plane0, &state.plane1, &state.display})
        *plane = static_cast<u8 *>(wide_mode_allocate(size, 1));
    // Tested before the renderer is given any of the buffers and before the new size is recorded.
    if (!state.plane0 || !state.plane1 || !state.display) {
        std::fprintf(stderr, "kestu: no memory for a %dx%d screen\n", width, height);
        machine_exit(1);
    }
    for (u8 *plane : {state.plane0, state.plane1, state.display})
        renderer_current->add_host_buffer(plane, static_cast<u32>(size));
    state.width = width;
    state.height = height;
    // New planes count as changed from row 0 to the last row, so the next wide_display_take hands
    // over the full height.
    state.changed_first = 0;
    state.changed_last = height - 1;
}

// Source pixels of a host view for the blit: the resolved view and its origin in the planes.
bool blit_source(const surface_view *v, surface_view *src, int *ox, int *oy) {
    *ox = *oy = 0;
    // In a host view the offset field carries the host buffer number.
    const u16 number = v->offset;
    const dos_surface_value record{static_cast<u16>(v->height), v->width, number,
                                   SURFACE_HOST_SEGMENT};
    // These two buffers do not depend on the mode being on. A terrain view without pixels goes on
    // to the tests below, a zoom view without pixels has no source.
    if (number == HOST_BUFFER_TERRAIN || number == HOST_BUFFER_ZOOM) {
        surface_view_from(src, record);
        if (src->pixels) return true;
        if (number == HOST_BUFFER_ZOOM) return false;
    }
    if (!state.on) return false;
    if (number == HOST_BUFFER_WIDE_PLANE0 || number == HOST_BUFFER_WIDE_PLANE1) {
        surface_view_from(src, record);
        return src->pixels != nullptr;
    }
    if (number < HOST_BUFFER_REDIRECTED) return false;
    // Each redirection owns 16 numbers, and the shift drops the 8 that marks its background: 152
    // gives (152 - 128) >> 4 = 1, as 144 does.
    const int i = (number - HOST_BUFFER_REDIRECTED) >> 4;
    // A number kept from a redirection that has since been popped is at or beyond the count and
    // finds no source.
    if (i >= state.redirection_count) return false;
    surface_view_from(src, record);
    *ox = state.redirections[i].x;
    *oy = state.redirections[i].y;
    return src->pixels != nullptr;
}

// One axis of the blit: the source start, destination start and length, or a length below 1.
struct span {
    int source, destination, length;
};
// Cuts the run at the source's two ends and then at the plane's two ends, moving the other start
// along with each cut at the left. With origin 0 and both sizes 320, s = -2, d = 5, n = 10 gives
// source 0, destination 7, length 8; s = 4, d = -3, n = 10 gives source 7, destination 0, length
// 7.
span blit_span(int s, int d, int n, int origin, int source_size, int plane_size) {
    const int x0 = origin + d - std::min(s, 0);
    const int n1 = n + std::min(s, 0);
    const int s1 = std::max(s, 0);
    // The length is limited to the source first and then shortened by what hangs over the plane's
    // left edge, so a run that crosses both loses both parts. The result can be negative, and
    // callers test for below 1.
    const int n2 = std::min(n1, source_size - s1) + std::min(x0, 0);
    const int s2 = s1 - std::min(x0, 0);
    const int x1 = std::max(x0, 0);
    return {s2, x1, x1 + n2 > plane_size ? plane_size - x1 : n2};
}

// Keeps a single range, which may take in untouched rows: 0 to 6 and then 190 to 199 gives 0 to
// 199. An empty range is replaced, not widened, since its first row may be 0 and would otherwise
// stick.
void note_changed_rows(int first, int last) {
    if (state.changed_last < state.changed_first) {
        state.changed_first = first;
        state.changed_last = last;
    } else {
        state.changed_first = std::min(state.changed_first, first);
        state.changed_last = std::max(state.changed_last, last);
    }
}

// Repeats one source pixel over width columns of row dy by copying it once per column. A width
// below 1 copies nothing.
void copy_plane0_pixel(int sx, int sy, int dx, int dy, int width) {
    const surface_view plane = plane_view(HOST_BUFFER_WIDE_PLANE0);
    for (int x = dx; x < dx + width; ++x)
        renderer_current->copy_rectangle(&plane, x, dy, &plane, sx, sy, 1, 1);
}

} // namespace

// ---- queries ---------------------------------------------------------------------------------

int wide_mode_is_on() {
    return state.on;
}
int wide_plane_width() {
    return state.width;
}
int wide_plane_height() {
    return state.height;
}
// Gives null while the mode is off, although the memory may still be held. Any index other than 0
// means plane 1.
u8 *wide_plane(int index) {
    if (!state.on) return nullptr;
    return index == 0 ? state.plane0 : state.plane1;
}
int wide_redirection_count() {
    return state.redirection_count;
}
// The index is not checked: it must lie from 0 to wide_redirection_count() - 1.
void wide_redirection(int index, int *x, int *y, int *mouse_mode) {
    const wide_redirection_record &r = state.redirections[index];
    *x = r.x;
    *y = r.y;
    *mouse_mode = r.mouse_mode;
}
// Rounds down to a multiple of 16, so up to 15 columns can remain right of the panel: a width of
// 853 gives 768, and 768 + 80 leaves 5.
int wide_panel_x() {
    return (state.width - PANEL_WIDTH) / 16 * 16;
}
int wide_panel_shift() {
    return state.on ? wide_panel_x() - CLASSIC_PANEL_X : 0;
}
int wide_status_width() {
    return state.on ? state.width : 0;
}

// With screen_size unset, a 1920 x 1080 window at scale 3 gives 640 x 360. Only the width of
// screen_size is tested for being unset.
void wide_wanted_size(int *width, int *height) {
    int w = screen_size[0], h = screen_size[1];
    if (w == 0) {
        wide_mode_output_size(&w, &h);
        // Without a usable window size, the classic size times the scale is put in, so the
        // division below brings it back to 320 x 200.
        if (w <= 0 || h <= 0) {
            w = window_scale * 320;
            h = window_scale * 200;
        }
        // Keeps the divisor at 1 or more.
        const int scale = window_scale > 0 ? window_scale : 1;
        w /= scale;
        h /= scale;
    }
    *width = std::clamp(w, WIDE_MIN_WIDTH, WIDE_MAX_WIDTH);
    *height = std::clamp(h, WIDE_MIN_HEIGHT, WIDE_MAX_HEIGHT);
}

// ---- the display plane -----------------------------------------------------------------------

void wide_surface_blit(const surface_view *v, int sx, int sy, int dx, int dy, int width,
                       int height) {
    surface_view src{};
    int ox = 0, oy = 0;
    // There is no display plane before the first entry. It outlives wide_mode_leave, so terrain
    // and zoom views can still be copied to it while the mode is off.
    if (!state.display || !blit_source(v, &src, &ox, &oy)) return;
    const span cols = blit_span(sx, dx, width, ox, src.width, state.width);
    // An axis with nothing left ends the blit before any row is marked as changed.
    if (cols.length < 1) return;
    const span rows = blit_span(sy, dy, height, oy, src.height, state.height);
    if (rows.length < 1) return;
    const surface_view dst = display_view();
    renderer_current->copy_rectangle(&dst, cols.destination, rows.destination, &src, cols.source,
                                     rows.source, cols.length, rows.length);
    // The range is inclusive, hence the - 1.
    note_changed_rows(rows.destination, rows.destination + rows.length - 1);
}

u8 *wide_display_take(int *width, int *height, int *first_row, int *last_row) {
    *width = state.width;
    *height = state.height;
    *first_row = state.changed_first;
    *last_row = state.changed_last;
    // First = height and last = -1 make the range empty, so rows are handed over once. The plane
    // itself still belongs to the mode, and the pointer holds only until the planes are remade or
    // released.
    state.changed_first = state.height;
    state.changed_last = -1;
    return state.display;
}

// ---- entering and leaving --------------------------------------------------------------------

wide_redraw_kind wide_mode_redraw_begin() {
    if (resizable_mode && state.redirection_count == 0) {
        int width = 0, height = 0;
        wide_wanted_size(&width, &height);
        // Saved on entry alone. On a later redraw the two records already name the planes, and
        // saving those would leave wide_mode_leave nothing classic to restore.
        if (!state.on) {
            state.saved_screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
            state.saved_background = dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE);
            state.saved_pointer_word = ds_read16(GAME_DRAWS_POINTER);
            // The present draws the pointer into the wide frame; the game stops drawing it.
            ds_write16(GAME_DRAWS_POINTER, 0);
        }
        // Planes left from an earlier stay in the mode are used again when the size is the same.
        if (!state.plane0 || state.width != width || state.height != height)
            allocate_planes(width, height);
        if (wide_debug()) std::fprintf(stderr, "map mode %dx%d\n", state.width, state.height);
        state.on = 1;
        // Written on every such redraw, not just on entry, because the records hold the height and
        // width, which a resize changes.
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, plane_record(HOST_BUFFER_WIDE_PLANE0));
        dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, plane_record(HOST_BUFFER_WIDE_PLANE1));
        return WIDE_REDRAW_CLEARED;
    }
    if (state.on && state.redirection_count != 0) return WIDE_REDRAW_REDIRECTED;
    // Reached when resizable_mode is no longer set while the mode is on: the planes keep their
    // size until the mode is left.
    if (state.on) return WIDE_REDRAW_CLEARED;
    return WIDE_REDRAW_PLAIN;
}

// The display plane is not touched; it gets the cleared pixels only when they are blitted.
void wide_planes_clear() {
    for (u16 number : {HOST_BUFFER_WIDE_PLANE0, HOST_BUFFER_WIDE_PLANE1}) {
        const surface_view v = plane_view(number);
        renderer_current->fill_rectangle(&v, 0, 0, state.width, state.height, 0);
    }
}

// Open redirections are dropped without popping them, since the records saved on entry replace
// whatever the pushes wrote.
void wide_mode_leave() {
    if (!state.on) return;
    state.redirection_count = 0;
    if (wide_debug()) std::fprintf(stderr, "map mode left\n");
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, state.saved_screen);
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, state.saved_background);
    // The pointer goes back inside the 320 x 200 screen.
    const u16 x = ds_read16(MOUSE_X), y = ds_read16(MOUSE_Y);
    // The word is compared unsigned, so a negative position also counts as too large and goes to
    // 0: FFFFh gives 0, 400 gives 319.
    if (x > 319) ds_write16(MOUSE_X, static_cast<i16>(x) < 0 ? 0 : 319);
    if (y > 199) ds_write16(MOUSE_Y, static_cast<i16>(y) < 0 ? 0 : 199);
    ds_write16(GAME_DRAWS_POINTER, state.saved_pointer_word);
    // Called while state.on is still 1, so wide_panel_shift still answers for the wide layout
    // during the call.
    wide_mode_leave_map_screen(state.width);
    state.on = 0;
}

// Leaving comes first so that the game's records stop naming the planes before they are freed. The
// reset comes last because it overwrites the plane pointers.
void wide_mode_release() {
    wide_mode_leave();
    release_planes();
    state = WIDE_MODE_START;
}

// ---- redirections ----------------------------------------------------------------------------

void wide_redirect_push(u16 x, u16 y, u16 width, u16 height, u16 flag) {
    // With the mode off or eight redirections in force the push is dropped, and the caller is not
    // told.
    if (!state.on || state.redirection_count >= WIDE_REDIRECTIONS_MAX) return;
    const int i = state.redirection_count;
    // Keeps the records as they are now, which for a nested push are those of the outer
    // redirection. The position is taken as signed: FFF0h puts the origin at -16.
    state.redirections[i] = {dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE),
                             dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE),
                             static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(flag)};
    // The second redirection (i = 1) gets 144 for its screen and 152 for its background.
    const u16 number = static_cast<u16>(HOST_BUFFER_REDIRECTED + 16 * i);
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {height, width, number, SURFACE_HOST_SEGMENT});
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE,
                      {height, width, static_cast<u16>(number + 8), SURFACE_HOST_SEGMENT});
    state.redirection_count = i + 1;
}

// Undoes the latest push first. After wide_mode_leave the mode is off, so the pops still due from
// an interrupted drawing do nothing.
void wide_redirect_pop() {
    if (!state.on || state.redirection_count == 0) return;
    const wide_redirection_record &r = state.redirections[--state.redirection_count];
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, r.screen);
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, r.background);
}

// ---- the side panel's surroundings and the menu bar ------------------------------------------

void status_panel_fill_rest(int x, int y, int width, int height, int origin_x) {
    // Must come before the casts to u16, which would turn a negative size into a huge one. At a
    // width of 320 the strip right of the panel is empty and ends here.
    if (width < 1 || height < 1) return;
    const dos_surface_value plane = plane_record(HOST_BUFFER_WIDE_PLANE0);
    // This word is itself the DS address of the pattern's surface record; 0 means there is no
    // pattern.
    const u16 pattern = ds_read16(BACKGROUND_PATTERN_SURFACE);
    if (pattern != 0)
        call_surface_blit_tiled(plane, dos_surface_read(DATA_SEGMENT, pattern), static_cast<u16>(x),
                                static_cast<u16>(y), static_cast<u16>(width),
                                static_cast<u16>(height), static_cast<u16>(origin_x), 0);
    else
        call_fill_rectangle(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(width), 0,
                            static_cast<u16>(height), plane);
}

void status_panel_fill_tiles() {
    if (!state.on) return;
    // The four registers are put back at the end, so the caller does not see what the drawing
    // calls leave in them.
    const u16 ax = cpu.AX, bx = cpu.BX, cx = cpu.CX, dx = cpu.DX;
    const int p = wide_panel_x(), e = wide_panel_shift();
    // Starts one column in, because column p holds the frame line. The tile origin moves by the
    // same shift as the panel.
    status_panel_fill_rest(p + 1, 200, PANEL_WIDTH - 1, state.height - 200, e);
    status_panel_fill_rest(p + PANEL_WIDTH, 8, state.width - p - PANEL_WIDTH, state.height - 8, e);
    // Continues the frame line by repeating its pixel from row 199; at a height of 200 there is no
    // row to fill.
    for (int row = 200; row < state.height; ++row) copy_plane0_pixel(p, 199, p, row, 1);
    cpu.AX = ax;
    cpu.BX = bx;
    cpu.CX = cx;
    cpu.DX = dx;
}

void wide_menu_bar_stretch(u16 show) {
    if (!state.on || state.redirection_count != 0) return;
    const u16 ax = cpu.AX;
    // Column 319 is the last of the classic bar, and its pixel fills each row from 320 to the
    // plane's edge.
    for (int row = 0; row < MENU_BAR_ROWS; ++row)
        copy_plane0_pixel(319, row, 320, row, state.width - 320);
    // The stretch changed plane 0 only, so the new part has to be copied to the display plane to
    // be seen.
    if (show != 0) {
        const surface_view plane = plane_view(HOST_BUFFER_WIDE_PLANE0);
        wide_surface_blit(&plane, 320, 0, 320, 0, state.width - 320, MENU_BAR_ROWS);
    }
    cpu.AX = ax;
}

// ---- picture loads ---------------------------------------------------------------------------

void screen_picture_name_note(u16 name) {
    // Room for 63 characters and the end mark; a longer path is cut there, before its base name is
    // looked for.
    char text[PICTURE_NAME_CHARS + 1];
    int length = 0, base = 0, dot = -1;
    for (u16 at = name; length < PICTURE_NAME_CHARS; at = static_cast<u16>(at + 1)) {
        char c = static_cast<char>(ds_read8(at));
        if (c == '\0') break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (is_separator(c)) {
            base = length + 1;
            dot = -1; // a dot in a folder name is no extension
        } else if (c == '.') {
            // The last dot wins: "A.B.PIK" gives "A.B".
            dot = length;
        }
        text[length++] = c;
    }
    const int end = dot >= 0 ? dot : length;
    int n = 0;
    for (int i = base; i < end; ++i) screen_picture_name[n++] = text[i];
    screen_picture_name[n] = '\0';
    if (std::getenv("KESTU_SCREEN_NAMES"))
        std::fprintf(stderr, "kestu: screen %s\n", screen_picture_name);
}

void picture_load_hook() {
    // Only a picture bound for a host plane while the mode is on has anything to leave.
    if (!state.on || cpu_stack16(LOADER_SURFACE_SEGMENT) != SURFACE_HOST_SEGMENT) return;
    const u16 number = cpu_stack16(LOADER_SURFACE_NUMBER);
    wide_mode_leave();
    // Bit 3 marks a redirection's background: 152 has it, 144 does not. Plane 1 is number 32,
    // without that bit, and needs its own test.
    const bool background =
        number == HOST_BUFFER_WIDE_PLANE1 || (number > 127 && (number & 8) != 0);
    // Read after the leave, when the records name the classic surfaces again.
    const dos_surface_value s =
        dos_surface_read(DATA_SEGMENT, background ? BACKGROUND_SURFACE : SCREEN_SURFACE);
    // Overwrites the argument on the stack in place, so the loader draws to the restored surface.
    dos_surface_write(cpu.SS, static_cast<u16>(cpu.SP + LOADER_SURFACE), s);
}
