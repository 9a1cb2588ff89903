// The sound-driver binding and dispatch.
#include "sound_driver.h"

#include "dispatch.h"
#include "files_driver.h"
#include "poll.h"
#include "settings.h"
#include "trace.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The entry with a null name ends the list: find_entry walks it until it meets one, so a new entry
// goes before that.
constexpr sound_driver_entry gm_driver_extra[] = {
    {0x136E, "gm_driver_mpu_irq", gm_driver_mpu_irq},
    {0, nullptr, nullptr},
};

// Which driver is loaded and where, plus two pieces of working state: a cached answer about
// running x86 code, and the entry now being compared. The verify fields mean something only while
// sound_driver_dispatch is inside glue_verify_hook.
struct binding_state {
    const sound_driver_record *record; // null: none
    u16 segment;
    // The record last checked against KESTU_ORIGINAL and the answer.
    const sound_driver_record *original_checked;
    // Valid only while original_checked still points at the record being asked about.
    int original;
    // The entry being verified, for sound_driver_run_original and the native side.
    u16 verify_segment;
    u16 verify_offset;
    sound_driver_routine verify_routine;
};
binding_state binding = {};
const sound_driver_record *test_record = nullptr;

// The sum is taken in 32 bits, so it cannot wrap: 3480h + 8700h asks for BB80h bytes. Passing this
// check also means that hashing the first data_offset bytes stays inside the image.
bool image_long_enough(const sound_driver_record &r, u32 length) {
    return length >= static_cast<u32>(r.data_offset) + r.size_beyond;
}

// The entry of the current record at the offset, and whether it is init or shutdown (never
// verified). Null when the offset is no entry.
const sound_driver_entry *find_entry(const sound_driver_record &r, u16 offset, bool *unverified) {
    // Static because the returned pointer may point into it. Each call refills both elements from
    // the record it is given, so the pointer should be used before a lookup for another record.
    static sound_driver_entry irq_entries[2];
    const bool files = &r == &files_driver_record;
    // The interrupt entries sit at fixed distances from the module: with digi_module 1B62h they
    // are at 2246h and 21DDh. For the files driver the names are matched but the routine stays
    // null, which the dispatcher treats as no entry.
    irq_entries[0] = {static_cast<u16>(r.digi_module + SOUND_DRIVER_IRQ), r.irq_name,
                      files ? nullptr : sound_driver_irq};
    irq_entries[1] = {static_cast<u16>(r.digi_module + SOUND_DRIVER_IRQ_TEST), r.irq_test_name,
                      files ? nullptr : sound_driver_irq_test};
    const sound_driver_entry *found = nullptr;
    *unverified = false;
    // The two interrupt entries take precedence over the five standard ones, which are searched
    // only while nothing is found.
    for (const sound_driver_entry &e : irq_entries) {
        if (!found && static_cast<u16>(e.offset) == offset) found = &e;
    }
    // service, tick, shutdown, command, init
    for (int i = 4; i >= 0 && !found; --i) {
        if (static_cast<u16>(r.entries[i].offset) == offset) {
            found = &r.entries[i];
            *unverified = i == 0 || i == 2;
        }
    }
    // This search runs even after a match, so an extra entry replaces a standard or interrupt
    // entry at the same offset and can be verified.
    for (const sound_driver_entry *e = r.extra; e && e->name; ++e) {
        if (static_cast<u16>(e->offset) == offset) {
            found = e; // the last matching extra entry wins
            *unverified = false;
        }
    }
    return found;
}

// The verifier compares AX (a driver entry's result) and the rest of the machine.
void result_in_ax() {
    result_kind = {0, 0, 0, 0};
}

#if !KESTU_STANDALONE
// The hook takes callbacks without arguments, so the routine to run comes from
// binding.verify_routine, which the dispatcher sets beforehand.
u32 verified_native_side() {
    result_in_ax();
    binding.verify_routine();
    return cpu.AX;
}

// Asks original_wanted once and keeps the answer until another record is asked about or
// sound_driver_forget clears it. Binding the same record again does not ask anew.
bool original_wanted_cached(const sound_driver_record *r) {
    if (binding.original_checked != r) {
        binding.original_checked = r;
        binding.original = original_wanted(r->name);
    }
    return binding.original != 0;
}
#endif

// The end of an interrupt entry: IP, CS and FLAGS off the stack; the direction and interrupt
// flags as they were.
void interrupt_return() {
    // At this point SP must be back where the interrupt left it: IP at SP, CS at SP + 2, FLAGS at
    // SP + 4, six bytes in all. The other flags keep the values the handler gave them.
    const u16 flags = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4));
    cpu.SP = static_cast<u16>(cpu.SP + 6);
    cpu.flags.DF = static_cast<u8>((flags & FLAG_DF) != 0);
    cpu.flags.IF = static_cast<u8>((flags & FLAG_IF) != 0);
}

// Constructing it takes the copy, so it must come before the handler changes DS. Nothing is
// restored automatically: restore() has to be called, and it leaves SS, SP and the flags alone.
struct saved_registers {
    u16 ax, bx, cx, dx, si, di, bp, ds, es;
    saved_registers()
        : ax(cpu.AX), bx(cpu.BX), cx(cpu.CX), dx(cpu.DX), si(cpu.SI), di(cpu.DI), bp(cpu.BP),
          ds(cpu.DS), es(cpu.ES) {}
    void restore() const {
        cpu.AX = ax, cpu.BX = bx, cpu.CX = cx, cpu.DX = dx, cpu.SI = si, cpu.DI = di;
        cpu.BP = bp, cpu.DS = ds, cpu.ES = es;
    }
};

} // namespace

// The order of the five entries matters in each record: find_entry treats index 0 (init) and index
// 2 (shutdown) as never verified. With digi_module 0 the interrupt entries fall at 67Bh and 6E4h.
const sound_driver_record adlib_driver_record = {
    "adlib_driver",
    0,
    0x3C00,
    0x8000,
    0,
    0,
    0,
    0xF88,
    0,
    {{0x19D2, "adlib_driver_init", adlib_driver_init},
     {0x1A35, "adlib_driver_command", adlib_driver_command},
     {0x1AD2, "adlib_driver_shutdown", adlib_driver_shutdown},
     {0x1AF5, "adlib_driver_tick", adlib_driver_tick},
     {0x1B09, "adlib_driver_service", adlib_driver_service}},
    nullptr,
    "adlib_driver_irq_test",
    "adlib_driver_irq"};

const sound_driver_record pas_driver_record = {"pas_driver",
                                               0,
                                               0x3480,
                                               0x8700,
                                               0x1E04,
                                               0x1E08,
                                               0x108E,
                                               0x67,
                                               0,
                                               {{0xAC3, "pas_driver_init", pas_driver_init},
                                                {0xB18, "pas_driver_command", pas_driver_command},
                                                {0xBBC, "pas_driver_shutdown", pas_driver_shutdown},
                                                {0xBF9, "pas_driver_tick", pas_driver_tick},
                                                {0xC0D, "pas_driver_service", pas_driver_service}},
                                               nullptr,
                                               "pas_driver_irq_test",
                                               "pas_driver_irq"};

const sound_driver_record roland_driver_record = {
    "roland_driver",
    0,
    0x3330,
    0x8000,
    0x1B62,
    0x1B66,
    0x882,
    0x3382,
    0,
    {{0x969, "roland_driver_init", roland_driver_init},
     {0x9C6, "roland_driver_command", roland_driver_command},
     {0xA3D, "roland_driver_shutdown", roland_driver_shutdown},
     {0xA9D, "roland_driver_tick", roland_driver_tick},
     {0xAB1, "roland_driver_service", roland_driver_service}},
    nullptr,
    "roland_driver_irq_test",
    "roland_driver_irq"};

// The routines are the Roland ones, but the entries have names of their own, so verification can
// be asked for separately for this card.
const sound_driver_record gm_driver_record = {
    "gm_driver",
    0,
    0x3220,
    0x8000,
    0x1ADC,
    0x1AD4,
    0x52,
    0x10F0,
    1,
    {{0x1958, "gm_driver_init", roland_driver_init},
     {0x19BC, "gm_driver_command", roland_driver_command},
     {0x1A33, "gm_driver_shutdown", roland_driver_shutdown},
     {0x1A97, "gm_driver_tick", roland_driver_tick},
     {0x1AAB, "gm_driver_service", roland_driver_service}},
    gm_driver_extra,
    "gm_driver_irq_test",
    "gm_driver_irq"};

// Any earlier binding is dropped first, so an image that matches nothing leaves no driver bound
// and later far calls are not taken over.
int sound_driver_identify(const char *file_name, u16 load_segment, const u8 *image, u32 length) {
    binding.record = nullptr;
    binding.segment = 0;
    const sound_driver_record *const candidates[] = {&adlib_driver_record, &pas_driver_record,
                                                     &roland_driver_record, &gm_driver_record,
                                                     test_record};
    for (const sound_driver_record *r : candidates) {
        if (!r || !image_long_enough(*r, length)) continue;
        // Each record hashes its own length of code, so one image can give a different hash for
        // each candidate. Relocations would alter the hashed bytes, hence the call before they are
        // applied.
        const u32 hash = fnv1a_update(FNV1A_BASIS, image, r->data_offset);
        // Prints the computed hash for each candidate tried, up to and including a match; records
        // the image is too short for are skipped silently.
        if (std::getenv("KESTU_DRIVER_CHECKSUM")) {
            std::fprintf(stderr, "kestu: %s: %08x (%s's: %08x)\n",
                         settings_shown(file_name).c_str(), hash, r->name, r->expected_hash);
        }
        if (hash == r->expected_hash) {
            sound_driver_bind(r, load_segment);
            return 1;
        }
    }
    return 0;
}

// A result of 0 means nothing was run here and the call is left to the caller.
int sound_driver_dispatch(u16 segment, u16 offset) {
    const sound_driver_record *r = binding.record;
    if (!r || segment != binding.segment) return 0;
    bool unverified = false;
    const sound_driver_entry *e = find_entry(*r, offset, &unverified);
    // What a wait owes is made before an entry may look at the sound. The files driver's tick
    // (at every tenth timer interrupt) looks at it only with a fetch to finish, and settles then.
    if (!e || e->routine != files_driver_tick) machine_audio_settle();
    // An entry without a routine (the files driver's interrupt names) is no entry.
    if (!e || !e->routine) return 0;
#if !KESTU_STANDALONE
    // Calls to the files driver skip both the x86 choice and the comparison and go straight to the
    // routine.
    if (r != &files_driver_record) {
        if (original_wanted_cached(r)) return 0;
        if (!unverified && verify_wanted(e->name)) {
            // A driver entry reached while another is compared (a tick inside a command)
            // leaves the outer entry's place as it found it.
            const u16 outer_segment = binding.verify_segment, outer_offset = binding.verify_offset;
            const sound_driver_routine outer_routine = binding.verify_routine;
            binding.verify_segment = segment;
            binding.verify_offset = offset;
            binding.verify_routine = e->routine;
            // Both callbacks read the entry from the binding, so the verify fields must be set
            // before this call and put back only after it returns.
            glue_verify_hook(e->name, sound_driver_run_original, verified_native_side);
            binding.verify_segment = outer_segment;
            binding.verify_offset = outer_offset;
            binding.verify_routine = outer_routine;
            return 1;
        }
    }
#endif
    e->routine();
    return 1;
}

// Works only during a comparison, when the dispatcher has filled in verify_segment and
// verify_offset.
u32 sound_driver_run_original() {
    result_in_ax();
    glue_interp_hook(binding.verify_segment, binding.verify_offset);
    return cpu.AX;
}

// A null record unbinds, and the segment is then forced to 0 whatever was passed.
void sound_driver_bind(const sound_driver_record *record, u16 segment) {
    binding.record = record;
    binding.segment = record ? segment : 0;
}

const sound_driver_record *sound_driver_current() {
    return binding.record;
}

u16 sound_driver_segment() {
    return binding.segment;
}

u16 sound_driver_files_segment() {
    return binding.record == &files_driver_record ? binding.segment : 0;
}

// Sets the module's "seen" byte when the interrupt proves to be the card's, and starts no output.
// The registers and the stack frame are dealt with either way, even with no driver bound.
void sound_driver_irq_test() {
    const saved_registers saved;
    cpu.flags.DF = 0;
    const sound_driver_record *r = binding.record;
    // The digitized-sound routines expect DS to hold the driver's segment; the interrupted
    // program's DS comes back with saved.restore().
    cpu.DS = binding.segment;
    if (r && digi_irq_acknowledge(1))
        mem_write8(binding.segment, static_cast<u16>(r->digi_module + DIGI_IRQ_SEEN), 1);
    saved.restore();
    interrupt_return();
}

// On the card's interrupt, continues the current sample if blocks remain, otherwise moves to the
// next queued sample, and releases the card when there is none. An interrupt that is not the
// card's changes nothing in the module here.
void sound_driver_irq() {
    const saved_registers saved;
    cpu.flags.DF = 0;
    const sound_driver_record *r = binding.record;
    const u16 s = binding.segment;
    cpu.DS = s;
    if (r && digi_irq_acknowledge(0)) {
        const auto word = [&](u16 at) {
            return mem_read16(s, static_cast<u16>(r->digi_module + at));
        };
        if (mem_read8(s, static_cast<u16>(r->digi_module + DIGI_MORE_BLOCKS)) != 0) {
            const u16 address_low = word(DIGI_BLOCK_ADDRESS);
            const u16 address_high = word(DIGI_BLOCK_ADDRESS + 2);
            // The setup comes first because starting the output needs the count it returns.
            const u16 count =
                digi_dma_setup(address_low, word(DIGI_BLOCK_LENGTH), word(DIGI_BLOCK_LENGTH + 2));
            digi_start_output(address_low, address_high, count);
        } else if (!digi_next_sample()) {
            digi_release();
        }
    }
    saved.restore();
    interrupt_return();
}

// Keeps the pointer, not a copy, so the record must outlive its use. It binds nothing itself; the
// next sound_driver_identify tries it.
void sound_driver_set_test_record(const sound_driver_record *record) {
    test_record = record;
}

// The test record is kept apart from the binding and stays set.
void sound_driver_forget() {
    binding = {};
}
