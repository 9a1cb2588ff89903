// The handle layer over the DOS test double: text-mode translation both ways, Ctrl-Z, seeks,
// the open variants and the failure table.
#include "crt_file.h"
#include "crt_fixture.h"

namespace {

constexpr u16 NAME = 0x1000;
constexpr u16 BUF = 0x2000;

// Calls the run-time functions directly and inspects the DOS double behind them. The helpers take
// their arguments as host values and also lay them out on the emulated stack through a call frame
// that lives until the helper returns.
class CrtFile : public CrtTest {
  protected:
    u16 open(const std::string &name, u16 oflag, u16 share = 0, u16 permission = 0x180) {
        put_string(NAME, name);
        crt_call_frame frame({NAME, oflag, share, permission});
        return crt_sopen(NAME, oflag, share, permission);
    }
    u16 read(u16 h, u16 count) {
        crt_call_frame frame({h, BUF, count});
        return crt_read(h, BUF, count);
    }
    u16 write(u16 h, const std::string &data) {
        put_string(BUF, data);
        // The length comes from the host string, so embedded zeros still count towards the
        // transfer.
        crt_call_frame frame({h, BUF, static_cast<u16>(data.size())});
        return crt_write(h, BUF, static_cast<u16>(data.size()));
    }
    u32 seek(u16 h, i32 offset, u16 origin) {
        const u32 o = static_cast<u32>(offset);
        // The 32-bit offset takes two stack words, low word first: -10 is 0xFFF6 followed by
        // 0xFFFF.
        crt_call_frame frame({h, static_cast<u16>(o), static_cast<u16>(o >> 16), origin});
        return crt_lseek(h, o, origin);
    }
    std::string bytes(u16 at, u16 n) {
        std::string s;
        for (u16 i = 0; i < n; ++i)
            s.push_back(static_cast<char>(ds_read8(static_cast<u16>(at + i))));
        return s;
    }
    std::string file(const std::string &name) {
        // Indexing creates an empty entry when the name is absent, so this cannot tell a missing
        // file from an empty one; the removal test uses count for that.
        const auto &d = fake.files[name].data;
        return std::string(d.begin(), d.end());
    }
    void make_file(const std::string &name, const std::string &data) {
        // Replaces the contents alone; attributes set on the entry earlier stay.
        fake.files[name].data.assign(data.begin(), data.end());
    }
};

TEST_F(CrtFile, TextWriteAndReadBack) {
    const u16 h = open("A.TXT", CRT_O_RDWR | CRT_O_CREAT | CRT_O_TRUNC | CRT_O_TEXT);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(crt_handle_flags(h), CRT_HANDLE_TEXT | CRT_HANDLE_OPEN);
    EXPECT_EQ(write(h, "A\n"), 2);
    EXPECT_EQ(file("A.TXT"), "A\r\n");
    EXPECT_EQ(write(h, "B\r\nC"), 4) << "the caller's own CR counts as data";
    EXPECT_EQ(file("A.TXT"), "A\r\nB\r\r\nC");
    EXPECT_EQ(seek(h, 0, 0), 0u);
    // The file holds 8 bytes. Two CRs stand directly before an LF and are dropped, which leaves 6.
    EXPECT_EQ(read(h, 100), 6);
    EXPECT_EQ(bytes(BUF, 6), "A\nB\r\nC");
}

TEST_F(CrtFile, LongTextWriteGoesThroughTheStackBuffer) {
    const u16 h = open("L.TXT", CRT_O_WRONLY | CRT_O_CREAT | CRT_O_TEXT);
    std::string data;
    for (int i = 0; i < 300; ++i) data += "ab\n";
    EXPECT_EQ(write(h, data), 900);
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "ab\r\n";
    // Each of the 300 lines grows from 3 to 4 bytes, so 1200 bytes must arrive in order while 900
    // are reported.
    EXPECT_EQ(file("L.TXT"), expected);
    EXPECT_EQ(cpu.SP, 0xC000) << "SP back at its entry value";
}

TEST_F(CrtFile, BinaryKeepsBytes) {
    const u16 h = open("B.BIN", CRT_O_RDWR | CRT_O_CREAT | CRT_O_BINARY);
    EXPECT_EQ(crt_handle_flags(h), CRT_HANDLE_OPEN);
    EXPECT_EQ(write(h, std::string("x\n\r\x1Ay", 5)), 5);
    EXPECT_EQ(file("B.BIN"), std::string("x\n\r\x1Ay", 5));
    seek(h, 0, 0);
    // Ctrl-Z sits in the middle of the data and must not end a binary read.
    EXPECT_EQ(read(h, 10), 5);
    EXPECT_EQ(bytes(BUF, 5), std::string("x\n\r\x1Ay", 5));
}

TEST_F(CrtFile, DefaultModeDecidesTextOrBinary) {
    make_file("D.TXT", "x");
    // An oflag of 0 asks for neither text nor binary, so the default mode word decides; until it
    // is changed, the result is text.
    EXPECT_EQ(crt_handle_flags(open("D.TXT", 0)) & CRT_HANDLE_TEXT, CRT_HANDLE_TEXT);
    ds_write16(CRT_DEFAULT_MODE, 0x8000);
    EXPECT_EQ(crt_handle_flags(open("D.TXT", 0)) & CRT_HANDLE_TEXT, 0);
}

TEST_F(CrtFile, TextReadTable) {
    struct row {
        const char *name;
        std::string data;
        u16 count;
        std::string expected;
        // The DOS position after the read shows whether a byte looked at beyond the request was
        // given back. With A CR LF and a count of 2, the read takes A and CR, sees the LF, returns
        // only A and goes back to position 2. With CR LF and a count of 1, it returns the LF and
        // stays at 2, because a result of 0 would look like the end of the file.
        u32 position_after;
    } rows[] = {
        {"CR LF inside", std::string("A\r\nB"), 10, "A\nB", 4},
        {"CR LF split at the end", std::string("A\r\n"), 2, "A", 2},
        {"one byte of CR LF", std::string("\r\n"), 1, "\n", 2},
        {"lone CR at end of file", std::string("A\r"), 2, "A\r", 2},
        {"CR followed by another byte", std::string("A\rB"), 2, "A\r", 2},
        {"lone CR inside", std::string("A\rB"), 10, "A\rB", 3},
    };
    for (const auto &r : rows) {
        make_file("T.TXT", r.data);
        const u16 h = open("T.TXT", CRT_O_RDONLY | CRT_O_TEXT);
        // The count returned is what remains after translation: CR followed by LF shrinks, while a
        // CR before another byte or at the end of the file is kept.
        EXPECT_EQ(read(h, r.count), r.expected.size()) << r.name;
        EXPECT_EQ(bytes(BUF, static_cast<u16>(r.expected.size())), r.expected) << r.name;
        EXPECT_EQ(fake.handles[h].position, r.position_after) << r.name;
        // The same name is refilled for the next row, so the handle is closed first.
        crt_close(h);
    }
}

TEST_F(CrtFile, ConsoleReadEndingInCr) {
    fake.console_input = {'a', 'b', '\r', '\n', 'c'};
    // Three bytes are asked for, but four leave the queue: a, b, CR and the LF behind it. Only c
    // is left.
    EXPECT_EQ(read(0, 3), 3);
    EXPECT_EQ(bytes(BUF, 3), "ab\n") << "the LF after the CR is read and dropped";
    EXPECT_EQ(fake.console_input.size(), 1u);
    fake.handles[0].raw = true;
    // In raw mode the CR turns into LF without a look at the next key, so y stays queued.
    fake.console_input = {'x', '\r', 'y'};
    EXPECT_EQ(read(0, 2), 2);
    EXPECT_EQ(bytes(BUF, 2), "x\n");
    EXPECT_EQ(fake.console_input.size(), 1u) << "raw mode reads nothing more";
}

TEST_F(CrtFile, SplitCrLfGivesLfNextAndMarksIt) {
    make_file("T.TXT", "A\r\n");
    const u16 h = open("T.TXT", CRT_O_RDONLY | CRT_O_TEXT);
    // A and CR are taken, but the CR is held back because an LF follows. The file position is left
    // on that LF.
    EXPECT_EQ(read(h, 2), 1);
    EXPECT_EQ(read(h, 2), 1);
    EXPECT_EQ(ds_read8(BUF), '\n');
    // The flag records that the data of this read began with an LF.
    EXPECT_TRUE(crt_handle_flags(h) & CRT_HANDLE_LF_FIRST);
}

TEST_F(CrtFile, CtrlZEndsTextUntilASeek) {
    // The literal is split because B is a hex digit and would extend the escape.
    make_file("Z.TXT", "A\x1A"
                       "B");
    const u16 h = open("Z.TXT", CRT_O_RDONLY | CRT_O_TEXT);
    EXPECT_EQ(read(h, 10), 1);
    EXPECT_TRUE(crt_handle_flags(h) & CRT_HANDLE_EOF);
    // The counter is saved so that the next read can be shown to answer from the end flag alone.
    const int calls = fake.calls;
    EXPECT_EQ(read(h, 10), 0);
    EXPECT_EQ(fake.calls, calls) << "no DOS call after Ctrl-Z";
    EXPECT_EQ(seek(h, 2, 0), 2u);
    EXPECT_FALSE(crt_handle_flags(h) & CRT_HANDLE_EOF);
    EXPECT_EQ(read(h, 10), 1);
    EXPECT_EQ(ds_read8(BUF), 'B');
}

TEST_F(CrtFile, UpdateOpenRemovesTrailingCtrlZ) {
    make_file("U.TXT", "abc\x1A");
    const u16 h = open("U.TXT", CRT_O_RDWR | CRT_O_TEXT);
    EXPECT_EQ(file("U.TXT"), "abc");
    // Finding and cutting the last byte moves the file position, so the open has to put it back to
    // the start.
    EXPECT_EQ(fake.handles[h].position, 0u);
    make_file("V.TXT", "abc\x1A");
    open("V.TXT", CRT_O_RDONLY | CRT_O_TEXT);
    EXPECT_EQ(file("V.TXT"), "abc\x1A") << "read-only opens leave it";
}

TEST_F(CrtFile, SeeksAndLength) {
    make_file("S.BIN", "abcd");
    const u16 h = open("S.BIN", CRT_O_RDWR | CRT_O_BINARY);
    EXPECT_EQ(seek(h, 4, 0), 4u);
    // 4 - 10 is below zero, so the seek is refused by the run-time itself: errno is set, the DOS
    // error stays 0 and the position is unchanged.
    EXPECT_EQ(seek(h, -10, 1), 0xFFFFFFFFu);
    EXPECT_EQ(crt_errno(), CRT_EINVAL);
    EXPECT_EQ(crt_dos_error(), 0);
    EXPECT_EQ(fake.handles[h].position, 4u);
    seek(h, 1, 0);
    // The target 4 - 10 is again negative, but finding the end means moving there, so the old
    // position 1 has to be restored on refusal.
    EXPECT_EQ(seek(h, -10, 2), 0xFFFFFFFFu);
    EXPECT_EQ(crt_errno(), CRT_EINVAL);
    EXPECT_EQ(fake.handles[h].position, 1u) << "back where it was";
    EXPECT_EQ(seek(h, -1, 2), 3u);
    EXPECT_EQ(seek(h, -10, 0), 0xFFFFFFFFu);
    seek(h, 2, 0);
    // The length also comes from a move to the end, and the position 2 set just before must
    // survive it.
    EXPECT_EQ(crt_filelength(h), 4u);
    EXPECT_EQ(fake.handles[h].position, 2u);
    EXPECT_EQ(crt_filelength(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(crt_errno(), CRT_EBADF);
}

TEST_F(CrtFile, OpenVariants) {
    // Missing file without create.
    EXPECT_EQ(open("NONE", CRT_O_RDONLY), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
    EXPECT_EQ(crt_dos_error(), 2);
    // A failed open leaves 0xFFFF in DX as well as in the returned value.
    EXPECT_EQ(cpu.DX, 0xFFFF);
    // Exclusive create of an existing file.
    make_file("E", "x");
    EXPECT_EQ(open("E", CRT_O_RDWR | CRT_O_CREAT | CRT_O_EXCL), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EEXIST);
    // The DOS error is 0 because the refusal is the run-time's own decision and not an error
    // reported by DOS.
    EXPECT_EQ(crt_dos_error(), 0);
    // Truncate on a write open.
    make_file("T", "long text");
    const u16 h = open("T", CRT_O_WRONLY | CRT_O_TRUNC | CRT_O_BINARY);
    EXPECT_NE(h, 0xFFFF);
    EXPECT_EQ(file("T"), "");
    // Append writes go to the end.
    make_file("AP", "12");
    const u16 a = open("AP", CRT_O_WRONLY | CRT_O_APPEND | CRT_O_BINARY);
    EXPECT_TRUE(crt_handle_flags(a) & CRT_HANDLE_APPEND);
    // The handle starts at offset 0. Without the move to the end the 3 would replace the 1 and
    // give 32 instead of 123.
    write(a, "3");
    EXPECT_EQ(file("AP"), "123");
}

TEST_F(CrtFile, CreateWithoutWritableBitWithShare) {
    // Permission 0x100 lacks the writable bit 0x80, yet the caller asks to write and gives a share
    // mode. Both have to be honoured for this one handle.
    const u16 h = open("RO", CRT_O_WRONLY | CRT_O_CREAT | CRT_O_BINARY, 0x40, 0x100);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(fake.handles[h].access, 1) << "reopened with the share mode for writing";
    EXPECT_EQ(fake.files["RO"].attributes & 1, 1) << "then made read-only";
    EXPECT_TRUE(crt_handle_flags(h) & CRT_HANDLE_READ_ONLY);
    // The read-only attribute does not affect the handle already open for writing.
    EXPECT_EQ(write(h, "ok"), 2);
    ds_write16(CRT_UMASK, 0x80);
    // 0x180 without the umask bit 0x80 leaves 0x100, which is the read-only case again.
    const u16 h2 = open("RO2", CRT_O_RDWR | CRT_O_CREAT, 0, 0x180);
    EXPECT_EQ(fake.files["RO2"].attributes & 1, 1) << "umask takes the writable bit away";
    EXPECT_NE(h2, 0xFFFF);
}

TEST_F(CrtFile, FailureTable) {
    EXPECT_EQ(crt_close(25), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EBADF);
    EXPECT_EQ(fake.calls, 0) << "no DOS call for a handle out of range";
    EXPECT_EQ(read(20, 1), 0xFFFF);
    EXPECT_EQ(write(20, "x"), 0xFFFF);
    EXPECT_EQ(seek(20, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(fake.calls, 0);
    // A DOS error of a read request: errno 9 with the DOS code.
    EXPECT_EQ(read(7, 1), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EBADF);
    EXPECT_EQ(crt_dos_error(), 6);
    // Disk full: nothing written.
    make_file("F", "");
    const u16 h = open("F", CRT_O_WRONLY | CRT_O_BINARY);
    fake.writes_until_full = 0;
    // DOS reports no error here, merely 0 bytes written; the run-time turns that into a full disk,
    // which is why the DOS error is 0.
    EXPECT_EQ(write(h, "abc"), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOSPC);
    EXPECT_EQ(crt_dos_error(), 0);
    // A short write returns what was written.
    fake.writes_until_full = 2;
    EXPECT_EQ(write(h, "abc"), 2);
    // Closing a DOS handle that DOS does not know maps its error.
    crt_set_handle_flags(9, CRT_HANDLE_OPEN);
    EXPECT_EQ(crt_close(9), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EBADF);
    EXPECT_EQ(crt_handle_flags(9), CRT_HANDLE_OPEN) << "flags stay after a failed close";
}

TEST_F(CrtFile, TextWriteStoppedInsideTheCrs) {
    make_file("F", "");
    const u16 h = open("F", CRT_O_WRONLY | CRT_O_TEXT);
    fake.writes_until_full = 1; // only the first CR goes out
    // The output would be CR LF CR LF. The result is bytes written minus CRs placed, so 1 - 1
    // leaves nothing of the caller's data and the call fails.
    EXPECT_EQ(write(h, "\n\n"), 0xFFFF);
    EXPECT_EQ(crt_errno(), 0xFFFF);
    fake.writes_until_full = 3; // CR LF CR: 3 written, 2 CRs placed
    // The same count gives 3 - 2 = 1: the first LF went out, while the second got no further than
    // its CR.
    EXPECT_EQ(write(h, "\n\n"), 1);
}

TEST_F(CrtFile, ConsoleWriteOfCtrlZ) {
    EXPECT_EQ(write(1, "hi\n"), 3);
    EXPECT_EQ(fake.console, "hi\r\n");
    fake.writes_until_full = 0;
    // The double accepts 0 bytes, just as in the full-disk case, but this is a device and the data
    // starts with Ctrl-Z, so the result is 0 and not 0xFFFF.
    EXPECT_EQ(write(1, "\x1A"), 0) << "a device refusing Ctrl-Z is not a full disk";
}

TEST_F(CrtFile, ShortStackTakesTheOverflowPath) {
    make_file("F", "");
    const u16 h = open("F", CRT_O_WRONLY | CRT_O_TEXT);
    // Leaves too little room above the stack limit for the text write's buffer, so the stack check
    // must stop the program before anything is translated.
    cpu.SP = static_cast<u16>(crt_stack_limit() + 14 + 150);
    // The write runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(write(h, "a\n"), ::testing::ExitedWithCode(255), "run-time error R6000");
}

TEST_F(CrtFile, RemoveFindAndRawTransfers) {
    make_file("ONE.DAT", "12345");
    make_file("TWO.DAT", "x");
    put_string(NAME, "*.DAT");
    EXPECT_EQ(crt_dos_findfirst(NAME, 0, 0x3000), 0);
    // In the DOS find record the file size is at offset 26 and the name at offset 30.
    EXPECT_EQ(get_string(0x3000 + 30), "ONE.DAT");
    EXPECT_EQ(ds_read32(0x3000 + 26), 5u);
    EXPECT_EQ(crt_dos_findnext(0x3000), 0);
    EXPECT_EQ(get_string(0x3000 + 30), "TWO.DAT");
    // Code 18 means no more files; it is returned as it is, while errno gets the mapped value.
    EXPECT_EQ(crt_dos_findnext(0x3000), 18);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
    EXPECT_EQ(fake.dta_offset, 0x0080) << "transfer address restored";

    const u16 h = open("ONE.DAT", CRT_O_RDWR | CRT_O_BINARY);
    // Five bytes starting at offset 0xFFFE run past the end of the segment, and the buffer lies
    // outside the data segment, so DS has to change for the call.
    EXPECT_EQ(crt_dos_read(h, far_make(0x5000, 0xFFFE), 5, 0x3100), 0);
    EXPECT_EQ(ds_read16(0x3100), 5);
    EXPECT_EQ(mem_read8(0x5000, 0xFFFE), '1');
    EXPECT_EQ(cpu.DS, DATA_SEGMENT) << "DS restored";
    // The read left the position at 5, so the two bytes 1 and 2 are added at the end instead of
    // replacing the start.
    EXPECT_EQ(crt_dos_write(h, far_make(0x5000, 0xFFFE), 2, 0x3100), 0);
    EXPECT_EQ(file("ONE.DAT"), "1234512");
    // A marker value, so that a count stored by the failing call would be noticed.
    ds_write16(0x3100, 0xBEEF);
    EXPECT_EQ(crt_dos_read(33, far_make(0x5000, 0), 1, 0x3100), 6);
    EXPECT_EQ(ds_read16(0x3100), 0xBEEF) << "count not written on failure";

    put_string(NAME, "TWO.DAT");
    EXPECT_EQ(crt_remove(NAME), 0);
    EXPECT_EQ(fake.files.count("TWO.DAT"), 0u);
    EXPECT_EQ(crt_remove(NAME), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
}

TEST_F(CrtFile, TruncatingReadOnlyOpenRecreatesTheFile) {
    make_file("T", "old contents");
    fake.files["T"].attributes = 0x20; // archive bit, kept by the re-creation
    const u16 h = open("T", CRT_O_RDONLY | CRT_O_TRUNC | CRT_O_BINARY);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(file("T"), "");
    // Creating a file sets its attributes anew, so the old ones must be read first and passed on
    // for the archive bit to survive.
    EXPECT_EQ(fake.files["T"].attributes, 0x20);
    EXPECT_EQ(fake.handles[h].access, 0) << "reopened for reading";
}

TEST_F(CrtFile, HandleAboveTheTwentySlots) {
    make_file("F", "");
    // Handles 0 to 4 are the standard ones, so the first free one is 5 and fifteen opens use up
    // the slots to 19.
    for (u16 i = 5; i < 20; ++i) ASSERT_EQ(open("F", CRT_O_RDONLY), i);
    // DOS still hands out handle 20, but the run-time has no slot for its flags. It must refuse,
    // and also close the handle so that it does not stay in use.
    EXPECT_EQ(open("F", CRT_O_RDONLY), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_EMFILE);
    EXPECT_EQ(crt_dos_error(), 0);
    EXPECT_FALSE(fake.handles[20].open) << "the handle is closed again";
}

TEST_F(CrtFile, DosErrorMapping) {
    // A code with a high byte carries its own errno there: 0x0912 gives errno 9 and DOS error 0x12
    // without a lookup. Code 33 maps to 13 under major version 3, but to the unknown value 0xFFFF
    // under version 2.
    struct row {
        u16 code;
        u8 major;
        u16 errno_value;
        u8 dos_error;
    } rows[] = {
        {33, 3, 13, 33}, {33, 2, 0xFFFF, 33}, {14, 5, 0xFFFF, 14}, {0x0912, 5, 9, 0x12},
        {2, 5, 2, 2},    {5, 5, 13, 5},       {40, 5, 0xFFFF, 40}, {18, 5, 2, 18},
    };
    for (const auto &r : rows) {
        ds_write8(CRT_DOS_VERSION, r.major);
        EXPECT_EQ(crt_dos_map_error(r.code), r.errno_value) << r.code;
        EXPECT_EQ(crt_errno(), r.errno_value) << r.code;
        EXPECT_EQ(crt_dos_error(), r.dos_error) << r.code;
    }
}

} // namespace
