// The frame log, raw frames and the sound-call log, with logs written into a test folder.
#include "ports.h"
#include "process_state.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "temp_folder.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// SetUp clears each of these before a test, so a log that the caller's environment asks for cannot
// mix with the test's own. The tests set them with plain setenv, so a variable a new test sets
// belongs in this list too.
const char *const trace_env[] = {"KESTU_FRAMES",      "KESTU_FRAMES_RAW", "KESTU_FRAME_CALL",
                                 "KESTU_FRAME_CLOCK", "KESTU_SOUND_LOG",  "KESTU_SOUND_CALLS"};

class Trace : public ::testing::Test {
  protected:
    // A folder of this process's own: the one-process run and the cases' own runs share the
    // temporary folder.
    kestu_test::temp_folder folder;
    fs::path dir;
    kestu_test::kept_values as_found;

    void SetUp() override {
        // The values are taken into as_found before any test changes them, which is what lets
        // TearDown put them back.
        for (const char *name : trace_env) as_found.set_environment(name, nullptr);
        trace_reset();
        dir = fs::path(folder.make_folder("trace"));
        // 64000 bytes are the 320 x 200 screen at A000:0000. The expected hashes start from zeroed
        // vectors, so a pixel or palette byte left by an earlier test would change them.
        std::memset(dos_memory + 0xA0000, 0, 64000);
        std::memset(vga_dac, 0, sizeof vga_dac);
        as_found.set(renderer_current, &renderer_vga_ops);
    }
    void TearDown() override {
        hd_renderer_reset();
        trace_reset();
        as_found.restore();
    }
    std::string path(const char *name) const { return (dir / name).string(); }
};

// A missing file reads as an empty string, the same as an empty one, so a comparison with "" does
// not show that the file exists.
std::string file_text(const std::string &path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<u8> file_bytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // The iterators do not convert to u8, so the braces pick the vector's range constructor and
    // the whole file is read. Binary mode keeps every byte as written.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// FNV-1a over the given bytes, as a comparison tool would compute it from a raw frame.
u32 fnv1a(const u8 *bytes, std::size_t n) {
    // The standard 32-bit FNV-1a start value and prime; the product wraps at 2^32, as the hash
    // requires. Each byte is mixed in before the multiplication.
    u32 h = 0x811C9DC5u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x01000193u;
    return h;
}

TEST_F(Trace, SameClockLogsOnceAndMinusOneLogsALastLine) {
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    trace_frames_init();
    trace_frame(5);
    trace_frame(5);
    // Pixel 123 of the top row changes between clocks 5 and 6, so the two lines carry different
    // hashes. The second call at clock 5 adds no line, while -1 adds one whose clock prints
    // unsigned, as 4294967295.
    dos_memory[0xA0000 + 123] = 9;
    trace_frame(6);
    trace_frame(-1);
    std::vector<u8> all(768 + 64000, 0);
    const u32 blank = fnv1a(all.data(), all.size());
    // The hashed bytes are the 768 palette bytes (256 colours of three) and then the pixels, hence
    // 768 + 123.
    all[768 + 123] = 9;
    const u32 dotted = fnv1a(all.data(), all.size());
    char expected[128];
    std::snprintf(expected, sizeof expected, "5 %08x\n6 %08x\n4294967295 %08x\n", blank, dotted,
                  dotted);
    EXPECT_EQ(file_text(path("frames.txt")), expected);
}

TEST_F(Trace, RawFramesFollowTheTextLog) {
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    setenv("KESTU_FRAMES_RAW", path("frames.raw").c_str(), 1);
    vga_dac[0] = 0xFF; // stored beyond six bits: logged AND 3Fh
    vga_dac[767] = 21;
    dos_memory[0xA0000] = 1;
    dos_memory[0xA0000 + 63999] = 2;
    trace_frame(0x01020304);
    trace_frame(7);
    const std::vector<u8> raw = file_bytes(path("frames.raw"));
    // A record is 4 clock bytes, 768 palette bytes and 64000 pixels, 64772 in all. The clock goes
    // low byte first: 0x01020304 starts with 04 and ends with 01.
    ASSERT_EQ(raw.size(), 2 * TRACE_RAW_FRAME_BYTES);
    EXPECT_EQ(raw[0], 0x04);
    EXPECT_EQ(raw[3], 0x01);
    EXPECT_EQ(raw[4], 0x3F);
    EXPECT_EQ(raw[4 + 767], 21);
    EXPECT_EQ(raw[4 + 768], 1);
    EXPECT_EQ(raw[TRACE_RAW_FRAME_BYTES - 1], 2);
    EXPECT_EQ(raw[TRACE_RAW_FRAME_BYTES], 7);
    // The text line's hash is the hash of the raw record after its clock.
    char line[64];
    std::snprintf(line, sizeof line, "16909060 %08x\n", fnv1a(raw.data() + 4, 768 + 64000));
    // Only the first line is compared, because the frame at clock 7 adds a second one.
    EXPECT_EQ(file_text(path("frames.txt")).substr(0, std::strlen(line)), line);
}

TEST_F(Trace, UnderTheHdRendererFramesAreWhatItShows) {
    // The hd renderer draws into its shadow of the DOS memory; the DOS frame is stale.
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    setenv("KESTU_FRAMES_RAW", path("frames.raw").c_str(), 1);
    setenv("KESTU_HD", "2", 1);
    hd_init();
    // KESTU_HD is not in trace_env, so the test removes it itself once hd_init has run.
    unsetenv("KESTU_HD");
    renderer_current = &renderer_hd_ops;
    const surface_view screen = {200, 320, 0xA000, 0, nullptr, 320};
    hd_set_pixel(&screen, 7, 5, 9);
    dos_memory[0xA0000 + 123] = 4; // written past the renderer: not shown
    trace_frame(1);
    std::vector<u8> shown(768 + 64000, 0);
    // Pixel x 7, y 5 is at 5 * 320 + 7 = 1607 in the frame, after the palette. Byte 123 stays 0
    // here although the DOS memory holds 4 there.
    shown[768 + 5 * 320 + 7] = 9;
    char expected[64];
    std::snprintf(expected, sizeof expected, "1 %08x\n", fnv1a(shown.data(), shown.size()));
    EXPECT_EQ(file_text(path("frames.txt")), expected);
    const std::vector<u8> raw = file_bytes(path("frames.raw"));
    ASSERT_EQ(raw.size(), TRACE_RAW_FRAME_BYTES);
    EXPECT_EQ(raw[4 + 768 + 5 * 320 + 7], 9);
    EXPECT_EQ(raw[4 + 768 + 123], 0);
}

TEST_F(Trace, RawWithoutTextLogWritesNothing) {
    setenv("KESTU_FRAMES_RAW", path("frames.raw").c_str(), 1);
    trace_frame(1);
    EXPECT_FALSE(fs::exists(path("frames.raw")));
}

// A log that cannot be opened is said once, with what it is for and the host's reason; the run
// goes on without it.
TEST_F(Trace, UnopenableLogIsSaidOnceAndAbsent) {
    // The folders no/such do not exist, so the open fails; the last check makes sure that the log
    // did not create them.
    setenv("KESTU_FRAMES", path("no/such/frames.txt").c_str(), 1);
    setenv("KESTU_SOUND_LOG", path("no/such/sound.txt").c_str(), 1);
    testing::internal::CaptureStderr();
    // The clock changes on each turn because a repeated clock is not logged at all; with two
    // different ones the second try would show a repeated message.
    for (i32 clock = 1; clock <= 2; ++clock) {
        trace_frame(clock);
        trace_sound_line("init", 1, 2, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: cannot write " + path("no/such/frames.txt") +
                  ", the frame log that KESTU_FRAMES names: No such file or directory\n"
                  "kestu: cannot write " +
                  path("no/such/sound.txt") +
                  ", the sound-call log that KESTU_SOUND_LOG names: No such file or directory\n");
    EXPECT_FALSE(fs::exists(path("no")));
}

TEST_F(Trace, FrameCallWithClockAddressRelativeToTheLoadSegment) {
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    setenv("KESTU_FRAME_CALL", "0d1c:12", 1);
    setenv("KESTU_FRAME_CLOCK", "1b5a:8338", 1);
    trace_frames_init();
    // The load segment is 110h: 1B5Ah + 110h = 1C6Ah, which is linear 1C6A0h, and the call's 0D1Ch
    // becomes 0E2Ch in the same way. The four bytes below make 3039h, 12345, low byte first.
    const u32 at = 0x1C6A0 + 0x8338;
    dos_memory[at] = 0x39;
    dos_memory[at + 1] = 0x30;
    dos_memory[at + 2] = 0;
    dos_memory[at + 3] = 0;
    trace_call_hook(0x0D1C, 0x0012); // not relative: no frame
    trace_call_hook(0x0E2C, 0x0013);
    EXPECT_EQ(file_text(path("frames.txt")), "");
    trace_call_hook(0x0E2C, 0x0012);
    EXPECT_EQ(file_text(path("frames.txt")).substr(0, 6), "12345 ");
}

TEST_F(Trace, FrameCallWithoutClockLogsClockZero) {
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    setenv("KESTU_FRAME_CALL", "10:0", 1);
    // This value does not read as an address, so the frame is still logged, with clock 0. The call
    // at 10h + 110h = 120h is the one watched.
    setenv("KESTU_FRAME_CLOCK", "nonsense", 1);
    trace_frames_init();
    trace_call_hook(0x0120, 0);
    EXPECT_EQ(file_text(path("frames.txt")).substr(0, 2), "0 ");
}

TEST_F(Trace, SoundCallsStopAtTheFirstItemThatDoesNotRead) {
    setenv("KESTU_SOUND_LOG", path("sound.txt").c_str(), 1);
    // The item x has no "=", so reading stops there: init (0111:0000) and cmd (0111:0003) are
    // watched, and y at 0112:0000 is not.
    setenv("KESTU_SOUND_CALLS", "init=1:0,cmd=1:3,x,y=2:0", 1);
    setenv("KESTU_FRAMES", path("frames.txt").c_str(), 1);
    trace_frames_init();
    trace_sound_init();
    cpu.SS = 0x2000;
    cpu.SP = 0x0100;
    // The logged words are the three from SP + 4 on, so what lies at SP and SP + 2 does not show
    // in a line.
    mem_write16(0x2000, 0x0104, 0x0001);
    mem_write16(0x2000, 0x0106, 0xBEEF);
    mem_write16(0x2000, 0x0108, 0x0030);
    trace_call_hook(0x0111, 0x0000);
    // Sound lines carry the clock of the latest frame: init comes before any frame and shows 0,
    // the later two show 42.
    trace_frame(42);
    trace_call_hook(0x0111, 0x0003);
    trace_call_hook(0x0112, 0x0000); // y comes after x: not watched
    trace_call_hook(0x0001, 0x0000);
    trace_sound_line("shutdown", 0, 0, 0xFFFF);
    EXPECT_EQ(file_text(path("sound.txt")), "0 init 0001 beef 0030\n"
                                            "42 cmd 0001 beef 0030\n"
                                            "42 shutdown 0000 0000 ffff\n");
}

TEST_F(Trace, LongSoundCallNameEndsTheList) {
    setenv("KESTU_SOUND_LOG", path("sound.txt").c_str(), 1);
    // The second name is 16 characters long and ends the list, so b after it is never watched. The
    // test says nothing about whether the long name itself is logged.
    setenv("KESTU_SOUND_CALLS", "a=0:1,sixteen_chars_xx=0:2,b=0:3", 1);
    trace_sound_init();
    // The words that the line shows, from the stack: zeros, not what a test before left there.
    cpu.SS = 0x2000;
    cpu.SP = 0x0100;
    for (u16 at = 0x0104; at <= 0x0108; at += 2) mem_write16(0x2000, at, 0x0000);
    trace_call_hook(0x0110, 1);
    trace_call_hook(0x0110, 2);
    trace_call_hook(0x0110, 3);
    const std::string text = file_text(path("sound.txt"));
    EXPECT_EQ(text.substr(0, 7), "0 a 000");
    EXPECT_EQ(text.find(" b "), std::string::npos);
}

} // namespace
