// The wide map mode (planes, redirections, the display blit, the wide side panel and menu bar)
// and the wide view's fine zoom (the reduction, the margins, reduced objects). The mode runs for
// real on the vga renderer; the map screen's drawing around it is a recording stand-in.
#include "call_recorder.h"
#include "draw.h"
#include "glue_map_input.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_side_panel.h"
#include "glue_status_panel.h"
#include "glue_terrain_draw.h"
#include "headless_script.h"
#include "input_helpers.h"
#include "map_input.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "map_view_zoom.h"
#include "minimap.h"
#include "mouse.h"
#include "renderer.h"
#include "settings.h"
#include "side_panel.h"
#include "status_line.h"
#include "terrain_draw.h"
#include "top_line.h"
#include "unit_selection.h"
#include "wide_mode.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

using args = std::vector<u16>;

struct exit_called {
    int status;
};
// Throwing keeps the no-return promise without ending the test process: the code that asked for
// the exit never gets control back, and the status reaches the case's catch block.
[[noreturn]] void throw_exit(int status) {
    throw exit_called{status};
}
// Takes the two size arguments of the allocation hooks, so it can replace both the planes'
// allocator and the zoom buffer's.
void *no_memory(std::size_t, std::size_t) {
    return nullptr;
}

// The hook has no context argument, so the size it reports has to live outside the case. The size
// table writes both values before each redraw.
int output_w = 0, output_h = 0;
void fixed_output(int *w, int *h) {
    *w = output_w;
    *h = output_h;
}

class WideMode : public WorldTest {
  protected:
    // Stands in for the game functions around the mode and logs each call as text, the name
    // followed by its arguments, such as "map_view_centre_on 1 5 1".
    call_recorder fakes;

    void SetUp() override {
        WorldTest::SetUp();
        // The map is 10 columns by 7 rows. At 16 pixels a tile that is 160 x 112, smaller than the
        // 320 x 200 view of the zoom cases, and this is why those cases have margins to look at.
        world.map({"~~~~~~~~~~", "~pppppppp~", "~pppppppp~", "~:pppppp~~", "~pppppppp~",
                   "~pppppppp~", "~~~~~~~~~~"});
        // Globals that a case may change are handed to as_found before anything touches them.
        // set() also gives the starting value, while keep() leaves the present one in place.
        as_found.set(renderer_current, &renderer_vga_ops);
        as_found.keep(resizable_mode);
        as_found.keep(window_scale);
        as_found.keep(screen_size);
        as_found.keep(wide_mode_allocate);
        as_found.keep(map_view_zoom_allocate);
        as_found.keep(wide_mode_output_size);
        as_found.keep(machine_exit_hook);
        as_found.keep(map_view_needs);
        as_found.set(wide_view_zoom, 0);
        as_found.set(wide_view_tile_size, 16);
        fakes.take("map_screen_redraw_panels", 0);
        // The fields run height, width, offset, segment. These two classic records are what
        // entering saves, so the cases that leave the mode compare with exactly these numbers.
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {200, 320, 0, 0xA000});
        dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, {200, 320, 0, 0x6000});
    }
    void TearDown() override {
        // The planes and the zoom buffers go with the case that made them, on its renderer.
        wide_mode_release();
        map_view_zoom_release();
        WorldTest::TearDown();
    }

    // The first whole redraw in a resizable window of that plane size.
    void enter(int w, int h) {
        // The mode is entered inside the redraw, so the setting and the size must be in place
        // before the call. With 0, 0 the size comes from the window's output size and scale
        // instead.
        resizable_mode = 1;
        screen_size[0] = w;
        screen_size[1] = h;
        call_screen_redraw_all();
    }
    // Plane 0 belongs to the screen record and plane 1 to the background record. Rows are as long
    // as the current plane width and nothing checks the range, so a caller must keep x and y
    // inside the size given to enter().
    u8 &plane(int index, int x, int y) {
        return wide_plane(index)[static_cast<std::size_t>(y) * wide_plane_width() + x];
    }
    // The display buffer shares the planes' row length but is separate memory: a pixel written to
    // plane 0 shows up here after a blit.
    u8 &display(int x, int y) {
        return wide_mode_state.display[static_cast<std::size_t>(y) * wide_plane_width() + x];
    }
    // Compares field by field, so a failure tells which part of the record is wrong.
    void expect_record(u16 record, const dos_surface_value &v) {
        const dos_surface_value s = dos_surface_read(DATA_SEGMENT, record);
        EXPECT_EQ(s.height, v.height);
        EXPECT_EQ(s.width, v.width);
        EXPECT_EQ(s.offset, v.offset);
        EXPECT_EQ(s.segment, v.segment);
    }
};

// ---------------------------------------------------------------------------------------------
// Sizes, entering and leaving

TEST_F(WideMode, TheWindowGivesThePlaneSizeAndThePanelPlace) {
    // The first three numbers after the name are the input; w, h, panel and shift are what the
    // mode must make of them.
    struct row {
        const char *name;
        int output_w, output_h, scale;
        int w, h, panel, shift;
    };
    // Sizes are output divided by scale, rounded down: 1024 / 3 = 341, and 4700 / 3 = 1566 is cut
    // to 1536. 900 / 3 = 300 is raised to 320 and 500 / 3 = 166 to 200. The panel places fit the
    // width less 80, rounded down to a multiple of 16: 335 gives 255, so 240, and 336 gives 256.
    // The shift is the distance from the classic 240.
    const row rows[] = {
        {"1024 x 768 at scale 3", 1024, 768, 3, 341, 256, 256, 16},
        {"W 335 keeps the panel at 240", 1005, 600, 3, 335, 200, 240, 0},
        {"W 336 moves it to 256", 1008, 600, 3, 336, 200, 256, 16},
        {"narrower than 960 stays 320 wide", 900, 500, 3, 320, 200, 240, 0},
        {"a very tall window is cut at 1536", 960, 4700, 3, 320, 1536, 240, 0},
    };
    wide_mode_output_size = fixed_output;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        output_w = r.output_w;
        output_h = r.output_h;
        window_scale = r.scale;
        // Zeros leave the choice to the output size hook. The mode stays on between rows, so later
        // rows also test the change from one size to the next.
        enter(0, 0);
        EXPECT_EQ(wide_mode_is_on(), 1);
        EXPECT_EQ(wide_plane_width(), r.w);
        EXPECT_EQ(wide_plane_height(), r.h);
        EXPECT_EQ(wide_panel_x(), r.panel);
        EXPECT_EQ(wide_panel_shift(), r.shift);
        // The side panel's own shift has to agree with the mode's, or its drawing and its place
        // would drift apart.
        EXPECT_EQ(side_panel_shift(), r.shift);
    }
}

TEST_F(WideMode, EnteringSavesTheScreenAndAnUnchangedSizeKeepsThePlanes) {
    // A value other than the 0 that entering writes, so that the restore on leaving can be seen.
    ds_write16(GAME_DRAWS_POINTER, 0xFFFF);
    enter(400, 300);
    // Segment 0xFFFF marks a host buffer and the offset picks which one: 16 is plane 0, 32 is
    // plane 1.
    expect_record(SCREEN_SURFACE, {300, 400, 16, 0xFFFF});
    expect_record(BACKGROUND_SURFACE, {300, 400, 32, 0xFFFF});
    EXPECT_EQ(ds_read16(GAME_DRAWS_POINTER), 0);
    EXPECT_EQ(fakes.count("map_screen_redraw_panels"), 1u);
    // Every row of a new display plane counts as changed.
    int w, h, first, last;
    // Taking the changed rows also empties the range, which the second take further down relies
    // on.
    wide_display_take(&w, &h, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 299);
    // The address is kept to show that a redraw at the same size allocates nothing new. The marks
    // sit inside plane 0 and in the very last pixel of plane 1, so a clear that stops short is
    // noticed.
    u8 *const before = wide_plane(0);
    plane(0, 10, 10) = 7;
    plane(1, 399, 299) = 8;
    call_screen_redraw_all();
    EXPECT_EQ(wide_plane(0), before);
    EXPECT_EQ(plane(0, 10, 10), 0); // still cleared
    EXPECT_EQ(plane(1, 399, 299), 0);
    wide_display_take(&w, &h, &first, &last);
    EXPECT_LT(last, first); // the changed rows were kept (empty)
    // Leaving restores the records and the pointer word.
    wide_mode_leave();
    EXPECT_EQ(wide_mode_is_on(), 0);
    expect_record(SCREEN_SURFACE, {200, 320, 0, 0xA000});
    expect_record(BACKGROUND_SURFACE, {200, 320, 0, 0x6000});
    EXPECT_EQ(ds_read16(GAME_DRAWS_POINTER), 0xFFFF);
    EXPECT_EQ(wide_plane_width(), 400); // kept while off
}

TEST_F(WideMode, NoMemoryForThePlanesEndsTheRun) {
    // Both hooks go in before enter(), because the planes are allocated there. Width and height
    // differ, so the message would also show them swapped.
    wide_mode_allocate = no_memory;
    machine_exit_hook = throw_exit;
    testing::internal::CaptureStderr();
    // Stays -1 if the exit hook is not reached, which makes the status check fail.
    int status = -1;
    try {
        enter(402, 301);
    } catch (const exit_called &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestu: no memory for a 402x301 screen\n");
}

TEST_F(WideMode, LeavingPutsThePointerAndTheViewBackOnTheClassicScreen) {
    struct row {
        u16 x, y, x_after, y_after;
    };
    // The words are read as signed: 0xFFFD is -3 and goes to 0, and 0xFFFF is -1 and does the
    // same. Past the other edge, 500 is held to 319 and 250 to 199, while values already on the
    // classic screen stay as they are.
    for (const row r :
         {row{500, 20, 319, 20}, row{0xFFFD, 250, 0, 199}, row{100, 0xFFFF, 100, 0}}) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        // Each row enters again because leaving ended the mode. The mouse and view words are
        // written afterwards, so that leaving is what corrects them.
        enter(400, 300);
        ds_write16(MOUSE_X, r.x);
        ds_write16(MOUSE_Y, r.y);
        // 320 and 400 are widths of the wide layout; leaving must bring back 240 for the view and
        // 320 for the status area.
        map_view_set_word(MAP_VIEW_PIXEL_WIDTH_WORD, 320);
        ds_write16(STATUS_AREA_WIDTH, 400);
        ds_write16(STATUS_AREA_X, 0);
        wide_mode_leave();
        EXPECT_EQ(ds_read16(MOUSE_X), r.x_after);
        EXPECT_EQ(ds_read16(MOUSE_Y), r.y_after);
        EXPECT_EQ(map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD), 240);
        EXPECT_EQ(map_view_word(MAP_VIEW_PIXEL_HEIGHT_WORD), 192);
        EXPECT_EQ(ds_read16(STATUS_AREA_WIDTH), 320);
    }
}

TEST_F(WideMode, APictureLoadIntoAPlaneLeavesTheMode) {
    struct row {
        u16 number;
        u16 restored_segment;
    };
    // 16 and 32 are the planes' own numbers, 128 and 136 those of the first redirection. In both
    // pairs the lower number stands for the screen, restored to 0xA000, and the higher for the
    // background, restored to 0x6000.
    for (const row r : {row{32, 0x6000}, row{136, 0x6000}, row{16, 0xA000}, row{128, 0xA000}}) {
        SCOPED_TRACE(r.number);
        enter(400, 300);
        // The hook finds the target record on the emulated stack at SP + 6, so SP is set first and
        // the record is written relative to it. The checks read the same place again, since the
        // hook must rewrite the caller's record as well as leave the mode.
        cpu.SP = STACK_TOP;
        dos_surface_write(cpu.SS, static_cast<u16>(cpu.SP + 6), {300, 400, r.number, 0xFFFF});
        picture_load_hook();
        EXPECT_EQ(wide_mode_is_on(), 0);
        EXPECT_EQ(dos_surface_read(cpu.SS, static_cast<u16>(cpu.SP + 6)).segment,
                  r.restored_segment);
        EXPECT_EQ(dos_surface_read(cpu.SS, static_cast<u16>(cpu.SP + 6)).width, 320);
    }
}

// ---------------------------------------------------------------------------------------------
// Redirections and the display blit

TEST_F(WideMode, TheNinthPushDoesNothingAndThePopsUnwindToTheStart) {
    enter(400, 300);
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    // There is room for eight entries. Each push uses its index as x origin, and the ninth must
    // change neither the count nor the records.
    for (int i = 0; i < 9; ++i) wide_redirect_push(static_cast<u16>(i), 0, 320, 200, 1);
    EXPECT_EQ(wide_redirection_count(), 8);
    // Entry i has the numbers 128 + 16 * i for the screen and 136 + 16 * i for the background, so
    // the eighth, i = 7, gives 240 and 248.
    expect_record(SCREEN_SURFACE, {200, 320, 128 + 16 * 7, 0xFFFF});
    expect_record(BACKGROUND_SURFACE, {200, 320, 136 + 16 * 7, 0xFFFF});
    // Nine pops against eight entries: the last finds nothing to undo and must leave the count at
    // 0 and the screen record as it was before the first push.
    for (int i = 0; i < 9; ++i) wide_redirect_pop();
    EXPECT_EQ(wide_redirection_count(), 0);
    expect_record(SCREEN_SURFACE, screen);
    // A redirected drawing lands at the entry's origin.
    wide_redirect_push(16, 8, 320, 200, 0);
    surface_view v{};
    surface_view_read(&v, DATA_SEGMENT, SCREEN_SURFACE);
    // With the origin at (16, 8), pixel (240, 0) of the redirected surface is plane pixel (256,
    // 8).
    renderer_current->set_pixel(&v, 240, 0, 9);
    EXPECT_EQ(plane(0, 256, 8), 9);
    wide_redirect_pop();
}

TEST_F(WideMode, BlitCasesClipToTheSourceAndThePlane) {
    enter(400, 300);
    // The pattern runs from 1 to 200 and has no 0, so a 0 in the display means that the blit did
    // not write there.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) plane(0, x, y) = static_cast<u8>(1 + (x + y) % 200);
    surface_view p0{};
    surface_view_from(&p0, {300, 400, HOST_BUFFER_WIDE_PLANE0, 0xFFFF});
    struct row {
        const char *name;
        int sx, sy, dx, dy, w, h;
        int x0, y0, x1, y1; // expected written rectangle (inclusive), x1 < x0: nothing
        int source_x0;      // the source column that lands at x0
    };
    // In the first row ten of the 30 columns lie left of the source, so the copy starts at 20 + 10
    // = 30, is 20 wide and ends at 49. In the second, 380 + 50 passes the width 400 and the copy
    // ends at 399. The last row has x1 below x0 to say that nothing is written.
    const row rows[] = {
        {"sx -10: from column 0 to dx + 10, 10 narrower", -10, 0, 20, 5, 30, 2, 30, 5, 49, 6, 0},
        {"cut at W", 380, 0, 380, 0, 50, 1, 380, 0, 399, 0, 380},
        {"cut at H", 0, 290, 0, 290, 4, 50, 0, 290, 3, 299, 0},
        {"rows below H copy nothing", 0, 0, 0, 300, 4, 4, 1, 0, 0, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::fill(wide_mode_state.display, wide_mode_state.display + 400 * 300, 0);
        int w, h, first, last;
        // Empties the changed rows left by the entry or the row before, so the take after the blit
        // reports this blit alone.
        wide_display_take(&w, &h, &first, &last);
        wide_surface_blit(&p0, r.sx, r.sy, r.dx, r.dy, r.w, r.h);
        wide_display_take(&w, &h, &first, &last);
        if (r.x1 < r.x0) {
            EXPECT_LT(last, first);
            continue;
        }
        EXPECT_EQ(first, r.y0);
        EXPECT_EQ(last, r.y1);
        // The source row is the distance from dy plus the source start, with a negative start
        // counted as 0. For the third row that is 290 - 290 + 290 = 290.
        EXPECT_EQ(display(r.x0, r.y0), plane(0, r.source_x0, r.y0 - r.dy + std::max(r.sy, 0)));
        EXPECT_NE(display(r.x1, r.y1), 0);
        // Looks one pixel outside the written rectangle on both sides. The conditions keep the
        // index in the same row, as x0 - 1 or x1 + 1 would otherwise land in a neighbouring row.
        if (r.x0 > 0) {
            EXPECT_EQ(display(r.x0 - 1, r.y0), 0);
        }
        if (r.x1 < 399) {
            EXPECT_EQ(display(r.x1 + 1, r.y0), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The side panel, the menu bar and the mouse areas

TEST_F(WideMode, ThePanelsSurroundingsAndTheMenuBarReachThePlaneEdges) {
    enter(410, 300); // P 320, e 80
    ds_write16(BACKGROUND_PATTERN_SURFACE, 0);
    // 77 marks what the fill has not touched; with the pattern word at 0 the filled areas come out
    // as 0.
    std::fill(wide_plane(0), wide_plane(0) + 410 * 300, 77);
    // The last classic pixel of the frame line, and below it one value per row in the last classic
    // menu bar column. They are the sources that the fill and the stretch have to continue.
    plane(0, 320, 199) = 5;
    for (int r = 0; r < 7; ++r) plane(0, 319, r) = static_cast<u8>(r + 1);
    status_panel_fill_tiles();
    EXPECT_EQ(plane(0, 321, 200), 0); // the panel's body below row 199
    EXPECT_EQ(plane(0, 400, 8), 0);   // the strip right of the panel
    EXPECT_EQ(plane(0, 409, 299), 0);
    EXPECT_EQ(plane(0, 400, 7), 77);   // the menu bar's rows stay
    EXPECT_EQ(plane(0, 321, 199), 77); // the classic panel stays
    EXPECT_EQ(plane(0, 320, 299), 5);  // the left frame line continues down
    int w, h, first, last;
    // Drops the rows changed so far, so the next take shows rows 0 to 6 from the stretch and
    // nothing else.
    wide_display_take(&w, &h, &first, &last);
    // Copies column 319 out to the right edge of the plane. With 1 the rows also reach the
    // display, which is why both buffers are checked.
    wide_menu_bar_stretch(1);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(plane(0, 409, r), r + 1) << r;
        EXPECT_EQ(display(409, r), r + 1) << r;
    }
    EXPECT_EQ(plane(0, 409, 7), 77);
    wide_display_take(&w, &h, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 6);
    // Under a redirection the bar is left alone.
    wide_redirect_push(0, 0, 320, 200, 0);
    // Were the bar stretched now, 50 would reach column 409. It must still hold the 1 from the
    // first stretch.
    plane(0, 319, 0) = 50;
    wide_menu_bar_stretch(0);
    EXPECT_EQ(plane(0, 409, 0), 1);
    wide_redirect_pop();
}

TEST_F(WideMode, MouseAreasAndMinimapClicksFollowThePanel) {
    enter(341, 256); // P 256, e 16
    // A half-open test: the left and top edges are inside, x + width and y + height are outside.
    // The area limits in the table below depend on this.
    fakes.take("mouse_in_rectangle", 4, [](const args &a) {
        const i16 x = mouse_record_x(), y = mouse_record_y();
        return static_cast<u32>(x >= a[0] && x < a[0] + a[2] && y >= a[1] && y < a[1] + a[3]);
    });
    map_view_set_word(MAP_VIEW_PIXEL_WIDTH_WORD, 256);
    map_view_set_word(MAP_VIEW_PIXEL_HEIGHT_WORD, 248);
    struct row {
        i16 x, y;
        u16 area;
    };
    // Panel positions are the classic ones plus the shift of 16. The minimap therefore starts at
    // column 268, with 267 still outside, and still answers at column 323 and row 47.
    for (const row r : {row{16 + 251, 20, 0}, row{16 + 252, 20, 2}, row{16 + 307, 47, 2},
                        row{100, 8, 1}, row{16 + 241, 255, 3}, row{16 + 241, 49, 0}}) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        ds_write16(MOUSE_RECORD_X, static_cast<u16>(r.x));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>(r.y));
        EXPECT_EQ(call_mouse_screen_area(), r.area);
    }
    fakes.take("map_view_centre_on", 3);
    ds_write16(MOUSE_RECORD_RELEASED, 1);
    ds_write16(MINIMAP_ORIGIN_X, 0);
    ds_write16(MINIMAP_ORIGIN_Y, 0);
    map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 4);
    map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 3);
    ds_write16(MOUSE_RECORD_X, 16 + 252); // tile 0, kept off the edge
    ds_write16(MOUSE_RECORD_Y, 47);       // far below the map
    // The centre is kept one tile inside the 10 x 7 map, so column 0 becomes 1 and a row past the
    // end becomes 5.
    call_minimap_handle_click();
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              std::vector<std::string>{"map_view_centre_on 1 5 1"});
}

// ---------------------------------------------------------------------------------------------
// The fine zoom

TEST(WideZoomMapping, DestinationPixelsTakeEvenlySpreadSourcePixels) {
    // The values fit p * 15 / 11 rounded to the nearest whole number, which ties both ends of the
    // tile together: p = 7 gives 9.55, so 10, and p = 11 gives 15.
    const int twelve[] = {0, 1, 3, 4, 5, 7, 8, 10, 11, 12, 14, 15};
    for (int p = 0; p < 12; ++p) EXPECT_EQ(map_view_zoom_source(p, 12), twelve[p]) << p;
    // Every fine size maps a tile's first and last pixel to the 16-pixel tile's, also left of
    // the origin.
    for (int t : {14, 12, 10, 6}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(map_view_zoom_source(t, t), 16);
        EXPECT_EQ(map_view_zoom_source(t - 1, t), 15);
        // Left of the origin the tile number must round down. Pixel -1 is the last pixel of tile
        // -1, so it maps to -16 + 15 = -1; rounding towards zero would put it in tile 0.
        EXPECT_EQ(map_view_zoom_source(-1, t), -1);
        EXPECT_EQ(map_view_zoom_source(-t, t), -16);
    }
}

class WideZoom : public WideMode {
  protected:
    void SetUp() override {
        WideMode::SetUp();
        enter(400, 208); // the view: 320 x 200 pixels
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 5);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 3);
        // The full-size pass paints each buffer pixel with its column.
        fakes.take("map_view_draw_terrain_rect", 5, [](const args &) {
            if (zoom_full_size_pass == 0) return 0u;
            i32 pitch = 0;
            u8 *b = map_view_terrain_buffer(&pitch);
            const dos_surface_value bg = dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE);
            // During the pass the background record must point to the terrain buffer and the
            // layout must give 16-pixel tiles, whatever size the view has. Both are checked here
            // because they are put back once the pass is over.
            EXPECT_EQ(bg.offset, HOST_BUFFER_TERRAIN);
            call_map_view_layout();
            EXPECT_EQ(map_view_word(MAP_VIEW_TILE_WIDTH), 16);
            // The column is stored in a byte and wraps at 256, so comparisons further right have
            // to mask the expected column too.
            for (int y = 0; y < bg.height; ++y)
                for (int x = 0; x < bg.width; ++x) b[y * pitch + x] = static_cast<u8>(x);
            return 0u;
        });
    }
    // The zoom step goes to the view's word and to the setting, and the tile size is set beside
    // them. Callers pass pairs that belong together, such as step 1 with 8, 10 or 12 pixels.
    void fine(i16 zoom, i16 tile) {
        map_view_set_word(MAP_VIEW_ZOOM, zoom);
        wide_view_zoom = zoom;
        wide_view_tile_size = tile;
    }
};

TEST_F(WideZoom, TheTerrainIsReducedFromTheFullSizeBuffer) {
    fine(1, 12);
    map_view_draw_terrain_zoomed(1, 1, 8, 0, 5);
    i32 pitch = 0;
    ASSERT_NE(map_view_terrain_buffer(&pitch), nullptr);
    // 320 pixels in 12-pixel tiles need 27 tiles, rounded up, so the pitch is 27 * 16 + 32 = 464.
    EXPECT_EQ(pitch, (12 + 320 - 1) / 12 * 16 + 32);
    // The pass flag and the background record must both be back, or later drawing would go on into
    // the terrain buffer.
    EXPECT_EQ(zoom_full_size_pass, 0);
    expect_record(BACKGROUND_SURFACE, {208, 400, 32, 0xFFFF});
    // The map is smaller than the view: its margin is part of the reduced rectangle.
    const int mx = map_view_word(MAP_VIEW_MARGIN_X);
    ASSERT_GT(mx, 0);
    const int twelve[] = {0, 1, 3, 4, 5, 7, 8, 10, 11, 12, 14, 15};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(plane(1, j, 0), twelve[j]) << j;
    EXPECT_EQ(plane(1, 12, 0), 16);
    // Pixel 319 is pixel 7 of tile 26, so its source column is 26 * 16 + 10 = 426, stored as 170
    // in a byte.
    EXPECT_EQ(plane(1, 319, 0), map_view_zoom_source(319, 12) & 0xFF);
    EXPECT_EQ(plane(1, 320, 0), 0); // the panel's columns are not the view's
}

TEST_F(WideZoom, OnlyFineSizesUseTheZoomAndAResizeMakesANewBuffer) {
    // The counting lambda has no captures, so it can reach only a static counter. The separate
    // assignment resets it when the case runs more than once in a process.
    static int zoomed = 0;
    zoomed = 0;
    map_view_needs.map_view_draw_terrain_zoomed = [](i16, i16, i16, i16, i16) { ++zoomed; };
    struct row {
        i16 zoom, tile;
        int zoomed;
    };
    // A tile size of 16 shifted right by the zoom step takes the ordinary path: 16, 8, 4 and 2 for
    // steps 0 to 3. The sizes 14, 12, 10 and 6 go through the zoom.
    for (const row r : {row{0, 16, 0}, row{1, 8, 0}, row{2, 4, 0}, row{3, 2, 0}, row{0, 14, 1},
                        row{1, 12, 1}, row{1, 10, 1}, row{2, 6, 1}}) {
        SCOPED_TRACE(r.tile);
        zoomed = 0;
        fakes.calls.clear();
        fine(r.zoom, r.tile);
        call_map_view_draw_terrain(1, 1, 8, 0, 5);
        EXPECT_EQ(zoomed, r.zoomed);
        // One path excludes the other: the rectangle is drawn directly once, or not at all when
        // the zoom took over.
        EXPECT_EQ(fakes.count("map_view_draw_terrain_rect"), r.zoomed ? 0u : 1u);
    }
    map_view_needs = map_view_needs_default;
    fine(1, 12);
    map_view_draw_terrain_zoomed(1, 1, 8, 0, 5);
    i32 pitch = 0;
    map_view_terrain_buffer(&pitch);
    EXPECT_EQ(pitch, 27 * 16 + 32);
    enter(480, 208);
    map_view_draw_terrain_zoomed(1, 1, 8, 0, 5);
    map_view_terrain_buffer(&pitch);
    // At width 480 the view is 400 pixels wide. That takes 34 tiles, so the pitch grows from 464
    // to 576.
    EXPECT_EQ(pitch, (12 + 400 - 1) / 12 * 16 + 32);
    // No memory for a new buffer ends the run.
    enter(400, 208);
    // The view has just changed size, so the next zoomed drawing has to ask for a buffer and meets
    // the failing allocator.
    map_view_zoom_allocate = no_memory;
    machine_exit_hook = throw_exit;
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        map_view_draw_terrain_zoomed(1, 1, 8, 0, 5);
    } catch (const exit_called &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestu: no memory for the zoomed view\n");
}

TEST_F(WideZoom, MarginTilesShowOceanSeaLaneOrUnexplored) {
    fine(0, 16);
    // The first tile and margin words read further down come from this layout, so it has to run
    // before them.
    call_map_view_layout();
    // The stand-ins paint the kind's block: terrain kind k in colour k, the unexplored 149.
    auto paint = [](u8 colour) {
        surface_view bg{};
        surface_view_read(&bg, DATA_SEGMENT, BACKGROUND_SURFACE);
        const int w = map_view_word(MAP_VIEW_TILE_WIDTH), h = map_view_word(MAP_VIEW_TILE_HEIGHT);
        // The tile is given by its centre column and bottom row. A 16-pixel tile centred on column
        // 8 with bottom row 15 therefore starts at (0, 0).
        renderer_current->fill_rectangle(&bg, ds_read16(TILE_CENTRE_COLUMN) - w / 2,
                                         ds_read16(TILE_BOTTOM_ROW) - h + 1, w, h, colour);
    };
    fakes.take("map_tile_draw_terrain_sprite", 0,
               [paint](const args &a) {
                   paint(static_cast<u8>(a[0]));
                   return 0u;
               },
               {"ax"});
    fakes.take("map_tile_draw_phys0_sprite", 0,
               [paint](const args &a) {
                   paint(static_cast<u8>(a[0]));
                   return 0u;
               },
               {"ax"});
    // Nation 0 has seen the left half of the map.
    world.visibility({"1111100000", "1111100000", "1111100000", "1111100000", "1111100000",
                      "1111100000", "1111100000"});
    const i16 fx = map_view_word(MAP_VIEW_FIRST_X), fy = map_view_word(MAP_VIEW_FIRST_Y);
    const i16 mx = map_view_word(MAP_VIEW_MARGIN_X), my = map_view_word(MAP_VIEW_MARGIN_Y);
    ASSERT_GT(mx, 0);
    ASSERT_GT(my, 0);
    // Margins count in tiles, so map tile (k, j) lies k - fx + mx tiles from the plane's left
    // edge. The sample is taken 3 pixels inside the tile, clear of its border.
    auto kind_at = [&](i16 k, i16 j) {
        return plane(1, (k - fx + mx) * 16 + 3, (j - fy + my) * 16 + 3);
    };
    struct row {
        const char *name;
        u8 seen_mask;
        u16 large;
        i16 k, j;
        u8 colour;
    };
    // The colours fit a margin tile that follows the nearest tile of the drawn rectangle, columns
    // 1 to 8 and rows 1 to 5. (-1, 3) follows the sea lane at (1, 3), and (9, 2) follows (8, 2),
    // which lies in the unseen half.
    const row rows[] = {
        {"left of a seen plains tile: ocean", 0x10, 0, 0, 1, 25},
        {"left of a seen sea lane: sea lane", 0x10, 0, -1, 3, 26},
        {"right of an unseen tile: unexplored", 0x10, 0, 9, 2, 149},
        {"below the map, unseen column", 0x10, 0, 7, 7, 149},
        {"reveal-all: everything seen", 0x00, 0, 9, 2, 25},
        {"a large map: always ocean", 0x10, 1, -1, 3, 25},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the previous row's margins, so a tile that is not painted this time shows 0
        // instead of an old colour.
        std::fill(wide_plane(1), wide_plane(1) + 400 * 208, 0);
        ds_write8(TILE_SEEN_MASK, r.seen_mask);
        ds_write16(MAP_LARGE_MAP, r.large);
        map_view_fill_margins(1, 1, 8, 5);
        EXPECT_EQ(kind_at(r.k, r.j), r.colour);
        EXPECT_EQ(kind_at(4, 3), 0); // the drawn rectangle is left alone
    }
    ds_write16(MAP_LARGE_MAP, 0);
}

TEST_F(WideZoom, AReducedUnitKeepsOnlyThePixelsItDrew) {
    fine(1, 12);
    call_map_view_layout();
    const i16 unit = world.unit(0, 0, 3, 3);
    fakes.take("unit_draw_direct", 3,
               [](const args &a) {
                   surface_view v{};
                   surface_view_read(&v, DATA_SEGMENT, SCREEN_SURFACE);
                   // The recorder lists the registers first and the stack arguments after them, so
                   // x is a[2] from bx and y is a[5], the third stack word. The block is a solid
                   // 16 x 16.
                   renderer_current->fill_rectangle(&v, a[2], a[5], 16, 16, 9);
                   return 0u;
               },
               {"ax", "dx", "bx"});
    std::fill(wide_plane(0), wide_plane(0) + 400 * 208, 0);
    map_sprite_draw_reduced(0, static_cast<u16>(unit), 0, 100, 50,
                            dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    EXPECT_EQ(fakes.count("unit_draw_direct"), 2u);
    expect_record(SCREEN_SURFACE, {208, 400, 16, 0xFFFF});
    // The window reaches two pixels past the expected 12 x 12 block on each side. A block left at
    // 16 pixels, or a painted background around it, would be caught.
    for (int y = 48; y < 64; ++y)
        for (int x = 98; x < 114; ++x) {
            const bool inside = x >= 100 && x < 112 && y >= 50 && y < 62;
            EXPECT_EQ(plane(0, x, y), inside ? 9 : 0) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------------------------
// A scripted turn: the script runner's keys reach the map screen's input loop through the
// machine (key queue, interrupt 9, the BIOS buffer) under the virtual clock, in both layouts.

TEST_F(WideMode, AScriptedTurnMovesTheUnitInBothLayouts) {
    const far_pointer bar = far_make(0x8800, 0); // an empty menu bar: no menu chosen
    mem_fill(0x8800, 0, 0, 64);
    ds_write_far(TOP_LINE_MENU_BAR_FORM, bar);
    for (const char *name : {"music_update", "mouse_poll", "mouse_reset_events", "map_cursor_blink",
                             "status_expire", "orders_menu_update", "top_line_redraw"})
        fakes.take(name, 0);
    // These checks answer 0, so no click or hotkey is taken by a form and the keys go on to the
    // map.
    for (const char *name :
         {"form_check_click", "form_check_menu_hotkey", "form_check_option_hotkey"})
        fakes.take(name, 2, nullptr, {"ax"});
    fakes.take("form_item_pull_down", 2);
    fakes.take("wait_for_next_tick", 0, nullptr, {"ax", "dx"});
    fakes.take("selected_unit_move_by", 2);
    // Ticks follow the virtual clock at 61 a second, so a script wait of 0.1 seconds is 6 ticks
    // and takes no real time.
    fakes.take("clock_ticks", 0,
               [](const args &) { return static_cast<u32>(virtual_clock_ms * 61 / 1000); });
    // The classic layout goes first, because entering the wide mode lasts until the case is torn
    // down.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "classic");
        if (wide) enter(400, 208);
        // Drops the calls of the layout before, as the move list is compared as a whole.
        fakes.calls.clear();
        const i16 u = world.unit(0, 0, 3, 3);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, u);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
        map_screen_set_word(MAP_GAME_GOES_ON, 1);
        // Marks that tell the frames apart: the VGA frame's, and the display plane's in both
        // corners; the shot is taken at the script's first step.
        mem_write8(0xA000, 10 * 320 + 10, 0x11);
        if (wide) {
            display(10, 10) = 0x3C;
            display(399, 207) = 0x5A;
        }
        {
            // The runner lives in a block of its own, so that it is gone before the second layout
            // starts another. The shot comes ahead of the keys, while the marks are still
            // untouched.
            headless_script run("shot layout\nwait 0.1\nkey Right\nwait 0.1\nkey Down\n");
            // One pass of the input loop for each key: first Right, then Down.
            call_map_process_input();
            call_map_process_input();
            // What the window shows: the VGA frame, or in the wide mode the display plane.
            bmp_image shot;
            ASSERT_TRUE(run.shot("layout", shot));
            EXPECT_EQ(shot.width, wide ? 400 : 320);
            EXPECT_EQ(shot.height, wide ? 208 : 200);
            // In the wide layout the VGA frame still holds 0x11 at the same place, so a shot taken
            // from the wrong buffer would fail here.
            EXPECT_EQ(region_count(shot, {10, 10, 1, 1}, wide ? 0x3C : 0x11), 1);
            if (wide) {
                EXPECT_EQ(region_count(shot, {399, 207, 1, 1}, 0x5A), 1);
            }
        }
        EXPECT_EQ(
            fakes.calls_of("selected_unit_move_by"),
            (std::vector<std::string>{"selected_unit_move_by 1 0", "selected_unit_move_by 0 1"}));
        // DS:5390h and DS:5392h: still moving the same unit.
        EXPECT_EQ(ds_read16(0x5390), MAP_MODE_MOVE);
        EXPECT_EQ(static_cast<i16>(ds_read16(0x5392)), u);
        EXPECT_EQ(wide_mode_is_on(), wide ? 1 : 0);
    }
}

} // namespace
