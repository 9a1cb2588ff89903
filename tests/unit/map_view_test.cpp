// The map view: layout arithmetic, terrain composition, the minimap, and units, villages and
// colonies on the map, drawn through a recording renderer over small hand-built worlds.
#include "call_recorder.h"
#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_map_objects.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_minimap.h"
#include "glue_terrain_draw.h"
#include "map.h"
#include "map_layers.h"
#include "map_objects.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "minimap.h"
#include "names.h"
#include "recording_renderer.h"
#include "sprite.h"
#include "surface.h"
#include "terrain_draw.h"
#include "terrain_tile.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Segment numbers, each a step of 16 bytes, so 0x4000 to 0x5000 leaves the screen 65536 bytes for
// its 320 x 200 = 64000 pixels. The background's 240 x 192 = 46080 follow from 0x5000, well short
// of the sheet at 0x9000. A larger surface needs these moved apart.
constexpr u16 SCREEN_PIXELS = 0x4000;
constexpr u16 BACKGROUND_PIXELS = 0x5000;
constexpr u16 SHEET_SEGMENT = 0x9000;
constexpr u16 FONT_SEGMENT = 0x9800;

// A world of any size: sea lane on the outer ring, plains inside.
map_art plain_world(int width, int height) {
    map_art art;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? ':' : 'p';
        art.push_back(row);
    }
    return art;
}

// Sets up surfaces, sprite sheets, fonts and colours in emulated memory, so that a test can read
// drawing back either as pixels in the screen segment or as the text lines of a
// recording_renderer. The renderer, the window hooks and the fine zoom values are C++ globals that
// outlast a test, which is why SetUp saves or resets them and TearDown puts them back. Tests build
// their world first and then call view(), because the layout depends on the map's size.
class MapViewTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        saved_renderer = renderer_current;
        renderer_current = &renderer_vga_ops;
        // The surface fields go in as height, width, offset and segment, so the 200 comes before
        // the 320.
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, SCREEN_PIXELS});
        dos_surface_write(cpu.DS, BACKGROUND_SURFACE, {192, 240, 0, BACKGROUND_PIXELS});
        // One fake sheet serves all three pointers. The recorded operations still tell them apart,
        // since terrain tiles are noted with T and sprites with S.
        const far_pointer sheet = fake_sprite_sheet(SHEET_SEGMENT, 160);
        ds_write_far(PHYS0_SHEET, sheet);
        ds_write_far(ICONS_SHEET, sheet);
        ds_write_far(TERRAIN_TILES, sheet);
        ds_write_far(TINY_FONT, fake_tiny_font(FONT_SEGMENT));
        ds_write_far(LARGE_FONT, fake_tiny_font(FONT_SEGMENT));
        // The ordinary view is 240 x 192 pixels, which makes 15 x 12 tiles of 16. The layout,
        // clipping and scrolling numbers expected below rest on this size.
        ds_write16(MAP_VIEW_PIXEL_WIDTH_WORD, 240);
        ds_write16(MAP_VIEW_PIXEL_HEIGHT_WORD, 192);
        for (u16 n = 0; n < 12; ++n) ds_write8(static_cast<u16>(NAMES_NATION_COLOURS + n), 0);
        // Nation n gets colour 16 + n, so an expected colour names its owner: 16 is nation 0, 17
        // is nation 1 and 20 is nation 4, the first tribe.
        for (u16 n = 0; n < 12; ++n)
            ds_write8(static_cast<u16>(NAMES_NATION_COLOURS + n), static_cast<u8>(16 + n));
        // The loop copies the ten letters without the closing zero byte. Entry 0, the dash, is
        // what the unit tests expect for a unit that was given no order.
        const char letters[] = "-STGLFFBPR";
        for (u16 i = 0; i < 10; ++i)
            ds_write8(static_cast<u16>(MAP_OBJECT_ORDER_LETTERS + i), static_cast<u8>(letters[i]));
        saved_wide = map_view_wide_on;
        saved_window = map_view_window_size;
        // With the wide view off the layout keeps the pixel size written above. The wide test puts
        // in its own hooks, and TearDown brings back the saved ones.
        map_view_wide_on = [] { return 0; };
        wide_view_tile_size = 16;
        wide_view_zoom = 0;
        zoom_full_size_pass = 0;
        game_header_set_reveal_all(0);
        game_header_set_viewing_nation(0);
    }
    void TearDown() override {
        map_view_wide_on = saved_wide;
        map_view_window_size = saved_window;
        map_view_needs = map_view_needs_default;
        wide_view_tile_size = 16;
        wide_view_zoom = 0;
        renderer_current = saved_renderer;
        WorldTest::TearDown();
    }
    // Stores the centre and zoom before running the layout, which works out the first and last
    // tiles, margins and tile size from them. Changing the words alone would leave those results
    // stale.
    static void view(i16 cx, i16 cy, i16 zoom) {
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, cx);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, cy);
        map_view_set_word(MAP_VIEW_ZOOM, zoom);
        call_map_view_layout();
    }
    // The sprites and tiles one tile draws (nation -1: everything seen).
    std::vector<std::string> tile_ops(i16 x, i16 y, i16 nation = -1) {
        // Each operation is cut at its first space, which drops position and scale, and a "b"
        // marks one drawn behind what is there already. A terrain tile 2 drawn behind an edge thus
        // becomes "T2b", while the tile's own base stays "T2".
        recording_renderer r;
        call_map_view_draw_terrain_rect(x, y, 1, nation, 1);
        std::vector<std::string> out;
        for (const std::string &s : r.ops)
            out.push_back(s.substr(0, s.find(' ')) +
                          (s.find("behind") != std::string::npos ? "b" : ""));
        return out;
    }
    const renderer_ops *saved_renderer = nullptr;
    // The same without the blended edges (an edge sprite and the terrain drawn behind it).
    std::vector<std::string> tile_ops_without_edges(i16 x, i16 y, i16 nation = -1) {
        // Relies on each edge sprite being followed directly by the terrain behind it: the inner
        // step skips that partner and the loop's own step moves on. From T8, S105, T1b, S106, T2b
        // only T8 is left. Were an edge recorded without its partner, the next unrelated operation
        // would be lost.
        std::vector<std::string> all = tile_ops(x, y, nation), out;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == "S105" || all[i] == "S106" || all[i] == "S107" || all[i] == "S108") {
                ++i;
                continue;
            }
            out.push_back(all[i]);
        }
        return out;
    }
    int (*saved_wide)() = nullptr;
    void (*saved_window)(int *, int *) = nullptr;
};

// ---- layout ----------------------------------------------------------------------------------

struct layout_case {
    const char *name;
    int width, height;
    // The inputs: centre, zoom and the value for MAP_VIEW_SMALL, where 0 means the full view.
    i16 cx, cy, zoom, small;
    // The expected results, in the same order as the two vectors compared below. The last tile is
    // inclusive: 1 to 15 is 15 tiles, or 240 pixels at 16 each.
    i16 first_x, first_y, last_x, last_y, margin_x, margin_y, percent, step, tile;
};

// The view stays on the inner tiles and is centred when the map is narrower than the view. At zoom
// 2, 240 / 4 = 60 columns face 56 inner ones, leaving a margin of (60 - 56) / 2 = 2 tiles, while
// the 48 rows run from 30 - 24 = 6 to 53. At zoom 3, 120 x 96 tiles face 56 x 70, giving margins
// of 32 and 13. The percentage is the tile size over 16, cut to a whole number, so 2 pixels give
// 12.
TEST_F(MapViewTest, LayoutGivesTheWorkedViews) {
    const layout_case cases[] = {
        {"zoom 0 top left", 58, 72, 2, 2, 0, 0, 1, 1, 15, 12, 0, 0, 100, 10, 16},
        {"zoom 0 bottom right", 58, 72, 57, 71, 0, 0, 42, 59, 56, 70, 0, 0, 100, 10, 16},
        {"zoom 2", 58, 72, 30, 30, 2, 0, 1, 6, 56, 53, 2, 0, 25, 25, 4},
        {"zoom 3", 58, 72, 30, 30, 3, 0, 1, 1, 56, 70, 32, 13, 12, 45, 2},
        {"small", 58, 72, 10, 10, 2, 2, 8, 8, 12, 12, 0, 0, 100, 10, 16},
    };
    for (const layout_case &c : cases) {
        world.map(plain_world(c.width, c.height));
        // Must be stored before view(), as the layout reads it. With 2 and centre 10 the view
        // covers tiles 8 to 12.
        map_view_set_word(MAP_VIEW_SMALL, c.small);
        view(c.cx, c.cy, c.zoom);
        const std::vector<i16> got = {
            map_view_word(MAP_VIEW_FIRST_X),        map_view_word(MAP_VIEW_FIRST_Y),
            map_view_word(MAP_VIEW_LAST_X),         map_view_word(MAP_VIEW_LAST_Y),
            map_view_word(MAP_VIEW_MARGIN_X),       map_view_word(MAP_VIEW_MARGIN_Y),
            map_view_word(MAP_VIEW_SPRITE_PERCENT), map_view_word(MAP_VIEW_SCROLL_STEP),
            map_view_word(MAP_VIEW_TILE_WIDTH)};
        const std::vector<i16> want = {c.first_x,  c.first_y, c.last_x, c.last_y, c.margin_x,
                                       c.margin_y, c.percent, c.step,   c.tile};
        EXPECT_EQ(got, want) << c.name;
        // The small view always works at full tile size, so the layout itself overwrites the zoom
        // word: this case asks for zoom 2 and finds 0 afterwards.
        if (c.small != 0) {
            EXPECT_EQ(map_view_word(MAP_VIEW_ZOOM), 0) << c.name;
        }
        map_view_set_word(MAP_VIEW_SMALL, 0);
    }
}

TEST_F(MapViewTest, WideLayoutFollowsTheWindowAndTheFineTileSize) {
    world.map(plain_world(200, 80));
    map_view_wide_on = [] { return 1; };
    map_view_window_size = [](int *w, int *h) {
        *w = 1000;
        *h = 600;
    };
    view(100, 40, 0);
    // 912 x 592 pixels hold exactly 57 x 37 tiles of 16.
    EXPECT_EQ(map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD), 912);
    EXPECT_EQ(map_view_word(MAP_VIEW_PIXEL_HEIGHT_WORD), 592);
    EXPECT_EQ(map_view_word(MAP_VIEW_ACROSS), 57);
    EXPECT_EQ(map_view_word(MAP_VIEW_DOWN), 37);
    EXPECT_EQ(minimap_shift(), 672); // the minimap at column 924, its panel at 913
    // The fine size is kept only while wide_view_zoom agrees with the zoom being laid out, so both
    // are set before view(). Level 1 would otherwise have tiles of 8 pixels, not 12.
    wide_view_zoom = 1;
    wide_view_tile_size = 12;
    view(100, 40, 1);
    // 912 / 12 = 76 fits exactly, but 592 / 12 is a little over 49, so a partly visible row is
    // counted and the view is 50 tiles down. The sprite scale is 12 / 16, or 75 percent.
    EXPECT_EQ(map_view_word(MAP_VIEW_ACROSS), 76);
    EXPECT_EQ(map_view_word(MAP_VIEW_DOWN), 50);
    EXPECT_EQ(map_view_word(MAP_VIEW_SPRITE_PERCENT), 75);
    EXPECT_EQ(map_view_word(MAP_VIEW_SCROLL_STEP), 11);
    EXPECT_EQ(map_view_word(MAP_VIEW_TILE_WIDTH), 12);
    // During a full-size pass the layout answers with tiles of 16 at 100 percent, although the
    // fine size is still 12. The flag has to be cleared again before the next ordinary layout.
    zoom_full_size_pass = 1;
    call_map_view_layout();
    EXPECT_EQ(map_view_word(MAP_VIEW_TILE_WIDTH), 16);
    EXPECT_EQ(map_view_word(MAP_VIEW_SPRITE_PERCENT), 100);
    zoom_full_size_pass = 0;
    // Another level resets the fine size to the level's own.
    view(100, 40, 2);
    EXPECT_EQ(wide_view_tile_size, 4);
    EXPECT_EQ(wide_view_zoom, 2);
}

TEST_F(MapViewTest, ZoomClampsAndSetZoomStoresAnyValue) {
    world.map(plain_world(58, 72));
    // The recorder stands in for the redraw and the centring, so zooming here draws nothing and
    // only the zoom word is looked at.
    call_recorder fakes;
    fakes.take("map_view_redraw", 1);
    fakes.take("map_view_centre_on", 3);
    map_view_set_word(MAP_CURSOR_X, 30);
    map_view_set_word(MAP_CURSOR_Y, 30);
    view(30, 30, 0);
    // Zooming to a level clamps into 0 to 3, so 7 becomes 3 and -2 becomes 0. Setting the zoom,
    // further down, does no such check, and its caller has to pass a level in range.
    call_map_view_zoom_to(7);
    EXPECT_EQ(map_view_word(MAP_VIEW_ZOOM), 3);
    call_map_view_zoom_to(-2);
    EXPECT_EQ(map_view_word(MAP_VIEW_ZOOM), 0);
    call_map_view_set_zoom(9);
    EXPECT_EQ(map_view_word(MAP_VIEW_ZOOM), 9);
}

TEST_F(MapViewTest, RedrawAreaCentresOnlyWhereTheViewCanScroll) {
    world.map(plain_world(58, 72));
    call_recorder fakes;
    fakes.take("map_view_centre_on", 3);
    view(2, 30, 0); // first x = 1: the view cannot scroll left
    EXPECT_EQ(call_map_view_redraw_area(2, 30, 2, 30, 0), 0);
    view(12, 30, 0); // first x = 5
    // Tile 6 is only one column inside the left edge at 5, and there is map left to scroll to, so
    // the view is centred on it and the answer is 1. The single recorded call also shows that the
    // earlier request, against the map's edge, centred nothing.
    EXPECT_EQ(call_map_view_redraw_area(6, 30, 6, 30, 0), 1);
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              (std::vector<std::string>{"map_view_centre_on 6 30 0"}));
}

TEST_F(MapViewTest, ClipAreaNeverGivesANegativeWidth) {
    world.map(plain_world(58, 72));
    view(30, 30, 0);
    // A scratch spot in the data segment for four words: column, row, width and height. The
    // function takes their offsets and changes them in place.
    const u16 at = 0xE000;
    ds_write16(at, 2);
    ds_write16(at + 2, 30);
    ds_write16(at + 4, 3);
    ds_write16(at + 6, 2);
    // The view begins at column 30 - 7 = 23, while the area covers columns 2 to 4, wholly to its
    // left. The width therefore ends at 0 instead of below it, the answer is 0 for nothing to
    // draw, and the height keeps its 2.
    EXPECT_EQ(call_map_view_clip_area(at, at + 2, at + 4, at + 6), 0);
    EXPECT_EQ(ds_read16(at + 4), 0);
    EXPECT_EQ(ds_read16(at + 6), 2);
}

TEST_F(MapViewTest, CursorMoveTowardTheOuterRingDoesNothing) {
    world.map(plain_world(58, 72));
    view(30, 30, 0);
    call_map_cursor_set(1, 1);
    int blinks = 0;
    // The hook is a lambda without captures, so it can reach the local count only through
    // something static. The pointer is set anew on each run, and TearDown removes the hook after
    // the count has gone out of scope.
    static int *counter = nullptr;
    counter = &blinks;
    map_view_needs.map_cursor_blink = [] { ++*counter; };
    // From (1, 1) this step would end on (0, 0). The whole move is refused, not just one axis, and
    // the cursor is not even blinked.
    call_map_cursor_move(7); // north-west
    EXPECT_EQ(map_view_word(MAP_CURSOR_X), 1);
    EXPECT_EQ(map_view_word(MAP_CURSOR_Y), 1);
    EXPECT_EQ(blinks, 0);
    // Placing the cursor directly on the ring is refused in the same way, so the column stays 1.
    call_map_cursor_set(0, 5);
    EXPECT_EQ(map_view_word(MAP_CURSOR_X), 1);
}

// ---- terrain ---------------------------------------------------------------------------------

TEST_F(MapViewTest, TerrainTilesTakeTheirSprites) {
    world.map({
        "::::::",
        ":pDpp:",
        ":pph~:",
        ":pphp:",
        ":ppp~:",
        "::::::",
    });
    world.rivers({
        "      ",
        "    - ",
        "      ",
        "      ",
        "      ",
        "      ",
    });
    view(3, 3, 0);
    // A forested tile of base kind 1 shows the terrain tile of kind 17 and no forest overlay.
    EXPECT_EQ(tile_ops_without_edges(2, 1), (std::vector<std::string>{"T8"}));
    // Its edges: toward the outer ring (off: the sea's land neighbour, desert, behind), and
    // toward the plains around it.
    EXPECT_EQ(tile_ops(2, 1), (std::vector<std::string>{"T8", "S105", "T1b", "S106", "T2b", "S107",
                                                        "T2b", "S108", "T2b"}));
    // A lone minor river uses mask 15.
    EXPECT_EQ(tile_ops_without_edges(4, 1), (std::vector<std::string>{"T2", "S32"}));
    // Hills next to hills connect at zoom 0 (south neighbour: mask 4) ...
    EXPECT_EQ(tile_ops_without_edges(3, 2), (std::vector<std::string>{"T2", "S53"}));
    // ... and show the unconnected sprite at zoom 3.
    view(3, 3, 3);
    // S49 is the hill sprite with no neighbours, and the connected one above is 49 + 4 = 53 for
    // the neighbour to the south. No edges are drawn at this zoom, so the unfiltered list can be
    // compared.
    EXPECT_EQ(tile_ops(3, 2), (std::vector<std::string>{"T2", "S49"}));
}

TEST_F(MapViewTest, UnseenTilesShowTheUnexploredSpriteWithEdgesAtZoomZeroOnly) {
    world.map(plain_world(6, 6));
    world.visibility({
        "      ",
        "      ",
        "   1  ",
        "      ",
        "      ",
        "      ",
    });
    view(3, 3, 0);
    // Only the tile to the east, (3, 2), has been seen. The unexplored sprite therefore gets a
    // single edge, S106, with that neighbour's plains drawn behind it.
    EXPECT_EQ(tile_ops(2, 2, 0), (std::vector<std::string>{"S149", "S106", "T2b"}));
    view(3, 3, 1);
    EXPECT_EQ(tile_ops(2, 2, 0), (std::vector<std::string>{"S149"}));
    // Everything is seen for nation -1.
    EXPECT_EQ(tile_ops(2, 2, -1), (std::vector<std::string>{"T2"}));
}

TEST_F(MapViewTest, RoadsConnectUpToZoomOne) {
    world.map(plain_world(6, 6));
    world.roads({
        "      ",
        "      ",
        "  ##  ",
        "      ",
        "      ",
        "      ",
    });
    view(3, 3, 1);
    // S84 is a road running on to the east, where (3, 2) has one too. From zoom 2 the neighbour is
    // ignored and S81, the road on its own, is used.
    EXPECT_EQ(tile_ops(2, 2), (std::vector<std::string>{"T2", "S84"}));
    view(3, 3, 2);
    EXPECT_EQ(tile_ops(2, 2), (std::vector<std::string>{"T2", "S81"}));
}

TEST_F(MapViewTest, WaterWithLandOnTwoOppositeDiagonalsIsDrawnInQuarters) {
    // Around (2, 2) the only land is at (3, 1) to the north-east and (1, 3) to the south-west.
    // Land straight to the north, east, south or west would change the case being tested.
    world.map({
        "::::::",
        ":~~p~:",
        ":~~~~:",
        ":p~~~:",
        ":~~~~:",
        "::::::",
    });
    view(3, 3, 0);
    // No orthogonal land neighbour: the base stays the water's own tile.
    EXPECT_EQ(tile_ops(2, 2),
              (std::vector<std::string>{"T10", "S109", "S118", "S111", "S120", "T10b"}));
    // No coasts at zoom 3: open water.
    view(3, 3, 3);
    EXPECT_EQ(tile_ops(2, 2), (std::vector<std::string>{"T10"}));
}

TEST_F(MapViewTest, DisplayModeThreeHidesForestsAndRoads) {
    world.map({
        "::::::",
        ":pPPp:",
        ":pppp:",
        ":pppp:",
        ":pppp:",
        "::::::",
    });
    world.roads({
        "      ",
        "  #   ",
        "      ",
        "      ",
        "      ",
        "      ",
    });
    view(3, 3, 0);
    // The same tile is drawn in both modes: plains, the forest overlay S66 and a lone road S81.
    // Mode 3 leaves just the plains, so neither overlay may depend on the map data alone.
    EXPECT_EQ(tile_ops_without_edges(2, 1), (std::vector<std::string>{"T2", "S66", "S81"}));
    ds_write16(TERRAIN_DISPLAY_MODE, 3);
    EXPECT_EQ(tile_ops_without_edges(2, 1), (std::vector<std::string>{"T2"}));
    ds_write16(TERRAIN_DISPLAY_MODE, 0);
}

// ---- minimap ---------------------------------------------------------------------------------

u8 screen_pixel(int x, int y) {
    // The largest offset is 199 * 320 + 319 = 63999, so it fits the 16-bit value for coordinates
    // on the screen.
    return mem_read8(SCREEN_PIXELS, static_cast<u16>(y * 320 + x));
}

TEST_F(MapViewTest, MinimapOriginStaysOnTheMap) {
    world.map(plain_world(58, 72));
    map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 40);
    map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 60);
    call_minimap_centre_on_view();
    EXPECT_EQ(map_view_word(MINIMAP_ORIGIN_X), 1);
    // The minimap window shows 56 x 39 tiles. The lowest origin that keeps it on the inner tiles
    // is 72 - 39 - 1 = 32, and the centre at 60 would otherwise go past it. Across, all 56 inner
    // columns fit, so the origin is 1.
    EXPECT_EQ(map_view_word(MINIMAP_ORIGIN_Y), 32);
    // An editor map 40 wide: the game's clamp would give -17.
    world.map(plain_world(40, 30));
    map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 20);
    map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 15);
    call_minimap_centre_on_view();
    EXPECT_EQ(map_view_word(MINIMAP_ORIGIN_X), 1);
    EXPECT_EQ(map_view_word(MINIMAP_ORIGIN_Y), 1);
    for (u16 k = 0; k < 29; ++k) ds_write8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + k), 7);
    // Filling the screen with 99 first tells a pixel painted black from one left alone: the zeros
    // expected below must have been written by the minimap.
    for (int i = 0; i < 320 * 200; ++i) mem_write8(SCREEN_PIXELS, static_cast<u16>(i), 99);
    call_minimap_draw(-1);
    // Map column x lands at 252 + x - 1 and row y at 9 + y - 1, because the window starts at (252,
    // 9) and both origins are 1.
    EXPECT_EQ(screen_pixel(252 + 38 - 1, 9), 7); // column 38 is on the map
    EXPECT_EQ(screen_pixel(252 + 40 - 1, 9), 0); // column 40 is not
    EXPECT_EQ(screen_pixel(252, 9 + 30 - 1), 0); // nor row 30
}

TEST_F(MapViewTest, MinimapColoursOwnersAndLonePrivateers) {
    world.map(plain_world(58, 72));
    for (u16 k = 0; k < 29; ++k) ds_write8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + k), 7);
    map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 30);
    map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 30);
    call_minimap_centre_on_view();
    const i16 oy = map_view_word(MINIMAP_ORIGIN_Y);
    const i16 ship = world.unit(UNIT_PRIVATEER, 1, 10, 20);
    // The low four bits hold the owner, nation 1. 0x10 is the seen bit of nation 0, the viewer
    // chosen in SetUp, and the visibility layer below uses the same bit.
    unit_set_nation_seen_by(static_cast<u16>(ship), static_cast<u8>(1 | 0x10));
    // Redraws the single tile before reading its pixel, so each check sees the world as it is at
    // that moment. The column needs no variable origin, as the 56 inner columns always start at 1
    // on this map.
    const auto pixel_of = [&](int x, int y) {
        call_minimap_draw_area(static_cast<i16>(x), static_cast<i16>(y), 1, 1, 0, 0);
        return screen_pixel(252 + x - 1, 9 + y - oy);
    };
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 58; ++x)
            map_tile_set_byte(MAP_LAYER_VISIBILITY, static_cast<i16>(x), static_cast<i16>(y), 0x10);
    // Colour 8 instead of the owner's 16 + 1 = 17: a privateer alone on its tile does not give its
    // nation away.
    EXPECT_EQ(pixel_of(10, 20), 8);
    // In a stack (headed by the soldiers) the owner's colour shows.
    const i16 soldiers = world.unit(UNIT_SOLDIERS, 1, 10, 20);
    unit_set_nation_seen_by(static_cast<u16>(soldiers), static_cast<u8>(1 | 0x10));
    EXPECT_EQ(pixel_of(10, 20), 17);
    // A settlement whose owner's colour is 0 shows the terrain colour.
    world.colony(2, 12, 22, "Zero");
    // A colour of 0 counts as no colour, so the tile falls back to the terrain's 7 instead of
    // showing a black dot.
    ds_write8(NAMES_NATION_COLOURS + 2, 0);
    EXPECT_EQ(pixel_of(12, 22), 7);
}

TEST_F(MapViewTest, MinimapFrameIsClippedToItsWindowAtZoomThree) {
    world.map(plain_world(58, 72));
    view(30, 30, 3);
    call_minimap_centre_on_view();
    const i16 oy = map_view_word(MINIMAP_ORIGIN_Y);
    call_minimap_draw_view_frame();
    // At zoom 3 the view spans 120 x 96 tiles, far more than the minimap's 56 x 39. The frame is
    // pulled in to the window's corners, (252, 9) and (307, 47), and column 308 just outside must
    // stay untouched.
    EXPECT_EQ(screen_pixel(252, 9), 15);
    EXPECT_EQ(screen_pixel(252 + 55, 9 + 38), 15);
    EXPECT_EQ(screen_pixel(252 + 56, 9), 0);
    EXPECT_GE(oy, 1);
}

// ---- units, villages and colonies ------------------------------------------------------------

TEST_F(MapViewTest, UnitLayoutClassesFollowTheTypes) {
    world.map(plain_world(6, 6));
    const struct {
        u8 type;
        bool damaged;
        u16 layout;
    } cases[] = {
        {UNIT_COLONISTS, false, 0},    {UNIT_REGULARS, false, 0},  {UNIT_BRAVES, false, 0},
        {UNIT_GALLEON, false, 1},      {UNIT_MAN_O_WAR, false, 1}, {UNIT_TREASURE, false, 2},
        {UNIT_ARTILLERY, false, 2},    {UNIT_DRAGOONS, false, 3},  {UNIT_CARAVEL, false, 3},
        {UNIT_MTD_WARRIORS, false, 3}, {UNIT_ARTILLERY, true, 4}};
    for (const auto &c : cases) {
        const i16 u = world.unit(c.type, 0, 2, 2);
        // Status 0x80 marks the unit as damaged. It is what moves Artillery from class 2 to class
        // 4.
        if (c.damaged) unit_set_status(static_cast<u16>(u), 0x80);
        EXPECT_EQ(unit_layout_class(static_cast<u16>(u)), c.layout) << int(c.type);
    }
}

TEST_F(MapViewTest, UnitLettersAndBoxes) {
    world.map(plain_world(6, 6));
    const i16 brave = world.unit(UNIT_BRAVES, 4, 2, 2);
    {
        recording_renderer r;
        // The arguments are unit, flags, column, percent, tile size and row, so the row comes
        // last, apart from the column.
        call_unit_draw(static_cast<u16>(brave), 0, 0, 100, 16, 8);
        const auto glyphs = r.only("G");
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].substr(0, 2), "G-");
        EXPECT_NE(glyphs[0].find(" c0"), std::string::npos) << glyphs[0];
        EXPECT_NE(r.ops[1].find(" c20"), std::string::npos) << r.ops[1]; // the tribe's colour
    }
    // A damaged ship: the repair turns, halved on an inner tile, "+" from 10.
    const i16 ship = world.unit(UNIT_FRIGATE, 1, 3, 3);
    unit_set_status(static_cast<u16>(ship), 0x80);
    // The strength belongs to the unit type and not to the single ship, so its address is the
    // record of the Frigate type plus the field's offset. Each case below overwrites it.
    const u16 combat = static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * UNIT_FRIGATE +
                                        UNIT_TYPE_COMBAT);
    const struct {
        u8 strength, spent;
        char letter;
    } repairs[] = {{20, 1, '+'}, {20, 2, '9'}, {4, 0, '2'}};
    // Strength less turns spent gives the turns left, halved with rounding up. 20 - 1 = 19 becomes
    // 10 and shows "+", 20 - 2 = 18 becomes 9, and 4 - 0 becomes 2.
    for (const auto &c : repairs) {
        ds_write8(combat, c.strength);
        unit_set_turns(static_cast<u16>(ship), c.spent);
        recording_renderer r;
        call_unit_draw(static_cast<u16>(ship), 0, 0, 100, 16, 8);
        const auto glyphs = r.only("G");
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0][1], c.letter) << int(c.strength) << " " << int(c.spent);
        EXPECT_EQ(r.only("S56").size(), 1u); // the damage mark
    }
    // Damaged Artillery shows its order letter and no damage mark.
    const i16 gun = world.unit(UNIT_ARTILLERY, 0, 2, 3);
    unit_set_status(static_cast<u16>(gun), 0x80);
    recording_renderer r;
    call_unit_draw(static_cast<u16>(gun), 0, 0, 100, 16, 8);
    EXPECT_EQ(r.only("G")[0][1], '-');
    EXPECT_TRUE(r.only("S56").empty());
}

TEST_F(MapViewTest, ReducedUnitsAreDots) {
    world.map(plain_world(6, 6));
    const i16 u = world.unit(UNIT_COLONISTS, 0, 2, 2);
    const struct {
        u16 percent;
        const char *dot;
    } cases[] = {{25, "F 41,51 2x2 c16"}, {12, "F 40,50 2x2 c16"}};
    // At 25 percent the 2 x 2 dot sits one pixel in from the tile's corner at (40, 50), in the
    // middle of a 4-pixel tile. At 12 percent it starts on the corner itself.
    for (const auto &c : cases) {
        recording_renderer r;
        call_unit_draw(static_cast<u16>(u), 0, 40, c.percent, 4, 50);
        EXPECT_EQ(r.ops, (std::vector<std::string>{c.dot})) << c.percent;
    }
}

TEST_F(MapViewTest, DrawingAVillageResetsANegativeTension) {
    world.map(plain_world(6, 6));
    const i16 v = world.village(0, 2, 2, 3);
    village_set_tension(static_cast<u16>(v), 0, -12);
    map_view_needs.village_most_threatening_nation = [](i16, u16 weight) -> i16 {
        ds_write16(weight, 2);
        return 0;
    };
    map_view_needs.tribe_alarm = [](i16, i16) -> i16 { return 0; };
    recording_renderer r;
    call_village_draw(static_cast<u16>(v), 16, 16, 100,
                      dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
    // Drawing is not read-only here: the negative value is written back to the village record as
    // 0.
    EXPECT_EQ(village_tension(static_cast<u16>(v), 0), 0);
    // One gauge bar in the darker shade of mood 0's colour (weight 2 is below 3).
    EXPECT_NE(std::find(r.ops.begin(), r.ops.end(), "F 23,21 1x5 c2"), r.ops.end());
}

TEST_F(MapViewTest, AForeignViewerWhoNeverSawAColonyRecordsAPopulationOfOne) {
    world.map(plain_world(6, 6));
    const i16 c = world.colony(1, 2, 2, "Far");
    // The true population differs from 1, so the checks below can tell the recorded value from the
    // real one. The draw both stores the 1 for nation 0 and shows it as the digit.
    colony_set_population(static_cast<u16>(c), 5);
    recording_renderer r;
    call_colony_draw(static_cast<u16>(c), 16, 16, 0, 1, 100,
                     dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
    EXPECT_EQ(colony_seen_population(static_cast<u16>(c), 0), 1);
    ASSERT_EQ(r.only("G").size(), 1u);
    EXPECT_EQ(r.only("G")[0].substr(0, 2), "G1");
    // The picture of no fortification and the flag of power 1.
    EXPECT_EQ(r.only("S"), (std::vector<std::string>{"S4 16,16 %100", "S120 14,5 %100"}));
}

} // namespace

// ---- whole redraws -----------------------------------------------------------------------------

namespace {

// A small world with a coast, forests, hills, a river, a road, a colony, a village and units.
void build_baseline_world(world_builder &world) {
    world.map({
        "::::::::::::",
        ":~~~~~pPPh~:",
        ":~~ppgGGh^~:",
        ":~pprrgg~~~:",
        ":~ppTTpp~~~:",
        ":~~ppsshp~~:",
        ":~~~ppdDp~~:",
        ":~~~~~pp~~~:",
        ":~~~~~~~~~~:",
        "::::::::::::",
    });
    world.rivers({
        "            ",
        "            ",
        "      -     ",
        "      -     ",
        "      ==    ",
        "            ",
        "            ",
        "            ",
        "            ",
        "            ",
    });
    world.roads({
        "            ",
        "            ",
        "            ",
        "   ##       ",
        "            ",
        "            ",
        "            ",
        "            ",
        "            ",
        "            ",
    });
    // These places depend on the terrain art above: the caravel at (2, 2) needs water and the rest
    // need land. The village takes tribe 1 while the braves take nation 5, the same tribe counted
    // after the four powers. Any change here alters the recorded views, so the baselines must be
    // written again.
    world.colony(0, 4, 3, "Haven");
    world.village(1, 6, 5, 2);
    world.unit(UNIT_COLONISTS, 0, 3, 4);
    world.unit(UNIT_CARAVEL, 0, 2, 2);
    world.unit(UNIT_BRAVES, 5, 7, 6);
}

// The path leads into the source tree, so refreshed baselines land next to the tests and not in
// the build directory.
std::string baseline_path(int zoom) {
    return std::string(KESTU_TEST_SOURCE_DIR) + "/tests/unit/map_view_baselines/zoom" +
           std::to_string(zoom) + ".txt";
}

std::string read_text(const std::string &path) {
    std::string out;
    // A file that cannot be opened gives an empty string, so a missing baseline fails the
    // comparison instead of passing unnoticed. Binary mode keeps line ends as they were written.
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

} // namespace

// The whole view at each zoom, as the recorded drawing operations, against baselines;
// KESTU_REFRESH_BASELINES=1 rewrites them.
TEST_F(MapViewTest, RedrawsMatchTheirBaselines) {
    build_baseline_world(world);
    game_header_set_selected_unit(-1);
    game_header_set_reveal_all(1);
    // Each terrain kind gets its own colour, 32 + k, so a wrong kind on the minimap changes the
    // recorded pixels.
    for (u16 k = 0; k < 29; ++k)
        ds_write8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + k), static_cast<u8>(32 + k));
    map_view_needs.village_most_threatening_nation = [](i16, u16) -> i16 { return -1; };
    // Only the variable's presence counts. Even an empty value or 0 turns the refresh on.
    const bool refresh = std::getenv("KESTU_REFRESH_BASELINES") != nullptr;
    for (int zoom = 0; zoom <= 3; ++zoom) {
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 6);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 5);
        map_view_set_word(MAP_VIEW_ZOOM, static_cast<i16>(zoom));
        recording_renderer r;
        call_map_view_redraw(0);
        std::string shot;
        for (const std::string &s : r.ops) shot += s + "\n";
        // The minimap's pixels, row by row.
        for (int y = 9; y < 9 + 10; ++y) {
            // The minimap's pixels are read from screen memory, because the recorded operations do
            // not carry them.
            for (int x = 252; x < 252 + 12; ++x) shot += std::to_string(screen_pixel(x, y)) + " ";
            shot += "\n";
        }
        const std::string path = baseline_path(zoom);
        if (refresh) {
            FILE *f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr) << path;
            std::fwrite(shot.data(), 1, shot.size(), f);
            std::fclose(f);
            // A refreshing run compares nothing, so its success says only that the files were
            // written. The new contents have to be looked over separately.
            continue;
        }
        EXPECT_EQ(shot, read_text(path)) << "zoom " << zoom << " (" << path << ")";
    }
    // Drawing can write to village and colony records, so the world is checked for consistency
    // after all the redraws, in a refreshing run as well.
    EXPECT_EQ(world_check(), "");
}

TEST_F(MapViewTest, TheUnitLayerHidesOwnUnitsInColoniesAndPutsTheSelectedUnitOnTop) {
    world.map(plain_world(8, 8));
    world.visibility({
        "        ",
        " 111111 ",
        " 111111 ",
        " 111111 ",
        " 111111 ",
        " 111111 ",
        " 111111 ",
        "        ",
    });
    world.colony(0, 2, 2, "Home");
    world.unit(UNIT_SOLDIERS, 0, 2, 2);
    const i16 first = world.unit(UNIT_COLONISTS, 0, 4, 4);
    // The unit placed last heads the stack, which makes the selected unit, first, the one beneath.
    // Only then can the test tell selection from stack order.
    const i16 head = world.unit(UNIT_PIONEERS, 0, 4, 4);
    view(4, 4, 0);
    call_recorder fakes;
    // The listed registers are recorded ahead of the three stack arguments, so each line starts
    // with the unit and then its flags.
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("unit_can_move", 1, [](const auto &) { return 1; });
    // Clears the earlier calls, so every mode is judged by its own drawing alone.
    const auto drawn = [&] {
        fakes.calls.clear();
        call_map_view_draw_all_units();
        return fakes.calls_of("unit_draw");
    };
    // View mode: the head of the stack, with the stack mark and the ship flag; nothing in the
    // colony.
    game_header_set_map_screen_mode(1);
    game_header_set_selected_unit(first);
    const auto view_mode = drawn();
    ASSERT_EQ(view_mode.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the position and scale open. 192 is 128 + 64: the ship flag and the stack mark,
    // of which the blinking case below keeps only the 128.
    EXPECT_EQ(view_mode[0].rfind("unit_draw " + std::to_string(head) + " 192 ", 0), 0u)
        << view_mode[0];
    // Move mode: the selected unit in its place (drawn plainly while the blink word is 0).
    game_header_set_map_screen_mode(0);
    ds_write16(MAP_VIEW_BLINK, 0);
    const auto move_mode = drawn();
    ASSERT_EQ(move_mode.size(), 1u);
    EXPECT_EQ(move_mode[0].rfind("unit_draw " + std::to_string(first) + " 192 ", 0), 0u)
        << move_mode[0];
    // With the blink word on it is drawn as the selected unit, without the stack mark.
    ds_write16(MAP_VIEW_BLINK, 1);
    const auto blinking = drawn();
    ASSERT_EQ(blinking.size(), 1u);
    EXPECT_EQ(blinking[0].rfind("unit_draw " + std::to_string(first) + " 128 ", 0), 0u)
        << blinking[0];
}

// The turn's first unit is selected with no unit selected before it, so nothing sets the blink
// word on then: the built-in data segment starts it on, or that unit would never blink.
TEST_F(MapViewTest, TheBlinkWordStartsOn) {
    // Nothing in SetUp writes these two words, so they still hold what the data segment starts
    // with.
    EXPECT_EQ(ds_read16(MAP_VIEW_BLINK), 1);
    EXPECT_EQ(ds_read16(TILE_SPRITE_OFFSET), 0);
}

TEST_F(MapViewTest, ALargeViewDissolvesWithoutWaiting) {
    world.map(plain_world(58, 72));
    view(30, 30, 1); // 30 x 24 tiles
    call_recorder fakes;
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    call_map_view_dissolve();
    // One rectangle for each tile: 30 * 24 = 720. The count alone does not show that every tile is
    // covered, only that none is extra or left out in number.
    EXPECT_EQ(fakes.count("screen_show_rectangle"), 720u);
}
