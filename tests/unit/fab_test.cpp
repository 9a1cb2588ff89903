// FAB decoding: the worked example, round trips through the project's encoder, the flag-word
// placement, and damaged streams of each kind (which must never write past the destination).
#include "fab.h"
#include "pack_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using kestu_test::bytes;

namespace {

const bytes worked_example = {0x46, 0x41, 0x42, 0x0C, 0xE7, 0x02, 0x61,
                              0x62, 0x63, 0xFD, 0x64, 0x00, 0x00, 0x00};

constexpr u8 CANARY = 0xA5;

// Decodes into a buffer of out_size bytes followed by canaries, which must survive.
int decode(const bytes &stream, size_t out_size, bytes *out, size_t *length) {
    bytes buffer(out_size + 64, CANARY);
    int result = fab_decode_buffer(stream.data(), stream.size(), buffer.data(), out_size, length);
    for (size_t i = out_size; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], CANARY) << "written past the destination at " << i;
    buffer.resize(out_size);
    *out = buffer;
    return result;
}

bytes random_bytes(size_t n, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto &x : b) x = static_cast<u8>(rng() % alphabet);
    return b;
}

bytes repeated(const std::string &text, size_t times) {
    bytes b;
    for (size_t i = 0; i < times; ++i) b.insert(b.end(), text.begin(), text.end());
    return b;
}

TEST(Fab, WorkedExampleDecodesToNineBytes) {
    bytes out;
    size_t length = 0;
    ASSERT_EQ(decode(worked_example, 9, &out, &length), FAB_OK);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(out, kestu_test::bytes_of("abcabcabd"));
}

TEST(Fab, HeaderAndEndTokenDecodeToNothing) {
    bytes stream = {'F', 'A', 'B', 12, 0x02, 0x00, 0, 0, 0};
    bytes out;
    size_t length = 99;
    EXPECT_EQ(decode(stream, 0, &out, &length), FAB_OK);
    EXPECT_EQ(length, 0u);
}

// The sixteenth flag bit is the first bit of a short match: the next two bytes are the new
// flag word, and the match's distance byte comes after it.
TEST(Fab, FlagWordReloadsInsideAToken) {
    bytes stream = {'F', 'A', 'B', 12, 0xFF, 0x7F};
    for (u8 c = 'a'; c <= 'o'; ++c) stream.push_back(c); // 15 literals
    // New word, lowest first: 0 (x=1, y=1: length 5), then the end token 0 1.
    stream.insert(stream.end(), {0x16, 0x00, 0xFF, 0x00, 0x00, 0x00});
    bytes out;
    size_t length = 0;
    ASSERT_EQ(decode(stream, 20, &out, &length), FAB_OK);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(out, kestu_test::bytes_of("abcdefghijklmnoooooo"));
}

// A long match with length bits 0 and an extra byte of 1 is a segment step: nothing is output.
TEST(Fab, SegmentStepOutputsNothing) {
    // Literal 'x', step, literal 'y', end: flags 1, 0 1, 1, 0 1 = 0b101101.
    bytes stream = {'F', 'A', 'B', 11, 0x2D, 0x00, 'x', 0x00, 0x00, 0x01, 'y', 0, 0, 0};
    bytes out;
    size_t length = 0;
    ASSERT_EQ(decode(stream, 2, &out, &length), FAB_OK);
    EXPECT_EQ(out, kestu_test::bytes_of("xy"));
}

// The same long match (b0 = b1 = FFh: all length bits set, distance 1) after a literal: window
// bits 10 give the longest length from the length bits, 65; window bits 13 the shortest, 9.
TEST(Fab, LengthBitsFollowTheWindow) {
    const struct {
        u8 window_bits;
        size_t expected;
    } cases[] = {{10, 66}, {11, 34}, {12, 18}, {13, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.window_bits));
        // Flags 1, 0 1, 0 1: literal, long match, end.
        bytes stream = {'F', 'A', 'B', c.window_bits, 0x15, 0x00, 'z', 0xFF, 0xFF, 0, 0, 0};
        bytes out;
        size_t length = 0;
        ASSERT_EQ(decode(stream, 80, &out, &length), FAB_OK);
        EXPECT_EQ(length, c.expected);
        EXPECT_EQ(bytes(out.begin(), out.begin() + static_cast<long>(length)),
                  bytes(c.expected, 'z'));
    }
}

struct round_trip_case {
    const char *name;
    bytes data;
    int window_bits;
};

TEST(Fab, RoundTripsThroughTheEncoder) {
    const round_trip_case cases[] = {
        {"empty", {}, 12},
        {"one byte", {0x42}, 12},
        {"all one byte", bytes(5000, 0x00), 12},
        {"all one byte, window 10", bytes(3000, 0xFF), 10},
        {"random", random_bytes(4000, 1, 256), 12},
        {"random, window 13", random_bytes(4000, 2, 256), 13},
        {"long matches", repeated("Norvast colonists land at dawn. ", 400), 13},
        {"long matches, window 10", repeated("0123456789abcdefghijklmnop", 300), 10},
        {"worked example", kestu_test::bytes_of("abcabcabd"), 12},
        {"two letters past one segment", random_bytes(150000, 3, 2), 11},
        {"far back references",
         [] {
             bytes b = random_bytes(8192, 4, 256);
             bytes tail = b;
             b.insert(b.end(), tail.begin(), tail.end()); // repeats from 8192 bytes back
             return b;
         }(),
         13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes stream = kestu_test::fab_tool_encode(c.data, c.window_bits);
        ASSERT_GE(stream.size(), FAB_HEADER_SIZE + 3);
        if (std::string(c.name) == "worked example") {
            EXPECT_EQ(stream, worked_example); // the encoder makes the same choices
        }
        EXPECT_EQ(stream[3], c.window_bits);
        // A well-formed stream decodes into a destination of exactly its size.
        bytes out;
        size_t length = 0;
        ASSERT_EQ(decode(stream, c.data.size(), &out, &length), FAB_OK);
        EXPECT_EQ(length, c.data.size());
        EXPECT_EQ(out, c.data);
        EXPECT_LE(c.data.size(), stream.size() * FAB_MAX_EXPANSION);
    }
}

struct damaged_case {
    const char *name;
    bytes stream;
    size_t out_size;
    int expected;
};

TEST(Fab, DamagedStreamsAreRefused) {
    bytes good = kestu_test::fab_tool_encode(repeated("abcdefgh", 50), 12);
    ASSERT_FALSE(good.empty());
    bytes no_end = good;
    no_end.resize(no_end.size() - 3); // the end token's three bytes
    bytes cut_in_half = good;
    cut_in_half.resize(good.size() / 2);
    const damaged_case cases[] = {
        {"first byte not F", {'G', 'A', 'B', 12, 0x02, 0x00, 0, 0, 0}, 16, FAB_BAD_HEADER},
        {"no B", {'F', 'A', 'C', 12, 0x02, 0x00, 0, 0, 0}, 16, FAB_BAD_HEADER},
        {"window bits 9", {'F', 'A', 'B', 9, 0x02, 0x00, 0, 0, 0}, 16, FAB_BAD_HEADER},
        {"window bits 14", {'F', 'A', 'B', 14, 0x02, 0x00, 0, 0, 0}, 16, FAB_BAD_HEADER},
        {"header cut short", {'F', 'A'}, 16, FAB_BAD_HEADER},
        {"no flag word", {'F', 'A', 'B', 12, 0x02}, 16, FAB_NO_END_TOKEN},
        // Short match of distance 1 before any output: flags 0 0 0 0.
        {"short match before the start",
         {'F', 'A', 'B', 12, 0x00, 0x00, 0xFF, 0, 0, 0},
         16,
         FAB_BAD_DISTANCE},
        // Literal, then a long match of distance 4096 (b0 = 0, b1 = 0x01: length 3).
        {"long match before the start",
         {'F', 'A', 'B', 12, 0x05, 0x00, 'a', 0x00, 0x01},
         16,
         FAB_BAD_DISTANCE},
        {"one byte too small", good, 399, FAB_OUTPUT_OVERFLOW},
        {"literal past the destination", worked_example, 2, FAB_OUTPUT_OVERFLOW},
        {"match past the destination", worked_example, 4, FAB_OUTPUT_OVERFLOW},
        {"no end token", no_end, 400, FAB_NO_END_TOKEN},
        {"cut in half", cut_in_half, 400, FAB_NO_END_TOKEN},
        {"flag word only", {'F', 'A', 'B', 12, 0xFF, 0xFF}, 16, FAB_NO_END_TOKEN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes out;
        size_t length = 0;
        EXPECT_EQ(decode(c.stream, c.out_size, &out, &length), c.expected);
        EXPECT_LE(length, c.out_size);
    }
}

// The game's memory decoders advance 16-bit offsets between segment steps: the encoder must
// step before either side has moved 32 KB (the output restarts at most 15 + 8192 after a step).
struct step_counter {
    const bytes *stream;
    size_t position;
    size_t out_since_step, in_mark, steps;
    size_t worst_out, worst_in;
};

int step_read(void *context) {
    auto *c = static_cast<step_counter *>(context);
    if (c->position >= c->stream->size()) return -1;
    return (*c->stream)[c->position++];
}
int step_literal(void *context, u8) {
    auto *c = static_cast<step_counter *>(context);
    c->worst_out = std::max(c->worst_out, ++c->out_since_step);
    c->worst_in = std::max(c->worst_in, c->position - c->in_mark);
    return FAB_OK;
}
int step_match(void *context, u32, u32 length) {
    auto *c = static_cast<step_counter *>(context);
    c->out_since_step += length;
    c->worst_out = std::max(c->worst_out, c->out_since_step);
    c->worst_in = std::max(c->worst_in, c->position - c->in_mark);
    return FAB_OK;
}
int step_step(void *context) {
    auto *c = static_cast<step_counter *>(context);
    c->out_since_step = 0;
    c->in_mark = c->position;
    ++c->steps;
    return FAB_OK;
}

TEST(Fab, EncoderStepsSegmentsInLargeItems) {
    const struct {
        const char *name;
        bytes data;
    } cases[] = {{"compressible", repeated("abcd", 60000)},
                 {"random", random_bytes(100000, 6, 256)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes stream = kestu_test::fab_tool_encode(c.data, 13);
        step_counter counter{&stream, 0, 0, 0, 0, 0, 0};
        fab_source source{&counter, step_read};
        fab_sink sink{&counter, step_literal, step_match, step_step};
        u32 length = 0;
        ASSERT_EQ(fab_decode(&source, &sink, &length), FAB_OK);
        EXPECT_EQ(length, c.data.size());
        EXPECT_GE(counter.steps, c.data.size() / 0x8000);
        EXPECT_LE(counter.worst_out, 0x8000u);
        EXPECT_LE(counter.worst_in, 0x8000u);
    }
}

// The Python tools check themselves (their own readers against their writers).
TEST(Fab, ToolSelfTests) {
    for (const char *tool : {"fab.py", "zebkpack.py"}) {
        std::string command = std::string("'") + KESTU_PYTHON_EXECUTABLE + "' '" +
                              KESTU_TEST_SOURCE_DIR + "/tools/" + tool + "' selftest > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << tool;
    }
}

// The far-memory decoder: same results, linear addressing across the 64 KB boundary.
TEST(Fab, FarMemoryDecoderMatchesTheHostOne) {
    bytes data = random_bytes(90000, 5, 3);
    bytes stream = kestu_test::fab_tool_encode(data, 12);
    ASSERT_FALSE(stream.empty());
    far_pointer source = far_make(0x2000, 0x0000);
    far_pointer destination = far_make(0x4000, 0x0008);
    u32 src = mem_linear(0x2000, 0);
    u32 dst = mem_linear(0x4000, 8);
    std::memcpy(dos_memory + src, stream.data(), stream.size());
    std::memset(dos_memory + dst, CANARY, data.size() + 16);
    u32 length = 0;
    ASSERT_EQ(fab_decode_far(source, static_cast<u32>(stream.size()), destination,
                             static_cast<u32>(data.size()), &length),
              FAB_OK);
    EXPECT_EQ(length, data.size());
    EXPECT_EQ(std::memcmp(dos_memory + dst, data.data(), data.size()), 0);

    // One byte less room: refused, and the byte beyond stays untouched.
    std::memset(dos_memory + dst, CANARY, data.size() + 16);
    EXPECT_EQ(fab_decode_far(source, static_cast<u32>(stream.size()), destination,
                             static_cast<u32>(data.size() - 1), &length),
              FAB_OUTPUT_OVERFLOW);
    EXPECT_EQ(dos_memory[dst + data.size() - 1], CANARY);
    // The source limit ends the stream early.
    EXPECT_EQ(fab_decode_far(source, static_cast<u32>(stream.size() - 3), destination,
                             static_cast<u32>(data.size()), &length),
              FAB_NO_END_TOKEN);
}

} // namespace
