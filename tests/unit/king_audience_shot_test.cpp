// The audiences at court drawn for real from the asset pack of the build folder: the pictures,
// the figure sheets and the court's font converted from the pack, loaded and drawn by the game's
// own functions, and the VGA frame taken at the moment the king's words are shown. The text box
// itself is a stand-in that takes the shot; its drawing is tested with the text boxes.
#include "font.h"
#include "game_header.h"
#include "glue_king_audience.h"
#include "glue_picture.h"
#include "king_audience.h"
#include "message.h"
#include "pack_figures.h"
#include "pack_shot.h"
#include "palette_cycle.h"
#include "surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 BARE_PIXELS = 0x3000; // free memory between the data segment and the heap
const char *const ENVOYS[] = {"ENGLND", "FRANCE", "SPAIN", "DUTCH"};

class CourtShot : public PackShotTest {
  protected:
    // What the stand-in of the text box saw.
    std::vector<u16> sections;
    std::vector<far_pointer> fonts;
    std::vector<u16> styles;

    void SetUp() override {
        PackShotTest::SetUp();
        use_pack("KINGLSS1");
        for (const char *p : {"KINGLSS1", "KINGLSS2"}) convert_picture(p);
        for (const char *s : {"KING1", "KINGLOSE", "KINGWIN"}) convert_sheet(s);
        for (const char *e : ENVOYS)
            for (const char *n : {"1", "2"}) convert_sheet(std::string(e) + n);
        std::vector<u8> font;
        ASSERT_TRUE(asset_build_font((pack_folder() + "/fonts/FONTKING.png").c_str(), &font));
        write("FONTKING.FF", font);
        open_files();
        ds_write_far(TINY_FONT, far_make(0x6F00, 0));
        ds_write_far(LARGE_FONT, far_make(0x6F00, 0x10));

        fakes.take("music_play_track", 1);
        fakes.take("memory_free", 2);
        fakes.take("message_show_game_text", 0,
                   [this](const std::vector<u16> &) -> u32 {
                       take_shot();
                       sections.push_back(cpu.BX);
                       fonts.push_back(ds_read_far(MESSAGE_FONT));
                       styles.push_back(ds_read16(MESSAGE_NEXT_NORMAL_COLOR));
                       return 0;
                   },
                   {"bx"});
    }

    // The court picture alone, as the game loads it.
    frame bare_picture(u16 number) {
        const u16 name = 0xB200;
        const std::string text = "KINGLSS" + std::to_string(number);
        mem_write_block(DATA_SEGMENT, name, text.c_str(), text.size() + 1);
        const dos_surface_value s{H, W, 0, BARE_PIXELS};
        EXPECT_EQ(call_picture_load(name, s, 0, far_make(DATA_SEGMENT, 0xB300)), 0);
        const u32 at = static_cast<u32>(BARE_PIXELS) * 16;
        return frame(dos_memory + at, dos_memory + at + W * H);
    }

    // Pixels of the shot that differ from the bare picture, inside and outside the boxes.
    static void count_changes(const frame &shot, const frame &bare, const std::vector<box> &boxes,
                              std::vector<int> *inside, int *outside) {
        inside->assign(boxes.size(), 0);
        *outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (shot[y * W + x] == bare[y * W + x]) continue;
                bool in = false;
                for (std::size_t b = 0; b < boxes.size(); ++b)
                    if (boxes[b].holds(x, y)) {
                        ++(*inside)[b];
                        in = true;
                    }
                if (!in) ++*outside;
            }
    }
};

// The commission of each power at the start of a game, the king's anger and his triumph: the
// frame shown under the king's words is the court picture with the king's figure and the
// power's envoy drawn exactly where their sheets' position words put them, and nothing else.
TEST_F(CourtShot, TheCourtFrameHoldsThePictureAndBothFiguresAtTheirPositionWords) {
    struct row {
        u16 a, b;
        i16 human;
        const char *king;
    };
    for (const row r : {row{1, 1, 0, "KING1"}, row{1, 1, 3, "KING1"}, row{1, 2, 1, "KINGLOSE"},
                        row{2, 1, 2, "KINGWIN"}}) {
        SCOPED_TRACE(std::string(r.king) + " power " + std::to_string(r.human));
        game_header_set_human_nation(r.human);
        shots.clear();
        call_king_audience_show(r.a, r.b, AUDIENCE_TEXT_OSTRELL);
        ASSERT_EQ(shots.size(), 1u);
        const frame &shot = shots[0];

        // The picture fills the frame: many colours, no black stretch along the middle row.
        std::vector<bool> seen(256);
        int colours = 0, black = 0;
        for (u8 c : shot)
            if (!seen[c]) {
                seen[c] = true;
                ++colours;
            }
        for (int x = 0; x < W; ++x) black += shot[100 * W + x] == 0;
        EXPECT_GE(colours, 16);
        EXPECT_EQ(black, 0);

        const std::string envoy = ENVOYS[r.human] + std::to_string(r.a);
        const std::vector<box> boxes{pack_figure_box(r.king), pack_figure_box(envoy)};
        ASSERT_LE(boxes[0].left, boxes[0].right) << r.king;
        ASSERT_LE(boxes[1].left, boxes[1].right) << envoy;
        std::vector<int> inside;
        int outside = 0;
        count_changes(shot, bare_picture(r.a), boxes, &inside, &outside);
        EXPECT_EQ(outside, 0);
        // Most of a figure covers the picture: at least a quarter of its box.
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const int area =
                (boxes[b].right - boxes[b].left + 1) * (boxes[b].bottom - boxes[b].top + 1);
            EXPECT_GT(inside[b], area / 4) << "figure " << b;
        }
        // The music of the court plays for the commission only.
        EXPECT_EQ(fakes.count("music_play_track"), r.a == 1 && r.b == 1 ? 1u : 0u);
        fakes.calls.clear();
    }
}

// The words are shown in the court's own font and colours, and the state words come back.
TEST_F(CourtShot, TheKingSpeaksInTheCourtsFontAndTheStateWordsComeBack) {
    game_header_set_human_nation(3);
    ds_write16(CYCLE_ON, 1);
    ds_write16(MESSAGE_NEXT_NORMAL_COLOR, 7);
    call_ostrell_audience_show();
    ASSERT_EQ(sections, std::vector<u16>{AUDIENCE_TEXT_OSTRELL2});
    EXPECT_NE(fonts[0], 0u);
    EXPECT_NE(fonts[0], ds_read_far(TINY_FONT));
    EXPECT_EQ(styles[0], 242);
    EXPECT_EQ(fakes.count("memory_free"), 1u);
    EXPECT_EQ(ds_read16(CYCLE_ON), 1);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_NORMAL_COLOR), 7);
    EXPECT_EQ(ds_read16(MESSAGE_PALETTE_REFRESH), 1);
    EXPECT_EQ(ds_read_far(MESSAGE_FONT), ds_read_far(LARGE_FONT));
    EXPECT_EQ(GfxFolder::open_count(), 0);
}

// A missing sheet leaves its figure out, a missing font falls back to the tiny font, and a
// missing picture skips the audience; the state words come back each time.
TEST_F(CourtShot, MissingCourtFilesLeaveOutWhatTheyHold) {
    game_header_set_human_nation(1);
    const box envoy = pack_figure_box("FRANCE1"), king = pack_figure_box("KING1");
    struct row {
        const char *file;
        int shows;
        bool envoy_drawn, king_drawn, court_font;
    };
    for (const row r :
         {row{"FRANCE1.SS", 1, false, true, true}, row{"KING1.SS", 1, true, false, true},
          row{"FONTKING.FF", 1, true, true, false}, row{"KINGLSS1.PIK", 0, false, false, false}}) {
        SCOPED_TRACE(r.file);
        const std::string path = t.path(r.file);
        const std::string kept = path + ".kept";
        ASSERT_EQ(std::rename(path.c_str(), kept.c_str()), 0);
        shots.clear();
        fonts.clear();
        ds_write16(CYCLE_ON, 1);
        call_king_audience_show(1, 1, AUDIENCE_TEXT_OSTRELL);
        ASSERT_EQ(shots.size(), static_cast<std::size_t>(r.shows));
        if (r.shows) {
            std::vector<int> inside;
            int outside = 0;
            std::rename(kept.c_str(), path.c_str());
            count_changes(shots[0], bare_picture(1), {envoy, king}, &inside, &outside);
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(inside[0] > 0, r.envoy_drawn);
            EXPECT_EQ(inside[1] > 0, r.king_drawn);
            EXPECT_EQ(fonts[0] == ds_read_far(TINY_FONT), !r.court_font);
        } else {
            std::rename(kept.c_str(), path.c_str());
        }
        EXPECT_EQ(ds_read16(CYCLE_ON), 1);
        EXPECT_EQ(ds_read16(MESSAGE_PALETTE_REFRESH), 1);
        EXPECT_EQ(ds_read_far(MESSAGE_FONT), ds_read_far(LARGE_FONT));
        EXPECT_EQ(GfxFolder::open_count(), 0);
    }
}

} // namespace
