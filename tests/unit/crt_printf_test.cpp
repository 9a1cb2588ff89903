// The printf family: a table of the format cases the game uses, string-stream limits, stdout
// through the lent buffer, and the argument walk.
#include "crt_fixture.h"
#include "crt_heap.h"
#include "crt_printf.h"
#include "crt_stream.h"

#include <vector>

namespace {

constexpr u16 OUT = 0x3000;
constexpr u16 FMT = 0x1000;
constexpr u16 STR = 0x1200; // "abc"

// The tested functions get their named parameters as C++ arguments but read the variable ones from
// the emulated stack, so each test first lays out the caller's words there. Disk files and console
// output end up in the DOS test double, where the tests inspect them.
class CrtPrintf : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        heap_setup(0xC100, 0xC1FF);
        put_string(STR, "abc");
        // This string can be reached only through segment 0x5000. The %Fs rows pass its address as
        // two words, offset first and then segment, the order of a far pointer in memory.
        mem_write8(0x5000, 0x0010, 'F');
        mem_write8(0x5000, 0x0011, 'a');
        mem_write8(0x5000, 0x0012, 'r');
        mem_write8(0x5000, 0x0013, 0);
    }
    // sprintf with word arguments pushed as the game's caller pushes them.
    std::string sprintf(const std::string &format, const std::vector<u16> &words,
                        u16 *result = nullptr) {
        put_string(FMT, format);
        // The 0xEE filler shows where writing stopped: a byte after the NUL that still reads 0xEE
        // was not touched.
        mem_fill(DATA_SEGMENT, OUT, 0xEE, 200);
        std::vector<u16> all = {OUT, FMT};
        all.insert(all.end(), words.begin(), words.end());
        crt_call_frame frame({});
        // Pushing from last to first leaves OUT at the lowest address. The two zero words after it
        // stand for the far return address, so OUT lies at SP + 4, FMT at SP + 6 and the first
        // variable argument at SP + 8.
        for (size_t i = all.size(); i-- > 0;) cpu_push16(all[i]);
        cpu_push16(0);
        cpu_push16(0);
        const u16 n = crt_sprintf(OUT, FMT);
        if (result) *result = n;
        return get_string(OUT);
    }
};

// Arguments are 16-bit words as they lie on the stack. A long takes two, low word first: 70000 is
// 0x11170, written as 0x1170, 0x0001.
struct row {
    const char *format;
    std::vector<u16> args;
    const char *expected;
};

TEST_F(CrtPrintf, FormatTable) {
    // Some rows hold less obvious rules: a negative * width means left-justified, so -4 and 7 give
    // "7   "; a precision does not shorten "(null)"; zero gets no prefix under %#x; an unknown
    // conversion letter is printed as itself; and a lone % at the end prints nothing.
    const row rows[] = {
        {"%d", {static_cast<u16>(-5)}, "-5"},
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {static_cast<u16>(-42)}, "-0042"},
        {"%.3d", {7}, "007"},
        {"[%.0d]", {0}, "[]"},
        {"%+d % d", {3, 3}, "+3  3"},
        {"%u", {0xFFFF}, "65535"},
        {"%d", {0x8000}, "-32768"},
        {"%x", {255}, "ff"},
        {"%#X", {255}, "0XFF"},
        {"%#x", {0}, "0"},
        {"%04x", {0xAB}, "00ab"},
        {"%#o", {8}, "010"},
        {"%#o", {0}, "0"},
        {"%ld", {0x1170, 0x0001}, "70000"},
        {"%ld", {0xFFFF, 0xFFFF}, "-1"},
        {"%lu", {0xFFFF, 0xFFFF}, "4294967295"},
        {"%lx", {0x5678, 0x1234}, "12345678"},
        {"%8ld|", {0x86A0, 0x0001}, "  100000|"},
        {"%s", {STR}, "abc"},
        {"%5s|%-5s|", {STR, STR}, "  abc|abc  |"},
        {"%.2s", {STR}, "ab"},
        {"%s", {0}, "(null)"},
        {"%.2s", {0}, "(null)"},
        {"%Fs", {0x0010, 0x5000}, "Far"},
        {"%-6Fs|", {0x0010, 0x5000}, "Far   |"},
        {"%Fs", {0, 0}, "(null)"},
        {"%c%c", {'o', 0x4B}, "oK"},
        {"%3c|", {'x'}, "  x|"},
        {"%*d", {4, 7}, "   7"},
        {"%*d|", {static_cast<u16>(-4), 7}, "7   |"},
        {"%.*s", {1, STR}, "a"},
        {"%p", {0x1234}, "1234"},
        {"%Fp", {0x0010, 0x1C6A}, "1C6A:0010"},
        {"%FNp", {0x0010, 0x1C6A}, "0010"},
        {"100%%", {}, "100%"},
        {"%y", {}, "y"},
        {"%dd", {1}, "1d"},
        {"a%", {}, "a"},
        {"%d/%d/%d", {1, 2, 3}, "1/2/3"},
    };
    for (const auto &r : rows) EXPECT_EQ(sprintf(r.format, r.args), r.expected) << r.format;
}

// The result counts the 6 characters without the NUL, which is stored at OUT + 6. The next byte
// must still hold the filler.
TEST_F(CrtPrintf, SprintfResultAndNul) {
    u16 n = 0;
    EXPECT_EQ(sprintf("ab%dcd", {12}, &n), "ab12cd");
    EXPECT_EQ(n, 6);
    EXPECT_EQ(ds_read8(OUT + 6), 0);
    EXPECT_EQ(ds_read8(OUT + 7), 0xEE);
}

// %ln takes one near pointer and stores 32 bits through it. Both words start as 0xFFFF, so a
// 16-bit store would leave the high word at 0xFFFF instead of 0.
TEST_F(CrtPrintf, CountConversion) {
    ds_write16(0x3F00, 0xFFFF);
    ds_write16(0x3F02, 0xFFFF);
    EXPECT_EQ(sprintf("abc%ln!", {0x3F00}), "abc!");
    EXPECT_EQ(ds_read16(0x3F00), 3);
    EXPECT_EQ(ds_read16(0x3F02), 0);
}

TEST_F(CrtPrintf, CountThroughANullPointerStoresNothing) {
    mem_write16(0, 0, 0x1234);
    EXPECT_EQ(sprintf("ab%n", {0}), "ab");
    EXPECT_EQ(mem_read16(0, 0), 0x1234) << "interrupt vector 0 untouched";
}

// After the call the stack copies of the pointers must have moved. Two %d take two words, so
// 0xB000 becomes 0xB004, and the four format characters leave the format pointer on its NUL.
TEST_F(CrtPrintf, ArgumentPointersWrittenBack) {
    put_string(FMT, "%d%d");
    crt_call_frame frame({1, FMT, 0xB000});
    ds_write16(0xB000, 1);
    ds_write16(0xB002, 2);
    // crt_output(stream, format, args) with the string stream set up by hand.
    stream_set_next(CRT_SPRINTF_STREAM, OUT);
    stream_set_base(CRT_SPRINTF_STREAM, OUT);
    stream_set_count(CRT_SPRINTF_STREAM, 0x7FFF);
    stream_set_flags(CRT_SPRINTF_STREAM, 0x42);
    EXPECT_EQ(crt_output(CRT_SPRINTF_STREAM, FMT, 0xB000), 2);
    EXPECT_EQ(mem_read16(cpu.SS, cpu.SP + 8), 0xB004) << "argument pointer advanced";
    EXPECT_EQ(mem_read16(cpu.SS, cpu.SP + 6), FMT + 4) << "format pointer advanced";
}

// With room for 3 characters, a, b and c are stored and d fails, so the result is 0xFFFF and not a
// count. The check at OUT + 3 expects 0 because this test bypasses the sprintf helper and its 0xEE
// fill.
TEST_F(CrtPrintf, StringStreamRunsOut) {
    put_string(FMT, "abcdef");
    stream_set_next(CRT_SPRINTF_STREAM, OUT);
    stream_set_base(CRT_SPRINTF_STREAM, OUT);
    stream_set_count(CRT_SPRINTF_STREAM, 3);
    stream_set_flags(CRT_SPRINTF_STREAM, 0x42);
    crt_call_frame frame({CRT_SPRINTF_STREAM, FMT, 0xB000});
    EXPECT_EQ(crt_output(CRT_SPRINTF_STREAM, FMT, 0xB000), 0xFFFF);
    EXPECT_EQ(ds_read8(OUT + 2), 'c');
    EXPECT_EQ(ds_read8(OUT + 3), 0) << "nothing past the room";
}

// The result is 5, the characters formatted, although the console receives 6 bytes because LF goes
// out as CR LF.
TEST_F(CrtPrintf, PrintfReachesTheConsoleInOneWrite) {
    put_string(FMT, "x=%d\n");
    crt_call_frame frame({FMT, 42});
    EXPECT_EQ(crt_printf(FMT), 5);
    EXPECT_EQ(fake.console, "x=42\r\n");
    const int before = fake.calls; // the buffer is allocated once, then lent again and again
    EXPECT_EQ(crt_printf(FMT), 5);
    EXPECT_EQ(fake.console, "x=42\r\nx=42\r\n");
    EXPECT_EQ(fake.calls - before, 1) << "one DOS write";
    EXPECT_EQ(stream_flags2(CRT_STDOUT), 0) << "the lent buffer is taken back";
    EXPECT_EQ(stream_base(CRT_STDOUT), 0);
}

// The 11 characters "abc-00123-z" pass through a 4-byte buffer. Two full buffers, 8 bytes, reach
// the file during the call, and "3-z" waits until crt_fclose writes it. The buffer has to be set
// before the first output.
TEST_F(CrtPrintf, SmallBufferFillsAndFlushesMidFormat) {
    put_string(0x1100, "SMALL");
    put_string(0x1110, "wb");
    u16 s;
    {
        crt_call_frame frame({0x1100, 0x1110});
        s = crt_fopen(0x1100, 0x1110);
    }
    {
        crt_call_frame frame({s, 0, 0, 4});
        ASSERT_EQ(crt_setvbuf(s, 0, 0, 4), 0);
    }
    put_string(FMT, "%s-%05u-%c");
    {
        crt_call_frame frame({s, FMT, STR, 123, 'z'});
        EXPECT_EQ(crt_fprintf(s, FMT), 11);
    }
    const auto &d = fake.files["SMALL"].data;
    EXPECT_EQ(std::string(d.begin(), d.end()), "abc-0012") << "two whole 4-byte buffers so far";
    crt_call_frame frame({s});
    crt_fclose(s);
    EXPECT_EQ(std::string(d.begin(), d.end()), "abc-00123-z");
}

TEST_F(CrtPrintf, RedirectedStdoutKeepsTheLentBuffer) {
    // Handle 1 is a file: the lent buffer stays with stdout and fills.
    crt_set_handle_flags(1, 0x01);
    put_string(FMT, "ab");
    crt_call_frame frame({FMT});
    EXPECT_EQ(crt_printf(FMT), 2);
    EXPECT_EQ(fake.console, "");
    // On a console the buffer is taken back after each call, but here it stays lent. Of its 512
    // bytes 2 are used, so the count is 510, and only the flush brings "ab" to DOS.
    EXPECT_EQ(stream_flags2(CRT_STDOUT), CRT_STREAM2_LENT | CRT_STREAM2_OWN_BUFFER);
    EXPECT_EQ(stream_count(CRT_STDOUT), 510);
    EXPECT_EQ(crt_fflush(CRT_STDOUT), 0);
    EXPECT_EQ(fake.console, "ab");
}

TEST_F(CrtPrintf, FprintfToAFile) {
    put_string(0x1100, "LOG.TXT");
    put_string(0x1110, "w");
    u16 s;
    {
        crt_call_frame frame({0x1100, 0x1110});
        s = crt_fopen(0x1100, 0x1110);
    }
    ASSERT_NE(s, 0);
    put_string(FMT, "%s %ld\n");
    {
        // 0x86A0 and 1 form 0x186A0, which is 100000. The line is 11 characters for the caller and
        // 12 bytes in the file, where LF has become CR LF.
        crt_call_frame frame({s, FMT, STR, 0x86A0, 1});
        EXPECT_EQ(crt_fprintf(s, FMT), 11);
    }
    crt_call_frame frame({s});
    crt_fclose(s);
    const auto &d = fake.files["LOG.TXT"].data;
    EXPECT_EQ(std::string(d.begin(), d.end()), "abc 100000\r\n");
}

} // namespace
