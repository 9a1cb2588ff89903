// Whole-machine runs in DOS-program mode: nasm programs of tests/dos driven by scripts under the
// virtual clock, checked through their exit codes, output, shots, logs and sound captures.
// This is the pattern the game's screens follow: script, shots, compare, and a second run that
// must give the same files.
#include "dos_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using kestu_test::bmp_image;
using kestu_test::dos_program_folder;
using kestu_test::dos_run_result;
using kestu_test::fnv1a;
using kestu_test::read_bmp;
using kestu_test::read_file;
using kestu_test::read_wav;
using kestu_test::wav_capture;

std::string hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// The 8-bit present's expansion of a six-bit DAC level.
std::uint32_t level8(std::uint32_t v) {
    return ((v << 2) | (v >> 4)) & 0xFF;
}

// ---- keyecho: keys, a click and a shot ---------------------------------------------------------

const char *const KEYECHO_SCRIPT = "wait 0.2\n"
                                   "type Hi!\n"
                                   "key Return\n"
                                   "click 100 50\n"
                                   "wait 0.3\n"
                                   "shot echo\n"
                                   "key Escape\n";

// Colour of the echo shot at (x, y): an 8 x 8 block per key in colour 1 along the top, the
// click's 4 x 4 block in colour 2, colour 0 elsewhere.
int keyecho_colour(int x, int y) {
    if (x < 32 && y < 8) return 1;
    if (x >= 100 && x < 104 && y >= 50 && y < 54) return 2;
    return 0;
}

TEST(DosProgramE2E, KeyEchoTypesClicksAndShoots) {
    dos_program_folder p("KEYECHO.EXE");
    const dos_run_result r = p.run(KEYECHO_SCRIPT);
    ASSERT_EQ(r.status, 0) << "keyecho's failing check; " << r.err;
    EXPECT_EQ(r.out, "Hi!\r\n");
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("echo"), shot, why)) << why;
    ASSERT_EQ(shot.bits, 8);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.palette[1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.palette[2] & 0xFFFFFF, 0x00FF00u);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (shot.index[static_cast<std::size_t>(y) * 320 + x] != keyecho_colour(x, y) &&
                wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                              << int(shot.index[static_cast<std::size_t>(y) * 320 + x])
                              << ", expected " << keyecho_colour(x, y);
    EXPECT_EQ(wrong, 0);
}

// The same script paced by the host's clock: slower and not bit-for-bit repeatable, but the
// program sees the same keys and click.
TEST(DosProgramE2E, KeyEchoOnTheHostClock) {
    dos_program_folder p("KEYECHO.EXE");
    p.virtual_clock = false;
    const dos_run_result r = p.run(KEYECHO_SCRIPT);
    EXPECT_EQ(r.status, 0) << "keyecho's failing check; " << r.err;
    EXPECT_EQ(r.out, "Hi!\r\n");
}

TEST(DosProgramE2E, KeyEchoTwiceGivesTheSameShot) {
    dos_program_folder p("KEYECHO.EXE");
    const dos_run_result first = p.run(KEYECHO_SCRIPT);
    const std::string shot = read_file(p.shot_path("echo"));
    const dos_run_result second = p.run(KEYECHO_SCRIPT);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(hex(fnv1a(read_file(p.shot_path("echo")))), hex(fnv1a(shot)));
    EXPECT_EQ(second.out, first.out);
}

// ---- mode 13h gradient: the 8-bit frame and the window ------------------------------------------

// The gradient's palette: colour c has red c / 4, green 63 - c / 4 and blue (c mod 4) x 16.
std::uint32_t gradient_rgb(int c) {
    return level8(c / 4) << 16 | level8(63 - c / 4) << 8 | level8((c % 4) * 16);
}

TEST(DosProgramE2E, GradientFrameAndPalette) {
    dos_program_folder p("MODE13_GRADIENT.EXE");
    const dos_run_result r = p.run("wait 0.5\nshot gradient\nkey Escape\n");
    ASSERT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("gradient"), shot, why)) << why;
    ASSERT_EQ(shot.bits, 8);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(hex(shot.palette[c] & 0xFFFFFF), hex(gradient_rgb(c))) << "colour " << c;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(shot.index[static_cast<std::size_t>(y) * 320 + x], (x + y) % 256)
                << "pixel (" << x << ", " << y << ")";
    EXPECT_EQ(shot.rgb(0, 0), 0x00FF00u);
    EXPECT_EQ(shot.rgb(319, 199), 0x04FB82u);
}

// The window read-back at the start-up window (960 x 720): the 320 x 200 picture stretched to
// 4:3 over the whole window. Each game pixel is checked at the centre of its window block.
TEST(DosProgramE2E, GradientFillsTheFourByThreeWindow) {
    dos_program_folder p("MODE13_GRADIENT.EXE");
    const dos_run_result r = p.run("wait 0.5\nshot window\nquit\n", {"KESTU_WINDOW_SHOTS=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("window"), shot, why)) << why;
    ASSERT_EQ(shot.bits, 32);
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    for (int gy = 0; gy < 200; gy += 7)
        for (int gx = 0; gx < 320; gx += 11) {
            const int wx = gx * 3 + 1, wy = static_cast<int>((gy + 0.5) * 3.6);
            ASSERT_EQ(hex(shot.rgb(wx, wy)), hex(gradient_rgb((gx + gy) % 256)))
                << "game pixel (" << gx << ", " << gy << ") at window (" << wx << ", " << wy << ")";
        }
}

// The full build's default renderer draws through the HD side. A DOS program draws into the
// DOS frame itself, and the window still shows it.
TEST(DosProgramE2E, GradientShowsUnderTheDefaultRenderer) {
    dos_program_folder p("MODE13_GRADIENT.EXE");
    const dos_run_result r =
        p.run("wait 0.5\nshot window\nquit\n", {"KESTU_WINDOW_SHOTS=1", "KESTU_RENDERER=tee"});
    ASSERT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("window"), shot, why)) << why;
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    for (int gy = 5; gy < 200; gy += 37)
        for (int gx = 5; gx < 320; gx += 41) {
            const int wx = gx * 3 + 1, wy = static_cast<int>((gy + 0.5) * 3.6);
            EXPECT_EQ(hex(shot.rgb(wx, wy)), hex(gradient_rgb((gx + gy) % 256)))
                << "game pixel (" << gx << ", " << gy << ")";
        }
    EXPECT_EQ(r.err.find("render check"), std::string::npos) << r.err;
}

// A wider window (the script's screen 480x200 gives 1440 x 600): the picture keeps 4:3 at
// 800 x 600 in the middle, and the sides take one fill colour (the picture's dominant colour).
TEST(DosProgramE2E, GradientInAWideWindowHasFilledSides) {
    dos_program_folder p("MODE13_GRADIENT.EXE");
    const dos_run_result r =
        p.run("screen 480x200\nwait 0.5\nshot wide\nquit\n", {"KESTU_WINDOW_SHOTS=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("wide"), shot, why)) << why;
    ASSERT_EQ(shot.width, 1440);
    ASSERT_EQ(shot.height, 600);
    EXPECT_EQ(hex(shot.rgb(320, 0)), hex(gradient_rgb(0))) << "the picture's top-left";
    EXPECT_EQ(hex(shot.rgb(1119, 599)), hex(gradient_rgb((319 + 199) % 256)))
        << "the picture's bottom-right";
    EXPECT_EQ(hex(shot.rgb(720, 300)), hex(gradient_rgb((160 + 100) % 256))) << "the middle";
    const std::uint32_t side = shot.rgb(0, 0);
    EXPECT_NE(side, 0u) << "the dominant colour, not black";
    int odd = 0;
    for (int y = 0; y < 600; y += 5)
        for (int x : {0, 100, 319, 1120, 1300, 1439})
            if (shot.rgb(x, y) != side) ++odd;
    EXPECT_EQ(odd, 0) << "side pixels that differ from the fill " << hex(side);
}

// ---- frame_steps: frame and sound-call logs -----------------------------------------------------

const char *const FRAME_STEPS_SCRIPT = "wait 0.2\n"
                                       "key a\n"
                                       "key b\n"
                                       "shot two\n"
                                       "key c\n"
                                       "key Return\n"
                                       "wait 0.3\n"
                                       "shot four\n"
                                       "key Escape\n";

const std::vector<std::string> FRAME_STEPS_LOGS = {
    "KESTU_FRAMES=frames.txt", "KESTU_FRAME_CALL=0:10", "KESTU_FRAME_CLOCK=0:30",
    "KESTU_SOUND_LOG=sound.txt", "KESTU_SOUND_CALLS=note=0:20"};

// The frame log's hash of a shot: the six-bit DAC (recovered from the 8-bit palette) and the
// pixels.
std::uint32_t frame_hash_of(const bmp_image &shot) {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        for (int shift : {16, 8, 0})
            bytes += static_cast<char>(((shot.palette[c] >> shift) & 0xFF) >> 2);
    bytes.append(shot.index.begin(), shot.index.end());
    return fnv1a(bytes);
}

TEST(DosProgramE2E, FrameStepsLogsFramesAndSoundCalls) {
    dos_program_folder p("FRAME_STEPS.EXE");
    const dos_run_result r = p.run(FRAME_STEPS_SCRIPT, FRAME_STEPS_LOGS);
    ASSERT_EQ(r.status, 0) << r.err;
    // Keys a (1Eh), b (30h), c (2Eh) and Return (1Ch): colours 3, 1, 3 and 1.
    bmp_image four;
    std::string why;
    ASSERT_TRUE(read_bmp(p.shot_path("four"), four, why)) << why;
    ASSERT_EQ(four.bits, 8);
    const int block_colour[4] = {3, 1, 3, 1};
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; ++x) {
            const int n = x / 16;
            const int want = (y >= 16 && y < 32 && n < 4) ? block_colour[n] : 0;
            ASSERT_EQ(four.index[static_cast<std::size_t>(y) * 320 + x], want)
                << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(four.palette[3] & 0xFFFFFF, 0x0000FFu);

    EXPECT_EQ(read_file(p.path("sound.txt")), "0 note 1234 0000 001e\n"
                                              "1 note 1234 0001 0030\n"
                                              "2 note 1234 0002 002e\n"
                                              "3 note 1234 0003 001c\n");
    // One frame line per key, clocks 1 to 4; the second and the fourth are the shots' frames.
    bmp_image two;
    ASSERT_TRUE(read_bmp(p.shot_path("two"), two, why)) << why;
    const std::string frames = read_file(p.path("frames.txt"));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = frames.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(frames.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << frames;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i].substr(0, 2), std::to_string(i + 1) + " ");
    EXPECT_EQ(lines[1], "2 " + hex(frame_hash_of(two)));
    EXPECT_EQ(lines[3], "4 " + hex(frame_hash_of(four)));
}

TEST(DosProgramE2E, FrameStepsTwiceGivesTheSameShotsAndLogs) {
    dos_program_folder p("FRAME_STEPS.EXE");
    const char *const files[] = {"shots/two.bmp", "shots/four.bmp", "frames.txt", "sound.txt"};
    std::vector<std::string> first;
    ASSERT_EQ(p.run(FRAME_STEPS_SCRIPT, FRAME_STEPS_LOGS).status, 0);
    for (const char *f : files) first.push_back(read_file(p.path(f)));
    const dos_run_result again = p.run(FRAME_STEPS_SCRIPT, FRAME_STEPS_LOGS);
    ASSERT_EQ(again.status, 0) << again.err;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].empty()) << files[i];
        EXPECT_EQ(hex(fnv1a(read_file(p.path(files[i])))), hex(fnv1a(first[i]))) << files[i];
    }
}

TEST(DosProgramE2E, ScriptQuitEndsTheProgramAfterTheLastLine) {
    dos_program_folder p("FRAME_STEPS.EXE");
    // No Escape: the program would wait for keys forever.
    const dos_run_result r = p.run("key a\nwait 0.5\n", {"KESTU_SCRIPT_QUIT=1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(DosProgramE2E, ScriptQuitEndsAProgramThatNeverReachesAPollPoint) {
    dos_program_folder p("ENDLESS.EXE");
    const dos_run_result r = p.run("wait 0.5\n", {"KESTU_SCRIPT_QUIT=1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---- sound: the OPL tone and the Sound Blaster block, captured
// -----------------------------------

// The stretch of non-zero samples: first and one past the last.
void sounding(const wav_capture &wav, std::size_t &first, std::size_t &end) {
    first = end = 0;
    for (std::size_t i = 0; i < wav.samples.size(); ++i)
        if (wav.samples[i] != 0) {
            if (end == 0) first = i;
            end = i + 1;
        }
}

// Frequency by sign changes over the stretch.
double frequency(const wav_capture &wav, std::size_t first, std::size_t end) {
    int changes = 0;
    for (std::size_t i = first + 1; i < end; ++i)
        if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0)) ++changes;
    return changes / 2.0 / (static_cast<double>(end - first) / wav.rate);
}

TEST(DosProgramE2E, OplToneSoundsAt440Hz) {
    dos_program_folder p("OPL_TONE.EXE");
    const dos_run_result r = p.run("", {"KESTU_WAV=tone.wav"});
    ASSERT_EQ(r.status, 0) << "1: the chip test failed; " << r.err;
    wav_capture wav;
    std::string why;
    ASSERT_TRUE(read_wav(p.path("tone.wav"), wav, why)) << why;
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_EQ(wav.samples.size() * 2 + 44, read_file(p.path("tone.wav")).size())
        << "the header counts every sample written, up to the exit";
    std::size_t first = 0, end = 0;
    sounding(wav, first, end);
    ASSERT_GT(end, first) << "the capture is silent";
    const double seconds = static_cast<double>(end - first) / wav.rate;
    EXPECT_NEAR(seconds, 1.0, 0.1) << "held for 72 retraces of 14 ms";
    // F-number 244h, block 4: 580 x 49716 / 2^16 Hz = 440 Hz.
    EXPECT_NEAR(frequency(wav, first, end), 440.0, 2.0);
}

TEST(DosProgramE2E, OplToneCaptureIsTheSameTwice) {
    dos_program_folder p("OPL_TONE.EXE");
    ASSERT_EQ(p.run("", {"KESTU_WAV=tone.wav"}).status, 0);
    const std::string first = read_file(p.path("tone.wav"));
    ASSERT_EQ(p.run("", {"KESTU_WAV=tone.wav"}).status, 0);
    ASSERT_GT(first.size(), 44u);
    EXPECT_EQ(hex(fnv1a(read_file(p.path("tone.wav")))), hex(fnv1a(first)));
}

TEST(DosProgramE2E, SoundBlasterBlockIsPlayedWhole) {
    dos_program_folder p("SB_DMA_BLOCK.EXE");
    const dos_run_result r = p.run("", {"KESTU_WAV=block.wav"});
    ASSERT_EQ(r.status, 0) << "1 no reset, 2 old DSP, 3 no interrupt; " << r.err;
    wav_capture wav;
    std::string why;
    ASSERT_TRUE(read_wav(p.path("block.wav"), wav, why)) << why;
    std::size_t first = 0, end = 0;
    sounding(wav, first, end);
    // 4000 bytes at 8000 Hz: half a second, 11025 samples at 22050 Hz.
    EXPECT_NEAR(static_cast<double>(end - first), 11025.0, 30.0);
    EXPECT_NEAR(frequency(wav, first, end), 500.0, 3.0) << "the 500 Hz square wave";
    int positive = 0, negative = 0;
    for (std::size_t i = first; i < end; ++i) (wav.samples[i] > 0 ? positive : negative) += 1;
    EXPECT_NEAR(positive, negative, 200) << "a square wave: half high, half low";
}

} // namespace
