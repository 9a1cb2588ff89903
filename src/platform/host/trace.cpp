// The frame log and the sound-call log.
#include "trace.h"

#include "ports.h"
#include "renderer.h"
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Logs frames and watched sound calls as text lines, with an optional raw copy of each logged
// frame. State sits in two records, each filled once from the environment by its init function.
// trace_call_hook compares a call's address with the watched ones, reads the clock from DOS memory
// and passes it to trace_frame, which drops a frame whose clock repeats the last logged one. Sound
// lines carry the clock that trace_frame stored, so the hook handles the frame before the sound
// calls. The hook opens nothing itself and stays silent until the init functions have run.
constexpr u32 VGA_FRAME_BYTES = 320 * 200;
constexpr int SOUND_WATCH_MAX = 4;

struct frame_log_state {
    bool opened = false;
    std::FILE *text = nullptr;
    std::FILE *raw = nullptr;
    u16 call_segment = 0; // 0: no frame call watched
    u16 call_offset = 0;
    u32 clock_linear = 0; // 0: no clock address
    u32 last_clock = 0;
    // Tells a first frame with clock 0 from a repeat, since last_clock also starts at 0.
    bool logged = false;
};

struct sound_watch {
    char name[16];
    u16 segment, offset;
};

struct sound_log_state {
    bool opened = false;
    std::FILE *file = nullptr;
    sound_watch watched[SOUND_WATCH_MAX] = {};
    int count = 0;
};

frame_log_state frames;
sound_log_state sounds;

const char *env_nonempty(const char *name) {
    const char *v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v ? v : nullptr;
}

// "%x:%x" with both parts 16-bit, the segment counted from the load segment; false when the
// text does not read as two such numbers.
bool read_program_address(const char *text, u16 &segment, u16 &offset) {
    unsigned seg = 0, off = 0;
    // The parts are read into wider integers first, so 12345:0 is refused instead of being cut to
    // 16 bits. On failure the caller's segment and offset stay untouched. A text of 1000:20 gives
    // 1110:0020.
    if (std::sscanf(text, "%x:%x", &seg, &off) != 2 || seg > 0xFFFF || off > 0xFFFF) return false;
    segment = static_cast<u16>(seg + TRACE_LOAD_SEGMENT);
    offset = static_cast<u16>(off);
    return true;
}

// Needs an open sounds.file, which both callers check. The flush keeps the lines on disk if the
// program stops abruptly.
void write_sound_line(u32 clock, const char *name, u16 w1, u16 w2, u16 w3) {
    std::fprintf(sounds.file, "%u %s %04x %04x %04x\n", clock, name, w1, w2, w3);
    std::fflush(sounds.file);
}

// The line of a log that cannot be opened, with the host's reason (errno of the open just
// before) and what the log is for (role).
void cannot_write(const char *path, const char *role) {
    // Saved first, because the calls that build the message may change errno.
    const int error = errno;
    std::fprintf(stderr, "kestu: cannot write %s, %s: %s\n", settings_shown(path).c_str(), role,
                 std::strerror(error));
}

} // namespace

void trace_frames_init() {
    if (frames.opened) return;
    // Set before anything is opened, so a path that fails is reported once and not tried again at
    // each frame.
    frames.opened = true;
    if (const char *path = env_nonempty("KESTU_FRAMES")) {
        frames.text = std::fopen(path, "w");
        if (!frames.text) cannot_write(path, "the frame log that KESTU_FRAMES names");
        if (frames.text) {
            // Read only once the text log is open: KESTU_FRAMES_RAW has no effect without
            // KESTU_FRAMES.
            if (const char *raw = env_nonempty("KESTU_FRAMES_RAW")) {
                frames.raw = std::fopen(raw, "wb");
                if (!frames.raw) cannot_write(raw, "the raw frame log that KESTU_FRAMES_RAW names");
            }
        }
    }
    u16 seg = 0, off = 0;
    if (const char *call = std::getenv("KESTU_FRAME_CALL");
        call && read_program_address(call, seg, off)) {
        frames.call_segment = seg;
        frames.call_offset = off;
    }
    if (const char *clock = std::getenv("KESTU_FRAME_CLOCK");
        clock && read_program_address(clock, seg, off))
        frames.clock_linear = mem_linear(seg, off);
}

void trace_sound_init() {
    if (sounds.opened) return;
    sounds.opened = true;
    const char *path = env_nonempty("KESTU_SOUND_LOG");
    if (!path) return;
    sounds.file = std::fopen(path, "w");
    if (!sounds.file) {
        cannot_write(path, "the sound-call log that KESTU_SOUND_LOG names");
        return;
    }
    const char *calls = std::getenv("KESTU_SOUND_CALLS");
    if (!calls) return;
    const std::string list = calls;
    std::size_t at = 0;
    // With a comma at the end of the list, at equals list.size() and the item is empty; it fails
    // the scan and ends the loop.
    while (sounds.count < SOUND_WATCH_MAX && at <= list.size()) {
        const std::size_t comma = list.find(',', at);
        const std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        sound_watch &w = sounds.watched[sounds.count];
        // Scanned into locals, so an item that reads only in part leaves its slot unchanged. The
        // name takes 15 characters and a terminator; a longer one meets no '=' at that point and
        // ends the list.
        char name[16] = "";
        unsigned seg = 0, off = 0;
        // The first item that does not read ends the list.
        if (std::sscanf(item.c_str(), "%15[^=]=%x:%x", name, &seg, &off) != 3 || seg > 0xFFFF ||
            off > 0xFFFF)
            break;
        std::memcpy(w.name, name, sizeof w.name);
        w.segment = static_cast<u16>(seg + TRACE_LOAD_SEGMENT);
        w.offset = static_cast<u16>(off);
        ++sounds.count;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
}

void trace_frame(i32 clock) {
    trace_frames_init();
    if (!frames.text) return;
    // The clock is logged unsigned, so -1 appears as 4294967295.
    const u32 c = static_cast<u32>(clock);
    if (frames.logged && c == frames.last_clock) return;
    frames.logged = true;
    frames.last_clock = c;
    const u8 *pixels = renderer_shown_frame();
    u8 dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = vga_dac[i] & 0x3F;
    // The DAC values are hashed first and the pixels continue from that hash, so a palette fade
    // over an unchanged picture still counts.
    const u32 h = fnv1a_update(fnv1a_update(FNV1A_BASIS, dac, sizeof dac), pixels, VGA_FRAME_BYTES);
    std::fprintf(frames.text, "%u %08x\n", c, h);
    std::fflush(frames.text);
    if (frames.raw) {
        // Split by hand, low byte first, so that the raw file does not depend on the host's byte
        // order.
        const u8 clock_bytes[4] = {static_cast<u8>(c), static_cast<u8>(c >> 8),
                                   static_cast<u8>(c >> 16), static_cast<u8>(c >> 24)};
        std::fwrite(clock_bytes, 1, sizeof clock_bytes, frames.raw);
        std::fwrite(dac, 1, sizeof dac, frames.raw);
        std::fwrite(pixels, 1, VGA_FRAME_BYTES, frames.raw);
        std::fflush(frames.raw);
    }
}

void trace_call_hook(u16 segment, u16 offset) {
    if (frames.call_segment != 0 && segment == frames.call_segment &&
        offset == frames.call_offset) {
        // Without a clock address the clock stays 0, and trace_frame then drops every such frame
        // that follows another with clock 0.
        u32 clock = 0;
        if (frames.clock_linear != 0) {
            // Goes from the highest byte down to join a little-endian value: bytes 78 56 34 12
            // give 12345678h.
            for (int i = 3; i >= 0; --i)
                clock = (clock << 8) | dos_memory[(frames.clock_linear + i) % DOS_MEMORY_SIZE];
        }
        trace_frame(static_cast<i32>(clock));
    }
    if (!sounds.file) return;
    // The loop goes on after a match, so an address listed under two names gets two lines. The
    // clock in them is 0 until a frame has been logged.
    for (int i = 0; i < sounds.count; ++i) {
        const sound_watch &w = sounds.watched[i];
        if (w.segment == segment && w.offset == offset)
            write_sound_line(frames.last_clock, w.name, cpu_stack16(4), cpu_stack16(6),
                             cpu_stack16(8));
    }
}

void trace_sound_line(const char *name, u16 word1, u16 word2, u16 word3) {
    trace_sound_init();
    if (sounds.file) write_sound_line(frames.last_clock, name, word1, word2, word3);
}

void trace_reset() {
    // The files are closed before the records are replaced, as the assignments below drop the only
    // handles. They also clear both opened flags, which lets the init functions run again.
    if (frames.text) std::fclose(frames.text);
    if (frames.raw) std::fclose(frames.raw);
    if (sounds.file) std::fclose(sounds.file);
    frames = frame_log_state{};
    sounds = sound_log_state{};
}
