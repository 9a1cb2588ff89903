// DOS services through dos_int21: handles and files in a temporary game folder, memory blocks,
// directory search, exec and the sound-driver overlay load.
#include "failing_reads.h"
#include "host_files.h"
#include "pc_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace {

using pc_test::pc;
using pc_test::SCRATCH;
using pc_test::the;

using DosFiles = pc;

TEST_F(DosFiles, ThirtySixthOpenGivesErrorFourWithoutTouchingTheHost) {
    write_file("DATA.BIN", "x");
    for (int i = 0; i < 35; ++i) ASSERT_EQ(dos_open("DATA.BIN", 0), 5 + i) << "open " << i;
    const int opens_before = the.opens;
    EXPECT_EQ(dos_open("DATA.BIN", 0), -4);
    EXPECT_EQ(the.opens, opens_before) << "no host file may be opened";
    EXPECT_EQ(dos_close(17), 0);
    EXPECT_EQ(dos_open("DATA.BIN", 0), 17) << "the lowest free handle comes back";
}

TEST_F(DosFiles, CreateWriteSeekReadClose) {
    const int h = dos_create("c:\\game\\save1.sav");
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "hello world"), 11);
    cpu.AX = 0x4200; // seek from the start to 6
    cpu.BX = static_cast<u16>(h);
    cpu.CX = 0;
    cpu.DX = 6;
    dos_int21();
    ASSERT_FALSE(carry());
    EXPECT_EQ(dos_read(h, 100), "world");
    EXPECT_EQ(dos_read(h, 100), "") << "end of file";
    EXPECT_EQ(dos_read(h, 0), "");
    cpu.AX = 0x4205; // any other origin seeks from the end
    cpu.BX = static_cast<u16>(h);
    cpu.CX = 0xFFFF;
    cpu.DX = 0xFFFE; // -2
    dos_int21();
    ASSERT_FALSE(carry());
    EXPECT_EQ(cpu.AX, 9);
    EXPECT_EQ(cpu.DX, 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read_file("SAVE1.SAV"), "hello world") << "the last component, upper-cased";
    EXPECT_EQ(dos_close(h), -6) << "a closed handle is invalid";
    EXPECT_EQ(dos_read(3, 1), "<error 6>");
}

// Reads are served from the stream's buffer only while nothing was written: a handle reading
// on after another handle wrote to the same file reads the new bytes, and a read after a
// write on the same handle reads on after them.
TEST_F(DosFiles, ReadsSeeWhatOtherHandlesWrote) {
    write_file("SHARED.DAT", "abcdefgh");
    const int reader = dos_open("SHARED.DAT", 0);
    ASSERT_GE(reader, 5);
    EXPECT_EQ(dos_read(reader, 2), "ab");
    EXPECT_EQ(dos_read(reader, 1), "c");
    const int writer = dos_open("SHARED.DAT", 2);
    ASSERT_GE(writer, 5);
    EXPECT_EQ(dos_read(writer, 3), "abc");
    EXPECT_EQ(dos_write(writer, "XY"), 2);
    EXPECT_EQ(dos_read(writer, 1), "f") << "a read after a write reads on after it";
    EXPECT_EQ(dos_close(writer), 0);
    EXPECT_EQ(dos_read(reader, 3), "XYf");
    EXPECT_EQ(dos_read(reader, 5), "gh");
    EXPECT_EQ(dos_close(reader), 0);
}

TEST_F(DosFiles, WriteThatWritesNothingReportsErrorFive) {
    write_file("HALLFAME.DAT", "scores");
    const int h = dos_open("HALLFAME.DAT", 0); // read-only
    ASSERT_GE(h, 5);
    dos_host_error_clear();
    EXPECT_EQ(dos_write(h, "lost"), -5);
    // The handle's own refusal, in the words of a write that the host refused.
    ASSERT_NE(dos_host_error_text(), nullptr);
    EXPECT_STREQ(dos_host_error_text(), "Permission denied");
    EXPECT_EQ(dos_host_error_call(), dos_failed_call::write);
    dos_host_error_clear();
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read_file("HALLFAME.DAT"), "scores");
}

TEST_F(DosFiles, WriteOnAFullDiskReturnsTheBytesWritten) {
    const int h = dos_create("BIG.SAV");
    ASSERT_GE(h, 5);
    // A file size limit stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int first = dos_write(h, std::string(25, 'a'));
    const int second = dos_write(h, "b");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(first, 10) << "DOS's disk-full answer: fewer bytes than asked";
    EXPECT_EQ(second, -5) << "nothing could be written";
    EXPECT_EQ(dos_close(h), 0);
}

TEST_F(DosFiles, CloseThatCannotFinishTheFileIsReported) {
    const int h = dos_create("GAME.SAV");
    ASSERT_GE(h, 5);
    close(fileno(dos_handle_file(h))); // the host file is gone underneath
    EXPECT_EQ(dos_close(h), -5);
    EXPECT_EQ(dos_open("GAME.SAV", 0), h) << "the handle is released all the same";
}

// A read that the host's read fails (a bad sector, a network folder gone) is a read fault, as
// DOS reports one: carry set and error 1Eh, the host's reason kept for the callers' lines,
// never the end of the file. The bytes before the failing one read as ever, and the read is
// tried again at the next call.
TEST_F(DosFiles, AReadThatFailsIsAReadFaultNotTheEnd) {
    write_file("HALLFAME.DAT", std::string(300, 'h'));
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    failing_reads::reset();
    failing_reads::name = "HALLFAME.DAT";
    failing_reads::from = 100;
    failing_reads::error = EIO;
    const int h = dos_open("HALLFAME.DAT", 0);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_read(h, 60), std::string(60, 'h'));
    dos_host_error_clear();
    EXPECT_EQ(dos_read(h, 100), "<error 30>") << "the read that meets the failing byte";
    ASSERT_NE(dos_host_error_text(), nullptr);
    EXPECT_STREQ(dos_host_error_text(), "Input/output error");
    EXPECT_EQ(dos_read(h, 100), "<error 30>") << "tried again, it fails again";
    EXPECT_EQ(dos_close(h), 0);
    failing_reads::reset();
    dos_host_error_clear();
}

// Get attributes (4300h) answers for a file of the game folder by its entry, not by opening
// it: a file whose opening fails just then (a bad sector, a network folder gone) is there, and
// only a name with no entry is missing. An entry that cannot be looked at for another reason
// fails with 05h and the host's reason, which no caller takes for an absence.
TEST_F(DosFiles, GetAttributesAnswersByTheEntryNotByAnOpening) {
    write_file("KEPT.SAV", "a game");
    ASSERT_EQ(mkdir(path("DIR.SAV").c_str(), 0755), 0);
    ASSERT_EQ(symlink("LOOP.SAV", path("LOOP.SAV").c_str()), 0);
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    failing_reads::reset();
    failing_reads::open_fails_at = 0;
    failing_reads::open_fails_on = true;
    failing_reads::name = "KEPT.SAV";
    struct row {
        const char *name;
        bool fails;
        u16 ax_or_cx; // the error when it fails, else the attributes
        const char *reason;
    };
    const row rows[] = {
        {"KEPT.SAV", false, 0x20, nullptr},
        {"DIR.SAV", false, 0x10, nullptr},
        {"GONE.SAV", true, 2, nullptr},
        {"LOOP.SAV", true, 5, "a link in a loop of links"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        dos_host_error_clear();
        dos_name_call(0x4300, r.name);
        EXPECT_EQ(carry(), r.fails);
        EXPECT_EQ(r.fails ? cpu.AX : cpu.CX, r.ax_or_cx);
        if (r.reason) {
            ASSERT_NE(dos_host_error_text(), nullptr);
            EXPECT_STREQ(dos_host_error_text(), r.reason);
            EXPECT_FALSE(dos_host_error_is_missing());
        }
    }
    EXPECT_EQ(failing_reads::opened, 0) << "no file was opened to be looked at";
    failing_reads::reset();
    dos_host_error_clear();
}

// A look (stat, lstat, fstat) at a file that fails for another reason than its absence is no
// absence and no other kind of file: a delete, a rename from or onto it and a get-attributes fail
// with 05h and the host's reason, an open with the host's reason (its code stays 02h, which the
// run-time reads as no file to open), and the file stays. An open for writing only whose
// host open fails is not retried for reading (its handle could not be written), and a handle
// opened for reading refuses writes with 05h.
TEST_F(DosFiles, ALookThatFailsIsNoAbsenceAndNoOtherKindOfFile) {
    write_file("KEPT.SAV", "a game");
    write_file("OTHER.SAV", "another");
    struct row {
        const char *what;
        u16 ax;
        const char *name;
        const char *target; // a rename's new name
        const char *looks;  // the kinds of look that fail
        u16 error;          // the DOS error
        bool at_new_name;   // the failure is at the rename's new name
    };
    const row rows[] = {
        {"a delete", 0x4100, "KEPT.SAV", nullptr, "pe", 5, false},
        {"a rename of it", 0x5600, "KEPT.SAV", "NEW.SAV", "pe", 5, false},
        {"a rename onto it", 0x5600, "OTHER.SAV", "KEPT.SAV", "pe", 5, true},
        {"a get-attributes", 0x4300, "KEPT.SAV", nullptr, "pe", 5, false},
        {"an open", 0x3D00, "KEPT.SAV", nullptr, "f", 2, false},
    };
    failing_reads::install_looks();
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        failing_reads::reset();
        failing_reads::error = EIO;
        failing_reads::look_kinds = r.looks;
        failing_reads::look_fails_at = 0;
        failing_reads::look_fails_on = true;
        failing_reads::name = "KEPT.SAV";
        dos_host_error_clear();
        if (r.target) {
            put_string(0x0100, r.target);
            cpu.ES = SCRATCH;
            cpu.DI = 0x0100;
        }
        // The host's own opening looks at the file it opened.
        const auto opener = dos_links.open;
        dos_links.open = host_fopen;
        dos_name_call(r.ax, r.name);
        dos_links.open = opener;
        EXPECT_GT(failing_reads::looked, 0);
        failing_reads::name.clear();
        EXPECT_TRUE(carry());
        EXPECT_EQ(cpu.AX, r.error);
        ASSERT_NE(dos_host_error_text(), nullptr);
        EXPECT_STREQ(dos_host_error_text(), "Input/output error");
        // The call that failed is the look, also where the open itself was done.
        EXPECT_EQ(dos_host_error_call(), dos_failed_call::look);
        EXPECT_EQ(dos_host_error_at_new_name(), r.at_new_name);
        EXPECT_EQ(read_file("KEPT.SAV"), "a game");
        EXPECT_EQ(read_file("OTHER.SAV"), "another");
        EXPECT_FALSE(exists("NEW.SAV"));
    }
    failing_reads::uninstall_looks();

    // An open for writing only that fails is not retried for reading.
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    failing_reads::reset();
    failing_reads::open_fails_at = 0;
    failing_reads::name = "KEPT.SAV";
    dos_host_error_clear();
    EXPECT_EQ(dos_open("KEPT.SAV", 1), -2);
    ASSERT_NE(dos_host_error_text(), nullptr);
    EXPECT_STREQ(dos_host_error_text(), "Input/output error");
    failing_reads::reset();
    dos_links.open = failing_reads::next;
    // A handle for reading refuses a write with access denied.
    const int h = dos_open("KEPT.SAV", 0);
    ASSERT_GE(h, 0);
    put_string(0x0200, "x");
    cpu.BX = static_cast<u16>(h);
    cpu.CX = 1;
    cpu.DS = SCRATCH;
    cpu.DX = 0x0200;
    cpu.AX = 0x4000;
    dos_host_error_clear();
    dos_int21();
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 5);
    ASSERT_NE(dos_host_error_text(), nullptr);
    EXPECT_STREQ(dos_host_error_text(), "Permission denied");
    EXPECT_EQ(dos_host_error_call(), dos_failed_call::write);
    dos_close_all();
    EXPECT_EQ(read_file("KEPT.SAV"), "a game");
    dos_host_error_clear();
}

// Each host call that fails under a DOS call is the one that the failure names, with the host's
// reason: the open itself, the look at the file just opened, a read, a write, the flush of a
// written file's data as it closes, its close, the rename's opening of the file again for its
// flush, that flush, a look at the rename's new name. The call and the reason are forgotten
// together.
TEST_F(DosFiles, EveryFailureNamesTheHostCallThatFailed) {
    struct row {
        const char *what;
        int kind; // the plan's fault (failing_reads::fault_kind)
        int at;   // its count
        dos_failed_call call;
        bool at_new_name;
    };
    const row rows[] = {
        {"an open", failing_reads::opening_fault, 0, dos_failed_call::open, false},
        {"the look after the open", failing_reads::look_fault, 0, dos_failed_call::look, false},
        {"a read", failing_reads::read_fault, 0, dos_failed_call::read, false},
        {"a write", failing_reads::write_fault, 0, dos_failed_call::write, false},
        {"the flush as it closes", failing_reads::flush_fault, 0, dos_failed_call::flush, false},
        {"a close", failing_reads::close_fault, 0, dos_failed_call::close, false},
        {"the rename's opening again", failing_reads::opening_fault, 1, dos_failed_call::reopen,
         false},
        {"the rename's flush", failing_reads::flush_fault, 1, dos_failed_call::flush, false},
        {"a look at the rename's new name", failing_reads::look_fault, 0, dos_failed_call::look,
         true},
    };
    failing_reads::install();
    const auto opener = failing_reads::next;
    failing_reads::next = host_fopen; // the host's own opening looks at the file it opened
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        dos_close_all();
        write_file("KEPT.SAV", "a game");
        std::remove(path("NEW.SAV").c_str());
        host_files_written();
        failing_reads::plan(r.kind, r.at, false, EIO, r.at_new_name ? "NEW.SAV" : "KEPT.SAV");
        if (r.kind == failing_reads::look_fault)
            failing_reads::look_kinds = r.at_new_name ? "p" : "f";
        dos_host_error_clear();
        bool failed = false;
        if (r.at > 0 || r.at_new_name) {
            // A rename, whose opening of the file again is the second opening (the first one
            // reads and closes it) and whose flush the second flush (the first one as the
            // written file closes).
            const int h = dos_open("KEPT.SAV", 2);
            ASSERT_GE(h, 5);
            EXPECT_EQ(dos_read(h, 2), "a ");
            EXPECT_EQ(dos_write(h, "G"), 1);
            ASSERT_EQ(dos_close(h), 0);
            put_string(0x0100, "NEW.SAV");
            cpu.ES = SCRATCH;
            cpu.DI = 0x0100;
            dos_name_call(0x5600, "KEPT.SAV");
            failed = carry();
        } else {
            // Opened for reading where the plan watches reads, else for reading and writing.
            const bool reads = r.kind == failing_reads::opening_fault ||
                               r.kind == failing_reads::look_fault ||
                               r.kind == failing_reads::read_fault;
            const int h = dos_open("KEPT.SAV", reads ? 0 : 2);
            failed = h < 0;
            if (!failed) failed = dos_read(h, 2).rfind("<error", 0) == 0;
            if (!failed) failed = dos_write(h, "G") < 0;
            if (!failed) failed = dos_close(h) < 0;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(failing_reads::reached(r.kind, r.at));
        failing_reads::name.clear();
        ASSERT_NE(dos_host_error_text(), nullptr);
        EXPECT_STREQ(dos_host_error_text(), "Input/output error");
        EXPECT_EQ(dos_host_error_call(), r.call);
        EXPECT_EQ(dos_host_error_at_new_name(), r.at_new_name);
        dos_host_error_clear();
        EXPECT_EQ(dos_host_error_call(), dos_failed_call::none);
        EXPECT_FALSE(dos_host_error_at_new_name());
        EXPECT_TRUE(exists("KEPT.SAV")) << "a rename that failed leaves the file";
        EXPECT_FALSE(exists("NEW.SAV"));
    }
    dos_close_all();
    failing_reads::next = opener;
    failing_reads::uninstall();
    failing_reads::reset();
}

TEST_F(DosFiles, DotNamesAndFoldersNeverReachTheHost) {
    ASSERT_EQ(mkdir(path("SUBDIR").c_str(), 0755), 0);
    write_file("KEEP.SAV", "k");
    struct row {
        const char *name;
        int open_result;
    };
    const row rows[] = {{"", -2},   {"c:\\", -2},     {".", -3},
                        {"..", -3}, {"save\\..", -3}, {"SUBDIR", -2}};
    for (const row &r : rows) {
        const int opens_before = the.opens;
        EXPECT_EQ(dos_open(r.name, 2), r.open_result) << "open '" << r.name << "'";
        if (std::strcmp(r.name, "SUBDIR") != 0) {
            EXPECT_EQ(the.opens, opens_before) << "'" << r.name << "' reached the host";
            EXPECT_EQ(dos_create(r.name), r.open_result) << "create '" << r.name << "'";
        }
    }
    dos_name_call(0x4100, "..");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 3);
    dos_name_call(0x4100, "SUBDIR");
    EXPECT_TRUE(carry()) << "a folder is not deleted";
    EXPECT_EQ(cpu.AX, 5);
    EXPECT_TRUE(exists("SUBDIR"));
    // Renaming onto ".." refused.
    put_string(0x0100, "..");
    cpu.ES = SCRATCH;
    cpu.DI = 0x0100;
    dos_name_call(0x5600, "KEEP.SAV");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 3);
    EXPECT_EQ(read_file("KEEP.SAV"), "k");
}

TEST_F(DosFiles, DeleteReportsWhatHappened) {
    write_file("OLD.SAV", "x");
    dos_name_call(0x4100, "old.sav");
    EXPECT_FALSE(carry());
    EXPECT_FALSE(exists("OLD.SAV"));
    dos_name_call(0x4100, "OLD.SAV");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 2);
}

TEST_F(DosFiles, RenameRefusesAnExistingTarget) {
    write_file("A.SAV", "first");
    write_file("B.SAV", "second");
    put_string(0x0100, "B.SAV");
    cpu.ES = SCRATCH;
    cpu.DI = 0x0100;
    dos_name_call(0x5600, "A.SAV");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 5);
    EXPECT_EQ(read_file("A.SAV"), "first");
    EXPECT_EQ(read_file("B.SAV"), "second");

    put_string(0x0100, "C.SAV");
    cpu.ES = SCRATCH;
    cpu.DI = 0x0100;
    dos_name_call(0x5600, "A.SAV");
    EXPECT_FALSE(carry());
    EXPECT_EQ(read_file("C.SAV"), "first");
    EXPECT_FALSE(exists("A.SAV"));

    put_string(0x0100, "D.SAV");
    cpu.ES = SCRATCH;
    cpu.DI = 0x0100;
    dos_name_call(0x5600, "MISSING.SAV");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 2);
}

TEST_F(DosFiles, ConfigReadIsPatchedOnlyWhereTheReadCovers) {
    write_file("CONFIG.NVT", std::string("\x88\x03\x00"
                                         "ABCDEFGHIJ",
                                         13));
    struct row {
        const char *music;
        u8 byte0, byte1, byte2;
    };
    const row rows[] = {
        {"sb16", 0x88, 0x02, 0x20}, // a read from byte 1 leaves byte 0 alone
        {"0x20", 0x88, 0x03, 0x20}, {"files", 0x88, 0x03, 0x10}, {"none", 0x88, 0x03, 0x00},
        {"midi", 0x88, 0x03, 0x00}, {"gm", 0x88, 0x03, 0x38},
    };
    for (const row &r : rows) {
        setenv("KESTU_MUSIC", r.music, 1);
        const int h = dos_open("game\\data\\config.nvt", 0);
        ASSERT_GE(h, 5) << r.music;
        cpu.AX = 0x4200;
        cpu.BX = static_cast<u16>(h);
        cpu.CX = 0;
        cpu.DX = 1;
        dos_int21();
        const std::string got = dos_read(h, 9);
        ASSERT_EQ(got.size(), 9u) << r.music;
        EXPECT_EQ(static_cast<u8>(got[0]), r.byte1) << r.music;
        EXPECT_EQ(static_cast<u8>(got[1]), r.byte2) << r.music;
        EXPECT_EQ(got[2], 'A') << r.music;
        dos_close(h);
    }
    unsetenv("KESTU_MUSIC");
}

TEST_F(DosFiles, EmsDeviceNameSharesOneAnonymousFile) {
    const int a = dos_open("EMMXXXX0", 0);
    const int b = dos_open("EMMXXXX0", 0);
    ASSERT_GE(a, 5);
    ASSERT_GE(b, 5);
    EXPECT_EQ(dos_handle_file(a), dos_handle_file(b));
    struct stat st {};
    ASSERT_EQ(fstat(fileno(dos_handle_file(a)), &st), 0);
    EXPECT_EQ(st.st_nlink, 0u) << "the stand-in has no name another process could reach";
    cpu.AX = 0x4400;
    cpu.BX = static_cast<u16>(a);
    dos_int21();
    EXPECT_EQ(cpu.DX, 0x80) << "a device";
    EXPECT_EQ(dos_close(a), 0);
    EXPECT_EQ(dos_close(b), 0);
    EXPECT_EQ(the.opens, 0) << "no file of the game folder is involved";
    DIR *d = opendir(folder.c_str());
    int entries = 0;
    while (readdir(d)) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 2) << "nothing was created in the game folder";
}

// ---- Command tail and program segment prefix ----------------------------------------------

TEST_F(DosFiles, CommandTailKeepsItsCarriageReturnInsideThePrefix) {
    mem_write8(0x0110, 0, 0x5A); // first byte of the loaded program
    std::string line(200, 'x');
    std::snprintf(dos_command_line, sizeof dos_command_line, "%s", line.c_str());
    dos_memory_setup();
    EXPECT_EQ(mem_read8(0x0100, 0x80), 126) << "125 characters and the blank";
    EXPECT_EQ(mem_read8(0x0100, 0x81), ' ');
    EXPECT_EQ(mem_read8(0x0100, 0xFF), '\r');
    EXPECT_EQ(mem_read8(0x0110, 0), 0x5A);

    dos_command_line[0] = '\0';
    setenv("KESTU_COMMAND_LINE", "-g", 1);
    dos_memory_setup();
    EXPECT_EQ(mem_read8(0x0100, 0x80), 3);
    EXPECT_EQ(mem_read8(0x0100, 0x82), '-');
    EXPECT_EQ(mem_read8(0x0100, 0x84), '\r');
    unsetenv("KESTU_COMMAND_LINE");
}

// ---- Memory blocks ---------------------------------------------------------------------------

class DosMemory : public pc {
  protected:
    static int call(u16 ax, u16 es, u16 bx) {
        cpu.AX = ax;
        cpu.ES = es;
        cpu.BX = bx;
        dos_int21();
        if (carry()) return -static_cast<int>(cpu.AX);
        return ax == 0x4800 ? cpu.AX : 0;
    }
    static int allocate(u16 paragraphs) { return call(0x4800, 0, paragraphs); }
    static int resize(u16 block, u16 paragraphs) { return call(0x4A00, block, paragraphs); }
    static int release(u16 block) { return call(0x4900, block, 0); }
    // The program keeps 1000h paragraphs; the rest (7EFEh) is one free "Z" block.
    void SetUp() override {
        pc::SetUp();
        ASSERT_EQ(resize(0x0100, 0x1000), 0);
        ASSERT_EQ(mcb_type(0x1100), 'Z');
        ASSERT_EQ(mcb_size(0x1100), 0x7EFE);
    }
};

TEST_F(DosMemory, ExactFitLeavesNoSplitBlock) {
    EXPECT_EQ(allocate(0x7EFE), 0x1101);
    EXPECT_EQ(mcb_type(0x1100), 'Z');
    EXPECT_EQ(mcb_owner(0x1100), 0x0100);
    EXPECT_EQ(allocate(1), -8);
    EXPECT_EQ(cpu.BX, 0) << "no free block at all";
}

TEST_F(DosMemory, OneParagraphLessLeavesAFreeBlockOfSizeZero) {
    EXPECT_EQ(allocate(0x7EFD), 0x1101);
    EXPECT_EQ(mcb_type(0x1100), 'M');
    EXPECT_EQ(mcb_type(0x8FFE), 'Z');
    EXPECT_EQ(mcb_owner(0x8FFE), 0);
    EXPECT_EQ(mcb_size(0x8FFE), 0);
}

TEST_F(DosMemory, TooLargeGivesTheLargestFreeBlock) {
    EXPECT_EQ(allocate(0xFFFF), -8);
    EXPECT_EQ(cpu.BX, 0x7EFE);
}

TEST_F(DosMemory, ResizingTheLastBlockUpwardFailsAtOnce) {
    ASSERT_EQ(allocate(0x7EFE), 0x1101);
    EXPECT_EQ(resize(0x1101, 0x7F00), -8);
    EXPECT_EQ(cpu.BX, 0x7EFE);
}

TEST_F(DosMemory, ResizeGrowsIntoTheFreeBlockAfterIt) {
    const int a = allocate(0x100);
    ASSERT_GT(a, 0);
    EXPECT_EQ(resize(static_cast<u16>(a), 0x200), 0);
    EXPECT_EQ(mcb_size(static_cast<u16>(a - 1)), 0x200);
    EXPECT_EQ(mcb_type(static_cast<u16>(a + 0x200)), 'Z');
    EXPECT_EQ(mcb_size(static_cast<u16>(a + 0x200)), 0x7EFE - 0x200 - 1);
}

TEST_F(DosMemory, FreedLastBlockMergesWithTheFreeBlockBefore) {
    const int a = allocate(0x100);
    const int b = allocate(0x7EFE - 0x101);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(mcb_type(static_cast<u16>(b - 1)), 'Z');
    EXPECT_EQ(release(static_cast<u16>(a)), 0);
    EXPECT_EQ(release(static_cast<u16>(b)), 0);
    EXPECT_EQ(mcb_type(0x1100), 'Z');
    EXPECT_EQ(mcb_size(0x1100), 0x7EFE);
    EXPECT_EQ(release(0x5000), -9) << "not a block";
}

TEST_F(DosMemory, DamagedChainsStopWithErrorSeven) {
    struct row {
        const char *name;
        void (*damage)(u16 block);
    };
    const row rows[] = {
        {"type neither M nor Z", [](u16 b) { mem_write8(static_cast<u16>(b - 1), 0, 'X'); }},
        {"size past the top of memory",
         [](u16 b) { mem_write16(static_cast<u16>(b - 1), MCB_SIZE, 0xF000); }},
    };
    for (const row &r : rows) {
        dos_memory_setup();
        ASSERT_EQ(resize(0x0100, 0x1000), 0);
        const int a = allocate(0x100);
        ASSERT_GT(a, 0) << r.name;
        r.damage(static_cast<u16>(a));
        EXPECT_EQ(allocate(0x10), -7) << r.name;
        EXPECT_EQ(resize(0x0100, 0x800), -7) << r.name;
        EXPECT_EQ(release(0x0100), -7) << r.name;
    }
}

// ---- Directory search ------------------------------------------------------------------------

TEST_F(DosFiles, SixHundredEntriesListFiveHundredTwelve) {
    for (int i = 0; i < 600; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.dat", i);
        write_file(name, "");
    }
    cpu.AX = 0x1A00; // DTA at SCRATCH:0300
    cpu.DS = SCRATCH;
    cpu.DX = 0x0300;
    dos_int21();
    dos_name_call(0x4E00, "*.*");
    int found = 0;
    std::string previous;
    while (!carry()) {
        char name[13];
        mem_read_string(SCRATCH, 0x0300 + 30, name, sizeof name);
        EXPECT_GT(std::string(name), previous) << "sorted";
        EXPECT_EQ(name[0], 'F') << "upper-cased";
        previous = name;
        ++found;
        cpu.AX = 0x4F00;
        dos_int21();
    }
    EXPECT_EQ(found, 512);
    EXPECT_EQ(cpu.AX, 18);
}

TEST_F(DosFiles, FindMatchesNameAndExtensionWithWildcards) {
    write_file("save1.sav", "12345");
    write_file("SAVE2.SAV", "");
    write_file("OTHER.TXT", "");
    write_file("a-name-much-too-long.sav", "");
    cpu.AX = 0x1A00;
    cpu.DS = SCRATCH;
    cpu.DX = 0x0300;
    dos_int21();
    struct row {
        const char *pattern;
        std::vector<std::string> names;
    };
    const row rows[] = {{"*.SAV", {"SAVE1.SAV", "SAVE2.SAV"}},
                        {"c:\\save?.*", {"SAVE1.SAV", "SAVE2.SAV"}},
                        {"*.*", {"OTHER.TXT", "SAVE1.SAV", "SAVE2.SAV"}},
                        {"OTHER", {}},
                        {"OTHER.T*", {"OTHER.TXT"}}};
    for (const row &r : rows) {
        std::vector<std::string> got;
        dos_name_call(0x4E00, r.pattern);
        while (!carry()) {
            char name[13];
            mem_read_string(SCRATCH, 0x0300 + 30, name, sizeof name);
            got.emplace_back(name);
            if (got.back() == "SAVE1.SAV") {
                EXPECT_EQ(mem_read32(SCRATCH, 0x0300 + 26), 5u);
                EXPECT_EQ(mem_read8(SCRATCH, 0x0300 + 21), 0x20);
                EXPECT_EQ(mem_read16(SCRATCH, 0x0300 + 24), 0x1C21);
            }
            cpu.AX = 0x4F00;
            dos_int21();
        }
        EXPECT_EQ(got, r.names) << r.pattern;
    }
}

// ---- Exec and overlays ------------------------------------------------------------------------

TEST_F(DosFiles, ExecOfAnUnknownProgramGivesErrorTwo) {
    // Parameter block at SCRATCH:0400: environment, then the far pointer of the tail.
    mem_write16(SCRATCH, 0x0400, 0);
    mem_write_far(SCRATCH, 0x0402, far_make(SCRATCH, 0x0500));
    mem_write_block(SCRATCH, 0x0500, "\x05 -abc\r", 7);
    cpu.ES = SCRATCH;
    cpu.BX = 0x0400;
    dos_name_call(0x4B00, "c:\\nowhere.exe");
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 2);
    ASSERT_EQ(the.chained.size(), 1u);
    EXPECT_EQ(the.chained[0], "NOWHERE.EXE  -abc");
}

// An MZ file: a header of 3 paragraphs with the relocation table at 1Ch (room for five
// entries), then the load module.
std::string mz_file(const std::vector<std::pair<u16, u16>> &relocations, u32 module_bytes) {
    constexpr u32 header = 48;
    std::string f(header + module_bytes, '\0');
    const u32 size = static_cast<u32>(f.size());
    auto put16 = [&](size_t at, u32 v) {
        f[at] = static_cast<char>(v & 0xFF);
        f[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    f[0] = 'M';
    f[1] = 'Z';
    put16(2, size % 512);
    put16(4, (size + 511) / 512);
    put16(6, static_cast<u32>(relocations.size()));
    put16(8, header / 16);
    put16(0x18, 0x1C);
    for (size_t i = 0; i < relocations.size(); ++i) {
        put16(0x1C + i * 4, relocations[i].first);
        put16(0x1C + i * 4 + 2, relocations[i].second);
    }
    for (u32 i = 0; i < module_bytes; ++i) f[header + i] = static_cast<char>(0x10 + i);
    return f;
}

TEST_F(DosFiles, OverlayRelocationsPastTheMemoryAreSkipped) {
    // Entry 1 patches word 2 of the module; entry 2 names the word at 10FFFFh, whose second
    // byte lies outside memory; entry 3 points at FFFF:FFFF relative to the load segment.
    write_file("DRIVER.ADV", mz_file({{0x0002, 0x0000}, {0xFFFF, 0x1000}, {0xFFFF, 0xFFFF}}, 8));
    // Canaries at the end of memory and where a 16-bit wrap of F000h + FFFFh would land.
    std::memset(dos_memory + 0x10FFE0, 0xAB, 0x20);
    std::memset(dos_memory + 0xEFFF0 + 0xFFF0, 0xCD, 0x10);
    EXPECT_EQ(dos_load_overlay("DRIVER.ADV", 0xF000, 0x1234), 0);
    EXPECT_EQ(mem_read8(0xF000, 0), 0x10);
    EXPECT_EQ(mem_read16(0xF000, 2), static_cast<u16>(0x1312 + 0x1234));
    for (u32 a = 0x10FFE0; a < DOS_SNAPSHOT_SIZE; ++a) EXPECT_EQ(dos_memory[a], 0xAB) << a;
    for (u32 a = 0xEFFF0 + 0xFFF0; a < 0xEFFF0 + 0x10000; ++a) {
        EXPECT_EQ(dos_memory[a], 0xCD) << a;
    }

    EXPECT_EQ(dos_load_overlay("NONE.ADV", 0x5000, 0), 2);
    write_file("TEXT.ADV", "not an MZ file at all, just text");
    EXPECT_EQ(dos_load_overlay("TEXT.ADV", 0x5000, 0), 11);
    write_file("HUGE.ADV", mz_file({}, 0x10020));
    EXPECT_EQ(dos_load_overlay("HUGE.ADV", 0xFFFF, 0), 8) << "would end past 110000h";
    EXPECT_EQ(dos_load_overlay("HUGE.ADV", 0xE000, 0), 0);
}

TEST_F(DosFiles, UnimplementedFunctionGivesErrorOne) {
    cpu.AX = 0x0100;
    dos_int21();
    EXPECT_TRUE(carry());
    EXPECT_EQ(cpu.AX, 1);
}

TEST_F(DosFiles, ExitEndsWithTheProgramsCode) {
    EXPECT_EXIT(
        {
            cpu.AX = 0x4C2A;
            dos_int21();
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(DosFiles, JournalKeyHashesTheName) {
    put_string(0, "AB");
    cpu.DS = SCRATCH;
    cpu.DX = 0;
    cpu.AX = 0x3D02;
    u16 key[6];
    dos_journal_key(key);
    // h = rol3(rol3(rol3(0) + 'A') + 'B') + 0
    const u16 h1 = 'A';
    const u16 h2 = static_cast<u16>(((h1 << 3) | (h1 >> 13)) + 'B');
    const u16 h3 = static_cast<u16>(((h2 << 3) | (h2 >> 13)) + 0);
    EXPECT_EQ(key[0], 0x3D02);
    EXPECT_EQ(key[5], h3);
    EXPECT_EQ(key[1], 0);
}

} // namespace
