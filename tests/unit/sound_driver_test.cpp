// The sound-driver binding: the hash, which records an image's length lets the identification
// try, a test record matched by a fixture image's hash, the dispatch of entries (KESTU_ORIGINAL,
// entries that are none, the files driver's interrupt names) and the verifier's path, run for
// real on the toy driver image of tests/dos.
#include "dispatch.h"
#include "files_driver.h"
#include "interp.h"
#include "pc_fixture.h"
#include "sound_chips.h"
#include "sound_driver.h"
#include "trace.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives the sound-driver binding end to end on a small driver image read from disk. The fixture
// builds a record whose hash and entry offsets come from that image, registers it, and load_toy
// then copies the image into emulated memory and has it identified. Calls go through call_entry,
// which lays out a far-call frame and asks the dispatcher; the C routines log themselves in a
// shared list that the tests compare. Identification or an explicit bind has to come before a
// dispatch, and the fixture puts hooks, environment and registration back after each test.
constexpr u16 DRIVER_SEGMENT = 0x6000;
constexpr u16 STACK_SEG = 0x5000;
constexpr u16 STACK_TOP = 0x1000;

struct calls {
    std::vector<std::string> names;
    std::vector<std::string> verified;
};
// Shared by the free functions below, which cannot reach the fixture; SetUp empties it, so the
// exact lists the tests expect start from nothing.
calls seen;

// Ends a routine as a RETF without operand would: the four bytes of return address go, the
// argument stays for the caller to drop.
void far_return(u16 ax) {
    cpu.AX = ax;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}
void toy_init() {
    seen.names.push_back("init");
    far_return(0);
}
// The C twin of the toy image's command entry: the argument + 1.
void toy_command() {
    seen.names.push_back("command");
    // With the return offset at SP and its segment at SP+2, the first argument is at SP+4. It is
    // read before far_return moves SP; an argument of 41h answers 42h.
    far_return(static_cast<u16>(mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4)) + 1));
}
// A twin that differs from the image: the argument + 2.
void toy_command_wrong() {
    seen.names.push_back("command");
    far_return(static_cast<u16>(mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4)) + 2));
}
void toy_shutdown() {
    seen.names.push_back("shutdown");
    far_return(0);
}
void toy_tick() {
    seen.names.push_back("tick");
    // Answers 1, not 0, so a test can tell this answer from those of init, shutdown and service.
    far_return(1);
}
void toy_service() {
    seen.names.push_back("service");
    far_return(0);
}
void toy_extra_first() {
    seen.names.push_back("extra first");
    far_return(0);
}
void toy_extra_last() {
    seen.names.push_back("extra last");
    far_return(0);
}

// Two rows share offset 180h on purpose, to show which one the dispatcher takes; the row of nulls
// ends the list.
const sound_driver_entry toy_extra[] = {{0x180, "toy_driver_extra_first", toy_extra_first},
                                        {0x180, "toy_driver_extra_last", toy_extra_last},
                                        {0, nullptr, nullptr}};

// A file that cannot be opened gives an empty vector, which the size check in SetUp catches before
// a header word is read.
std::vector<u8> toy_image() {
    std::ifstream in(std::string(KESTU_TEST_DOS_DIR) + "/TOY_SOUND_DRIVER.COM", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

u32 recording_verify(const char *name, entry_thunk, entry_thunk c_side) {
    seen.verified.emplace_back(name);
    // Runs only the C side, so the tests see which entries reach the hook without needing the
    // interpreter.
    return c_side();
}

class SoundDriver : public pc_test::pc {
  protected:
    // Registered and bound by address, so a change to it after load_toy takes effect at the next
    // dispatch, and it has to be unregistered before the fixture goes.
    sound_driver_record toy = {};
    std::vector<u8> image;
    u32 (*saved_verify)(const char *, entry_thunk, entry_thunk) = nullptr;
    void (*saved_interp)(u16, u16) = nullptr;

    void SetUp() override {
        pc::SetUp();
        image = toy_image();
        ASSERT_EQ(image.size(), 0x200u);
        // Header words are stored low byte first: bytes 20h, 01h give 0120h.
        const auto word = [&](size_t at) {
            return static_cast<u16>(image[at] | image[at + 1] << 8);
        };
        // The hash and the five entry offsets are taken from the image just read, so the record
        // follows the image when the toy driver is rebuilt.
        toy = {"toy_driver",
               fnv1a_update(FNV1A_BASIS, image.data(), 0x200),
               0x200,
               0,
               0x1000,
               0,
               0,
               0,
               0,
               {{word(0x32), "toy_driver_init", toy_init},
                {word(0x34), "toy_driver_command", toy_command},
                {word(0x36), "toy_driver_shutdown", toy_shutdown},
                {word(0x38), "toy_driver_tick", toy_tick},
                {word(0x3A), "toy_driver_service", toy_service}},
               toy_extra,
               "toy_driver_irq_test",
               "toy_driver_irq"};
        seen = {};
        sound_driver_forget();
        sound_driver_set_test_record(&toy);
        saved_verify = glue_verify_hook;
        saved_interp = glue_interp_hook;
        // Values inherited from the shell running the tests would otherwise change what is
        // dispatched, verified or printed.
        for (const char *v : {"KESTU_ORIGINAL", "KESTU_VERIFY", "KESTU_DRIVER_CHECKSUM"})
            unsetenv(v);
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        // Set so high that the countdown does not run out during a test.
        cpu.irq_countdown = 1 << 30;
    }
    void TearDown() override {
        for (const char *v : {"KESTU_ORIGINAL", "KESTU_VERIFY", "KESTU_DRIVER_CHECKSUM"})
            unsetenv(v);
        glue_verify_hook = saved_verify;
        glue_interp_hook = saved_interp;
        sound_driver_set_test_record(nullptr);
        sound_driver_forget();
        pc::TearDown();
    }
    void load_toy() {
        // The interpreter runs the code from emulated memory, while identification is handed the
        // host buffer, so both need the same bytes.
        mem_write_block(DRIVER_SEGMENT, 0, image.data(), static_cast<u32>(image.size()));
        ASSERT_EQ(sound_driver_identify("TOY.NVT", DRIVER_SEGMENT, image.data(),
                                        static_cast<u32>(image.size())),
                  1);
    }
    // A far call from C to the entry with one argument; the dispatcher's answer.
    static int call_entry(u16 offset, u16 argument, u16 segment = DRIVER_SEGMENT) {
        // Pushes the argument, then a return segment and offset of 0, leaving SP six bytes below
        // STACK_TOP.
        cpu_push16(argument);
        cpu_push16(0);
        cpu_push16(0);
        const int r = sound_driver_dispatch(segment, offset);
        // A routine that ran has popped four of the six bytes, so dropping the argument's two
        // restores STACK_TOP only if it returned correctly. A declined call popped nothing, and SP
        // is simply reset.
        cpu.SP = r ? static_cast<u16>(cpu.SP + 2) : STACK_TOP;
        return r;
    }
    // Index order is init, command, shutdown, tick, service.
    u16 entry(int i) const { return static_cast<u16>(toy.entries[i].offset); }
};

TEST(SoundDriverHash, FnvOneAVectors) {
    const std::pair<const char *, u32> cases[] = {
        {"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"foobar", 0xBF9CF968u}};
    for (const auto &[text, hash] : cases) {
        EXPECT_EQ(fnv1a_update(FNV1A_BASIS, reinterpret_cast<const u8 *>(text),
                               static_cast<u32>(std::strlen(text))),
                  hash)
            << text;
    }
}

TEST_F(SoundDriver, AnImageIsTriedOnlyByRecordsItIsLongEnoughFor) {
    // Without the toy record only the built-in ones can be tried.
    sound_driver_set_test_record(nullptr);
    setenv("KESTU_DRIVER_CHECKSUM", "1", 1);
    std::vector<u8> zeros(0xBC00, 0);
    // Lengths come in pairs around each limit: B32Fh is one byte short for roland_driver, B330h is
    // just enough. An image of zeros matches none, so every record it is long enough for gets
    // tried.
    const std::pair<u32, const char *> cases[] = {
        {0xB21F, ""},
        {0xB220, "gm_driver"},
        {0xB32F, "gm_driver"},
        {0xB330, "roland_driver gm_driver"},
        {0xBB7F, "roland_driver gm_driver"},
        {0xBB80, "pas_driver roland_driver gm_driver"},
        {0xBBFF, "pas_driver roland_driver gm_driver"},
        {0xBC00, "adlib_driver pas_driver roland_driver gm_driver"},
    };
    for (const auto &[length, tried] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(sound_driver_identify("X.NVT", DRIVER_SEGMENT, zeros.data(), length), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        std::string names;
        // Each name lies between an opening parenthesis and "'s: "; stepping one past the match
        // finds the next.
        for (size_t at = 0; (at = err.find("'s: ", at)) != std::string::npos; ++at) {
            const size_t start = err.rfind('(', at) + 1;
            names += (names.empty() ? "" : " ") + err.substr(start, at - start);
        }
        EXPECT_EQ(names, tried) << std::hex << length;
        EXPECT_EQ(sound_driver_current(), nullptr);
    }
    testing::internal::CaptureStderr();
    sound_driver_identify("X.NVT", DRIVER_SEGMENT, zeros.data(), 0xB220);
    const std::string line = testing::internal::GetCapturedStderr();
    char expected[80];
    // The hash covers only the first 3220h bytes, though the image must be B220h long for this
    // record to be tried.
    std::snprintf(expected, sizeof expected, "kestu: X.NVT: %08x (gm_driver's: 00000000)\n",
                  fnv1a_update(FNV1A_BASIS, zeros.data(), 0x3220));
    EXPECT_EQ(line, expected);
}

TEST_F(SoundDriver, AFixtureImageMatchesItsRecordAndBindsTheSegment) {
    load_toy();
    EXPECT_EQ(sound_driver_current(), &toy);
    EXPECT_EQ(sound_driver_segment(), DRIVER_SEGMENT);
    EXPECT_EQ(sound_driver_files_segment(), 0);
    // One changed byte of the code part is another image.
    image[0x150] ^= 1;
    // A failed identification also drops the earlier binding, so the dispatcher then declines even
    // a valid entry offset.
    EXPECT_EQ(sound_driver_identify("TOY.NVT", DRIVER_SEGMENT, image.data(), 0x200), 0);
    EXPECT_EQ(sound_driver_current(), nullptr);
    EXPECT_EQ(call_entry(entry(1), 5), 0);
}

TEST_F(SoundDriver, EntriesRunTheirRoutinesAndOtherCallsAreLeftAlone) {
    load_toy();
    EXPECT_EQ(call_entry(entry(1), 0x41), 1);
    EXPECT_EQ(cpu.AX, 0x42);
    // Holds only if the routine removed exactly the return address.
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(call_entry(entry(3), 0), 1);
    EXPECT_EQ(cpu.AX, 1);
    EXPECT_EQ(call_entry(0x180, 0), 1) << "the last matching extra entry";
    EXPECT_EQ(seen.names, (std::vector<std::string>{"command", "tick", "extra last"}));
    // Not an entry, another segment: the dispatcher declines.
    EXPECT_EQ(call_entry(static_cast<u16>(entry(1) + 1), 0), 0);
    EXPECT_EQ(call_entry(entry(1), 0, DRIVER_SEGMENT + 1), 0);
    EXPECT_EQ(seen.names.size(), 3u);
}

TEST_F(SoundDriver, KestuOriginalNamesADriverOnlyAsAWholeItem) {
    // The number is the dispatcher's answer: 0 when the list names the driver and the C routine is
    // left out, 1 when it still runs. A prefix, a longer name or a single entry's name does not
    // count.
    const std::pair<const char *, int> cases[] = {
        {"toy_driver", 0},         {"crt_strlen,toy_driver", 0},
        {"toy_driver,x", 0},       {"toy", 1},
        {"toy_driver_command", 1}, {"xtoy_driver", 1},
        {"toy_driver2,other", 1},
    };
    for (const auto &[list, bound] : cases) {
        sound_driver_forget(); // the answer is kept per record
        load_toy();
        setenv("KESTU_ORIGINAL", list, 1);
        EXPECT_EQ(call_entry(entry(1), 1), bound) << list;
    }
}

TEST_F(SoundDriver, InitAndShutdownAreNeverVerified) {
    load_toy();
    glue_verify_hook = recording_verify;
    setenv("KESTU_VERIFY", "all", 1);
    // All five entries run, yet init and shutdown appear only in the list of routines run, not in
    // the verified one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(call_entry(entry(i), 3), 1) << i;
    EXPECT_EQ(call_entry(0x180, 0), 1);
    EXPECT_EQ(seen.verified,
              (std::vector<std::string>{"toy_driver_command", "toy_driver_tick",
                                        "toy_driver_service", "toy_driver_extra_last"}));
    EXPECT_EQ(seen.names, (std::vector<std::string>{"init", "command", "shutdown", "tick",
                                                    "service", "extra last"}));
}

TEST_F(SoundDriver, TheVerifierComparesAnEntryWithTheImagesCode) {
    load_toy();
    interp_hooks_reset();
    glue_interp_hook = interp_run;
    glue_verify_hook = verify_run;
    // Clears earlier counts, since the totals checked below cover just the two calls made here.
    verify_forget();
    opl_reset();
    setenv("KESTU_VERIFY", "toy_driver_command", 1);
    EXPECT_EQ(call_entry(entry(1), 0x10), 1);
    EXPECT_EQ(cpu.AX, 0x11);
    // A twin that answers otherwise differs, and the image's answer stands.
    toy.entries[1].routine = toy_command_wrong;
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_entry(entry(1), 0x20), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The image answers 21h and the wrong twin 22h, so AX shows whose result was kept.
    EXPECT_EQ(cpu.AX, 0x21);
    EXPECT_NE(err.find("verify toy_driver_command"), std::string::npos) << err;
    int found = 0;
    for (i32 i = 0; i < verify_record_count(); ++i) {
        const verify_record &r = verify_records()[i];
        if (std::strcmp(r.name, "toy_driver_command") != 0) continue;
        ++found;
        EXPECT_EQ(r.verified, 2);
        EXPECT_EQ(r.differing, 1);
    }
    // Both calls have to share one record under the entry's name.
    EXPECT_EQ(found, 1);
}

TEST_F(SoundDriver, TheFilesDriversInterruptNamesAreNoEntries) {
    // Binds the record directly, without an image to identify.
    sound_driver_bind(&files_driver_record, DRIVER_SEGMENT);
    EXPECT_EQ(sound_driver_files_segment(), DRIVER_SEGMENT);
    EXPECT_EQ(call_entry(0x67B, 0), 0);
    EXPECT_EQ(call_entry(0x6E4, 0), 0);
    // A card record is never matched by the files driver's installation alone.
    EXPECT_EQ(files_driver_record.data_offset, 0);
}

} // namespace
