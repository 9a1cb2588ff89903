// Buffered streams over the DOS test double: opening modes, buffers, text files written and
// read back, positions in text mode, and the per-stream error rules.
#include "crt_fixture.h"
#include "crt_heap.h"
#include "crt_stdio.h"
#include "crt_stream.h"

namespace {

constexpr u16 NAME = 0x1000;
constexpr u16 MODE = 0x1040;
// The fwrite, fread and fgets helpers share this buffer, so a read overwrites what the last write
// left. The stdout record begins at 0x2916, so a block longer than 0x916 bytes would run into the
// stream records.
constexpr u16 BUF = 0x2000;

// The helpers put the arguments on the emulated stack in a frame and then pass the same values to
// the function, because some functions write results back into their stack arguments. Contents
// prepared with make_file and read with file go straight to the DOS test double, past any stream
// buffer, which lets a test tell buffered data from written data.
class CrtStream : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        heap_setup(0xC100, 0xC1FF);
    }
    u16 fopen(const std::string &name, const std::string &mode) {
        put_string(NAME, name);
        put_string(MODE, mode);
        crt_call_frame frame({NAME, MODE});
        return crt_fopen(NAME, MODE);
    }
    // Items are 1 byte long, so the returned item count is also the byte count.
    u16 fwrite(const std::string &data, u16 s) {
        for (size_t i = 0; i < data.size(); ++i)
            ds_write8(static_cast<u16>(BUF + i), static_cast<u8>(data[i]));
        crt_call_frame frame({BUF, 1, static_cast<u16>(data.size()), s});
        return crt_fwrite(BUF, 1, static_cast<u16>(data.size()), s);
    }
    u16 fread(u16 size, u16 count, u16 s) {
        crt_call_frame frame({BUF, size, count, s});
        return crt_fread(BUF, size, count, s);
    }
    u16 fgets(u16 n, u16 s) {
        crt_call_frame frame({BUF, n, s});
        return crt_fgets(BUF, n, s);
    }
    u32 ftell(u16 s) {
        crt_call_frame frame({s});
        return crt_ftell(s);
    }
    // The offset travels as two words, low word first: -4 becomes 0xFFFC, 0xFFFF.
    u16 fseek(u16 s, i32 offset, u16 origin) {
        const u32 o = static_cast<u32>(offset);
        crt_call_frame frame({s, static_cast<u16>(o), static_cast<u16>(o >> 16), origin});
        return crt_fseek(s, o, origin);
    }
    u16 fclose(u16 s) {
        crt_call_frame frame({s});
        return crt_fclose(s);
    }
    u16 getc(u16 s) {
        crt_call_frame frame({s});
        return crt_getc(s);
    }
    u16 putc(u8 c, u16 s) {
        crt_call_frame frame({c, s});
        return crt_putc(c, s);
    }
    std::string file(const std::string &name) {
        const auto &d = fake.files[name].data;
        return std::string(d.begin(), d.end());
    }
    void make_file(const std::string &name, const std::string &data) {
        fake.files[name].data.assign(data.begin(), data.end());
    }
};

// The earlier of t and b decides, so "rtb" opens as text. Bit 0x80 of the handle flags marks text
// mode, and the access column is compared only for the r modes.
TEST_F(CrtStream, ModesTable) {
    struct row {
        const char *mode;
        bool opens;
        u8 access; // DOS access the file was opened with
        u8 stream_flags;
        bool text;
    } rows[] = {
        {"r", true, 0, CRT_STREAM_READ, true},
        {"rb+", true, 2, CRT_STREAM_UPDATE, false},
        {"rtb", true, 0, CRT_STREAM_READ, true},
        {"r+b", true, 2, CRT_STREAM_UPDATE, false},
        {"w", true, 2, CRT_STREAM_WRITE, true},
        {"ab", true, 2, CRT_STREAM_WRITE, false},
        {"x", false, 0, 0, false},
    };
    for (const auto &r : rows) {
        // Rebuilding the file for each row gives the r modes something to open and keeps a row
        // independent of what an earlier w or a row did to it.
        make_file("M.TXT", "data");
        const u16 s = fopen("M.TXT", r.mode);
        if (!r.opens) {
            EXPECT_EQ(s, 0) << r.mode;
            EXPECT_FALSE(stream_is_open(0x2936)) << r.mode << ": the record stays free";
            continue;
        }
        ASSERT_NE(s, 0) << r.mode;
        EXPECT_EQ(stream_flags(s), r.stream_flags) << r.mode;
        const u8 h = stream_handle(s);
        EXPECT_EQ(bool(crt_handle_flags(h) & 0x80), r.text) << r.mode;
        if (r.mode[0] != 'w' && r.mode[0] != 'a') {
            EXPECT_EQ(fake.handles[h].access, r.access) << r.mode;
        }
        EXPECT_EQ(fclose(s), 0) << r.mode;
    }
}

// Each open takes a record of its own even for the same file, and none is closed here. Twenty
// records less the five pre-opened ones leave 15.
TEST_F(CrtStream, TwentyFirstStreamFails) {
    make_file("F", "");
    int opened = 0;
    while (fopen("F", "r") != 0) ++opened;
    EXPECT_EQ(opened, 15) << "five records are pre-opened";
    EXPECT_EQ(fopen("F", "r"), 0);
}

// Nothing has opened this record; it only has a flag set by hand. Closing it reports 0xFFFF yet
// still clears the flags.
TEST_F(CrtStream, CloseOfAClosedRecord) {
    stream_set_flags(0x2946, 0x20);
    EXPECT_EQ(fclose(0x2946), 0xFFFF);
    EXPECT_EQ(stream_flags(0x2946), 0);
}

// The two lines are 11 and 7 characters, 18 for fwrite. ftell already says 20 while the file is
// still empty, so it must add the buffered text and one CR for each LF.
TEST_F(CrtStream, TextFileWrittenAndReadBack) {
    u16 s = fopen("T.TXT", "w");
    ASSERT_NE(s, 0);
    EXPECT_EQ(fwrite("first line\nsecond\n", s), 18);
    EXPECT_EQ(file("T.TXT"), "") << "still in the buffer";
    EXPECT_EQ(ftell(s), 20u) << "each LF counts for its CR";
    EXPECT_EQ(fclose(s), 0);
    EXPECT_EQ(file("T.TXT"), "first line\r\nsecond\r\n");

    s = fopen("T.TXT", "r");
    EXPECT_EQ(fgets(100, s), BUF);
    EXPECT_EQ(get_string(BUF), "first line\n");
    EXPECT_EQ(ftell(s), 12u) << "the line's length in the file, CR included";
    EXPECT_EQ(fgets(100, s), BUF);
    EXPECT_EQ(get_string(BUF), "second\n");
    // A marker goes into the buffer first, so the test can tell that fgets at end of file returns
    // 0 and leaves the buffer alone.
    put_string(BUF, "unchanged");
    EXPECT_EQ(fgets(100, s), 0) << "end of file";
    EXPECT_EQ(get_string(BUF), "unchanged");
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_EOF);
}

// Offsets count bytes in the file, CR included, so the lines start at 0, 4 and 8. Seeking to -4
// from the end of the 12 bytes lands on "ef", and 4 from the current position after a seek to 0
// lands on "cd". Origin 3 is refused with CRT_EINVAL.
TEST_F(CrtStream, SeekingInTextMode) {
    make_file("S.TXT", "ab\r\ncd\r\nef\r\n");
    const u16 s = fopen("S.TXT", "r");
    fgets(100, s);
    const u32 second = ftell(s);
    EXPECT_EQ(second, 4u);
    fgets(100, s);
    EXPECT_EQ(get_string(BUF), "cd\n");
    EXPECT_EQ(fseek(s, static_cast<i32>(second), 0), 0);
    EXPECT_EQ(fgets(100, s), BUF);
    EXPECT_EQ(get_string(BUF), "cd\n");
    EXPECT_EQ(fseek(s, -4, 2), 0);
    fgets(100, s);
    EXPECT_EQ(get_string(BUF), "ef\n");
    EXPECT_EQ(fseek(s, 0, 0), 0);
    EXPECT_EQ(fseek(s, 4, 1), 0);
    EXPECT_EQ(getc(s), 'c');
    EXPECT_EQ(fseek(s, 0, 3), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EINVAL);
}

TEST_F(CrtStream, TextPositionsAcrossBufferRefills) {
    // 9-byte lines: the first 512-byte read ends on a CR whose LF starts the next read.
    std::string data;
    for (int i = 0; i < 120; ++i) data += "abcdefg\r\n";
    make_file("P.TXT", data);
    const u16 s = fopen("P.TXT", "r");
    for (u32 line = 1; line <= 120; ++line) {
        ASSERT_EQ(fgets(100, s), BUF) << line;
        ASSERT_EQ(get_string(BUF), "abcdefg\n") << line;
        ASSERT_EQ(ftell(s), 9 * line) << "after line " << line;
    }
    // Back to a remembered position in the middle of the second buffer.
    ASSERT_EQ(fseek(s, 9 * 70, 0), 0);
    // Offset 9 * 70 = 630 lies in the second buffer, bytes 512 to 1023. Reading one line from
    // there ends at 639, which is 9 * 71.
    fgets(100, s);
    EXPECT_EQ(ftell(s), 9u * 71);
}

TEST_F(CrtStream, TextReadStopsAtCtrlZ) {
    // The literal is split because a hex escape takes in every hex digit that follows, and c and d
    // are hex digits.
    make_file("Z.TXT", "ab\x1A"
                       "cd");
    const u16 s = fopen("Z.TXT", "r");
    EXPECT_EQ(getc(s), 'a');
    EXPECT_EQ(getc(s), 'b');
    EXPECT_EQ(getc(s), 0xFFFF);
    EXPECT_TRUE(stream_flags2(s) & CRT_STREAM2_CTRL_Z);
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_EOF);
}

// Only whole items count, so 10 bytes give 2 items of 4.
TEST_F(CrtStream, BinaryBlocks) {
    make_file("B.BIN", "0123456789");
    u16 s = fopen("B.BIN", "rb");
    EXPECT_EQ(fread(4, 3, s), 2) << "3 items of 4 from 10 bytes";
    fclose(s);

    std::string big;
    // Multiples of 7 run through all 256 byte values, so LF, CR and Ctrl-Z are included and must
    // pass unchanged in binary mode. The 1500 bytes also exceed one 512-byte buffer.
    for (int i = 0; i < 1500; ++i) big.push_back(static_cast<char>(i * 7));
    s = fopen("BIG.BIN", "wb");
    EXPECT_EQ(fwrite(big, s), 1500);
    fclose(s);
    EXPECT_EQ(file("BIG.BIN"), big);
    s = fopen("BIG.BIN", "rb");
    EXPECT_EQ(fread(1, 1500, s), 1500);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(ds_read8(static_cast<u16>(BUF + i)), static_cast<u8>(i * 7)) << i;
    // A 16-bit product: 0x101 x 0x100 = 0x10100 reads 0x100 bytes... of which 0 remain.
    EXPECT_EQ(fread(0x101, 0x100, s), 0);
}

// The setvbuf calls build on one another: a refused size of 0, then unbuffered, then a heap
// buffer, then the caller's own buffer at 0x3000. Their order matters, since each check expects
// the state left by the call before it.
TEST_F(CrtStream, BuffersTable) {
    make_file("F", "");
    const u16 s = fopen("F", "w");
    {
        crt_call_frame frame({s, 0, 0, 0});
        EXPECT_EQ(crt_setvbuf(s, 0, 0, 0), 0xFFFF);
    }
    EXPECT_EQ(stream_flags(s), CRT_STREAM_WRITE) << "nothing changed";
    {
        crt_call_frame frame({s, 0, 4, 0});
        EXPECT_EQ(crt_setvbuf(s, 0, 4, 0), 0);
    }
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_UNBUFFERED);
    // An unbuffered stream still has a buffer, a single byte kept at s + 161, which is why the
    // size reads 1 after crt_setbuf(s, 0) below.
    EXPECT_EQ(stream_base(s), s + 161);
    putc('x', s);
    EXPECT_EQ(file("F"), "x") << "unbuffered: at once";
    {
        crt_call_frame frame({s, 0, 0, 64});
        EXPECT_EQ(crt_setvbuf(s, 0, 0, 64), 0);
        // SP + 6 is the frame's buffer argument, passed as 0. The function replaces it with the
        // address of the buffer it allocated.
        EXPECT_NE(mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 6)), 0) << "buffer written back";
    }
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_HEAP_BUFFER);
    EXPECT_EQ(stream_buffer_size(s), 64);
    {
        crt_call_frame frame({s, 0x3000, 0, 100});
        EXPECT_EQ(crt_setvbuf(s, 0x3000, 0, 100), 0);
    }
    EXPECT_EQ(stream_flags2(s), CRT_STREAM2_OWN_BUFFER);
    EXPECT_EQ(stream_base(s), 0x3000);
    EXPECT_EQ(crt_setbuf(s, 0), 0);
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_UNBUFFERED);
    EXPECT_EQ(stream_buffer_size(s), 1);
    EXPECT_EQ(crt_stbuf(s), 0) << "only stdout, stderr and stdprn";
}

// The first getc reads all 6 bytes into the buffer, which puts the DOS position at the end. The
// flush drops the 5 unread bytes without seeking back, so the next getc finds end of file.
TEST_F(CrtStream, FlushOfAReadingStreamDropsItsBuffer) {
    make_file("R", "abcdef");
    const u16 s = fopen("R", "rb");
    EXPECT_EQ(getc(s), 'a');
    EXPECT_EQ(crt_fflush(s), 0);
    EXPECT_EQ(stream_count(s), 0);
    EXPECT_EQ(stream_next(s), stream_base(s));
    EXPECT_EQ(getc(s), 0xFFFF) << "the file position is at the end already";
}

TEST_F(CrtStream, SwitchToWritingBeforeEndFails) {
    make_file("U", "abc");
    const u16 s = fopen("U", "r+b");
    EXPECT_EQ(getc(s), 'a');
    // A zero count makes the read buffer look used up although end of file has not been reached.
    // In that state putc must refuse to switch to writing and set the error flag.
    stream_set_count(s, 0);
    EXPECT_EQ(putc('x', s), 0xFFFF);
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_ERROR);
}

TEST_F(CrtStream, ConsolePutcWritesAtOnce) {
    EXPECT_EQ(putc('h', CRT_STDOUT), 'h');
    EXPECT_EQ(fake.console, "h");
    {
        crt_call_frame frame({'\n'});
        crt_putchar('\n');
    }
    EXPECT_EQ(fake.console, "h\r\n");
}

// The size n includes the NUL, so n = 3 reads "ab" and the next call goes on with "c". With n = 1
// nothing is read from the file, and n = 0 returns 0.
TEST_F(CrtStream, FgetsEdges) {
    make_file("G", "abc\ndef");
    const u16 s = fopen("G", "rb");
    put_string(BUF, "zz");
    EXPECT_EQ(fgets(1, s), BUF);
    EXPECT_EQ(ds_read8(BUF), 0) << "n = 1 stores only a NUL";
    EXPECT_EQ(fgets(0, s), 0);
    EXPECT_EQ(fgets(3, s), BUF);
    EXPECT_EQ(get_string(BUF), "ab");
    EXPECT_EQ(fgets(10, s), BUF);
    EXPECT_EQ(get_string(BUF), "c\n");
    EXPECT_EQ(fgets(10, s), BUF);
    EXPECT_EQ(get_string(BUF), "def") << "a last line without LF";
}

// crt_flushall returns the number of open streams, not of those that had data, and leaves them
// open.
TEST_F(CrtStream, FlushallCountsAndRewind) {
    make_file("A", "");
    const u16 a = fopen("A", "w");
    fwrite("12", a);
    EXPECT_EQ(crt_flushall(), 6) << "five pre-opened and one";
    EXPECT_EQ(file("A"), "12");
    fclose(a);
    make_file("R", "xy");
    const u16 r = fopen("R", "r");
    getc(r);
    getc(r);
    // The file has two bytes, so it takes this third read to set the end-of-file flag that
    // crt_rewind must clear.
    getc(r);
    EXPECT_TRUE(stream_flags(r) & CRT_STREAM_EOF);
    {
        crt_call_frame frame({r});
        crt_rewind(r);
    }
    EXPECT_FALSE(stream_flags(r) & CRT_STREAM_EOF);
    EXPECT_EQ(getc(r), 'x');
    {
        crt_call_frame frame({r, 0x3000});
        EXPECT_EQ(crt_fgetpos(r, 0x3000), 0);
    }
    // One byte has been read, so the stored 32-bit position is 1. The getc below moves past 'y',
    // and crt_fsetpos must bring the stream back so that 'y' is read again.
    EXPECT_EQ(ds_read32(0x3000), 1u);
    getc(r);
    {
        crt_call_frame frame({r, 0x3000});
        EXPECT_EQ(crt_fsetpos(r, 0x3000), 0);
    }
    EXPECT_EQ(getc(r), 'y');
}

} // namespace
