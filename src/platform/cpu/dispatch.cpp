// The dispatch table, far calls and interrupts from C, the call trail protocol and the routines
// shared by the generated glue.
#include "dispatch.h"

#include "exe_load.h"

#include "bios.h"
#include "interp.h"
#include "poll.h"
#include "sound_driver.h"
#include "verify.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns an emulated segment:offset into the C function that stands for it and runs that function,
// or passes the call to BIOS services, the sound driver and, depending on the build, the
// interpreter or an error stop. A build step places the rows by overlay, sorts them and raises
// build_generation; look-ups then go through a hashed cache, which falls back on a binary search
// of the table and on an index by linear address. The build must come first, since without rows
// the look-ups find nothing. Calls and interrupts share the emulated stack with the call trail,
// which lets a far jump to an outer return address unwind the C frames in between.
i32 glue_poll_counter = 0;
result_kind_flags result_kind = {0, 0, 0, 0};

void (*glue_interp_hook)(u16, u16) = interp_run;
u32 (*glue_verify_hook)(const char *, entry_thunk, entry_thunk) = verify_run;
void (*glue_poll_hook)() = poll_from_c;
// Starts out null, unlike the hooks around it, so it has to be tested before it is called.
entry_thunk (*glue_double_hook)(const char *) = nullptr;
void (*dispatch_bios_hook)(u8) = bios_interrupt;
int (*dispatch_sound_driver_hook)(u16, u16) = sound_driver_dispatch;

// Sizes are in paragraphs of 16 bytes, so they add directly to segment values;
// dispatch_report_missing multiplies them by 16 to get bytes.
const u16 standalone_overlay_sizes[OVERLAY_COUNT] = {
    0x3D1, 0x720, 0x2B2, 0x644, 0x404, 0x316, 0x140, 0x242, // overlays 1 to 8
    0x17B, 0x16E, 0x090, 0x4C7, 0x735, 0x2A9, 0x3F4, 0x37D, // 9 to 16
    0x112, 0x1E4, 0x15D, 0x2E0, 0x213, 0x2C2, 0x3A0, 0x026, // 17 to 24
    0x16A, 0x434, 0x08A, 0x0A3, 0x047, 0x06D, 0x070,        // 25 to 31
};

// Overlays lie back to back, so an overlay's segment is the base plus the sizes of those before
// it: overlay 3 starts at OVERLAY_BASE_SEGMENT + 0x3D1 + 0x720, that is base + 0xAF1. A number
// outside 1 to OVERLAY_COUNT gives 0.
u16 standalone_overlay_segment(i32 n) {
    if (n < 1 || n > OVERLAY_COUNT) return 0;
    u16 seg = OVERLAY_BASE_SEGMENT;
    for (i32 k = 1; k < n; ++k) seg = static_cast<u16>(seg + standalone_overlay_sizes[k - 1]);
    return seg;
}

namespace {

struct linear_row {
    u32 linear;
    entry_thunk thunk;
    // Nonzero when the row's address is not a documented x86 one; such rows are kept from x86
    // callers.
    u8 synthetic;
};

// A cache slot holds the answers for both kinds of caller: C callers take every row, x86 callers
// only the rows at documented addresses.
struct cache_slot {
    // The value of cache_key for the address held, or 0 in a cleared slot.
    i32 key;
    entry_thunk exact;
    // Filled only when no exact row exists, so a null here does not mean that the linear index has
    // no match. The x86 pair follows the same rule.
    entry_thunk linear;
    entry_thunk x86_exact;
    entry_thunk x86_linear;
};

std::vector<dispatch_row> table;
// The overlay placement of the last build: overlay k at overlay_base[k - 1].
std::vector<u16> overlay_base;
// Every build counts up, so that a rebuild with another overlay placement but the same row
// count cannot leave stale thunks in the cache.
u32 build_generation = 0;

// Direct-mapped: two addresses with the same cache_index evict each other, and the loser is simply
// looked up again.
cache_slot cache[DISPATCH_CACHE_SLOTS];
bool cache_valid = false;
i32 cache_rows = 0;
u32 cache_generation = 0;

std::vector<linear_row> linear_index;
bool linear_valid = false;
i32 linear_rows = 0;
// The index is current only while this and linear_rows match the table; linear_find rebuilds it
// otherwise.
u32 linear_generation = 0;

#if KESTU_STANDALONE
struct stub_target {
    i32 linear;
    entry_thunk thunk;
    u8 synthetic; // the target's
};
// Overlay stubs resolved to their functions. They are held apart from the table and reach callers
// only through the linear index.
std::vector<stub_target> stub_targets;
bool built = false;
#endif

// The sum is not cut to 20 bits, so FFFF:0010 gives 0x100000 and not 0. Different pairs can meet:
// 1000:0010 and 1001:0000 both give 0x10010.
u32 linear_of(u16 segment, u16 offset) {
    return (static_cast<u32>(segment) << 4) + offset;
}

// The sort is stable, so rows at one address keep their input order and the earlier one wins in
// look-ups. Raising the generation here makes the cache and the linear index stale together.
void sort_table() {
    std::stable_sort(table.begin(), table.end(), [](const dispatch_row &a, const dispatch_row &b) {
        return dispatch_compare(a, b) < 0;
    });
    ++build_generation;
}

// The first row at or after segment:offset in the sorted table.
std::vector<dispatch_row>::const_iterator table_find(u16 segment, u16 offset) {
    // Only segment and offset take part in dispatch_compare, so the null thunk and the 0 are
    // fillers.
    const dispatch_row key = {segment, offset, nullptr, 0};
    return std::lower_bound(
        table.cbegin(), table.cend(), key,
        [](const dispatch_row &a, const dispatch_row &b) { return dispatch_compare(a, b) < 0; });
}

void build_linear_index() {
    linear_index.clear();
#if KESTU_STANDALONE
    // The stubs first, so that where a stub and a function share a linear address (the sort is
    // stable), the stub's target wins.
    if (built) {
        for (const stub_target &s : stub_targets) {
            linear_index.push_back({static_cast<u32>(s.linear), s.thunk, s.synthetic});
        }
    }
#endif
    // Table rows go in sorted by segment, and the stable sort below keeps that order among equal
    // addresses. Of 1000:0010 and 1001:0000, the row at 1000:0010 is therefore met first.
    for (const dispatch_row &r : table) {
        linear_index.push_back({linear_of(r.segment, r.offset), r.thunk, r.synthetic});
    }
    std::stable_sort(linear_index.begin(), linear_index.end(),
                     [](const linear_row &a, const linear_row &b) { return a.linear < b.linear; });
    // These three record which table the index was made from; linear_find compares them before
    // trusting the index.
    linear_valid = true;
    linear_rows = dispatch_row_count();
    linear_generation = build_generation;
}

// The first row at this linear address; with documented_only, the first whose address is
// documented.
entry_thunk linear_find(u32 linear, bool documented_only) {
    if (!linear_valid || linear_rows != dispatch_row_count() ||
        linear_generation != build_generation) {
        build_linear_index();
    }
    auto it = std::lower_bound(linear_index.cbegin(), linear_index.cend(), linear,
                               [](const linear_row &r, u32 value) { return r.linear < value; });
    // Several rows can share the address, so a synthetic one is stepped over for x86 callers until
    // a documented one turns up or the address changes.
    for (; it != linear_index.cend() && it->linear == linear; ++it) {
        if (!documented_only || !it->synthetic) return it->thunk;
    }
    return nullptr;
}

// The added 1 keeps 0000:0000 from having key 0, which a cleared slot holds. F000:0010, for
// example, has the key 0xF0000011.
u32 cache_key(u16 segment, u16 offset) {
    return ((static_cast<u32>(segment) << 16) | offset) + 1;
}

// Multiplicative hashing: the product wraps at 32 bits and its top 12 bits become the index, 0 to
// 4095, so the cache needs at least 4096 slots.
u32 cache_index(u32 key) {
    return (key * 0x9E3779B1u) >> 20;
}

// The cache slot of segment:offset, filled on a miss.
[[gnu::noinline]] const cache_slot &cache_fill(u16 segment, u16 offset) {
    const i32 rows = dispatch_row_count();
    // One stale sign clears the whole cache, since after a rebuild a slot could hold a thunk for
    // an address that has moved.
    if (!cache_valid || cache_rows != rows || cache_generation != build_generation) {
        std::memset(cache, 0, sizeof cache);
        cache_valid = true;
        cache_rows = rows;
        cache_generation = build_generation;
    }
    const u32 key = cache_key(segment, offset);
    cache_slot &slot = cache[cache_index(key)];
    if (slot.key == static_cast<i32>(key)) return slot;
    // The new key goes in with null answers, so a failed look-up is cached too and is not searched
    // again until the next build.
    slot = {static_cast<i32>(key), nullptr, nullptr, nullptr, nullptr};
    if (rows > 0) {
        // Walks the rows at this exact address. The first supplies exact and the first documented
        // one x86_exact, so with a synthetic row ahead of a documented one the two kinds of caller
        // get different thunks.
        for (auto it = table_find(segment, offset);
             it != table.cend() && it->segment == segment && it->offset == offset; ++it) {
            if (!slot.exact) slot.exact = it->thunk;
            if (!it->synthetic) {
                slot.x86_exact = it->thunk;
                break;
            }
        }
        const u32 linear = linear_of(segment, offset);
        if (!slot.exact) slot.linear = linear_find(linear, false);
        if (!slot.x86_exact) slot.x86_linear = linear_find(linear, true);
    }
    return slot;
}

// The same, with a slot that the cache holds for the table as it stands found inline (a far call
// asks at every call, the timer interrupt's among them).
inline const cache_slot &cache_find(u16 segment, u16 offset) {
    // The slot is compared by key as well as by generation, because another address may hash to
    // the same place. The returned reference is good only until a later fill reuses the slot, so
    // callers copy what they need.
    const u32 key = cache_key(segment, offset);
    const cache_slot &slot = cache[cache_index(key)];
    if (slot.key == static_cast<i32>(key) && cache_valid && cache_rows == dispatch_row_count() &&
        cache_generation == build_generation)
        return slot;
    return cache_fill(segment, offset);
}

// The return of a BIOS stub: IRET with IP, CS and FLAGS from the emulated stack.
void bios_stub_return() {
    // The frame is IP at SP, CS at SP+2 and FLAGS at SP+4, so FLAGS must be read before SP moves.
    // IP and CS are dropped, as control goes back through the C return.
    const u16 frame_flags = cpu_stack16(4);
    cpu.SP = static_cast<u16>(cpu.SP + 6);
    flags_set_word(frame_flags);
}

// A whole item of a comma-separated list.
bool list_has_item(const char *list, const char *item) {
    const std::size_t len = std::strlen(item);
    const char *p = list;
    while (true) {
        const char *end = std::strchr(p, ',');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        // The lengths must agree before the text is compared; otherwise the item "draw" would
        // match the list "draw_all".
        if (n == len && std::strncmp(p, item, len) == 0) return true;
        if (!end) return false;
        p = end + 1;
    }
}

// Pushes count word arguments (the last first) and a zero far return address.
void push_call(i32 count, std::va_list ap) {
    // Guards the words array below, which holds 16 entries.
    if (count < 0 || count > 16) {
        std::fprintf(stderr, "kestu: a glue call with %d word arguments (at most 16)\n",
                     static_cast<int>(count));
        machine_stop();
    }
    u16 words[16];
    for (i32 i = 0; i < count; ++i) words[i] = static_cast<u16>(va_arg(ap, int));
    // Pushing the last argument first leaves the first one nearest the return address: on entry to
    // the thunk it is at SP+4, the second at SP+6.
    for (i32 i = count - 1; i >= 0; --i) cpu_push16(words[i]);
    cpu_push16(0);
    cpu_push16(0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Table and look-up

int dispatch_compare(const dispatch_row &a, const dispatch_row &b) {
    if (a.segment != b.segment) return a.segment < b.segment ? -1 : 1;
    if (a.offset != b.offset) return a.offset < b.offset ? -1 : 1;
    return 0;
}

i32 dispatch_row_count() {
#if KESTU_STANDALONE
    // Before the first build the count is 0, which makes cache_fill skip both searches.
    if (!built) return 0;
#endif
    return static_cast<i32>(table.size());
}

// The pointer goes into the table's own storage, so a rebuild makes it invalid.
const dispatch_row *dispatch_rows() {
    return table.data();
}

// Gives the run-time segment of a program-relative one. Overlay 0 is the resident part; others use
// the placement of the last build, and an overlay that build did not cover counts from base 0.
u16 dispatch_segment(u16 overlay, u16 segment) {
    if (overlay == 0) return static_cast<u16>(RESIDENT_SEGMENT + segment);
    const u16 base = overlay <= overlay_base.size() ? overlay_base[overlay - 1] : 0;
    return static_cast<u16>(base + segment);
}

void dispatch_build_from(const dispatch_entry *rows, i32 row_count, const u16 *overlay_segments,
                         i32 overlay_count) {
    // Must be set before the loop, because dispatch_segment reads it to place the rows. A negative
    // count is taken as none.
    overlay_base.assign(overlay_segments, overlay_segments + std::max<i32>(overlay_count, 0));
    table.clear();
    for (i32 i = 0; i < row_count; ++i) {
        const dispatch_entry &e = rows[i];
        table.push_back({dispatch_segment(e.overlay, e.segment), e.offset, e.thunk, e.synthetic});
    }
#if KESTU_STANDALONE
    built = true;
    // Stub targets belong to the earlier table; dispatch_build_standalone_from fills them again
    // after this returns.
    stub_targets.clear();
#endif
    sort_table();
}

dispatch_slot dispatch_lookup(u16 segment, u16 offset) {
    const cache_slot &slot = cache_find(segment, offset);
    return {slot.key, slot.exact, slot.linear};
}

// For calls made by x86 code: synthetic rows are passed over, since their addresses are not real
// ones that such code could mean.
dispatch_slot dispatch_lookup_x86(u16 segment, u16 offset) {
    const cache_slot &slot = cache_find(segment, offset);
    return {slot.key, slot.x86_exact, slot.x86_linear};
}

// ---------------------------------------------------------------------------------------------
// Far calls and interrupts

#if !KESTU_STANDALONE

void dispatch_build() {
    // The placement is read once, here, so the table fits the overlays as they stood at this call.
    const i32 count = std::clamp<i32>(overlay_table.count, 0, OVERLAY_MAX);
    std::vector<u16> segments;
    for (i32 k = 1; k <= count; ++k) segments.push_back(overlay_segment(k));
    dispatch_build_from(dispatch_entries, dispatch_entry_count, segments.data(), count);
}

// Tries the targets from the surest to the most general: an exact row, a BIOS stub, the sound
// driver, a row at the same linear address, a return address on the call trail, and last the
// interpreter. With whole_program_x86 set both thunks stay null, so no table function runs from
// here.
void cpu_far_call(u16 segment, u16 offset) {
    const bool whole_x86 = cpu.whole_program_x86 != 0;
    dispatch_slot slot = {0, nullptr, nullptr};
    if (!whole_x86) slot = dispatch_lookup(segment, offset);
    // Copies: a thunk may reach the polls, which may refill the slot.
    const entry_thunk exact = slot.exact;
    const entry_thunk linear = slot.linear;
    if (segment == BIOS_SEGMENT && !exact) {
        // The offset's low byte is the service number: F000:0010 runs service 10h.
        dispatch_bios_hook(static_cast<u8>(offset));
        bios_stub_return();
        return;
    }
    if (exact) {
        exact();
        return;
    }
    if (dispatch_sound_driver_hook(segment, offset)) return;
    if (linear) {
        linear();
        return;
    }
    const u32 target = (static_cast<u32>(segment) << 16) | offset;
    // A target equal to a recorded return address is a return to an outer frame, not a call. The
    // innermost match is taken, and call_trail_returned then ends the C frames above that level
    // one by one.
    for (i32 level = std::min(call_trail.depth, CALL_TRAIL_MAX) - 1; level >= 0; --level) {
        if (call_trail.entries[level] == target) {
            call_trail.unwind_target = level;
            return;
        }
    }
    glue_interp_hook(segment, offset);
}

#else

void dispatch_build_standalone_from(const dispatch_entry *rows, i32 row_count,
                                    const overlay_stub *stubs, i32 stub_count) {
    std::vector<u16> segments;
    for (i32 n = 1; n <= OVERLAY_COUNT; ++n) segments.push_back(standalone_overlay_segment(n));
    dispatch_build_from(rows, row_count, segments.data(), OVERLAY_COUNT);
    // The table is sorted, so rows at one address are neighbours. A clash between different thunks
    // is only reported; the earlier row goes on winning.
    for (std::size_t i = 1; i < table.size(); ++i) {
        const dispatch_row &a = table[i - 1];
        const dispatch_row &b = table[i];
        if (a.segment == b.segment && a.offset == b.offset && a.thunk != b.thunk) {
            std::fprintf(stderr, "kestu: two functions at %04x:%04x\n", b.segment, b.offset);
        }
    }
    stub_targets.clear();
    for (i32 i = 0; i < stub_count; ++i) {
        const overlay_stub &s = stubs[i];
        const u16 seg = dispatch_segment(s.overlay, s.segment);
        const dispatch_row *target = nullptr;
        const auto it = table_find(seg, s.offset);
        if (it != table.cend() && it->segment == seg && it->offset == s.offset) {
            target = &*it;
        } else {
            // No row has the stub's exact segment:offset, so a row at the same linear address
            // under another segment is accepted, the first in table order.
            const u32 want = linear_of(seg, s.offset);
            for (const dispatch_row &r : table) {
                if (linear_of(r.segment, r.offset) == want) {
                    target = &r;
                    break;
                }
            }
        }
        // A stub whose target has no row is left out of the index, so a call to it ends up in
        // dispatch_report_missing unless something else answers it.
        if (target) {
            stub_targets.push_back({s.stub_address + 0x1100, target->thunk, target->synthetic});
        }
    }
    ++build_generation; // the linear index now holds the stubs too
}

void dispatch_build() {
    dispatch_build_standalone_from(dispatch_entries, dispatch_entry_count, overlay_stub_table,
                                   overlay_stub_count);
}

void dispatch_report_missing(u16 segment, u16 offset) {
    const u32 linear = linear_of(segment, offset);
    char place[64];
    place[0] = '\0';
    // Translates the address into a place a reader can find. An address 0x3D50 bytes past the
    // overlay base lies in overlay 2, which starts 0x3D10 bytes in, and is shown as "overlay 2,
    // offset 0040".
    for (i32 n = OVERLAY_COUNT; n >= 1; --n) {
        const u32 start = static_cast<u32>(standalone_overlay_segment(n)) * 16;
        const u32 end = start + static_cast<u32>(standalone_overlay_sizes[n - 1]) * 16;
        if (linear >= start && linear < end) {
            std::snprintf(place, sizeof place, "overlay %d, offset %04x", static_cast<int>(n),
                          static_cast<unsigned>(linear - start));
            break;
        }
    }
    if (place[0] == '\0') {
        if (segment < RESIDENT_SEGMENT || linear > 0xAFFFF) {
            std::snprintf(place, sizeof place, "outside the program");
        } else {
            std::snprintf(place, sizeof place, "image %04x:%04x",
                          static_cast<unsigned>(segment - RESIDENT_SEGMENT), offset);
        }
    }
    std::fprintf(stderr,
                 "kestu: a call to %04x:%04x (%s), which has no C function in the standalone "
                 "build\n",
                 segment, offset, place);
    machine_stop();
}

// There is no interpreter to fall back on here and the call trail is not searched, so a target
// that nothing claims stops the machine. Rows matched by linear address, the overlay stubs among
// them, come before the sound driver.
void cpu_far_call(u16 segment, u16 offset) {
    const dispatch_slot slot = dispatch_lookup(segment, offset);
    const entry_thunk exact = slot.exact;
    const entry_thunk linear = slot.linear;
    if (exact) {
        exact();
        return;
    }
    if (segment == BIOS_SEGMENT) {
        dispatch_bios_hook(static_cast<u8>(offset));
        bios_stub_return();
        return;
    }
    if (linear) {
        linear();
        return;
    }
    if (dispatch_sound_driver_hook(segment, offset)) return;
    dispatch_report_missing(segment, offset);
}

#endif

void cpu_interrupt(u8 n) {
    // Each vector takes 4 bytes at segment 0, offset first: for n = 21h the offset is at 0x84 and
    // the segment at 0x86.
    const u16 vector_offset = mem_read16(0, static_cast<u16>(n * 4));
    const u16 vector_segment = mem_read16(0, static_cast<u16>(n * 4 + 2));
    const bool at_stub = (vector_segment == BIOS_SEGMENT && vector_offset == n) ||
                         (n == 0x67 && vector_segment == 0x0070 && vector_offset == 0x0067);
    if (at_stub) {
        // Services whose vectors still point at their stubs do not touch the stack.
        dispatch_bios_hook(n);
        return;
    }
    // Builds the frame that a handler's IRET removes: FLAGS, then FFFF:n as the return address. IF
    // is cleared only after the flags are pushed, so the saved word still holds its old value.
    cpu_push16(cpu_flags());
    cpu_push16(0xFFFF);
    cpu_push16(n);
    cpu.flags.IF = 0;
    cpu_far_call(vector_segment, vector_offset);
}

// ---------------------------------------------------------------------------------------------
// Call trail

void call_trail_record(u16 return_segment, u16 return_offset) {
    cpu_push16(return_segment);
    cpu_push16(return_offset);
    // Tested before the entry is written, since a depth of CALL_TRAIL_MAX would put it past the
    // end of the array.
    if (call_trail.depth > CALL_TRAIL_MAX - 1) machine_stop_too_deep();
    if (call_trail.depth < 0) call_trail.depth = 0;
    ++call_trail.depth;
    call_trail.entries[call_trail.depth - 1] =
        (static_cast<u32>(return_segment) << 16) | return_offset;
}

// Closes the caller's trail entry and tells it whether to go on (1) or to leave its own function
// at once (0). With depth 3 and unwind target 0, the frames at depths 3 and 2 get 0; the one at
// depth 1 gets 1 and clears the target.
int call_trail_returned() {
    // Kept from before the decrement: this frame's own entry has index d - 1, which is what the
    // test against t + 1 compares.
    const i32 d = call_trail.depth;
    if (call_trail.depth > 0) --call_trail.depth;
    const i32 t = call_trail.unwind_target;
    if (t < 0) return 1;
    if (d != t + 1) {
        // Unwinding past this frame: the callee never took its return address.
        cpu.SP = static_cast<u16>(cpu.SP + 4);
        return 0;
    }
    call_trail.unwind_target = -1;
    return 1;
}

// Closes an entry without asking whether to go on. After the decrement, depth equals the index of
// the entry just closed, so an unwind aimed at it is finished here and cannot catch a later frame.
void call_trail_end() {
    if (call_trail.depth > 0) --call_trail.depth;
    if (call_trail.unwind_target == call_trail.depth) call_trail.unwind_target = -1;
}

// ---------------------------------------------------------------------------------------------
// Glue

#if !KESTU_STANDALONE
void glue_flags_forget() {
    for (i32 i = 0; i < glue_flag_set_count; ++i) *glue_flag_sets[i] = {-1, -1, -1, 0};
}
#endif

int original_wanted(const char *name) {
    const char *list = std::getenv("KESTU_ORIGINAL");
    if (!list) return 0;
    return list_has_item(list, name) ? 1 : 0;
}

int verify_wanted(const char *name) {
    const char *list = std::getenv("KESTU_VERIFY");
    if (!list) return 0;
    if (std::strcmp(list, "all") == 0) return 1;
    // "all" counts only as the first item: "all,-draw" verifies everything but draw, while
    // "draw,all" is read as two plain names. After "all,", items without a minus have no effect.
    if (std::strncmp(list, "all,", 4) == 0) {
        const std::string minus = std::string("-") + name;
        return list_has_item(list + 4, minus.c_str()) ? 0 : 1;
    }
    return list_has_item(list, name) ? 1 : 0;
}

// Either list may be null. The first named synthetic row found in a list gives -1, and 0 means
// that both lists can be honoured.
int glue_check_switches(const char *original, const char *verify, const dispatch_entry *rows,
                        i32 row_count) {
    const char *const variables[] = {"KESTU_ORIGINAL", "KESTU_VERIFY"};
    const char *const lists[] = {original, verify};
    for (int k = 0; k < 2; ++k) {
        if (!lists[k]) continue;
        // Items are compared whole, as original_wanted and verify_wanted read them: "all" and
        // "-name" items name no function.
        for (i32 i = 0; i < row_count; ++i) {
            const dispatch_entry &e = rows[i];
            if (!e.synthetic || !e.name) continue;
            if (list_has_item(lists[k], e.name)) {
                std::fprintf(stderr,
                             "kestu: %s names %s, whose x86 address is not known; only its C "
                             "version can run\n",
                             variables[k], e.name);
                return -1;
            }
        }
    }
    return 0;
}

u16 glue_call_far(entry_thunk thunk, i32 count, ...) {
    // Taken before the arguments are pushed, so that putting it back undoes them as well.
    const u16 saved_sp = cpu.SP;
    std::va_list ap;
    va_start(ap, count);
    push_call(count, ap);
    va_end(ap);
    thunk();
    // The thunk removed the return address; restoring SP removes the arguments whichever side
    // was meant to remove them.
    cpu.SP = saved_sp;
    return cpu.AX;
}

// Pushes its arguments as glue_call_far does, but returns the thunk's own 32-bit result where that
// one returns AX.
u32 glue_call_far_long(entry_thunk thunk, i32 count, ...) {
    std::va_list ap;
    va_start(ap, count);
    push_call(count, ap);
    va_end(ap);
    return thunk();
}
