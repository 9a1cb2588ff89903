// The run-time's file routines against the emulated DOS itself (not the test double of the other
// run-time tests): files in a temporary game folder written and read back in text and binary
// mode, CR/LF translation, Ctrl-Z and positions in text mode. Every call goes through the call
// wrappers, and interrupt 21h through the run-time's default seam, its vector and the BIOS
// dispatch.
#include "crt_data.h"
#include "crt_file.h"
#include "crt_heap.h"
#include "crt_pc_fixture.h"
#include "crt_stdio.h"
#include "crt_stream.h"
#include "dispatch.h"
#include "glue_crt_file.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"

namespace {

// These are offsets in the emulated data segment. A name has 64 bytes, its closing zero included,
// before it would run into MODE at 0x1040.
constexpr u16 NAME = 0x1000;
constexpr u16 MODE = 0x1040;
constexpr u16 BUF = 0x2000;
constexpr u16 STACK_TOP = pc_test::CRT_STACK_TOP;

// The helpers place strings and data in emulated memory and hand their offsets to the wrappers.
// The fixed areas are reused by each call, so a result in BUF has to be checked before the next
// write, read or fgets replaces it.
class CrtDos : public pc_test::crt_pc {
  protected:
    static void put(u16 at, const std::string &s) {
        // The loop runs one step past the last character, and that extra step stores the closing
        // zero.
        for (size_t i = 0; i <= s.size(); ++i)
            ds_write8(static_cast<u16>(at + i), i < s.size() ? static_cast<u8>(s[i]) : 0);
    }
    // Takes a count instead of stopping at a zero, so binary data with zeros in it compares in
    // full.
    static std::string bytes(u16 at, u16 n) {
        std::string s;
        for (u16 i = 0; i < n; ++i)
            s.push_back(static_cast<char>(ds_read8(static_cast<u16>(at + i))));
        return s;
    }
    static std::string text(u16 at) {
        std::string s;
        // The limit of 0x1000 characters ends the loop even when the zero is missing.
        for (u16 p = at; ds_read8(p) != 0 && s.size() < 0x1000; p = static_cast<u16>(p + 1))
            s.push_back(static_cast<char>(ds_read8(p)));
        return s;
    }

    static u16 open(const std::string &name, u16 oflag) {
        put(NAME, name);
        // Share mode 0 and permission 0x180 suit a new file that stays writable; a failed open
        // comes back as 0xFFFF.
        return call_crt_sopen(NAME, oflag, 0, 0x180);
    }
    // Copies exactly the string's size without a closing zero, so the count passed to the run-time
    // matches the data even when it contains zeros.
    static u16 write(u16 h, const std::string &data) {
        for (size_t i = 0; i < data.size(); ++i)
            ds_write8(static_cast<u16>(BUF + i), static_cast<u8>(data[i]));
        return call_crt_write(h, BUF, static_cast<u16>(data.size()));
    }
    static u16 read(u16 h, u16 count) { return call_crt_read(h, BUF, count); }
    static u32 seek(u16 h, i32 offset, u16 origin) {
        // A negative offset travels as its two's complement, so -4 becomes 0xFFFFFFFC. Origin 0
        // counts from the start, 1 from the current position and 2 from the end.
        return call_crt_lseek(h, static_cast<u32>(offset), origin);
    }

    static u16 fopen(const std::string &name, const std::string &mode) {
        put(NAME, name);
        put(MODE, mode);
        return call_crt_fopen(NAME, MODE);
    }
    static u16 fwrite(const std::string &data, u16 s) {
        for (size_t i = 0; i < data.size(); ++i)
            ds_write8(static_cast<u16>(BUF + i), static_cast<u8>(data[i]));
        // With an item size of 1 the returned item count equals the number of bytes accepted.
        return call_crt_fwrite(BUF, 1, static_cast<u16>(data.size()), s);
    }
    static u16 fgets(u16 s) { return call_crt_fgets(BUF, 100, s); }
    static u16 fseek(u16 s, i32 offset, u16 origin) {
        return call_crt_fseek(s, static_cast<u32>(offset), origin);
    }
};

TEST_F(CrtDos, TextWriteAndReadBack) {
    const u16 h = open("TEXT.TXT", CRT_O_RDWR | CRT_O_CREAT | CRT_O_TRUNC | CRT_O_TEXT);
    ASSERT_NE(h, 0xFFFF) << "errno " << crt_errno();
    EXPECT_EQ(crt_handle_flags(h), CRT_HANDLE_TEXT | CRT_HANDLE_OPEN);
    // The result counts the caller's bytes, not those on disk: 8 are reported although the two
    // added CRs make 10.
    EXPECT_EQ(write(h, "one\ntwo\n"), 8);
    EXPECT_EQ(write(h, "x\r\ny"), 4) << "the caller's own CR is data";
    EXPECT_EQ(read_file("TEXT.TXT"), "one\r\ntwo\r\nx\r\r\ny");
    // 10 bytes from the first write and 5 from the second, where x CR LF y grew to x CR CR LF y.
    EXPECT_EQ(call_crt_filelength(h), 15u);
    EXPECT_EQ(seek(h, 0, 0), 0u);
    // Of the 15 bytes in the file only a CR directly before an LF is dropped, three in all, which
    // leaves 12. The caller's own CR in the third line survives the round trip.
    EXPECT_EQ(read(h, 100), 12);
    EXPECT_EQ(bytes(BUF, 12), "one\ntwo\nx\r\ny");
    EXPECT_EQ(call_crt_close(h), 0);
    // SP must be back at the top after the whole series of calls; a wrapper that left an argument
    // word behind would shift it.
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(CrtDos, LongTextWriteThroughTheStackBuffer) {
    const u16 h = open("LONG.TXT", CRT_O_WRONLY | CRT_O_CREAT | CRT_O_TEXT);
    ASSERT_NE(h, 0xFFFF);
    std::string data, expected;
    for (int i = 0; i < 300; ++i) {
        data += "ab\n";
        expected += "ab\r\n";
    }
    // 300 lines of 3 bytes are accepted as 900, while the file receives 1200. Comparing the
    // complete contents afterwards would show a byte lost or doubled anywhere in the translation.
    EXPECT_EQ(write(h, data), 900);
    EXPECT_EQ(call_crt_close(h), 0);
    EXPECT_EQ(read_file("LONG.TXT"), expected);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(CrtDos, BinaryKeepsEveryByte) {
    // The explicit length is needed because the literal contains a zero, at which a plain
    // conversion to a string would stop.
    const std::string data("a\nb\r\n\x1A\0z", 8);
    const u16 h = open("DATA.BIN", CRT_O_RDWR | CRT_O_CREAT | CRT_O_BINARY);
    ASSERT_NE(h, 0xFFFF);
    // Binary mode shows only as the missing text flag; the handle has no flag of its own for it.
    EXPECT_EQ(crt_handle_flags(h), CRT_HANDLE_OPEN);
    EXPECT_EQ(write(h, data), 8);
    EXPECT_EQ(read_file("DATA.BIN"), data);
    EXPECT_EQ(seek(h, 2, 0), 2u);
    // A start at offset 2 leaves 6 of the 8 bytes, among them the CR LF pair, Ctrl-Z and the zero.
    EXPECT_EQ(read(h, 100), 6);
    EXPECT_EQ(bytes(BUF, 6), data.substr(2));
    EXPECT_EQ(call_crt_close(h), 0);
}

TEST_F(CrtDos, TextReadsCrLfAndStopsAtCtrlZUntilASeek) {
    // The literal is split because C is a hex digit and would otherwise be taken into the escape.
    // The file holds 6 bytes, with Ctrl-Z at offset 4 and C at offset 5.
    write_file("Z.TXT", "A\r\nB\x1A"
                        "C");
    const u16 h = open("Z.TXT", CRT_O_RDONLY | CRT_O_TEXT);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(read(h, 10), 3);
    EXPECT_EQ(bytes(BUF, 3), "A\nB");
    // The end is remembered in the handle's flags, which is why the next read gives 0 although a C
    // still follows in the file.
    EXPECT_TRUE(crt_handle_flags(h) & CRT_HANDLE_EOF);
    EXPECT_EQ(read(h, 10), 0);
    // Position 5 lies just past the Ctrl-Z. The seek also clears the end flag, without which the
    // read below would give 0 again.
    EXPECT_EQ(seek(h, 5, 0), 5u);
    EXPECT_FALSE(crt_handle_flags(h) & CRT_HANDLE_EOF);
    EXPECT_EQ(read(h, 10), 1);
    EXPECT_EQ(ds_read8(BUF), 'C');
    call_crt_close(h);

    const u16 b = open("Z.TXT", CRT_O_RDONLY | CRT_O_BINARY);
    EXPECT_EQ(read(b, 10), 6) << "binary reads pass Ctrl-Z";
    call_crt_close(b);
}

// Whether the trailing Ctrl-Z is cut off depends on DOS truncating at a write of 0 bytes; the
// run-time's side of it is tested with the double (crt_file_test.cpp).
TEST_F(CrtDos, UpdateOpenOfATextFileEndingInCtrlZ) {
    write_file("U.TXT", "abc\x1A");
    const u16 h = open("U.TXT", CRT_O_RDWR | CRT_O_TEXT);
    ASSERT_NE(h, 0xFFFF);
    // A move by 0 from the current position only reports it. Opening for update has to look at the
    // end of the file for a Ctrl-Z, so it must return to the start before the caller gets the
    // handle.
    EXPECT_EQ(seek(h, 0, 1), 0u) << "positioned at the start again";
    // This holds whether or not the Ctrl-Z was cut off, since a text read stops in front of it
    // anyway.
    EXPECT_EQ(read(h, 10), 3);
    EXPECT_EQ(bytes(BUF, 3), "abc");
    call_crt_close(h);
    write_file("V.TXT", "abc\x1A");
    const u16 r = open("V.TXT", CRT_O_RDONLY | CRT_O_TEXT);
    call_crt_close(r);
    EXPECT_EQ(read_file("V.TXT"), "abc\x1A") << "read-only opens leave it";
}

TEST_F(CrtDos, OpenFailuresAndRemove) {
    EXPECT_EQ(open("NONE.TXT", CRT_O_RDONLY), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
    write_file("OLD.TXT", "x");
    // The file exists, so asking for creation together with exclusive use has to fail instead of
    // opening it.
    EXPECT_EQ(open("OLD.TXT", CRT_O_RDWR | CRT_O_CREAT | CRT_O_EXCL), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EEXIST);
    put(NAME, "OLD.TXT");
    EXPECT_EQ(call_crt_remove(NAME), 0);
    EXPECT_FALSE(exists("OLD.TXT"));
    EXPECT_EQ(call_crt_remove(NAME), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
}

TEST_F(CrtDos, StreamTextWrittenReadAndPositioned) {
    u16 s = fopen("S.TXT", "w");
    ASSERT_NE(s, 0);
    EXPECT_EQ(fwrite("ab\ncd\nef\n", s), 9);
    // The caller passed 9 characters, and the three LFs add one CR each: 9 + 3 = 12.
    EXPECT_EQ(call_crt_ftell(s), 12u) << "each LF counts for its CR";
    EXPECT_EQ(call_crt_fclose(s), 0);
    EXPECT_EQ(read_file("S.TXT"), "ab\r\ncd\r\nef\r\n");

    s = fopen("S.TXT", "r");
    ASSERT_NE(s, 0);
    EXPECT_EQ(fgets(s), BUF);
    // The line read is 3 characters long, but the position is 4 because it counts the CR that was
    // dropped on the way in. Only such a file position can be handed back to fseek later.
    const u32 second = call_crt_ftell(s);
    EXPECT_EQ(second, 4u);
    fgets(s);
    EXPECT_EQ(text(BUF), "cd\n");
    EXPECT_EQ(fseek(s, static_cast<i32>(second), 0), 0);
    EXPECT_EQ(fgets(s), BUF);
    EXPECT_EQ(text(BUF), "cd\n") << "back at a remembered text position";
    // Offsets count bytes of the file, CR included: 12 - 4 = 8 is where the last line starts.
    EXPECT_EQ(fseek(s, -4, 2), 0);
    fgets(s);
    EXPECT_EQ(text(BUF), "ef\n");
    EXPECT_EQ(fseek(s, 0, 0), 0);
    // Moving by 4 from position 0 skips a, b, CR and LF, so the next character is the c of the
    // second line.
    EXPECT_EQ(fseek(s, 4, 1), 0);
    EXPECT_EQ(call_crt_getc(s), 'c');
    EXPECT_EQ(call_crt_fclose(s), 0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(CrtDos, StreamBinaryAndCtrlZ) {
    write_file("B.BIN", std::string("x\r\n\x1Ay", 5));
    u16 s = fopen("B.BIN", "rb");
    ASSERT_NE(s, 0);
    EXPECT_EQ(call_crt_fread(BUF, 1, 10, s), 5);
    // The text-mode pass below reads the same five bytes, where the CR disappears and the y behind
    // Ctrl-Z is not reached.
    EXPECT_EQ(bytes(BUF, 5), std::string("x\r\n\x1Ay", 5));
    call_crt_fclose(s);
    s = fopen("B.BIN", "r");
    EXPECT_EQ(call_crt_getc(s), 'x');
    EXPECT_EQ(call_crt_getc(s), '\n');
    // The end-of-file result is -1 held in 16 bits, so it cannot be confused with a byte value.
    EXPECT_EQ(call_crt_getc(s), 0xFFFF) << "Ctrl-Z ends a text stream";
    EXPECT_TRUE(stream_flags(s) & CRT_STREAM_EOF);
    call_crt_fclose(s);
}

} // namespace
