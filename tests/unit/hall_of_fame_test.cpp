// The hall of honour against the emulated DOS and a temporary game folder: HALLFAME.DAT read,
// the new record put in its place, the page's numbering and colours, and the file written
// whole with the new record (empty hall, a tie falling out, an insert at place 3, view only,
// short and damaged files, a pipe in the file's place, a write that fails, a write cut short at
// each of its steps, each open and read of the hall's files failing in turn, a missing
// background); other programs on the same game folder recording
// places while the page is up, at the same time, or holding the folder; and the record of
// game_end_show_score.
#include "call_recorder.h"
#include "crt_file.h"
#include "crt_pc_fixture.h"
#include "dos.h"
#include "exe_load.h"
#include "failing_reads.h"
#include "game_header.h"
#include "glue_hall_of_fame.h"
#include "hall_of_fame.h"
#include "host_files.h"
#include "input.h"
#include "input_helpers.h"
#include "nation_record.h"
#include "own_lines.h"
#include "poll.h"
#include "score.h"
#include "sdl_host.h"
#include "stepped_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 RECORD = 0xE000;
constexpr u16 EMPTY_TEXT = 0xE100;

struct place {
    std::string name;
    i16 nation, independence, war_won, year, season, difficulty, score, percent, rank;
};

std::string put16(i16 v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string record_bytes(const place &p) {
    std::string s = p.name;
    s.resize(HALL_NAME_SIZE, '\0');
    for (i16 v : {p.nation, p.independence, p.war_won, p.year, p.season, p.difficulty, p.score,
                  p.percent, p.rank})
        s += put16(v);
    return s;
}
place player(const std::string &name, i16 percent) {
    return {name, 0, 0, 0, 1700, 1, 2, static_cast<i16>(percent * 10), percent, 5};
}
const place EMPTY = {"", -1, 0, 0, 0, 0, 0, -1, -1, -1};
std::string hall(const std::vector<place> &places) {
    std::string s;
    for (const place &p : places) s += record_bytes(p);
    return s;
}

class Hall : public pc_test::crt_pc {
  protected:
    call_recorder fakes;
    std::vector<std::string> lines; // the texts drawn, in order
    std::vector<u8> colours;
    u16 background = 0;
    std::function<void()> page_up; // while the page waits for its key

    void before_runtime_data() override { ASSERT_EQ(exe_load_builtin_data(), 0); }

    void SetUp() override {
        crt_pc::SetUp();
        ds_write8(EMPTY_TEXT, 0);
        ds_write8(COLOUR_TEXT, 15);
        ds_write8(COLOUR_TITLE, 14);
        fakes.take("string_table_entry_far", 1,
                   [](const auto &) { return 0x1C6A0000u | EMPTY_TEXT; });
        fakes.take("nation_original_adjective", 1);
        fakes.take("picture_load_into_surface", 6, [this](const auto &) { return background; });
        fakes.take("surface_fill", 4, nullptr, {"al"});
        fakes.take("text_file_read_section_line", 3);
        auto text = [this](const auto &a) {
            char s[100];
            mem_read_string(a[1], a[0], s, sizeof s);
            lines.push_back(s);
            return 0u;
        };
        fakes.take("large_text_draw_centered", 6, text);
        fakes.take("large_text_draw_colored", 5, [this, text](const auto &a) {
            colours.push_back(static_cast<u8>(a[4]));
            return text(a);
        });
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("keyboard_flush", 0);
        fakes.take("wait_for_key_or_click", 0, [this](const auto &) {
            if (page_up) page_up();
            return 0u;
        });
    }

    void TearDown() override {
        host_looks = host_looks_default; // a test's failing looks end with it
        crt_pc::TearDown();
    }

    void show(const place *p) {
        if (p) mem_write_block(DATA_SEGMENT, RECORD, record_bytes(*p).data(), HALL_RECORD_SIZE);
        call_hall_of_fame_show(p ? RECORD : 0);
    }
    // The first line of each place drawn (its number, difficulty and name).
    std::vector<std::string> numbers() const {
        std::vector<std::string> out;
        for (std::size_t i = 1; i < lines.size(); i += 3) out.push_back(lines[i].substr(0, 2));
        return out;
    }
};

TEST_F(Hall, EmptyHallTakesTheRecordFirst) {
    const place mine = player("Anne Bonny", 40);
    show(&mine);
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({mine, EMPTY, EMPTY, EMPTY, EMPTY}));
    EXPECT_EQ(lines.size(), 4u) << "the title and three lines of one place";
    EXPECT_EQ(lines[1].substr(0, 4), "1.  ");
    EXPECT_EQ(colours, (std::vector<u8>{14, 14})) << "the new record's colour";
    EXPECT_FALSE(exists("HALLFAME.TMP"));
    EXPECT_FALSE(exists("HALLFAME.BAK"));
}

TEST_F(Hall, TieFallsOutNumberedSix) {
    const std::vector<place> old = {player("A", 90), player("B", 80), player("C", 70),
                                    player("D", 60), player("E", 50)};
    write_file("HALLFAME.DAT", hall(old));
    const place mine = player("Tie", 50);
    show(&mine);
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall(old));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1.", "2.", "3.", "4.", "6."}));
    EXPECT_EQ(colours.size(), 10u);
    EXPECT_EQ(colours[8], 14) << "the fifth line in the new record's colour";
    EXPECT_EQ(colours[0], 15);
}

TEST_F(Hall, InsertAtPlaceThree) {
    const std::vector<place> old = {player("A", 90), player("B", 80), player("C", 70),
                                    player("D", 60), player("E", 50)};
    write_file("HALLFAME.DAT", hall(old) + "trailing bytes are dropped");
    const place mine = player("New", 75);
    show(&mine);
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({old[0], old[1], mine, old[2], old[3]}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1.", "2.", "3.", "4.", "5."}));
    EXPECT_EQ(colours[4], 14);
    EXPECT_EQ(colours[2], 15);
}

// Viewing the hall adds no place and writes nothing: no file is made, and a file stays as
// it is.
TEST_F(Hall, ViewingWritesNothing) {
    show(nullptr);
    EXPECT_FALSE(exists("HALLFAME.DAT"));
    EXPECT_EQ(lines.size(), 1u) << "only the title";
    const std::string two = hall({player("A", 30), player("B", 20), EMPTY, EMPTY, EMPTY});
    write_file("HALLFAME.DAT", two);
    lines.clear();
    colours.clear();
    show(nullptr);
    EXPECT_EQ(read_file("HALLFAME.DAT"), two);
    EXPECT_EQ(colours, (std::vector<u8>(4, 15))) << "nothing highlighted";
}

TEST_F(Hall, ShortFileReadsAsEmpty) {
    write_file("HALLFAME.DAT", hall({player("A", 30)}));
    const place mine = player("Mine", 10);
    show(&mine);
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({mine, EMPTY, EMPTY, EMPTY, EMPTY}));
}

TEST_F(Hall, DamagedPlacesReadAsEmpty) {
    place long_name = player("", 90);
    long_name.name = std::string(24, 'X');
    place bad_nation = player("Bad", 80);
    bad_nation.nation = 9;
    place bad_difficulty = player("Worse", 70);
    bad_difficulty.difficulty = -3;
    const std::string file =
        hall({long_name, bad_nation, bad_difficulty, player("D", 60), player("E", 50)});
    write_file("HALLFAME.DAT", file);
    show(nullptr);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1.", "4.", "5."}));
    EXPECT_EQ(lines[1].find(std::string(24, 'X')), std::string::npos) << "the name cut";
    EXPECT_NE(lines[1].find(std::string(23, 'X')), std::string::npos);
    EXPECT_EQ(read_file("HALLFAME.DAT"), file) << "a view writes nothing";
}

// A folder where the write makes its temporary file or sets the old hall aside stops the
// write: the old file stays as it was (or the hall stays without one), and one line names what
// stands in the way with the host's reason.
TEST_F(Hall, WhatStandsInTheWritesWayIsNamedAndTheOldFileKept) {
    const std::string old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    struct row {
        const char *folder;
        bool with_hall;
        const char *line;
    };
    const row rows[] = {
        {"HALLFAME.TMP", true,
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be made and opened: "
         "Is a directory; the hall of "
         "honour keeps its old file and the place of Lost (colonial rating 95%) is not "
         "recorded\n"},
        {"HALLFAME.BAK", true,
         "kestu: HALLFAME.DAT could not be written: HALLFAME.BAK could not be removed: Is a "
         "directory; the hall of "
         "honour keeps its old file and the place of Lost (colonial rating 95%) is not "
         "recorded\n"},
        {"HALLFAME.TMP", false,
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be made and opened: "
         "Is a directory; the hall of "
         "honour still has no file and the place of Lost (colonial rating 95%) is not "
         "recorded\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.folder) + (r.with_hall ? "" : ", no hall yet"));
        std::remove(path("HALLFAME.DAT").c_str());
        if (r.with_hall) write_file("HALLFAME.DAT", old);
        ASSERT_EQ(mkdir(path(r.folder).c_str(), 0755), 0);
        const place mine = player("Lost", 95);
        testing::internal::CaptureStderr();
        show(&mine);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.line);
        EXPECT_EQ(read_file("HALLFAME.DAT"), r.with_hall ? old : "<missing>");
        ASSERT_EQ(rmdir(path(r.folder).c_str()), 0) << "the folder stays as it was";
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_FALSE(exists("HALLFAME.BAK"));
    }
}

// A hall that stands in the folder but cannot be opened (here: the host refuses it, as it
// refuses a file without read permission) is not replaced by a hall of the one new place: the
// file is left as it is and the line says why the place is not recorded.
std::FILE *hall_refused_open(const char *name, const char *mode) {
    const std::string n = name;
    if (n.size() >= 12 && n.compare(n.size() - 12, 12, "HALLFAME.DAT") == 0 && mode[0] == 'r') {
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(name, mode);
}

TEST_F(Hall, AHallThatCannotBeReadIsNeverReplaced) {
    const std::string old = hall({player("A", 90), player("B", 80), EMPTY, EMPTY, EMPTY});
    write_file("HALLFAME.DAT", old);
    dos_links.open = hall_refused_open;
    const place mine = player("Mine", 95);
    testing::internal::CaptureStderr();
    show(&mine);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("HALLFAME.DAT"), old);
    EXPECT_FALSE(exists("HALLFAME.TMP"));
    EXPECT_FALSE(exists("HALLFAME.BAK"));
    const std::string line =
        "kestu: HALLFAME.DAT could not be opened: Permission denied; the hall "
        "of honour keeps its file and the place of Mine (colonial rating 95%) is not "
        "recorded\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("is recorded"), std::string::npos) << err;
}

// A name of the hall whose entry cannot be looked at (a link in a loop of links stands there)
// is no missing file: the hall is unknown while it stands there, so nothing is put back over
// it, written or removed, and the line names it with the host's reason.
TEST_F(Hall, ANameThatCannotBeLookedAtIsNoMissingFile) {
    const std::string old = hall({player("A", 90), player("B", 80), EMPTY, EMPTY, EMPTY});
    struct row {
        const char *loop;  // the name a loop of links stands in
        const char *whole; // the name that holds the old hall, or null
        std::string line;
    };
    const row rows[] = {
        {"HALLFAME.DAT", nullptr,
         "kestu: HALLFAME.DAT could not be looked at: a link in a loop of links; the hall of "
         "honour "
         "keeps its file and the place of Mine (colonial rating 95%) is not recorded\n"},
        {"HALLFAME.TMP", "HALLFAME.BAK",
         "kestu: HALLFAME.DAT is missing, and HALLFAME.TMP, left by a write cut short, could not "
         "be looked at: a link in a loop of links; it is kept as it is, and the place of Mine "
         "(colonial rating 95%) is not recorded\n"},
        {"HALLFAME.BAK", "HALLFAME.DAT",
         "kestu: HALLFAME.DAT could not be written: HALLFAME.BAK, an older hall of honour left "
         "by a write cut short, could not be checked (it could not be looked at: a link in a "
         "loop of links) and is kept; the "
         "hall of honour keeps its old file and the place of Mine (colonial rating 95%) is not "
         "recorded\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.loop);
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"})
            std::remove(path(name).c_str());
        ASSERT_EQ(symlink(r.loop, path(r.loop).c_str()), 0);
        if (r.whole) write_file(r.whole, old);
        const place mine = player("Mine", 95);
        testing::internal::CaptureStderr();
        show(&mine);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(r.line), std::string::npos) << err;
        EXPECT_EQ(err.find("is recorded"), std::string::npos) << err;
        struct stat st {};
        EXPECT_EQ(lstat(path(r.loop).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
        if (r.whole) {
            EXPECT_EQ(read_file(r.whole), old);
        }
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"}) {
            const bool kept =
                std::strcmp(name, r.loop) == 0 || (r.whole && std::strcmp(name, r.whole) == 0);
            if (!kept) {
                EXPECT_FALSE(exists(name)) << name;
            }
        }
    }
}

// A read of HALLFAME.DAT that fails (an I/O error from its first byte, or after the first
// places) is no file cut short: the hall keeps its file, nothing is written, and the line says
// why the place is not recorded, with the host's reason.
TEST_F(Hall, AReadThatFailsIsNoShortFileAndTheHallKeepsItsFile) {
    const std::string old = hall({player("A", 90), player("B", 80), player("C", 70), EMPTY, EMPTY});
    struct row {
        long from;
        int error;
        const char *reason;
    };
    const row rows[] = {{0, EIO, "Input/output error"},
                        {100, EIO, "Input/output error"},
                        {0, ENOTCONN, "Transport endpoint is not connected"}};
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    failing_reads::reset();
    for (const row &r : rows) {
        SCOPED_TRACE(r.from);
        write_file("HALLFAME.DAT", old);
        failing_reads::name = "HALLFAME.DAT";
        failing_reads::from = r.from;
        failing_reads::error = r.error;
        failing_reads::opened = 0;
        const place mine = player("Mine", 95);
        testing::internal::CaptureStderr();
        show(&mine);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GT(failing_reads::opened, 0) << "the failing file was read";
        EXPECT_EQ(read_file("HALLFAME.DAT"), old);
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_FALSE(exists("HALLFAME.BAK"));
        const std::string line = std::string("kestu: HALLFAME.DAT could not be read: ") + r.reason +
                                 "; the hall of honour keeps its file and the place of Mine "
                                 "(colonial rating 95%) is not recorded\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find("cut short"), std::string::npos) << err;
        EXPECT_EQ(err.find("is recorded"), std::string::npos) << err;
    }
    // A page without a new place (the menu's) shows no places and says why: its empty page is
    // no empty hall.
    write_file("HALLFAME.DAT", old);
    failing_reads::from = 0;
    failing_reads::error = EIO;
    testing::internal::CaptureStderr();
    show(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("HALLFAME.DAT"), old);
    EXPECT_NE(err.find("kestu: HALLFAME.DAT could not be read: Input/output error; the page shows "
                       "no places, and the file is kept as it is\n"),
              std::string::npos)
        << err;
    failing_reads::reset();
}

// The game folder as a kill leaves it at each step of a write of the hall (the temporary file
// made, written, closed; the old file set aside; the new one renamed in; the set-aside one
// removed), and a few states no single kill leaves. The next page puts back a missing
// HALLFAME.DAT from the newer whole file, shows its places and writes them with its new
// record; no place of a whole file is lost, and every file put back or dropped is said in one
// line.
TEST_F(Hall, AWriteCutShortAtAnyStepLosesNoPlace) {
    const std::string before = hall({player("A", 90), player("B", 80), EMPTY, EMPTY, EMPTY});
    const std::string after =
        hall({player("A", 90), player("New", 85), player("B", 80), EMPTY, EMPTY});
    place bad = player("Bad", 70);
    bad.nation = 9;
    const std::string damaged = hall({player("A", 90), bad, EMPTY, EMPTY, EMPTY});
    const std::string from_temp = "kestu: HALLFAME.DAT was missing; put back from HALLFAME.TMP, a "
                                  "whole hall of honour cut short before it took the file's name\n";
    const std::string from_aside = "kestu: HALLFAME.DAT was missing; put back from HALLFAME.BAK, "
                                   "the hall of honour set aside by a write cut short\n";
    const std::string aside_removed =
        "kestu: HALLFAME.BAK, an older hall of honour left by a write cut short, is removed\n";
    const std::string *none = nullptr;
    struct row {
        const char *state;
        const std::string *dat, *tmp, *bak; // null: no such file
        std::string shown;                  // the hall shown and written back
        std::string err;                    // the lines said
    };
    const std::string cut = after.substr(0, 100), nothing;
    const std::string empty = hall({EMPTY, EMPTY, EMPTY, EMPTY, EMPTY});
    const std::string *b = &before, *a2 = &after, *c = &cut, *d = &damaged;
    const place late = player("Late", 10);
    const row rows[] = {
        {"before the write", b, none, none, before, ""},
        {"the temporary file made", b, &nothing, none, before, ""},
        {"the temporary file cut short", b, c, none, before, ""},
        {"the temporary file whole", b, a2, none, before, ""},
        {"the old file set aside", none, a2, b, after, from_temp + aside_removed},
        {"the new file renamed in", a2, none, b, after, aside_removed},
        {"after the write", a2, none, none, after, ""},
        // States that no single kill leaves: the older file when the newer is not whole.
        {"set aside, the temporary file cut short", none, c, b, before, from_aside},
        {"set aside, the temporary file damaged", none, d, b, before, from_aside},
        {"set aside, the set-aside file cut short", none, none, c, empty, aside_removed},
        {"no file at all", none, none, none, empty, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.state);
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"})
            std::remove(path(name).c_str());
        if (r.dat) write_file("HALLFAME.DAT", *r.dat);
        if (r.tmp) write_file("HALLFAME.TMP", *r.tmp);
        if (r.bak) write_file("HALLFAME.BAK", *r.bak);
        lines.clear();
        testing::internal::CaptureStderr();
        show(&late);
        const std::string said = own_lines(testing::internal::GetCapturedStderr());
        // The late record goes into the first empty place of the hall shown.
        std::size_t places = 0;
        for (std::size_t i = 0; i < HALL_PLACES; ++i)
            if (r.shown[i * HALL_RECORD_SIZE + HALL_NATION] != '\xFF') ++places;
        EXPECT_EQ(said, r.err +
                            "kestu: the place of Late (colonial rating 10%) is recorded as place " +
                            std::to_string(places + 1) + " of the hall of honour\n");
        std::string written = r.shown;
        written.replace(places * HALL_RECORD_SIZE, HALL_RECORD_SIZE, record_bytes(late));
        EXPECT_EQ(read_file("HALLFAME.DAT"), written);
        EXPECT_EQ(lines.size(), 1 + 3 * (places + 1)) << "the title and three lines a place";
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_FALSE(exists("HALLFAME.BAK"));
    }
}

// The places of a hall's bytes (whole records whose nation is not -1), each as its 42 bytes.
std::vector<std::string> places_of(const std::string &file) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at + HALL_RECORD_SIZE <= file.size() && at < HALL_FILE_SIZE;
         at += HALL_RECORD_SIZE)
        if (file[at + HALL_NATION] != '\xFF' || file[at + HALL_NATION + 1] != '\xFF')
            out.push_back(file.substr(at, HALL_RECORD_SIZE));
    return out;
}

// The hall's three files, their bytes or none.
struct hall_files {
    static constexpr const char *names[] = {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"};
    const std::string *file[3];

    // The index of the file named in text (last before its end), 3 for none.
    static std::size_t named(const std::string &text) {
        std::size_t which = 3, where = 0;
        for (std::size_t f = 0; f < 3; ++f) {
            const std::size_t at = text.rfind(names[f]);
            if (at != std::string::npos && (which == 3 || at > where)) {
                which = f;
                where = at;
            }
        }
        return which;
    }
};

// Every open (a rename's opening again for its flush too), every read, every look (stat, lstat,
// fstat), every write, every flush of a file's data and every close of each file of the hall,
// made to fail in turn (that one alone, and that one and every one after), with an I/O error and
// with a refusal of the host (EACCES); the looks both through the fixture's plain opener and
// through the host's own, whose look at each file it has just opened (fstat) fails the open with
// the look's reason. Over the folder states that a write of the hall leaves: HALLFAME.DAT alone;
// HALLFAME.TMP or HALLFAME.BAK alone or both, as a write cut short between its renames leaves
// them; a HALLFAME.BAK or HALLFAME.TMP left over beside HALLFAME.DAT; for the end of a game (a
// page with a new place) and the menu's page. After each run no place of any file is lost, a
// place recorded goes into the newest hall with all its places, and every line is true: a file
// it puts back or removes is so on the disk, a file it says is kept has its bytes, and a page
// that did not show the hall says that it could not read it. A file that none of its opens or
// reads reaches keeps its bytes under its name. Every line names the call that was made to fail,
// and no other, with the host's reason (a write that the close's flush of the run-time's buffer
// made is named a write, a look at a file just opened a look), and a HALLFAME.TMP that the write
// made (the run-time makes it, then opens it again) is gone again when the write fails.
TEST_F(Hall, EveryOpenOrReadThatFailsLosesNoPlaceAndEveryLineIsTrue) {
    const place a = player("A", 90), n = player("N", 85), b = player("B", 80), c = player("C", 70);
    const place late = player("Late", 75);
    const std::string three = hall({a, b, c, EMPTY, EMPTY});
    const std::string four = hall({a, n, b, c, EMPTY});
    const std::string *none = nullptr;
    struct row {
        const char *state;
        hall_files before;
        std::size_t places;   // of the newest hall the folder holds
        std::string recorded; // that hall with the new place
    };
    const row rows[] = {
        {"HALLFAME.DAT alone", {{&three, none, none}}, 3, hall({a, b, late, c, EMPTY})},
        {"HALLFAME.TMP alone", {{none, &three, none}}, 3, hall({a, b, late, c, EMPTY})},
        {"HALLFAME.BAK alone", {{none, none, &three}}, 3, hall({a, b, late, c, EMPTY})},
        {"HALLFAME.TMP beside HALLFAME.BAK", {{none, &four, &three}}, 4, hall({a, n, b, late, c})},
        {"HALLFAME.DAT beside a left-over HALLFAME.BAK",
         {{&four, none, &three}},
         4,
         hall({a, n, b, late, c})},
        // A write cut short before its renames: its HALLFAME.TMP is made anew, but not over a
        // file that could not be read.
        {"HALLFAME.DAT beside a left-over HALLFAME.TMP",
         {{&three, &three, none}},
         3,
         hall({a, b, late, c, EMPTY})},
    };
    const auto &names = hall_files::names;
    // The openers of the game folder's files that the faults run over: the fixture's plain one,
    // and the host's own (as the program opens them), which looks at a file it has just opened
    // for reading (fstat) and fails the open with that look's reason, so that the line must name
    // the look and not the open. Only a look fails otherwise under the two: the other kinds are
    // planned outside the opener, and run over the plain one.
    struct opener {
        const char *name;
        std::FILE *(*open)(const char *, const char *);
        int (*game_path)(const char *, char *);
        bool looks_only; // run for the look faults alone
    };
    const opener openers[] = {
        {"the plain opener", dos_links.open, dos_links.game_path, false},
        {"the host's opener", host_fopen, host_game_path, true},
    };
    failing_reads::install();
    // One run: the page shown over the folder with the fault planned (an open, a read, a look, a
    // write, a flush of the data, a close: failing_reads::fault_kind) and the files opened by the
    // opener; whether the fault was reached.
    auto run = [&](const row &r, bool with_record, std::size_t watched, int kind, int k,
                   bool onward, int error, const opener &by) -> bool {
        for (const char *name : names) std::remove(path(name).c_str());
        for (std::size_t f = 0; f < 3; ++f)
            if (r.before.file[f]) write_file(names[f], *r.before.file[f]);
        host_files_written(); // the host's opener finds the files through the folder's index
        failing_reads::next = by.open;
        dos_links.game_path = by.game_path;
        failing_reads::plan(kind, k, onward, error, names[watched]);
        lines.clear();
        testing::internal::CaptureStderr();
        show(with_record ? &late : nullptr);
        const std::string said = own_lines(testing::internal::GetCapturedStderr());
        const bool made = failing_reads::reached(kind, k);
        failing_reads::name.clear();
        SCOPED_TRACE(said);
        std::string after[3];
        bool there[3];
        for (std::size_t f = 0; f < 3; ++f) {
            there[f] = exists(names[f]);
            if (there[f]) after[f] = read_file(names[f]);
        }
        auto held_by = [&](const std::string &p, std::size_t g) {
            const auto now = places_of(after[g]);
            return there[g] && std::find(now.begin(), now.end(), p) != now.end();
        };
        // No place of any file is lost.
        for (std::size_t f = 0; f < 3; ++f) {
            if (!r.before.file[f]) continue;
            for (const std::string &p : places_of(*r.before.file[f])) {
                EXPECT_TRUE(held_by(p, 0) || held_by(p, 1) || held_by(p, 2))
                    << "a place of " << names[f] << " is lost";
            }
        }
        // A file that no open, read or look reaches is neither written over, renamed nor
        // removed.
        if (onward && k == 0 && r.before.file[watched] && kind <= failing_reads::look_fault) {
            EXPECT_TRUE(there[watched]) << names[watched] << " is gone";
            EXPECT_EQ(after[watched], *r.before.file[watched]) << names[watched];
        }
        // The new place: recorded into the newest hall with all its places, at the place its
        // line says, or said not recorded and in no file.
        // A write whose renames both failed leaves the new hall whole in HALLFAME.TMP and the
        // old one in HALLFAME.BAK, as its line says; one whose HALLFAME.TMP could not be removed
        // says that it stays.
        const std::string mine = record_bytes(late);
        const std::size_t recorded = said.find(" is recorded as place ");
        const bool left_aside = said.find("is left whole in HALLFAME.TMP") != std::string::npos;
        const bool temp_stays =
            said.find("HALLFAME.TMP, which holds the new hall, stays") != std::string::npos;
        if (left_aside) {
            EXPECT_TRUE(there[1]);
            EXPECT_EQ(after[1], r.recorded);
        } else if (with_record) {
            EXPECT_NE(recorded == std::string::npos,
                      said.find(" is not recorded") == std::string::npos)
                << "one line says what became of the place";
        } else {
            EXPECT_EQ(recorded, std::string::npos);
        }
        if (recorded != std::string::npos) {
            EXPECT_EQ(after[0], r.recorded);
            const auto places = places_of(r.recorded);
            const auto at = std::find(places.begin(), places.end(), mine) - places.begin();
            EXPECT_EQ(said.substr(recorded, 25),
                      " is recorded as place " + std::to_string(at + 1) + " o");
        } else {
            for (std::size_t g = 0; g < 3; ++g) {
                if (g != 1 || !(left_aside || temp_stays)) {
                    EXPECT_FALSE(held_by(mine, g)) << names[g];
                }
            }
        }
        // Nothing else changed the hall: no other program, and every file whole.
        EXPECT_EQ(said.find("having changed since"), std::string::npos);
        EXPECT_EQ(said.find("is damaged"), std::string::npos);
        // A page that does not show the hall's places says that it could not read it.
        const std::size_t shown = (lines.size() - 1) / 3;
        if (shown < r.places + (with_record ? 1 : 0)) {
            EXPECT_TRUE(said.find("could not be read") != std::string::npos ||
                        said.find("could not be opened") != std::string::npos ||
                        said.find("could not be looked at") != std::string::npos ||
                        said.find("could not be checked") != std::string::npos ||
                        said.find("could not read") != std::string::npos ||
                        said.find("could not put back") != std::string::npos ||
                        said.find("could not be put back") != std::string::npos ||
                        said.find("could not be renamed") != std::string::npos)
                << "the page showed " << shown << " places";
        }
        // A HALLFAME.TMP that was not there is there after the page only when the write's line
        // says that it holds the new hall.
        if (!r.before.file[1] && there[1]) {
            EXPECT_TRUE(left_aside || temp_stays ||
                        said.find("HALLFAME.TMP, which the write made, stays") != std::string::npos)
                << "a HALLFAME.TMP the write made is left behind";
        }
        for (const std::string &line : lines_of(said)) {
            // The call named is the one made to fail: a write that the close's flush of the
            // run-time's buffer made is no close, a look at a file just opened no open.
            EXPECT_TRUE(failing_reads::names_its_call(line, std::strerror(error), kind)) << line;
            // A file that could not be looked at, opened or read is kept as it was.
            // (Its reason in brackets, "(it could not be opened: ...)", follows its name; a file
            // that the write made and could not remove "stays: it could not be ...".) A step of
            // the write that failed on a file it handles (its look or opening again at a rename)
            // is no file of the hall left unread, nor a rename's failed step told after ", as"
            // ("could not be put back in its place, as HALLFAME.DAT could not be looked at"):
            // the line says what became of each.
            const std::string write_failed = "kestu: HALLFAME.DAT could not be written: ";
            const bool own_step = line.rfind(write_failed, 0) == 0 &&
                                  line.find("could not be checked") == std::string::npos;
            std::size_t unread_at = std::string::npos;
            for (const char *unread : {" could not be read", " could not be opened",
                                       " could not be looked at", " could not be checked"})
                for (std::size_t at = line.find(unread); !own_step && at != std::string::npos;
                     at = line.find(unread, at + 1))
                    if (at < 3 || (line.compare(at - 3, 3, "(it") != 0 &&
                                   line.compare(at - 3, 3, " it") != 0 &&
                                   !(at >= 17 && line.compare(at - 17, 5, ", as ") == 0))) {
                        unread_at = std::min(unread_at, at);
                        break;
                    }
            if (unread_at != std::string::npos) {
                const std::size_t f = hall_files::named(line.substr(0, unread_at));
                // HALLFAME.DAT may have been put back from another file in the same run.
                const std::string *was = f < 3 ? r.before.file[f] : nullptr;
                if (const std::size_t from = said.find("put back from ");
                    f == 0 && !was && from != std::string::npos) {
                    const std::size_t g = hall_files::named(said.substr(from, 26));
                    if (g < 3) was = r.before.file[g];
                }
                if (!was) {
                    ADD_FAILURE() << "no file of the folder is named: " << line;
                    continue;
                }
                EXPECT_TRUE(line.find("kept") != std::string::npos ||
                            line.find("keeps") != std::string::npos)
                    << line;
                EXPECT_TRUE(there[f]) << line;
                EXPECT_EQ(after[f], *was) << line;
            }
            // A file put back holds its places as HALLFAME.DAT.
            if (const std::size_t at = line.find("put back from "); at != std::string::npos) {
                const std::size_t f = hall_files::named(line.substr(at, 26));
                if (f == 3 || !r.before.file[f]) {
                    ADD_FAILURE() << "no file of the folder is named: " << line;
                    continue;
                }
                EXPECT_FALSE(r.before.file[0]) << line;
                for (const std::string &p : places_of(*r.before.file[f])) {
                    EXPECT_TRUE(held_by(p, 0) || (left_aside && held_by(p, 2))) << line;
                }
            }
            // A file removed is gone.
            if (line.find(" is removed") != std::string::npos) {
                const std::size_t f = hall_files::named(line);
                EXPECT_TRUE(f < 3 && r.before.file[f] &&
                            (!there[f] || left_aside ||
                             said.find("HALLFAME.BAK, which holds the hall before it, stays") !=
                                 std::string::npos))
                    << line;
            }
        }
        // The menu's page writes nothing: the files' bytes stay, under their names or put back.
        if (!with_record) {
            std::vector<std::string> was, is;
            for (std::size_t f = 0; f < 3; ++f) {
                if (r.before.file[f]) was.push_back(*r.before.file[f]);
                if (there[f]) is.push_back(after[f]);
            }
            std::sort(was.begin(), was.end());
            std::sort(is.begin(), is.end());
            EXPECT_EQ(was, is);
        }
        return made;
    };
    for (const int error : {EIO, EACCES})
        for (const row &r : rows)
            for (const bool with_record : {true, false})
                for (std::size_t watched = 0; watched < 3; ++watched)
                    for (int kind = 0; kind < failing_reads::FAULT_KINDS; ++kind)
                        for (const opener &by : openers) {
                            if (by.looks_only && kind != failing_reads::look_fault) continue;
                            for (const bool onward : {false, true})
                                for (int k = 0;; ++k) {
                                    SCOPED_TRACE(
                                        std::string(r.state) +
                                        (with_record ? ", a new place, " : ", the menu's page, ") +
                                        names[watched] + " " + failing_reads::fault_name(kind) +
                                        " " + std::to_string(k) + (onward ? " and on" : " once") +
                                        ", " + std::strerror(error) + ", " + by.name);
                                    if (!run(r, with_record, watched, kind, k, onward, error, by) ||
                                        k > 40)
                                        break;
                                }
                        }
    failing_reads::next = openers[0].open; // the fixture's links again
    dos_links.game_path = openers[0].game_path;
    failing_reads::uninstall();
    failing_reads::reset(); // the plan is no other test's
}

// A pipe in place of HALLFAME.DAT is neither waited on nor replaced: one line names it, the
// hall shows empty but for the new record and its write says that the old file stays and the
// record is not recorded. A pipe that blocked would end the test at its alarm.
TEST_F(Hall, APipeInPlaceOfTheFileIsRefusedWithOneLine) {
    ASSERT_EQ(mkfifo(path("HALLFAME.DAT").c_str(), 0600), 0);
    dos_links.open = host_fopen; // the host's own opening, not the fixture's plain one
    dos_links.game_path = host_game_path;
    alarm(60);
    testing::internal::CaptureStderr();
    const place mine = player("Piped", 20);
    show(&mine);
    const std::string err = testing::internal::GetCapturedStderr();
    alarm(0);
    EXPECT_NE(
        err.find("kestu: " + path("HALLFAME.DAT") + " is not a regular file; it is not read\n"),
        std::string::npos)
        << err;
    EXPECT_NE(
        err.find(
            "kestu: HALLFAME.DAT could not be opened: not a regular file (a FIFO); the "
            "hall of honour keeps its file and the place of Piped (colonial rating 20%) is not "
            "recorded\n"),
        std::string::npos)
        << err;
    EXPECT_EQ(lines.size(), 4u) << "the title and the new record";
    struct stat st {};
    ASSERT_EQ(stat(path("HALLFAME.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(exists("HALLFAME.TMP"));
    EXPECT_FALSE(exists("HALLFAME.BAK"));
}

// The lines of the hall that a program said ("kestu: " lines that name a place), in order.
std::vector<std::string> place_lines(const std::string &err) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(at, end - at);
        if (line.rfind("kestu: ", 0) == 0 && line.find("the place of ") != std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::string file_text(const std::string &name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A place recorded by another program on the same game folder while the page is up is kept:
// the page's own record goes into the hall as it stands when the page is done, by the page's
// rule, and its line says where it went (or that it no longer enters); a page without a record
// writes nothing. The other program is a forked child that shows the hall with its record.
TEST_F(Hall, APlaceRecordedByAnotherProgramWhileThePageIsUpIsKept) {
    const place a = player("A", 90), b = player("B", 80), c = player("C", 70), d = player("D", 52),
                e = player("E", 50);
    struct row {
        const char *what;
        std::vector<place> before;
        place other;
        const place *mine;
        std::vector<place> after;
        std::string mine_said, other_said;
    };
    const place mine70 = player("Mine", 70), mine51 = player("Mine", 51),
                mine50 = player("Mine", 50);
    const std::string not_above = " is not recorded: it is not above any of the hall of honour's "
                                  "five places as they now stand";
    const row rows[] = {
        {"viewing",
         {a, b},
         player("Other", 60),
         nullptr,
         {a, b, player("Other", 60)},
         "",
         "kestu: the place of Other (colonial rating 60%) is recorded as place 3 of the hall of "
         "honour"},
        {"a place that moves down",
         {a, b},
         player("Other", 75),
         &mine70,
         {a, b, player("Other", 75), mine70},
         "kestu: the place of Mine (colonial rating 70%) is recorded as place 4 of the hall of "
         "honour; the page "
         "showed place 3, the hall having changed since",
         "kestu: the place of Other (colonial rating 75%) is recorded as place 3 of the hall of "
         "honour"},
        {"a place pushed out",
         {a, b, c, d, e},
         player("Other", 60),
         &mine51,
         {a, b, c, player("Other", 60), d},
         "kestu: the place of Mine (colonial rating 51%)" + not_above,
         "kestu: the place of Other (colonial rating 60%) is recorded as place 4 of the hall of "
         "honour"},
        {"a tie that fell out",
         {a, b, c, d, e},
         player("Other", 95),
         &mine50,
         {player("Other", 95), a, b, c, d},
         "kestu: the place of Mine (colonial rating 50%)" + not_above,
         "kestu: the place of Other (colonial rating 95%) is recorded as place 1 of the hall of "
         "honour"},
    };
    // The five places, the empty ones after those given.
    auto five = [](std::vector<place> places) {
        places.resize(HALL_PLACES, EMPTY);
        return hall(places);
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        write_file("HALLFAME.DAT", five(r.before));
        const std::string other_err = folder + "-other";
        std::string other_said;
        bool other_went = false; // the child's own page does not start a third program
        page_up = [&] {
            if (other_went) return;
            other_went = true;
            const pid_t pid = fork();
            if (pid == 0) {
                if (!std::freopen(other_err.c_str(), "w", stderr)) std::_Exit(96);
                show(&r.other);
                std::fflush(stderr);
                std::_Exit(0);
            }
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            other_said = file_text(other_err);
            std::remove(other_err.c_str());
        };
        testing::internal::CaptureStderr();
        show(r.mine);
        const std::string err = testing::internal::GetCapturedStderr();
        page_up = nullptr;
        EXPECT_EQ(read_file("HALLFAME.DAT"), five(r.after));
        const std::vector<std::string> mine_lines = place_lines(err);
        EXPECT_EQ(mine_lines, r.mine_said.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{r.mine_said});
        EXPECT_EQ(place_lines(other_said), std::vector<std::string>{r.other_said});
    }
}

namespace {

// A child's DOS call: it says 'd' and waits for the parent's go; with its page up it says 'p'.
void dos_in_steps() {
    stepped::step('d');
    cpu_interrupt(0x21);
}

struct stepped_page : stepped::child {
    place record;
};

} // namespace

// Two programs on one game folder ending their games at once, through the host's own file
// opening: both pages read the hall and are up before either is dismissed, both are dismissed
// at once, and their DOS calls are made in turn, one each, while both can make them. Both places
// are kept, and each program's line says where its own place went: the later writer's line matches
// the file as it ends, the earlier one's place is there at its place or below (the later one may go
// above it).
TEST_F(Hall, TwoProgramsRecordingAtOnceKeepBothPlaces) {
    dos_links.open = host_fopen;
    dos_links.game_path = host_game_path;
    const std::vector<place> full = {player("A", 90), player("B", 80), player("C", 70),
                                     player("D", 52), player("E", 50)};
    struct row {
        const char *what;
        std::vector<place> before;
        place first, second;
        std::vector<place> after;
    };
    const row rows[] = {
        {"into an empty hall",
         {},
         player("Drake", 40),
         player("Hawkins", 60),
         {player("Hawkins", 60), player("Drake", 40), EMPTY, EMPTY, EMPTY}},
        {"into a full hall",
         full,
         player("Drake", 55),
         player("Hawkins", 60),
         {full[0], full[1], full[2], player("Hawkins", 60), player("Drake", 55)}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::remove(path("HALLFAME.DAT").c_str());
        if (!r.before.empty()) write_file("HALLFAME.DAT", hall(r.before));
        host_files_written();
        stepped_page kids[2];
        kids[0].record = r.first;
        kids[1].record = r.second;
        for (int i = 0; i < 2; ++i) {
            stepped_page &k = kids[i];
            ASSERT_TRUE(stepped::start(k, folder + "-err" + std::to_string(i), [this, &k] {
                crt_int21 = dos_in_steps;
                dos_links.pump_events = stepped::waiting_told;
                // A record waits for the other's hold as long as the other's steps take, however
                // busy the machine: the wait's bound only ends a hang.
                dos_save_hold_wait_ms = 600000;
                page_up = [] { stepped::step('p'); };
                show(&k.record);
                return 0;
            }));
        }
        // A child at a DOS call may go; one with its page up only once both pages have been up,
        // and then at once, so that the second page is dismissed while the first one's record
        // is under way: the two records are in flight together, and only the game folder's hold
        // keeps their reads and writes apart. A child goes only once the other has said where
        // it is since its own last go, so that each record meets the other where it is; the one
        // that did not go last goes first.
        bool both_up = false;
        const auto may_go = [&kids, &both_up](int i) {
            const stepped_page &o = kids[1 - i];
            return !kids[i].done && (o.done || o.state != 0) &&
                   (kids[i].state == 'd' || (kids[i].state == 'p' && both_up));
        };
        // A child that waits for the hold says so again after each try (every 10 ms): its
        // word is taken as heard once, so that the other makes one DOS call between two tries,
        // and a hold released early is taken at once.
        const auto go = [&kids](int i) {
            if (kids[1 - i].state == 'w') kids[1 - i].state = 0;
            return i;
        };
        stepped::child *both[2] = {&kids[0], &kids[1]};
        stepped::run(both, [&](int last) {
            both_up = both_up || (kids[0].state == 'p' && kids[1].state == 'p');
            if (may_go(1 - last)) return go(1 - last);
            if (may_go(last)) return go(last);
            return -1;
        });
        EXPECT_TRUE(both_up) << "both pages were up at once";
        const std::string file = read_file("HALLFAME.DAT");
        EXPECT_EQ(file, hall(r.after));
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_FALSE(exists("HALLFAME.BAK"));
        const int later = kids[0].last_step > kids[1].last_step ? 0 : 1;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(kids[i].record.name);
            ASSERT_TRUE(WIFEXITED(kids[i].status));
            EXPECT_EQ(WEXITSTATUS(kids[i].status), 0);
            const std::string said = file_text(kids[i].error);
            std::remove(kids[i].error.c_str());
            const std::vector<std::string> own = place_lines(said);
            ASSERT_EQ(own.size(), 1u) << said;
            const std::string head = "kestu: the place of " + kids[i].record.name +
                                     " (colonial rating " + std::to_string(kids[i].record.percent) +
                                     "%) is recorded as place ";
            ASSERT_EQ(own[0].rfind(head, 0), 0u) << own[0];
            const std::size_t said_place = std::stoul(own[0].substr(head.size())) - 1;
            std::size_t in_file = HALL_PLACES;
            for (std::size_t p = 0; p < HALL_PLACES; ++p)
                if (file.compare(p * HALL_RECORD_SIZE, HALL_RECORD_SIZE,
                                 record_bytes(kids[i].record)) == 0)
                    in_file = p;
            if (i == later)
                EXPECT_EQ(in_file, said_place) << own[0];
            else
                EXPECT_GE(in_file, said_place) << own[0];
            EXPECT_LT(in_file, HALL_PLACES) << "the place is kept";
        }
    }
}

namespace {

// The flushes that reach the disk, each with the folder as it stood then: HALLFAME.DAT (its
// hall: old, new, missing), and whether HALLFAME.TMP and HALLFAME.BAK are there.
std::vector<std::string> hall_flushes;
std::string hall_folder, hall_old, hall_new;

std::string hall_state() {
    auto there = [](const char *name) {
        return access((hall_folder + "/" + name).c_str(), F_OK) == 0;
    };
    std::string dat = "hall missing";
    if (std::FILE *f = std::fopen((hall_folder + "/HALLFAME.DAT").c_str(), "rb")) {
        std::string bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
        std::fclose(f);
        dat = bytes == hall_old ? "hall old" : bytes == hall_new ? "hall new" : "hall other";
    }
    return dat + (there("HALLFAME.TMP") ? ", temporary there" : ", no temporary") +
           (there("HALLFAME.BAK") ? ", set-aside there" : ", no set-aside");
}
int hall_file_flush(int fd) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string name = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
    hall_flushes.push_back("data of " + name.substr(name.rfind('/') + 1) + " (" + hall_state() +
                           ")");
    return host_sync_file(fd);
}
int hall_folder_flush(const char *folder) {
    hall_flushes.push_back(std::string(folder) == hall_folder ? "folder (" + hall_state() + ")"
                                                              : "another folder");
    return host_sync_folder(folder);
}

} // namespace

// While another program holds the game folder the page's record waits for it a while, then
// nothing is written and one line names the holder, says what it is doing there and that the
// place is not recorded. The page's read, which waited too, says what the page shows.
TEST_F(Hall, AFolderHeldByAnotherProgramIsNamedAndNothingIsWritten) {
    const std::string old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    write_file("HALLFAME.DAT", old);
    const unsigned wait_ms = dos_save_hold_wait_ms;
    dos_save_hold_wait_ms = 50;
    struct row {
        dos_hold_purpose purpose;
        const char *doing;
    };
    const row rows[] = {
        {DOS_HOLD_SAVE, "is saving in the game folder"},
        {DOS_HOLD_HALL_WRITE, "is writing the hall of honour"},
        {DOS_HOLD_HALL_READ, "is reading the hall of honour"},
        {DOS_HOLD_SLOT_PUT_BACK, "is putting saved games back in their slots"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.doing);
        const pid_t holder = stepped::folder_holder(r.purpose);
        ASSERT_GT(holder, 0);
        const place mine = player("Held", 40);
        lines.clear();
        testing::internal::CaptureStderr();
        show(&mine);
        const std::string err = testing::internal::GetCapturedStderr();
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        const std::string who = "another program (pid " + std::to_string(holder) + ") " + r.doing;
        EXPECT_EQ(err, "kestu: " + who +
                           "; the page shows HALLFAME.DAT as it stands meanwhile\n"
                           "kestu: HALLFAME.DAT could not be written: " +
                           who + "; the place of Held (colonial rating 40%) is not recorded\n");
        EXPECT_EQ(read_file("HALLFAME.DAT"), old);
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_EQ(lines.size(), 7u) << "the page showed the old place and the new one";
    }
    dos_save_hold_wait_ms = wait_ms;
}

// A page shown while another program holds the game folder past the wait (a writer of the hall
// stopped midway, say) reads the hall without the put-back, whose renames are the holder's, and
// says in one line what it shows: HALLFAME.DAT as it stands, or, while the holder's write has
// set it aside, the newer whole one of HALLFAME.TMP and HALLFAME.BAK, or no places (and why,
// when HALLFAME.TMP, which may be the newer, could not be read). Nothing is renamed.
TEST_F(Hall, APageWhileAWriterOfTheHallIsStoppedSaysWhatItShows) {
    const std::string before = hall({player("A", 90), player("B", 80), EMPTY, EMPTY, EMPTY});
    const std::string after =
        hall({player("A", 90), player("New", 85), player("B", 80), EMPTY, EMPTY});
    const std::string cut = after.substr(0, 100);
    const unsigned wait_ms = dos_save_hold_wait_ms;
    dos_save_hold_wait_ms = 50;
    struct row {
        const char *state;
        const std::string *dat, *tmp, *bak;
        std::size_t places; // shown
        std::string shows;
        bool temporary_unread = false; // every read of HALLFAME.TMP fails
    };
    const row rows[] = {
        {"before the set-aside", &before, &after, nullptr, 2,
         "; the page shows HALLFAME.DAT as it stands meanwhile"},
        {"the old file set aside", nullptr, &after, &before, 3,
         "; HALLFAME.DAT is missing meanwhile, and the page shows the hall from HALLFAME.TMP"},
        {"the temporary file cut short", nullptr, &cut, &before, 2,
         "; HALLFAME.DAT is missing meanwhile, and the page shows the hall from HALLFAME.BAK"},
        {"nothing whole", nullptr, &cut, nullptr, 0,
         "; HALLFAME.DAT is missing meanwhile, and the page shows no places"},
        {"the temporary file unreadable", nullptr, &after, &before, 0,
         "; HALLFAME.DAT is missing meanwhile, and the page shows no places: HALLFAME.TMP, left "
         "by that write, could not be read: Input/output error; it is kept as it is",
         true},
    };
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    for (const row &r : rows) {
        SCOPED_TRACE(r.state);
        failing_reads::reset();
        if (r.temporary_unread) {
            failing_reads::read_fails_at = 0;
            failing_reads::read_fails_on = true;
            failing_reads::name = "HALLFAME.TMP";
        }
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"})
            std::remove(path(name).c_str());
        if (r.dat) write_file("HALLFAME.DAT", *r.dat);
        if (r.tmp) write_file("HALLFAME.TMP", *r.tmp);
        if (r.bak) write_file("HALLFAME.BAK", *r.bak);
        const pid_t holder = stepped::folder_holder(DOS_HOLD_HALL_WRITE);
        ASSERT_GT(holder, 0);
        ASSERT_EQ(kill(holder, SIGSTOP), 0);
        lines.clear();
        testing::internal::CaptureStderr();
        show(nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        EXPECT_EQ(own_lines(err), "kestu: another program (pid " + std::to_string(holder) +
                                      ") is writing the hall of honour" + r.shows + "\n");
        EXPECT_EQ(lines.size(), 1 + 3 * r.places) << "the title and three lines a place";
        EXPECT_EQ(read_file("HALLFAME.DAT"), r.dat ? *r.dat : "<missing>");
        EXPECT_EQ(read_file("HALLFAME.TMP"), r.tmp ? *r.tmp : "<missing>");
        EXPECT_EQ(read_file("HALLFAME.BAK"), r.bak ? *r.bak : "<missing>");
    }
    failing_reads::reset();
    dos_save_hold_wait_ms = wait_ms;
}

// The hall's write reaches the disk in an order that a power cut or a crash of the system at
// any moment cannot turn into a loss of the hall: the new file's data is flushed while
// HALLFAME.DAT still holds the old hall, before any name changes, and the folder after the new
// file took the name. The put-back of a whole HALLFAME.TMP at the start flushes its data before
// its rename and the folder after it.
TEST_F(Hall, TheWriteIsOnTheDiskBeforeItsNameAndTheFolderAfter) {
    hall_folder = folder;
    hall_old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    const place mine = player("New", 95);
    hall_new = hall({mine, player("A", 90), EMPTY, EMPTY, EMPTY});
    write_file("HALLFAME.DAT", hall_old);
    dos_links.sync_file = hall_file_flush;
    dos_links.sync_folder = hall_folder_flush;
    hall_flushes.clear();
    show(&mine);
    ASSERT_EQ(read_file("HALLFAME.DAT"), hall_new);
    ASSERT_FALSE(hall_flushes.empty());
    EXPECT_EQ(hall_flushes.front(),
              "data of HALLFAME.TMP (hall old, temporary there, no set-aside)");
    const auto first_new =
        std::find_if(hall_flushes.begin(), hall_flushes.end(),
                     [](const std::string &f) { return f.find("hall new") != std::string::npos; });
    ASSERT_NE(first_new, hall_flushes.end());
    EXPECT_EQ(first_new->rfind("folder (", 0), 0u) << *first_new;
    EXPECT_EQ(hall_flushes.back(), "folder (hall new, no temporary, no set-aside)");

    ASSERT_EQ(std::rename(path("HALLFAME.DAT").c_str(), path("HALLFAME.TMP").c_str()), 0);
    hall_flushes.clear();
    testing::internal::CaptureStderr();
    show(nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_GE(hall_flushes.size(), 2u);
    EXPECT_EQ(hall_flushes[0],
              "data of HALLFAME.TMP (hall missing, temporary there, no set-aside)");
    EXPECT_EQ(hall_flushes[1], "folder (hall new, no temporary, no set-aside)");
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall_new);
}

// Under a file-size limit (ulimit -f) below the hall's 210 bytes the write fails as on a full
// disk, with the host's reason: the program goes on (SIGXFSZ is ignored as it starts), the old
// file stays and no temporary file is left.
TEST_F(Hall, AFileSizeLimitFailsTheWriteWithItsReason) {
    const std::string old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    write_file("HALLFAME.DAT", old);
    // The lines go through a pipe, which the limit does not cut.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(said[0]);
        if (dup2(said[1], 2) < 0) std::_Exit(96);
        host_files_ignore_size_limit_signal();
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(98);
        const place mine = player("Limited", 95);
        show(&mine);
        std::fflush(stderr);
        std::_Exit(0);
    }
    close(said[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(said[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    close(said[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    const std::string lines_said = own_lines(err);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(
        lines_said,
        "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be "
        "written: File too large; the hall of honour keeps its old file and the place of Limited "
        "(colonial rating 95%) is not recorded\n");
    EXPECT_EQ(read_file("HALLFAME.DAT"), old);
    EXPECT_FALSE(exists("HALLFAME.TMP"));
    EXPECT_FALSE(exists("HALLFAME.BAK"));
}

namespace {

// Flushes that fail: the data of a file (its name) or the folder ("folder") at its n-th flush
// since the counts were cleared (0: every one), with the error given.
struct flush_fault {
    std::string what;
    int at;
    int error;
};
std::vector<flush_fault> flush_faults;
std::vector<std::pair<std::string, int>> flush_counts;

int flush_fault_for(const std::string &what) {
    int n = 0;
    for (auto &[name, count] : flush_counts)
        if (name == what) n = ++count;
    if (n == 0) flush_counts.emplace_back(what, n = 1);
    for (const flush_fault &f : flush_faults)
        if (f.what == what && (f.at == 0 || f.at == n)) return f.error;
    return 0;
}
int faulty_file_flush(int fd) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, target, sizeof target - 1);
    const std::string name = got > 0 ? std::string(target, static_cast<std::size_t>(got)) : "?";
    if (const int error = flush_fault_for(name.substr(name.rfind('/') + 1))) return error;
    return host_sync_file(fd);
}
int faulty_folder_flush(const char *folder) {
    if (const int error = flush_fault_for("folder")) return error;
    return host_sync_folder(folder);
}

} // namespace

// A flush that fails is said with the host's reason, and each line says what the folder then
// holds. The write of a new place over a hall flushes the temporary file's data as it closes
// (1), the old hall's before it is set aside (1) and the folder after (1), the temporary file's
// again before its rename (2) and the folder after (2), and the folder after the removal of the
// set-aside file (3). A rename that is done stands, whatever the folder's flush after it gives
// (a folder that may be written but not read cannot be opened for it: Permission denied): the
// place is recorded, not surely on the disk yet. The put-back of a write cut short says the
// same of its rename.
TEST_F(Hall, EveryLineAfterAFailedFlushSaysWhatIsOnTheDisk) {
    const std::string old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    const place mine = player("New", 95);
    const std::string recorded = hall({mine, player("A", 90), EMPTY, EMPTY, EMPTY});
    dos_links.sync_file = faulty_file_flush;
    dos_links.sync_folder = faulty_folder_flush;
    const std::string place_said = "the place of New (colonial rating 95%)";
    const std::string kept =
        "; the hall of honour keeps its old file and " + place_said + " is not recorded\n";
    const std::string unflushed =
        "; not surely on the disk yet: the game folder could not be flushed: ";
    const std::string *none = nullptr;
    struct row {
        const char *what;
        std::vector<flush_fault> faults;
        std::string line;
        const std::string *dat, *tmp, *bak; // the files after it (null: no such file)
    };
    const row rows[] = {
        {"the temporary file's data at its close",
         {{"HALLFAME.TMP", 1, EIO}},
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be flushed: "
         "Input/output error" +
             kept,
         &old,
         none,
         none},
        {"the temporary file's data, the disk full",
         {{"HALLFAME.TMP", 1, ENOSPC}},
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be flushed: No space "
         "left on device" +
             kept,
         &old,
         none,
         none},
        {"the old hall's data before it is set aside",
         {{"HALLFAME.DAT", 1, EIO}},
         "kestu: HALLFAME.DAT could not be written: HALLFAME.DAT could not be flushed: "
         "Input/output error" +
             kept,
         &old,
         none,
         none},
        {"the temporary file's data before its rename",
         {{"HALLFAME.TMP", 2, EIO}},
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be flushed: "
         "Input/output error" +
             kept,
         &old,
         none,
         none},
        {"that, and the old hall's before it is put back",
         {{"HALLFAME.TMP", 2, EIO}, {"HALLFAME.BAK", 1, EIO}},
         "kestu: HALLFAME.DAT could not be written: HALLFAME.TMP could not be flushed: "
         "Input/output error; the hall of honour with " +
             place_said +
             " is left whole in HALLFAME.TMP and the one before it in HALLFAME.BAK, and the "
             "hall's next showing puts the newer back as HALLFAME.DAT\n",
         none,
         &recorded,
         &old},
        {"the folder after the set-aside",
         {{"folder", 1, EIO}},
         "kestu: " + place_said + " is recorded as place 1 of the hall of honour\n",
         &recorded,
         none,
         none},
        {"the folder after the new hall took the name",
         {{"folder", 2, EIO}},
         "kestu: " + place_said + " is recorded as place 1 of the hall of honour" + unflushed +
             "Input/output error\n",
         &recorded,
         none,
         none},
        {"every folder flush, the folder unreadable",
         {{"folder", 0, EACCES}},
         "kestu: " + place_said + " is recorded as place 1 of the hall of honour" + unflushed +
             "Permission denied\n",
         &recorded,
         none,
         none},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"})
            std::remove(path(name).c_str());
        write_file("HALLFAME.DAT", old);
        flush_faults = r.faults;
        flush_counts.clear();
        testing::internal::CaptureStderr();
        show(&mine);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.line);
        EXPECT_EQ(read_file("HALLFAME.DAT"), r.dat ? *r.dat : "<missing>");
        EXPECT_EQ(read_file("HALLFAME.TMP"), r.tmp ? *r.tmp : "<missing>");
        EXPECT_EQ(read_file("HALLFAME.BAK"), r.bak ? *r.bak : "<missing>");
        if (r.dat) continue;
        // The halls left under their other names: the next showing puts the newer back (the
        // older goes with the next write).
        flush_faults.clear();
        testing::internal::CaptureStderr();
        show(nullptr);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()),
                  "kestu: HALLFAME.DAT was missing; put back from HALLFAME.TMP, a whole hall of "
                  "honour cut short before it took the file's name\n");
        EXPECT_EQ(read_file("HALLFAME.DAT"), recorded);
        EXPECT_EQ(read_file("HALLFAME.BAK"), old);
    }

    // The put-back at the start: its rename refused when the file's data cannot be flushed, or
    // done with the folder unflushed.
    struct put_back {
        flush_fault fault;
        std::string line;
        bool put;
    };
    const put_back puts[] = {
        {{"HALLFAME.TMP", 1, EIO},
         "kestu: HALLFAME.DAT is missing; HALLFAME.TMP holds the hall of honour whole but could "
         "not be put back in its place, as it could not be flushed: Input/output error; it stays "
         "as it is\n",
         false},
        {{"folder", 1, EIO},
         "kestu: HALLFAME.DAT was missing; put back from HALLFAME.TMP, a whole hall of honour "
         "cut short before it took the file's name" +
             unflushed + "Input/output error\n",
         true},
    };
    for (const put_back &p : puts) {
        SCOPED_TRACE(p.fault.what);
        for (const char *name : {"HALLFAME.DAT", "HALLFAME.TMP", "HALLFAME.BAK"})
            std::remove(path(name).c_str());
        write_file("HALLFAME.TMP", recorded);
        flush_faults = {p.fault};
        flush_counts.clear();
        lines.clear();
        testing::internal::CaptureStderr();
        show(nullptr);
        const std::string said = own_lines(testing::internal::GetCapturedStderr());
        // A put-back refused leaves the page to show the hall without its file.
        EXPECT_EQ(said, p.line);
        EXPECT_EQ(read_file("HALLFAME.DAT"), p.put ? recorded : "<missing>");
        EXPECT_EQ(read_file("HALLFAME.TMP"), p.put ? "<missing>" : recorded);
    }
    flush_faults.clear();
}

namespace {

// A fixture over the host's events (a window of SDL's dummy driver): a quit reaches the
// program as the window's close button brings it, through the host's event queue, or as
// SIGTERM, SIGINT, SIGHUP (the terminal closed) or SIGQUIT bring it, through the host's flag.
template <class Base> class OverHostEvents : public Base {
  protected:
    void (*present)(int, int) = nullptr;
    void SetUp() override {
        Base::SetUp();
        present = poll_hooks.present;
        poll_hooks.present = [](int, int) {};
        sdl_host_start(320, 200, false);
    }
    void TearDown() override {
        sdl_host_stop();
        poll_hooks.present = present;
        Base::TearDown();
    }
};

// The hall over the host's events.
class HallQuit : public OverHostEvents<Hall> {};

} // namespace

// A quit while the end of a game's page of the hall is up records the new place as the page's
// dismissal would, under the game folder's hold and its bounded wait, says its line and then
// ends the program (status 0 at the next poll). The program is a forked child: the quit arrives
// while its page waits for a key, and the poll there finds it.
TEST_F(HallQuit, AQuitWhileThePageIsUpRecordsThePlace) {
    const std::string old = hall({player("A", 90), EMPTY, EMPTY, EMPTY, EMPTY});
    const place mine = player("Closing", 60);
    const std::string recorded =
        "kestu: the place of Closing (colonial rating 60%) is recorded as place 2 of the hall of "
        "honour\n";
    struct row {
        const char *what;
        void (*quit)();
        bool held; // another program holds the game folder throughout
    };
    const row rows[] = {
        {"the window's close button", push_quit, false},
        {"SIGTERM", [] { std::raise(SIGTERM); }, false},
        {"SIGINT", [] { std::raise(SIGINT); }, false},
        {"SIGHUP", [] { std::raise(SIGHUP); }, false},
        {"SIGQUIT", [] { std::raise(SIGQUIT); }, false},
        {"the window closed while another program saves", push_quit, true},
    };
    const unsigned wait_ms = dos_save_hold_wait_ms;
    dos_save_hold_wait_ms = 50;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        write_file("HALLFAME.DAT", old);
        flush_events();
        const pid_t holder = r.held ? stepped::folder_holder() : 0;
        ASSERT_GE(holder, 0);
        const std::string said = folder + "-said";
        const pid_t pid = fork();
        if (pid == 0) {
            if (!std::freopen(said.c_str(), "w", stderr)) std::_Exit(96);
            machine_exit_hook = [](int status) {
                std::fflush(stderr);
                std::_Exit(status);
            };
            dos_links.quit_requested = input_quit_requested;
            page_up = [&r] {
                r.quit();
                next_frame_ms = 0;
                poll_from_c();
                // The page's wait for a key, as the game's own function makes it.
                wait_for_key_or_click();
            };
            show(&mine);
            page_up = nullptr;
            next_frame_ms = 0;
            poll_from_c();
            std::_Exit(99); // the quit was forgotten
        }
        int status = -1;
        waitpid(pid, &status, 0);
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        const std::string lines_said = own_lines(file_text(said));
        std::remove(said.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << lines_said;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "99: the program went on after the quit";
        if (r.held) {
            const std::string who =
                "another program (pid " + std::to_string(holder) + ") is saving in the game folder";
            EXPECT_EQ(lines_said, "kestu: " + who +
                                      "; the page shows HALLFAME.DAT as it stands meanwhile\n"
                                      "kestu: HALLFAME.DAT could not be written: " +
                                      who +
                                      "; the place of Closing (colonial rating 60%) is not "
                                      "recorded\n");
            EXPECT_EQ(read_file("HALLFAME.DAT"), old);
        } else {
            EXPECT_EQ(lines_said, recorded);
            EXPECT_EQ(read_file("HALLFAME.DAT"),
                      hall({player("A", 90), mine, EMPTY, EMPTY, EMPTY}));
        }
        EXPECT_FALSE(exists("HALLFAME.TMP"));
        EXPECT_FALSE(exists("HALLFAME.BAK"));
    }
    dos_save_hold_wait_ms = wait_ms;
}

TEST_F(Hall, MissingBackgroundStillKeepsTheRecord) {
    background = 1;
    const place mine = player("Mine", 10);
    show(&mine);
    EXPECT_EQ(fakes.calls_of("surface_fill").size(), 1u);
    EXPECT_EQ(fakes.calls_of("surface_fill")[0].substr(0, 15), "surface_fill 8 ");
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({mine, EMPTY, EMPTY, EMPTY, EMPTY}));
}

TEST_F(Hall, EndOfGameRecord) {
    player_set_leader_name(2, "Mary Read");
    game_header_set_human_nation(2);
    game_header_set_state_flags(0x09);
    game_header_set_year(1777);
    game_header_set_season(1);
    game_header_set_difficulty(3);
    fakes.take("report_score", 1, [](const auto &) { return 321u; });
    fakes.take("score_show_exploits", 2, [](const auto &a) {
        ds_write16(a[1], 7);
        return 12u;
    });
    std::string record;
    fakes.take("hall_of_fame_show", 1, [&record](const auto &a) {
        record.resize(HALL_RECORD_SIZE);
        mem_read_block(DATA_SEGMENT, a[0], record.data(), HALL_RECORD_SIZE);
        return 0u;
    });
    call_game_end_show_score();
    EXPECT_EQ(record, record_bytes({"Mary Read", 2, 1, 8, 1777, 1, 3, 321, 12, 7}));
    EXPECT_EQ(fakes.calls_of("score_show_exploits").size(), 1u);
    EXPECT_EQ(fakes.calls_of("report_score"), std::vector<std::string>{"report_score 0"});
}

} // namespace

namespace {

// The end of two games in a row: the real score, exploits and hall functions over the real
// run-time and DOS, with only the drawing, the texts and the unbuilt powers stood in. The
// first game creates HALLFAME.DAT, the second goes above it.
class EndOfGames : public Hall {
  protected:
    void SetUp() override {
        Hall::SetUp();
        fakes.take("nation_has_founding_father", 2);
        fakes.take("european_nation_select", 1);
        for (const char *name :
             {"sprite_arena_reset", "screen_clear", "sprite_arena_reload", "text_file_close",
              "message_expand_text", "palette_set", "text_file_open_section", "message_set_string",
              "message_set_number", "sound_command", "screen_show_bytes"})
            fakes.take(name, 2);
        fakes.take("tiny_text_draw_centered", 6);
        fakes.take("tiny_text_draw_colored", 5);
        fakes.take("fill_rectangle", 2, nullptr, {"ax", "dx", "bx"});
        fakes.take("picture_load", 7);
        fakes.take("sprite_arena_load_sheet", 0, nullptr, {"ax", "bx"});
        fakes.take("text_file_read_line", 0, [](const auto &) { return 0x1C6A0000u | EMPTY_TEXT; });
        fakes.take("text_file_read_field", 0,
                   [](const auto &) { return 0x1C6A0000u | EMPTY_TEXT; });
        player_set_leader_name(0, "Grace O'Malley");
        game_header_set_year(1620);
        game_header_set_season(1);
    }
    void game(i32 gold, u8 difficulty) {
        nation_set_gold_field(0, gold);
        game_header_set_difficulty(difficulty);
        call_game_end_show_score();
    }
};

TEST_F(EndOfGames, FirstGameCreatesTheHallAndTheSecondGoesAbove) {
    game(100000, 2); // score 100, points 6: rank 3, 3 %
    ASSERT_EQ(read_file("HALLFAME.DAT").size(), HALL_FILE_SIZE);
    const place first = {"Grace O'Malley", 0, 0, 0, 1620, 1, 2, 100, 3, 3};
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({first, EMPTY, EMPTY, EMPTY, EMPTY}));
    EXPECT_EQ(fakes.count("sound_command"), 1u) << "the exploits page played its tune";

    game(999999, 4); // score 999, points 99: rank 16, 49 %
    const place second = {"Grace O'Malley", 0, 0, 0, 1620, 1, 4, 999, 49, 16};
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({second, first, EMPTY, EMPTY, EMPTY}));
}

} // namespace

namespace {

// The end of a game over the host's events, as HallQuit has them.
class EndOfGamesQuit : public OverHostEvents<EndOfGames> {};

} // namespace

// The place is at stake from the end of a game's first page: a quit (here the window's close)
// on the score page, the first of the three, ends the waits of the three pages at once and the
// hall records the place before the program ends.
TEST_F(EndOfGamesQuit, AQuitOnTheScorePageStillRecordsThePlace) {
    const std::string said = folder + "-said";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(said.c_str(), "w", stderr)) std::_Exit(96);
        machine_exit_hook = [](int status) {
            std::fflush(stderr);
            std::_Exit(status);
        };
        dos_links.quit_requested = input_quit_requested;
        int waits = 0;
        page_up = [&waits] {
            if (++waits == 1) push_quit();
            next_frame_ms = 0;
            poll_from_c();
            wait_for_key_or_click();
        };
        game(100000, 2); // score 100, 3 %
        page_up = nullptr;
        next_frame_ms = 0;
        poll_from_c();
        std::_Exit(99); // the quit was forgotten
    }
    int status = -1;
    waitpid(pid, &status, 0);
    const std::string lines_said = own_lines(file_text(said));
    std::remove(said.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << lines_said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "99: the program went on after the quit";
    EXPECT_EQ(lines_said, "kestu: the place of Grace O'Malley (colonial rating 3%) is recorded as "
                          "place 1 of the hall of honour\n");
    const place first = {"Grace O'Malley", 0, 0, 0, 1620, 1, 2, 100, 3, 3};
    EXPECT_EQ(read_file("HALLFAME.DAT"), hall({first, EMPTY, EMPTY, EMPTY, EMPTY}));
}
