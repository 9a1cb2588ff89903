// The MPEG-1 video player of the standalone build, on the test videos that
// tools/make_test_video.cpp writes at build time: the search for a show's video over temporary
// folders, opening and refusing files, and whole plays under the virtual clock with SDL's
// dummy drivers, stopped by the script's keys and clicks, with the picture checked by regions
// and the sound by the captured output.
#include "audio.h"
#include "bios.h"
#include "hd_present.h"
#include "hd_target.h"
#include "input.h"
#include "machine_boot.h"
#include "mpeg_decoder.h"
#include "mpeg_video.h"
#include "poll.h"
#include "script.h"
#include "settings.h"
#include "video_sound.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string test_video(const char *name) {
    return std::string(KESTU_TEST_VIDEO_DIR) + "/" + name;
}

// A temporary folder with the four host folders under it.
struct folders {
    fs::path root;
    folders() {
        char pattern[] = "/tmp/kestu_video_XXXXXX";
        root = mkdtemp(pattern);
        for (const char *f : {"custom", "game", "asset", "openvast"})
            fs::create_directory(root / f);
        folder_set = {};
        std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s", path("custom").c_str());
        std::snprintf(folder_set.game, sizeof folder_set.game, "%s", path("game").c_str());
        std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", path("asset").c_str());
        std::snprintf(folder_set.openvast, sizeof folder_set.openvast, "%s",
                      path("openvast").c_str());
    }
    ~folders() {
        folder_set = {};
        std::error_code e;
        fs::remove_all(root, e);
    }
    std::string path(const std::string &relative) const { return (root / relative).string(); }
    // Copies a test video (or writes a marker file) to folder/relative.
    std::string put(const std::string &relative, const char *video = "BARS.MPG") const {
        const fs::path to = root / relative;
        fs::create_directories(to.parent_path());
        if (video)
            fs::copy_file(test_video(video), to, fs::copy_options::overwrite_existing);
        else
            std::ofstream(to) << "game file";
        return to.string();
    }
};

u32 virtual_ticks() {
    return static_cast<u32>(virtual_clock_ms);
}

// Whether the ring was enabled at any audio step, and at which rate.
bool ring_seen = false;
int ring_rate_seen = 0;
void watching_audio_step(u32 now) {
    if (mpeg_sound_ring.enabled) {
        ring_seen = true;
        ring_rate_seen = mpeg_sound_ring.sample_rate;
    }
    audio_step(now);
}

class VideoPlayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("KESTU_NO_AUDIO", "1", 1);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    }
    void SetUp() override { reset(); }
    // A fresh machine, clock and ring (also between the rows of a table).
    void reset() {
        for (const char *v : {"KESTU_VIDEO", "KESTU_TRACE_VIDEO", "KESTU_WAV"}) unsetenv(v);
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        cpu_reset_registers();
        cpu.SS = 0x2000;
        cpu.SP = 0x1000;
        cpu.flags.IF = 1;
        machine_reset_vectors();
        machine_setup_bios_data();
        bios_mouse_reset();
        bios_shift_state = 0; // a row stopped by Alt+Q leaves its release behind
        input_reset();
        script_reset();
        machine_clock_use_virtual(true);
        virtual_clock_ms = 1000;
        last_poll_ms = 0;
        next_frame_ms = 0;
        next_timer_tick_ms = 0;
        poll_hooks.host_ticks = virtual_ticks;
        poll_hooks.audio_step = watching_audio_step;
        ring_seen = false;
        ring_rate_seen = 0;
        hd_scale = 1;
        mpeg_sound_ring_clear();
    }
    void TearDown() override {
        script_reset();
        poll_hooks = saved_hooks;
        machine_clock_use_virtual(false);
        hd_scale = 0;
        folder_set = {};
    }
    // Loads a script from its text.
    void script(const std::string &text) {
        script_file = f.path("script.txt");
        std::ofstream(script_file) << text;
        ASSERT_TRUE(script_load(script_file.c_str()));
    }
    mpeg_video *open_custom(const char *video) {
        f.put("custom/video/OPENING.MPG", video);
        return mpeg_video_open("OPENING");
    }

    folders f;
    std::string script_file;
    const poll_hooks_record saved_hooks = poll_hooks;
};

// ---- finding the video -----------------------------------------------------------------------

TEST_F(VideoPlayer, SearchOrderOverTheFolders) {
    struct row {
        const char *what;
        const char *mode; // KESTU_VIDEO, null: unset
        int scale;        // the HD scale
        const char *show;
        std::vector<std::string> files; // relative to the root; a name without ".MPG" is a marker
        const char *found;              // relative path, null: no video
    };
    const row rows[] = {
        {"custom folder",
         nullptr,
         1,
         "OPENING",
         {"custom/video/OPENING.MPG"},
         "custom/video/OPENING.MPG"},
        {"KESTU_VIDEO=0", "0", 1, "OPENING", {"custom/video/OPENING.MPG"}, nullptr},
        {"a word is no value: automatic, as unset",
         "abc",
         1,
         "OPENING",
         {"custom/video/OPENING.MPG"},
         "custom/video/OPENING.MPG"},
        {"empty is automatic",
         "",
         1,
         "OPENING",
         {"custom/video/OPENING.MPG"},
         "custom/video/OPENING.MPG"},
        {"large variant at scale 2",
         nullptr,
         2,
         "OPENING",
         {"custom/video/OPENING.MPG", "custom/video/OPENING-L.MPG"},
         "custom/video/OPENING-L.MPG"},
        {"plain name at scale 1",
         nullptr,
         1,
         "OPENING",
         {"custom/video/OPENING.MPG", "custom/video/OPENING-L.MPG"},
         "custom/video/OPENING.MPG"},
        {"plain name when no large one",
         nullptr,
         3,
         "OPENING",
         {"custom/video/OPENING.MPG"},
         "custom/video/OPENING.MPG"},
        {"lower-case name",
         nullptr,
         1,
         "OPENING",
         {"custom/video/opening.mpg"},
         "custom/video/opening.mpg"},
        {"the game's pictures keep the animation",
         nullptr,
         1,
         "OPENING",
         {"asset/video/OPENING.MPG", "game/DLWLOGO.SS"},
         nullptr},
        {"other numbers are automatic",
         "2",
         1,
         "OPENING",
         {"asset/video/OPENING.MPG", "game/DLWLOGO.SS"},
         nullptr},
        {"KESTU_VIDEO=1 plays over them",
         "1",
         1,
         "OPENING",
         {"asset/video/OPENING.MPG", "game/DLWLOGO.SS"},
         "asset/video/OPENING.MPG"},
        {"the game's pictures found in any case",
         nullptr,
         1,
         "OPENING",
         {"asset/video/OPENING.MPG", "game/dlwlogo.ss"},
         nullptr},
        {"the custom folder before the game's pictures",
         nullptr,
         1,
         "OPENING",
         {"custom/video/OPENING.MPG", "game/DLWLOGO.SS"},
         "custom/video/OPENING.MPG"},
        {"asset pack",
         nullptr,
         1,
         "OPENING",
         {"asset/video/OPENING.MPG"},
         "asset/video/OPENING.MPG"},
        {"Openvast before the asset pack",
         nullptr,
         1,
         "OPENING",
         {"asset/video/OPENING.MPG", "openvast/video/OPENING.MPG"},
         "openvast/video/OPENING.MPG"},
        {"name as written before lower case",
         nullptr,
         1,
         "OPENING",
         {"openvast/video/opening.mpg", "asset/video/OPENING.MPG"},
         "asset/video/OPENING.MPG"},
        {"large variant in the asset pack",
         nullptr,
         2,
         "OPENING",
         {"asset/video/OPENING.MPG", "asset/video/opening-l.mpg"},
         "asset/video/opening-l.mpg"},
        {"the ending's pictures",
         nullptr,
         1,
         "CLOSING",
         {"asset/video/CLOSING.MPG", "game/CLOS-BKG.PIK"},
         nullptr},
        {"the ending's video",
         nullptr,
         1,
         "CLOSING",
         {"asset/video/CLOSING.MPG", "game/DLWLOGO.SS"},
         "asset/video/CLOSING.MPG"},
        {"nothing anywhere", nullptr, 1, "OPENING", {"game/DLWLOGO.SS"}, nullptr},
    };
    for (const row &r : rows) {
        folders here;
        for (const std::string &file : r.files) {
            const bool video =
                file.size() > 4 && (file.ends_with(".MPG") || file.ends_with(".mpg"));
            here.put(file, video ? "BARS.MPG" : nullptr);
        }
        if (r.mode)
            setenv("KESTU_VIDEO", r.mode, 1);
        else
            unsetenv("KESTU_VIDEO");
        hd_scale = r.scale;
        mpeg_video *v = mpeg_video_open(r.show);
        if (r.found) {
            ASSERT_NE(v, nullptr) << r.what;
            EXPECT_EQ(std::string(v->path), here.path(r.found)) << r.what;
        } else {
            EXPECT_EQ(v, nullptr) << r.what;
        }
        mpeg_video_free(v);
    }
}

// ---- opening -----------------------------------------------------------------------------------

TEST_F(VideoPlayer, OpenReadsSizeRateAndSound) {
    struct row {
        const char *file;
        int width, height, rate, audible;
    };
    const row rows[] = {
        {"BARS.MPG", 320, 200, 44100, 1},    {"SILENT.MPG", 352, 288, 44100, 0},
        {"NOSOUND.MPG", 320, 240, 0, 0},     {"LARGE.MPG", 640, 400, 44100, 1},
        {"RATE8000.MPG", 320, 200, 8000, 1}, {"RATE48000.MPG", 320, 200, 48000, 1},
    };
    for (const row &r : rows) {
        mpeg_video *v = open_custom(r.file);
        ASSERT_NE(v, nullptr) << r.file;
        EXPECT_EQ(v->width, r.width) << r.file;
        EXPECT_EQ(v->height, r.height) << r.file;
        EXPECT_EQ(v->sample_rate, r.rate) << r.file;
        EXPECT_EQ(v->audible, r.audible) << r.file;
        EXPECT_EQ(v->picture[0], 0xFF000000u) << r.file;
        EXPECT_EQ(v->picture[r.width * r.height - 1], 0xFF000000u) << r.file;
        EXPECT_EQ(mpeg_video_check_sound(v->path), r.audible) << r.file;
        mpeg_video_free(v);
    }
}

TEST_F(VideoPlayer, FilesThatAreNoMpeg1VideoPrintTheirLineAndGiveNull) {
    struct row {
        const char *what;
        const char *video; // a test video, or null for a text file
    };
    const row rows[] = {{"MPEG-2 video", "MPEG2.MPG"}, {"text", nullptr}};
    for (const row &r : rows) {
        const std::string path = f.put("custom/video/OPENING.MPG", r.video);
        testing::internal::CaptureStderr();
        mpeg_video *v = mpeg_video_open("OPENING");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v, nullptr) << r.what;
        EXPECT_EQ(err, "kestu: " + path + ": not an MPEG-1 video (the animation plays instead)\n")
            << r.what;
        EXPECT_EQ(mpeg_video_check_sound(path.c_str()), 0) << r.what;
    }
    EXPECT_EQ(mpeg_video_check_sound(f.path("nowhere.mpg").c_str()), 0);
    mpeg_video_free(nullptr);
}

TEST_F(VideoPlayer, APictureOfAnotherSizeIsIgnored) {
    mpeg_video *v = open_custom("BARS.MPG");
    ASSERT_NE(v, nullptr);
    std::vector<u8> plane(64 * 64, 200);
    const mpeg_picture other = {64,
                                32,
                                0,
                                {plane.data(), 64, 32, 64},
                                {plane.data(), 32, 16, 32},
                                {plane.data(), 32, 16, 32}};
    mpeg_video_on_frame(v->decoder, &other, v);
    EXPECT_EQ(v->frames_decoded, 0u);
    EXPECT_EQ(v->fresh, 0);
    EXPECT_EQ(v->picture[0], 0xFF000000u);
    // The header's size but planes that do not hold it: not converted either.
    const mpeg_picture short_planes = {320,
                                       200,
                                       0,
                                       {plane.data(), 64, 64, 64},
                                       {plane.data(), 32, 32, 32},
                                       {plane.data(), 32, 32, 32}};
    mpeg_video_on_frame(v->decoder, &short_planes, v);
    EXPECT_EQ(v->frames_decoded, 0u);
    mpeg_video_free(v);
}

// ---- files that would stall the opening or show nothing ----------------------------------------

// The bytes the process has read so far, by read calls of every kind (/proc/self/io's rchar).
unsigned long long bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// The custom folder's OPENING.MPG: the bars followed by zeros up to 256 MB (a copy preallocated
// and never finished), sparse on the disk.
std::string put_zero_tail(const folders &f) {
    const std::string path = f.put("custom/video/OPENING.MPG", "BARS.MPG");
    fs::resize_file(path, 256ull << 20);
    return path;
}

// The stream probe, the sound check and the play read a few MB of the zeros, not all of them,
// and the pictures before them play with their sound.
TEST_F(VideoPlayer, AZeroTailIsNotReadToItsEnd) {
    put_zero_tail(f);
    const unsigned long long before = bytes_read();
    mpeg_video *v = mpeg_video_open("OPENING");
    ASSERT_NE(v, nullptr);
    EXPECT_LT(bytes_read() - before, 24ull << 20) << "the opening and its sound check";
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 200);
    EXPECT_EQ(v->audible, 1);
    int out = -1;
    EXPECT_EQ(mpeg_video_play(v, &out), 0);
    EXPECT_EQ(v->frames_decoded, 25u);
    EXPECT_GT(v->samples_fed, 40000u);
    EXPECT_LT(bytes_read() - before, 32ull << 20) << "with the play";
    mpeg_video_free(v);
}

// A video cut short (a copy never finished), a pipe and a folder in the video's place: none is
// played, each is said in one line, and the show's animation plays. A pipe that blocked would
// end the test at its alarm.
TEST_F(VideoPlayer, AVideoCutShortOrNoFileIsRefusedWithItsLine) {
    const std::string path = f.path("custom/video/OPENING.MPG");
    struct row {
        const char *what;
        std::function<void()> make;
        std::string line;
    };
    const row rows[] = {
        {"cut short",
         [&] {
             f.put("custom/video/OPENING.MPG", "BARS.MPG");
             fs::resize_file(path, 100);
         },
         "kestu: " + path + ": no picture decoded (the animation plays instead)\n"},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "kestu: " + path + " is not a regular file; it is not read\n"},
        {"a folder", [&] { fs::create_directories(f.path("openvast/video/OPENING.MPG")); },
         "kestu: " + f.path("openvast/video/OPENING.MPG") +
             " is not a regular file; it is not read\n"},
        // A path's control bytes are shown as \xNN: the escape never reaches the terminal and
        // the newline never splits the line.
        {"no video, in a folder whose name has an escape and a newline",
         [&] {
             const std::string custom = f.path("cu\x1b[31m\nstom");
             fs::create_directories(custom + "/video");
             std::ofstream(custom + "/video/OPENING.MPG") << std::string(4096, 'x');
             std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s", custom.c_str());
         },
         "kestu: " + f.path("cu") +
             "\\x1B[31m\\x0Astom/video/OPENING.MPG: not an MPEG-1 video (the animation plays "
             "instead)\n"},
    };
    alarm(60);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(f.path("custom/video"));
        fs::create_directories(f.path("custom/video"));
        r.make();
        testing::internal::CaptureStderr();
        mpeg_video *v = mpeg_video_open("OPENING");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line);
        EXPECT_EQ(v, nullptr);
        mpeg_video_free(v);
    }
    alarm(0);
}

// A quit request (SIGTERM, SIGINT and the window's close all make one) cuts the opening's reads
// short: no video, nothing said (the child's only line is its own), and the program ends at its
// next poll. The request stays for the rest of a process, so the case runs in a child.
TEST_F(VideoPlayer, AQuitRequestCutsTheOpeningShort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // SDL runs a thread
    put_zero_tail(f);
    EXPECT_EXIT(
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            const unsigned long long before = bytes_read();
            mpeg_video *v = mpeg_video_open("OPENING");
            const bool few = bytes_read() - before < (1u << 20);
            std::fprintf(stderr, "video %d, %s\n", v != nullptr,
                         few ? "a few bytes read" : "read on");
            std::_Exit(v == nullptr && input_quit_requested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^video 0, a few bytes read\n$");
}

// A video whose sequence headers claim a picture larger than the largest frame the present
// draws (2560 x 1600) is refused with one line, and the show's animation plays; at that size it
// opens.
TEST_F(VideoPlayer, APictureLargerThanTheScreenShowsIsRefusedWithItsLine) {
    std::ifstream in(test_video("BARS.MPG"), std::ios::binary);
    const std::string bars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct row {
        int width, height;
        bool opens;
    };
    const row rows[] = {
        {4095, 4095, false}, {2561, 1600, false}, {2560, 1601, false}, {2560, 1600, true}};
    for (const row &r : rows) {
        reset();
        const std::string what = std::to_string(r.width) + " x " + std::to_string(r.height);
        // Each sequence header: its start code, 12 bits of width, 12 of height.
        std::string bytes = bars;
        int headers = 0;
        for (std::size_t at = bytes.find(std::string("\0\0\1\xB3", 4)); at != std::string::npos;
             at = bytes.find(std::string("\0\0\1\xB3", 4), at + 4)) {
            bytes[at + 4] = static_cast<char>(r.width >> 4);
            bytes[at + 5] = static_cast<char>((r.width & 15) << 4 | r.height >> 8);
            bytes[at + 6] = static_cast<char>(r.height & 255);
            ++headers;
        }
        ASSERT_GT(headers, 0);
        const std::string path = f.path("custom/video/OPENING.MPG");
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        testing::internal::CaptureStderr();
        mpeg_video *v = mpeg_video_open("OPENING");
        const std::string err = testing::internal::GetCapturedStderr();
        if (r.opens) {
            ASSERT_NE(v, nullptr) << what;
            EXPECT_EQ(v->width, r.width);
            EXPECT_EQ(v->height, r.height);
            EXPECT_EQ(err, "") << what;
        } else {
            EXPECT_EQ(v, nullptr) << what;
            EXPECT_EQ(err, "kestu: " + path + ": a picture of " + what +
                               " is larger than the screen shows (2560 x 1600; the animation "
                               "plays instead)\n")
                << what;
        }
        mpeg_video_free(v);
    }
}

// ---- playing
// -------------------------------------------------------------------------------------

// The bars from left to right, as the test videos draw them.
constexpr u32 bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                         0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

// Each bar's centre (in a picture of w x h, stride w) within a few steps of its colour.
void expect_bars(const u32 *pixels, int w, int h, int stride, const char *what) {
    for (int b = 0; b < 8; ++b) {
        const int x = b * w / 8 + w / 16, y = h / 2;
        const u32 p = pixels[static_cast<std::size_t>(y) * stride + x];
        for (int shift = 0; shift <= 16; shift += 8) {
            const int got = static_cast<int>((p >> shift) & 0xFF);
            const int want = static_cast<int>((bars[b] >> shift) & 0xFF);
            EXPECT_NEAR(got, want, 8) << what << ": bar " << b << " at " << x << "," << y;
        }
        EXPECT_EQ(p >> 24, 0xFFu) << what << ": opaque";
    }
}

std::vector<i16> read_wav(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::vector<i16> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(
            static_cast<i16>(static_cast<u8>(bytes[i]) | (static_cast<u8>(bytes[i + 1]) << 8)));
    return samples;
}

TEST_F(VideoPlayer, BarsPlayToTheirEndWithPictureAndSound) {
    const std::string wav = f.path("sound.wav");
    setenv("KESTU_WAV", wav.c_str(), 1);
    setenv("KESTU_TRACE_VIDEO", "1", 1);
    audio_boot_at(machine_clock());
    mpeg_video *v = open_custom("BARS.MPG");
    ASSERT_NE(v, nullptr);
    int out = -1;
    testing::internal::CaptureStderr();
    const int result = mpeg_video_play(v, &out);
    const std::string err = testing::internal::GetCapturedStderr();
    audio_shutdown();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(v->frames_decoded, 25u);
    EXPECT_GE(v->frames_shown, 1u);
    EXPECT_LE(v->frames_shown, 25u);
    EXPECT_GT(v->samples_fed, 40000u);
    EXPECT_EQ(v->samples_dropped, 0u);
    EXPECT_TRUE(ring_seen);
    EXPECT_EQ(ring_rate_seen, 44100);
    EXPECT_EQ(mpeg_video_current, nullptr);
    EXPECT_EQ(mpeg_sound_ring.enabled, 0);
    const std::string head = "kestu: video " + std::string(v->path) +
                             ": 320x200 at 25.00 a second, its sound: 25 frames decoded, " +
                             std::to_string(v->frames_shown) + " shown, ended after ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find("; " + std::to_string(v->samples_fed) + " samples fed, 0 dropped, 0 left\n"),
              std::string::npos)
        << err;

    // The picture: the last one decoded, and the frame the present showed.
    expect_bars(v->picture, 320, 200, 320, "decoded picture");
    ASSERT_NE(hd_frame.argb, nullptr);
    EXPECT_EQ(hd_frame.scale, 1);
    expect_bars(hd_frame.argb, 320, 200, 320, "shown frame");

    // The sound: a 440 Hz tone at half of full scale in the captured output.
    const std::vector<i16> samples = read_wav(wav);
    std::size_t first = samples.size(), last = 0;
    int peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 2000) {
            first = std::min(first, i);
            last = i;
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
    ASSERT_LT(first, last);
    EXPECT_GT(last - first, 20000u) << "about a second of tone";
    EXPECT_NEAR(peak, 16384, 1200);
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    const double hz = crossings / 2.0 / ((last - first) / 22050.0);
    EXPECT_NEAR(hz, 440.0, 8.0);
    mpeg_video_free(v);
}

TEST_F(VideoPlayer, NoPictureWithinThreeSecondsEndsThePlay) {
    mpeg_video *v = open_custom("LONG.MPG");
    ASSERT_NE(v, nullptr);
    // Every picture of the file now has another size than the video's: none is taken.
    v->width = 80;
    v->height = 50;
    setenv("KESTU_TRACE_VIDEO", "1", 1);
    int out = -1;
    const u32 t0 = machine_clock();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mpeg_video_play(v, &out), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 took = machine_clock() - t0;
    EXPECT_EQ(err.rfind("kestu: " + std::string(v->path) + ": no picture decoded\n", 0), 0u) << err;
    EXPECT_NE(err.find(": 0 frames decoded, 0 shown, ended after 3001 ms"), std::string::npos)
        << err;
    EXPECT_GE(took, 3001u);
    EXPECT_LT(took, 3100u);
    mpeg_video_free(v);
}

TEST_F(VideoPlayer, KeysAndClicksFromTheScript) {
    struct row {
        const char *what;
        const char *script;
        int result, out;
        bool late; // stopped only after the second command
    };
    const row rows[] = {
        {"Escape", "wait 0.2\nkey Escape\n", 27, 0, false},
        {"Enter", "wait 0.2\nkey Return\n", 13, 0, false},
        {"Space", "wait 0.2\nkey space\n", 32, 0, false},
        {"a click", "wait 0.2\nclick 100 100\n", 27, 1, false},
        {"q is dropped, Alt+Q stops", "wait 0.1\nkey q\nwait 0.3\nkey Alt_L+q\n", 0x110, 0, true},
        {"x is dropped, Alt+X stops", "wait 0.1\nkey x\nwait 0.3\nkey Alt_L+x\n", 0x12D, 0, true},
    };
    for (const row &r : rows) {
        reset();
        script(r.script);
        mpeg_video *v = open_custom("NOSOUND.MPG");
        ASSERT_NE(v, nullptr);
        setenv("KESTU_TRACE_VIDEO", "1", 1);
        int out = -1;
        const u32 t0 = machine_clock();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mpeg_video_play(v, &out), r.result) << r.what;
        const std::string err = testing::internal::GetCapturedStderr();
        const u32 took = machine_clock() - t0;
        EXPECT_EQ(out, r.out) << r.what;
        EXPECT_NE(err.find("stopped by a key"), std::string::npos) << r.what << ": " << err;
        EXPECT_LT(v->frames_decoded, 25u) << r.what;
        if (r.late) {
            EXPECT_GE(took, 400u) << r.what;
        } else {
            EXPECT_LT(took, 400u) << r.what;
        }
        mpeg_video_free(v);
    }
}

TEST_F(VideoPlayer, SoundTracksByRate) {
    struct row {
        const char *file;
        int forced_rate; // 0: the file's own
        bool ring;
        unsigned fed_at_least;
    };
    const row rows[] = {
        {"SILENT.MPG", 0, false, 0},       // a silent track counts as none
        {"RATE8000.MPG", 0, true, 7000},   // interpolated
        {"RATE48000.MPG", 0, true, 45000}, // averaged
        {"RATE8000.MPG", 500, false, 0},   // outside 1000-192000 Hz: the video plays silently
        {"NOSOUND.MPG", 0, false, 0},
    };
    for (const row &r : rows) {
        reset();
        mpeg_video *v = open_custom(r.file);
        ASSERT_NE(v, nullptr) << r.file;
        if (r.forced_rate) v->sample_rate = r.forced_rate;
        int out = -1;
        EXPECT_EQ(mpeg_video_play(v, &out), 0) << r.file;
        EXPECT_EQ(v->frames_decoded, 25u) << r.file;
        EXPECT_EQ(ring_seen, r.ring) << r.file;
        if (r.ring) {
            EXPECT_EQ(ring_rate_seen, v->sample_rate) << r.file;
        }
        EXPECT_GE(v->samples_fed, r.fed_at_least) << r.file;
        if (!r.ring) {
            EXPECT_EQ(v->samples_fed + v->samples_dropped, 0u) << r.file;
        }
        mpeg_video_free(v);
    }
}

TEST_F(VideoPlayer, PicturesOfOtherSizesAreScaledToTheFrame) {
    struct row {
        const char *file;
        int width, height, k;
    };
    const row rows[] = {
        {"LARGE.MPG", 640, 400, 2}, {"NOSOUND.MPG", 320, 240, 1}, {"SILENT.MPG", 352, 288, 1}};
    for (const row &r : rows) {
        reset();
        mpeg_video *v = open_custom(r.file);
        ASSERT_NE(v, nullptr) << r.file;
        int out = -1;
        EXPECT_EQ(mpeg_video_play(v, &out), 0) << r.file;
        expect_bars(v->picture, r.width, r.height, r.width, r.file);
        ASSERT_NE(hd_frame.argb, nullptr) << r.file;
        EXPECT_EQ(hd_frame.scale, r.k) << r.file;
        expect_bars(hd_frame.argb, 320 * r.k, 200 * r.k, 320 * r.k, r.file);
        mpeg_video_free(v);
    }
}

} // namespace
