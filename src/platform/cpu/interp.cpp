// The x86 interpreter: the run with its level stack, calls into C, returns, far jumps, polls,
// and the instruction set.
//
// The hot loop keeps CS and IP in locals (csbase = CS x 16) and writes them back to
// interp_cs/interp_ip before anything that can leave this file (interrupts, ports, polls,
// calls into C, stops), reading them again afterwards: nested runs restore them on return.
#include "interp.h"

#include "bios.h"
#include "poll.h"
#include "ports.h"
#include "settings.h"
#include "sound_driver.h"
#include "trace.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Executes 16-bit x86 code held in dos_memory on the shared cpu registers. interp_run starts a run
// with an empty level stack and enters execute, which decodes and carries out instructions until a
// return or a far jump at level 0 ends the run. Calls and far jumps go through do_call and
// do_far_jump, which may hand the target to a C function found by interp_hooks.lookup instead of
// moving CS:IP. Arithmetic leaves its operands and result in cpu.flags, and the flag readers work
// out a single flag when an instruction asks. Ports, interrupts, polls and the sound driver are
// reached through interp_hooks.
static_assert(std::endian::native == std::endian::little, "registers are addressed by byte");

// The per-instruction helpers must be inlined into the loop, where CS:IP live in registers.
#define INTERP_INLINE [[gnu::always_inline]] inline

u16 interp_cs = 0;
u16 interp_ip = 0;
// Brought up to date only when the loop writes its state back; until then the newest instructions
// are in the loop's own counter, which is why the limit check adds the two together.
std::uint64_t interp_instructions = 0;
// UINT64_MAX stands for no limit. interp_run and interp_step look at this once on entry, so a
// limit set while a run is under way does not reach that run unless it started with one.
std::uint64_t interp_instruction_limit = UINT64_MAX;
void (*interp_limit_reached)() = [] {};

namespace {

bool interp_limit_set() {
    return interp_instruction_limit != UINT64_MAX;
}

constexpr interp_hook_table real_hooks = {cpu_interrupt,
                                          port_in,
                                          port_out,
                                          machine_poll,
                                          dispatch_lookup_x86,
                                          bios_interrupt,
                                          sound_driver_dispatch,
                                          sound_driver_files_segment,
                                          trace_call_hook};

} // namespace

// The live table, which may be overwritten to redirect the calls; interp_hooks_reset copies the
// constant real_hooks back over it.
interp_hook_table interp_hooks = real_hooks;

void interp_hooks_reset() {
    interp_hooks = real_hooks;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Levels of a run: level 0 is the call the run was entered for.

constexpr int LEVEL_MAX = 1024;
// Instructions without a poll point after which the run polls anyway.
constexpr u32 POLL_BACKSTOP = 0x10000;
// The kind tells do_far_jump what lies on top of the stack. Below LEVEL_NEAR there is only an
// offset, while the other two kinds have a full segment:offset there, so a C function that removes
// a far return address can stand in for the jump target.
constexpr u8 LEVEL_NEAR = 0;
constexpr u8 LEVEL_FAR = 1;
constexpr u8 LEVEL_PUSH_CS_NEAR = 3; // near call directly below a pushed copy of CS

// The stack position at the call lets prune_levels tell later whether the frame is still in use.
struct interp_level {
    u16 sp, ss; // at the moment of the call, after the return address was pushed
    u8 kind;
};

// do_call increments count before it stores, so the levels in use are levels[1] to levels[count]
// and levels[0] stays unused. That is why the array has one entry more than LEVEL_MAX.
struct run_state {
    int count; // levels above level 0
    interp_level levels[LEVEL_MAX + 1];
};

// ---------------------------------------------------------------------------------------------
// Registers by encoding.

u16 *const reg16_table[8] = {&cpu.AX, &cpu.CX, &cpu.DX, &cpu.BX,
                             &cpu.SP, &cpu.BP, &cpu.SI, &cpu.DI};
// Encodings 0 to 3 are the low bytes AL, CL, DL, BL and 4 to 7 the high bytes AH, CH, DH, BH. The
// high byte is found at + 1, which holds only on a little-endian host.
u8 *const reg8_table[8] = {
    reinterpret_cast<u8 *>(&cpu.AX),     reinterpret_cast<u8 *>(&cpu.CX),
    reinterpret_cast<u8 *>(&cpu.DX),     reinterpret_cast<u8 *>(&cpu.BX),
    reinterpret_cast<u8 *>(&cpu.AX) + 1, reinterpret_cast<u8 *>(&cpu.CX) + 1,
    reinterpret_cast<u8 *>(&cpu.DX) + 1, reinterpret_cast<u8 *>(&cpu.BX) + 1};

INTERP_INLINE u16 &reg16(int i) {
    return *reg16_table[i];
}
INTERP_INLINE u8 &reg8(int i) {
    return *reg8_table[i];
}

// CS comes from interp_cs, which lags behind the loop's local copy between syncs, so the loop must
// supply its own cs when register 1 is asked for.
inline u16 sreg_get(int i) {
    switch (i & 3) {
    case 0: return cpu.ES;
    case 1: return interp_cs;
    case 2: return cpu.SS;
    default: return cpu.DS;
    }
}

// ---------------------------------------------------------------------------------------------
// Memory: word accesses wrap within the segment.

INTERP_INLINE u8 rd8(u16 seg, u16 off) {
    return dos_memory[mem_linear(seg, off)];
}
INTERP_INLINE void wr8(u16 seg, u16 off, u8 v) {
    dos_memory[mem_linear(seg, off)] = v;
}
// The quick copy takes two neighbouring bytes, which is right for every offset but FFFFh. There
// the high byte belongs at offset 0000h of the same segment, so that one case goes to mem_read16.
INTERP_INLINE u16 rd16(u16 seg, u16 off) {
    if (off != 0xFFFF) {
        u16 v;
        std::memcpy(&v, dos_memory + mem_linear(seg, off), 2);
        return v;
    }
    return mem_read16(seg, off);
}
INTERP_INLINE void wr16(u16 seg, u16 off, u16 v) {
    if (off != 0xFFFF) {
        std::memcpy(dos_memory + mem_linear(seg, off), &v, 2);
        return;
    }
    mem_write16(seg, off, v);
}
// SP is cut to 16 bits, so a push with SP 0000h stores at FFFEh.
INTERP_INLINE void push16(u16 v) {
    cpu.SP = static_cast<u16>(cpu.SP - 2);
    wr16(cpu.SS, cpu.SP, v);
}
INTERP_INLINE u16 pop16() {
    const u16 v = rd16(cpu.SS, cpu.SP);
    cpu.SP = static_cast<u16>(cpu.SP + 2);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Flags: the lazy record of machine.h, read here without building the whole FLAGS word for
// the common questions (carry, zero, sign, overflow). These follow cpu_flags exactly.

INTERP_INLINE void set_flags(u8 kind, u32 a, u32 b, u32 r) {
    // CF and OF of the record are left as they were; the kind decides whether a reader looks at
    // them. For the ADD and SUB kinds r must be passed unmasked, because flag_cf finds the carry
    // in the bit above the operand: FFh + 01h has to arrive as 100h, not as 00h.
    cpu.flags.kind = kind;
    cpu.flags.operand1 = a;
    cpu.flags.operand2 = b;
    cpu.flags.result = r;
}
// For operations whose carry and overflow cannot be worked out again from the operands and result,
// such as shifts and multiplications. Zero and sign still come from r.
INTERP_INLINE void set_stored(u8 kind, bool cf, bool of, u32 r) {
    cpu.flags.kind = kind;
    cpu.flags.CF = cf ? 1 : 0;
    cpu.flags.OF = of ? 1 : 0;
    cpu.flags.result = r;
}

// A borrow shows in the same bit as a carry, since the subtraction is done in 32 bits: 00h - 01h
// gives FFFFFFFFh, where bit 8 and bit 16 are both set. The default case serves INC, DEC and the
// stored kinds, which keep CF in its own field.
INTERP_INLINE bool flag_cf() {
    const lazy_flags &f = cpu.flags;
    switch (f.kind) {
    case FLAGS_ADD8:
    case FLAGS_SUB8: return (f.result & 0x100) != 0;
    case FLAGS_ADD16:
    case FLAGS_SUB16: return (f.result & 0x10000) != 0;
    case FLAGS_LOGIC8:
    case FLAGS_LOGIC16: return false;
    case FLAGS_EXPLICIT: return (f.flags_word & FLAG_CF) != 0;
    default: return f.CF != 0;
    }
}
// The lowest bit of the kind is the operand width, so the word kinds must have odd values and the
// byte kinds even ones. The mask matters because the recorded result may carry bits above the
// operand: 100h from a byte addition counts as zero.
INTERP_INLINE bool flag_zf() {
    const lazy_flags &f = cpu.flags;
    if (f.kind == FLAGS_EXPLICIT) return (f.flags_word & FLAG_ZF) != 0;
    return (f.result & ((f.kind & 1) ? 0xFFFFu : 0xFFu)) == 0;
}
INTERP_INLINE bool flag_sf() {
    const lazy_flags &f = cpu.flags;
    if (f.kind == FLAGS_EXPLICIT) return (f.flags_word & FLAG_SF) != 0;
    return (f.result & ((f.kind & 1) ? 0x8000u : 0x80u)) != 0;
}
// An addition overflows when the result's sign differs from both operands, as in 7Fh + 01h = 80h.
// A subtraction overflows when the operands differ in sign and the result differs from the first,
// as in 80h - 01h = 7Fh. INC can overflow only into 80h (or 8000h) and DEC only into 7Fh (or
// 7FFFh), so for them the result alone is enough.
INTERP_INLINE bool flag_of() {
    const lazy_flags &f = cpu.flags;
    const u32 sign = (f.kind & 1) ? 0x8000u : 0x80u;
    const u32 mask = (f.kind & 1) ? 0xFFFFu : 0xFFu;
    const u32 a = f.operand1, b = f.operand2, r = f.result;
    switch (f.kind) {
    case FLAGS_ADD8:
    case FLAGS_ADD16: return (((r ^ a) & (r ^ b)) & sign) != 0;
    case FLAGS_SUB8:
    case FLAGS_SUB16: return (((a ^ b) & (a ^ r)) & sign) != 0;
    case FLAGS_LOGIC8:
    case FLAGS_LOGIC16: return false;
    case FLAGS_INC8:
    case FLAGS_INC16: return (r & mask) == sign;
    case FLAGS_DEC8:
    case FLAGS_DEC16: return (r & mask) == sign - 1;
    case FLAGS_EXPLICIT: return (f.flags_word & FLAG_OF) != 0;
    default: return f.OF != 0;
    }
}

// Conditions of 70h-7Fh (and the low nibble of the same order).
INTERP_INLINE bool condition(int cc) {
    bool r;
    switch (cc >> 1) {
    case 0: r = flag_of(); break;
    case 1: r = flag_cf(); break;
    case 2: r = flag_zf(); break;
    case 3: r = flag_cf() || flag_zf(); break;
    case 4: r = flag_sf(); break;
    case 5: r = (cpu_flags() & FLAG_PF) != 0; break;
    case 6: r = flag_sf() != flag_of(); break;
    default: r = flag_zf() || (flag_sf() != flag_of()); break;
    }
    return (cc & 1) ? !r : r;
}

// INC and DEC keep the carry: fix it before the kind changes.
INTERP_INLINE void flags_incdec(u8 kind, u32 old, u32 r) {
    cpu.flags.CF = flag_cf() ? 1 : 0;
    set_flags(kind, old, 1, r);
}

// An explicit FLAGS word with CF and OF replaced (rotates).
inline void flags_explicit_cf_of(bool cf, bool of) {
    // The whole word is built first because a rotate leaves ZF, SF, PF and AF as the operation
    // before it set them, and those may still exist only as a lazy record.
    u16 w = cpu_flags();
    w = static_cast<u16>((w & ~(FLAG_CF | FLAG_OF)) | (cf ? FLAG_CF : 0) | (of ? FLAG_OF : 0));
    flags_set_word(w);
}

// op is the x86 operation number: ADD, OR, ADC, SBB, AND, SUB, XOR, CMP from 0 to 7. The flags get
// the full 32-bit result while the caller gets it cut to the operand width. CMP returns the
// difference like SUB, so it is for the caller not to store it. Operands must already fit the
// width, or stray upper bits would be taken for a carry.
template <bool W> INTERP_INLINE u32 alu(int op, u32 a, u32 b) {
    constexpr u32 mask = W ? 0xFFFF : 0xFF;
    constexpr u8 k = W ? 1 : 0;
    u32 r;
    switch (op) {
    case 0:
        r = a + b;
        set_flags(FLAGS_ADD8 + k, a, b, r);
        break;
    case 1:
        r = a | b;
        set_flags(FLAGS_LOGIC8 + k, 0, 0, r);
        break;
    case 2:
        // The old carry is read before set_flags replaces the record. With it set, FFh + FFh + 1
        // gives 1FFh: bit 8 becomes the new carry and FFh is returned.
        r = a + b + (flag_cf() ? 1 : 0);
        set_flags(FLAGS_ADD8 + k, a, b, r);
        break;
    case 3:
        // The borrow goes through the full difference too: 00h - FFh - 1 is FFFFFF00h, so bit 8
        // reports the borrow although the byte returned is 00h.
        r = a - b - (flag_cf() ? 1 : 0);
        set_flags(FLAGS_SUB8 + k, a, b, r);
        break;
    case 4:
        r = a & b;
        set_flags(FLAGS_LOGIC8 + k, 0, 0, r);
        break;
    case 6:
        r = a ^ b;
        set_flags(FLAGS_LOGIC8 + k, 0, 0, r);
        break;
    default:
        r = a - b;
        set_flags(FLAGS_SUB8 + k, a, b, r);
        break; // SUB, CMP
    }
    return r & mask;
}

// ROL, ROR, RCL, RCR (operations 0 to 3); count already masked and not 0.
template <bool W> [[gnu::noinline]] u32 rotate(int op, u32 value, u32 c) {
    constexpr u32 w = W ? 16 : 8;
    constexpr u32 mask = W ? 0xFFFF : 0xFF;
    constexpr u32 msb = W ? 0x8000 : 0x80;
    value &= mask;
    switch (op) {
    case 0: { // ROL
        // A count that is a multiple of the width leaves the value alone, yet CF and OF are still
        // set from it. The test of n also avoids the pointless shift by the full width. ROL of 81h
        // by 1 gives 03h, with CF 1 from bit 0 and OF 1 because the top bit is now unlike CF.
        const u32 n = c % w;
        const u32 r = n ? ((value << n) | (value >> (w - n))) & mask : value;
        flags_explicit_cf_of(r & 1, ((r & msb) != 0) != ((r & 1) != 0));
        return r;
    }
    case 1: { // ROR
        const u32 n = c % w;
        const u32 r = n ? ((value >> n) | (value << (w - n))) & mask : value;
        // CF is the bit that arrived at the top, and OF tells whether the two top bits of the
        // result differ: C0h gives OF 0, 80h gives OF 1.
        flags_explicit_cf_of((r & msb) != 0, (((r << 1) ^ r) & msb) != 0);
        return r;
    }
    case 2: { // RCL: rotate the w + 1 bits CF:value
        // The cycle is w + 1 steps long because the carry takes part. One subtraction is enough
        // for words, where 31 - 17 is 14, but for bytes 31 - 9 is still 22, so n is reduced again
        // modulo 9, giving 4. A full cycle brings back the value and the carry, hence the return
        // without touching the flags.
        const u32 n = c < w + 1 ? c : c - (w + 1);
        if (W ? n == 0 : (n % 9) == 0) return value;
        const u32 nn = W ? n : n % 9;
        u32 cf = flag_cf() ? 1 : 0;
        u32 r = value;
        for (u32 i = 0; i < nn; ++i) {
            // The bit going out must be saved before the shift, since the carry from the previous
            // step enters at the other end in the same statement.
            const u32 out = (r & msb) ? 1 : 0;
            r = ((r << 1) | cf) & mask;
            cf = out;
        }
        flags_explicit_cf_of(cf != 0, (cf != 0) != ((r & msb) != 0));
        return r;
    }
    case 3: { // RCR
        const u32 n = c < w + 1 ? c : c - (w + 1);
        if (W ? n == 0 : (n % 9) == 0) return value;
        const u32 nn = W ? n : n % 9;
        const u32 old_cf = flag_cf() ? 1 : 0;
        u32 cf = old_cf;
        u32 r = value;
        for (u32 i = 0; i < nn; ++i) {
            const u32 out = r & 1;
            r = (r >> 1) | (cf ? msb : 0);
            cf = out;
        }
        // OF is taken from the carry and top bit before the rotation. For a count of 1 these are
        // exactly the two top bits of the result.
        flags_explicit_cf_of(cf != 0, (old_cf != 0) != ((value & msb) != 0));
        return r;
    }
    }
    return value;
}

// Only the low five bits of the count are used, so 20h acts as 0 and changes neither value nor
// flags. Operations 0 to 3 are the rotates, which keep the other flags; 4 and 6 both shift left, 5
// is SHR and 7 is SAR.
template <bool W> INTERP_INLINE u32 shift(int op, u32 value, u32 count) {
    constexpr u32 w = W ? 16 : 8;
    constexpr u32 mask = W ? 0xFFFF : 0xFF;
    constexpr u32 msb = W ? 0x8000 : 0x80;
    constexpr u8 stored = W ? FLAGS_STORED16 : FLAGS_STORED8;
    const u32 c = count & 0x1F;
    value &= mask;
    if (c == 0) return value;
    switch (op) {
    case 0:
    case 1:
    case 2:
    case 3: return rotate<W>(op, value, c);
    case 5: { // SHR
        // A count equal to the width still moves the top bit into CF: 80h shifted right by 8 gives
        // 00h with CF 1. One step further both are 0. OF is the top bit of the original value.
        const u32 r = c > w ? 0 : (value >> c);
        const bool cf = c > w ? false : ((value >> (c - 1)) & 1) != 0;
        set_stored(stored, cf, (value & msb) != 0, r);
        return r;
    }
    case 7: { // SAR
        // Beyond the width each further step only repeats the sign, so the count stops at w. F0h
        // by 2 gives FCh with CF 0, and F0h by 20 is done as 8 and gives FFh with CF 1.
        const u32 n = c < w ? c : w;
        const i32 sv = W ? static_cast<i16>(value) : static_cast<i8>(value);
        const u32 r = static_cast<u32>(sv >> n) & mask;
        const bool cf = ((sv >> (n - 1)) & 1) != 0;
        set_stored(stored, cf, false, r);
        return r;
    }
    default: { // SHL, SAL
        // A 16-bit value moved by as much as 31 places needs 47 bits, so the shift is done in 64.
        // CF is the last bit to leave and OF is set when it differs from the new top bit: 40h by 1
        // gives 80h with CF 0 and OF 1.
        const std::uint64_t full = static_cast<std::uint64_t>(value) << c;
        const bool cf = ((full >> w) & 1) != 0;
        const bool top = ((full >> (w - 1)) & 1) != 0;
        const u32 r = static_cast<u32>(full) & mask;
        set_stored(stored, cf, cf != top, r);
        return r;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Messages and stops.

[[noreturn]] void stop_unknown(u8 opcode, u16 cs, u16 ip) {
    std::fprintf(stderr, "interp: unknown opcode %02x at %04x:%04x\n", opcode, cs, ip);
    machine_stop();
}

[[noreturn]] void stop_insw_outsw(u16 cs, u16 ip) {
    std::fprintf(stderr, "interp: insw/outsw at %04x:%04x\n", cs, ip);
    machine_stop();
}

// ---------------------------------------------------------------------------------------------
// Control transfers that leave the hot loop. They work on interp_cs/interp_ip; each returns
// true when the run has ended.

// IRET on the stack: IP, CS, then the FLAGS word a caller pushed.
void iret_pop() {
    interp_ip = pop16();
    interp_cs = pop16();
    flags_set_word(pop16());
}

// After the return address of a call has been pushed. bios_chain: FFh /3, whose call to a BIOS
// stub is a handler handing over to the vector it replaced (FLAGS pushed before the call).
bool do_call(run_state &rs, u16 seg, u16 off, bool far, bool bios_chain = false) {
    // The return address just pushed and the FLAGS word below it together form an interrupt frame,
    // so once the C BIOS has run, iret_pop continues behind the call. The low byte of the stub's
    // offset is the interrupt number. No level is recorded because no x86 code was entered.
    if (bios_chain && seg == 0xF000) {
        interp_hooks.bios(static_cast<u8>(off));
        iret_pop();
        return false;
    }
    // When a C function took the call, it has also removed the return address, and interp_ip
    // already points behind the call instruction. Nothing is left to do, and no level may be
    // counted.
    if (interp_call_hook(seg, off)) return false;
    if (rs.count >= LEVEL_MAX) {
        std::fprintf(stderr, "interp: calls nested too deeply at %04x:%04x\n", seg, off);
        machine_stop();
    }
    interp_level &l = rs.levels[++rs.count];
    // Read after the return address was pushed, so at the matching return SP is equal to l.sp
    // again, and prune_levels, which asks for a smaller l.sp, keeps the level.
    l.sp = cpu.SP;
    l.ss = cpu.SS;
    if (far) {
        l.kind = LEVEL_FAR;
    } else {
        // The near return offset is at SP, so SP + 2 is whatever was pushed just before the call.
        // If that is CS, the two words make a far return address and the routine may end in RETF.
        l.kind = rd16(cpu.SS, static_cast<u16>(cpu.SP + 2)) == interp_cs ? LEVEL_PUSH_CS_NEAR
                                                                         : LEVEL_NEAR;
    }
    interp_cs = seg;
    interp_ip = off;
    return false;
}

// Drops the levels whose frames lie below the current stack (left by far jumps or SP resets).
void prune_levels(run_state &rs) {
    // The stack grows downwards, so a recorded SP below the current one means that frame's return
    // address has already been passed. With levels at 0FFAh and 0FF4h and SP now 0FFEh, both go.
    // The loop stops at a level on another stack segment, where the two offsets cannot be
    // compared.
    while (rs.count >= 1 && rs.levels[rs.count].ss == cpu.SS && rs.levels[rs.count].sp < cpu.SP)
        --rs.count;
}

// kind: 0 RET, 1 RETF, 2 IRET; n bytes dropped after the pop.
bool do_return(run_state &rs, int kind, u16 n) {
    if (kind != 2) prune_levels(rs);
    interp_ip = pop16();
    if (kind >= 1) interp_cs = pop16();
    if (kind == 2) flags_set_word(pop16());
    // The argument bytes go after the return address: RET 4 with SP 0100h takes IP from 0100h and
    // ends with SP 0106h.
    cpu.SP = static_cast<u16>(cpu.SP + n);
    // With no level above 0, this return answers the call the run was entered for. Otherwise one
    // level is closed and the loop goes on at the address just popped.
    if (rs.count == 0) return true;
    --rs.count;
    return false;
}

// EAh and FFh /5.
bool do_far_jump(run_state &rs, u16 seg, u16 off) {
    // At level 0 the run itself was entered by a far call, so a far return address is on the stack
    // there too.
    const u8 kind = rs.count > 0 ? rs.levels[rs.count].kind : LEVEL_FAR;
    // With only a near return address on the stack, a C function expecting a far one would take a
    // wrong word off it, so the jump is simply followed in x86 code.
    if (rs.count > 0 && kind == LEVEL_NEAR) {
        interp_cs = seg;
        interp_ip = off;
        return false;
    }
    // An interrupt handler that jumps on to the BIOS stub it replaced. The interrupt's own frame
    // is on top of the stack, so iret_pop stands in for the stub's IRET and the run is over.
    if (rs.count == 0 && seg == 0xF000) {
        interp_hooks.bios(static_cast<u8>(off));
        iret_pop();
        return true;
    }
    const u16 files = interp_hooks.sound_files_segment();
    if (files != 0 && seg == files) {
        // Both words are read before the dispatch, while the far return address is still on top of
        // the stack.
        const u16 ret_ip = rd16(cpu.SS, cpu.SP);
        const u16 ret_cs = rd16(cpu.SS, static_cast<u16>(cpu.SP + 2));
        if (interp_hooks.sound_dispatch(seg, off)) {
            if (rs.count == 0) return true;
            interp_cs = ret_cs;
            interp_ip = ret_ip;
            --rs.count;
            return false;
        }
    }
    entry_thunk fn = nullptr;
    if (!cpu.whole_program_x86) {
        const dispatch_slot slot = interp_hooks.lookup(seg, off);
        // A function that begins at exactly this address is preferred to one that shares only the
        // linear address. For segment F000h the linear match is not accepted at all.
        fn = slot.exact ? slot.exact : (seg != 0xF000 ? slot.linear : nullptr);
    }
    if (!fn) {
        interp_cs = seg;
        interp_ip = off;
        return false;
    }
    // A far jump to a C function is a tail call: when the function returns, the routine that
    // jumped has returned too. At level 0 that ends the run.
    if (rs.count == 0) {
        fn();
        return true;
    }
    // The thunk removes the return address from the stack, so it has to be remembered first. The
    // run then continues at that address, in the caller of the routine that jumped, with that
    // routine's level closed.
    const u16 ret_ip = rd16(cpu.SS, cpu.SP);
    const u16 ret_cs = rd16(cpu.SS, static_cast<u16>(cpu.SP + 2));
    fn();
    interp_cs = ret_cs;
    interp_ip = ret_ip;
    --rs.count;
    return false;
}

void raise_interrupt(u8 n) {
    interp_hooks.interrupt(n);
}

// ---------------------------------------------------------------------------------------------
// First-run list, KESTU_LEARN and KESTU_TRACE_INTERP.

constexpr int FIRST_RUN_MAX = 256;
u32 first_runs[FIRST_RUN_MAX];
int first_run_count = 0;

// The key puts the segment in the upper half, so 0110:0012 is 01100012h, and different
// segment:offset pairs count as different even at the same linear address. Once the list holds 256
// keys no more are added, but new addresses are still reported, on each run that enters them.
void note_first_run(u16 seg, u16 off) {
    const u32 key = (static_cast<u32>(seg) << 16) | off;
    for (int i = 0; i < first_run_count; ++i)
        if (first_runs[i] == key) return;
    if (first_run_count < FIRST_RUN_MAX) first_runs[first_run_count++] = key;
    const char *learn = std::getenv("KESTU_LEARN");
    if (learn && *learn) {
        // Opened for appending and closed again for each address, so earlier lines are kept and
        // this one is written out even if the run later ends in machine_stop.
        if (std::FILE *f = std::fopen(learn, "a")) {
            std::fprintf(f, "%04x:%04x\n", seg, off);
            std::fclose(f);
        } else {
            const int error = errno;
            std::fprintf(stderr,
                         "interp: cannot append to %s, the list of first runs that KESTU_LEARN "
                         "names: %s\n",
                         settings_shown(learn).c_str(), std::strerror(error));
        }
    }
    if (std::getenv("KESTU_TRACE_INTERP"))
        std::fprintf(stderr, "interp: running %04x:%04x\n", seg, off);
}

// ---------------------------------------------------------------------------------------------
// The instruction loop.

struct ea_t {
    // mod 3 means the operand is register rm; seg and off are then 0 and must not be used as an
    // address.
    u8 mod, reg, rm;
    u16 seg, off;
};

// BOUNDED: the run checks the tests' bound on instructions (interp_instruction_limit).
template <bool SINGLE, bool BOUNDED> bool execute(run_state &rs);

} // namespace

// ---------------------------------------------------------------------------------------------

int interp_call_hook(u16 segment, u16 offset) {
    // With fixed_seed at 0 or above, this one call is answered here with the seed in AX. The test
    // includes the return address 0AFF:000D, so calls to 0D1C:0012 from elsewhere take the normal
    // way. Adding 4 to SP drops that return address, as RETF would.
    if (segment == 0x0D1C && offset == 0x0012 && fixed_seed >= 0 &&
        rd16(cpu.SS, cpu.SP) == 0x000D && rd16(cpu.SS, static_cast<u16>(cpu.SP + 2)) == 0x0AFF) {
        cpu.AX = static_cast<u16>(fixed_seed);
        cpu.SP = static_cast<u16>(cpu.SP + 4);
        return 1;
    }
    interp_hooks.trace_call(segment, offset);
    const u16 files = interp_hooks.sound_files_segment();
    // With whole_program_x86 set, the sound dispatcher is asked about every target and is the only
    // C code that can take the call; the table lookup is skipped. Otherwise it is asked only for
    // targets in the sound files' segment, and a refusal goes on to the lookup.
    if (cpu.whole_program_x86 || (files != 0 && segment == files)) {
        if (interp_hooks.sound_dispatch(segment, offset)) return 1;
        if (cpu.whole_program_x86) return 0;
    }
    const dispatch_slot slot = interp_hooks.lookup(segment, offset);
    const entry_thunk fn = slot.exact ? slot.exact : (segment != 0xF000 ? slot.linear : nullptr);
    // 0 tells the caller that it has to interpret the target itself; 1 means the call has been
    // carried out, return address included.
    if (!fn) return 0;
    fn();
    return 1;
}

// Returns when the code at segment:offset returns at level 0, so the caller must have pushed a
// return address that suits the routine. CS:IP is saved and put back because the run may have been
// started from C code that an outer run called, and that run reads both again afterwards.
void interp_run(u16 segment, u16 offset) {
    note_first_run(segment, offset);
    const u16 saved_cs = interp_cs, saved_ip = interp_ip;
    interp_cs = segment;
    interp_ip = offset;
    // On the heap: runs nest through C, and each holds 1025 levels.
    const std::unique_ptr<run_state> rs(new run_state);
    // new run_state leaves its contents unset, so count has to be cleared here; the level entries
    // are written by do_call before they are read.
    rs->count = 0;
    // The bound is for tests: a run of the programs, which never set it, does not look at it.
    if (interp_limit_set())
        execute<false, true>(*rs);
    else
        execute<false, false>(*rs);
    interp_cs = saved_cs;
    interp_ip = saved_ip;
}

// Carries out one instruction at interp_cs:interp_ip and leaves both at the next one. The level
// count starts at 0 on each step, so a CALL made in one step is unknown to the next, and any RET
// gives 1.
int interp_step() {
    static run_state rs;
    rs.count = 0;
    return (interp_limit_set() ? execute<true, true>(rs) : execute<true, false>(rs)) ? 1 : 0;
}

// The operands are cut to the width first because alu reads carries from the bit above it.
// interp_shift can pass its value on as it is, since shift does its own masking.
u32 interp_alu(int operation, u32 a, u32 b, int word) {
    return word ? alu<true>(operation & 7, a & 0xFFFF, b & 0xFFFF)
                : alu<false>(operation & 7, a & 0xFF, b & 0xFF);
}

u32 interp_shift(int operation, u32 value, u32 count, int word) {
    return word ? shift<true>(operation & 7, value, count)
                : shift<false>(operation & 7, value, count);
}

namespace {

// Gives true when the run has ended, and false only from a SINGLE step that did not end it. Both
// switches are template parameters, so the plain run has neither the single-step exit nor the
// limit test in its loop.
template <bool SINGLE, bool BOUNDED> bool execute(run_state &rs) {
    u16 cs = interp_cs;
    u16 ip = interp_ip;
    u32 csbase = static_cast<u32>(cs) << 4;
    std::uint64_t executed = 0;
    u32 unpolled = 0; // instructions since the last poll point
    bool ended = false;

// ip is 16 bits wide, so a fetch at FFFFh is followed by one at 0000h of the same segment.
#define FETCH8() (dos_memory[csbase + ip++])
// The local instruction count is moved into the global one and cleared, so that two syncs in a row
// do not count anything twice.
#define SYNC_OUT()                                                                                 \
    do {                                                                                           \
        interp_cs = cs;                                                                            \
        interp_ip = ip;                                                                            \
        interp_instructions += executed;                                                           \
        executed = 0;                                                                              \
    } while (0)
// csbase has to follow cs at each reload, or the next fetch would read from the old segment.
#define SYNC_IN()                                                                                  \
    do {                                                                                           \
        cs = interp_cs;                                                                            \
        ip = interp_ip;                                                                            \
        csbase = static_cast<u32>(cs) << 4;                                                        \
    } while (0)
// The bound of the tests (interp_instruction_limit), checked where the run may poll by a run
// that started with it set.
#define CHECK_LIMIT()                                                                              \
    do {                                                                                           \
        if (BOUNDED && interp_instructions + executed >= interp_instruction_limit) [[unlikely]] {  \
            SYNC_OUT();                                                                            \
            interp_limit_reached();                                                                \
            SYNC_IN();                                                                             \
        }                                                                                          \
    } while (0)
// The hook runs when the countdown stands at 1 or below: from 3, the first two poll points only
// count and the third one polls. Resetting unpolled here keeps the backstop at the top of the loop
// from firing for code that reaches poll points regularly.
#define COUNT_POLL()                                                                               \
    do {                                                                                           \
        unpolled = 0;                                                                              \
        CHECK_LIMIT();                                                                             \
        if (cpu.irq_countdown-- <= 1) {                                                            \
            SYNC_OUT();                                                                            \
            interp_hooks.poll();                                                                   \
            SYNC_IN();                                                                             \
        }                                                                                          \
    } while (0)
// Reports start, which is the address of the first prefix when there is one, while op is the
// opcode byte that was not accepted.
#define UNKNOWN(op)                                                                                \
    do {                                                                                           \
        SYNC_OUT();                                                                                \
        stop_unknown(op, cs, start);                                                               \
    } while (0)
// Calls a control-transfer helper on the synced state; leaves the loop when the run ended.
#define TRANSFER(call)                                                                             \
    do {                                                                                           \
        SYNC_OUT();                                                                                \
        const bool end_ = (call);                                                                  \
        SYNC_IN();                                                                                 \
        if (end_) {                                                                                \
            ended = true;                                                                          \
            goto done;                                                                             \
        }                                                                                          \
    } while (0)
// The state is written out first so that the handler's frame can hold the address behind this
// instruction, which must therefore have been fetched completely.
#define INTERRUPT(n)                                                                               \
    do {                                                                                           \
        SYNC_OUT();                                                                                \
        raise_interrupt(n);                                                                        \
        SYNC_IN();                                                                                 \
    } while (0)

    for (;;) {
        // Ordinary code reaches a poll point (a backward jump, a loop, HLT) long before this;
        // code that wraps IP round, jumps through registers or loops by RET never does, and
        // without a poll no timer, input or quit would ever be seen.
        if (++unpolled >= POLL_BACKSTOP) [[unlikely]] {
            unpolled = 0;
            CHECK_LIMIT();
            SYNC_OUT();
            interp_hooks.poll();
            SYNC_IN();
        }
        const u16 start = ip;
        // Wider than a segment, so that -1 cannot be mistaken for one of the values 0000h to
        // FFFFh.
        i32 ovr = -1; // segment override, -1 for none
        u8 rep = 0;   // 0, F2h or F3h
        ++executed;
        u8 op;

        // Two separate statements fix the order, low byte first; inside one expression C++ would
        // leave the order of the two fetches open.
        auto fetch16 = [&]() __attribute__((always_inline))->u16 {
            const u16 lo = FETCH8();
            const u16 hi = FETCH8();
            return static_cast<u16>(lo | (hi << 8));
        };
        // Reads the ModRM byte and any displacement behind it, so it moves ip. It must run exactly
        // once per instruction and before an immediate is fetched, because the immediate comes
        // after the displacement.
        auto decode = [&](ea_t & e) __attribute__((always_inline)) {
            const u8 m = FETCH8();
            e.mod = static_cast<u8>(m >> 6);
            e.reg = static_cast<u8>((m >> 3) & 7);
            e.rm = static_cast<u8>(m & 7);
            if (e.mod == 3) {
                e.seg = e.off = 0;
                return;
            }
            u16 off;
            bool bp = false;
            switch (e.rm) {
            case 0: off = static_cast<u16>(cpu.BX + cpu.SI); break;
            case 1: off = static_cast<u16>(cpu.BX + cpu.DI); break;
            case 2:
                off = static_cast<u16>(cpu.BP + cpu.SI);
                bp = true;
                break;
            case 3:
                off = static_cast<u16>(cpu.BP + cpu.DI);
                bp = true;
                break;
            case 4: off = cpu.SI; break;
            case 5: off = cpu.DI; break;
            case 6:
                // With mod 0 the place of plain BP is taken by a bare 16-bit address. It belongs
                // to DS, so bp stays false.
                if (e.mod == 0) {
                    off = fetch16();
                } else {
                    off = cpu.BP;
                    bp = true;
                }
                break;
            default: off = cpu.BX; break;
            }
            if (e.mod == 1) {
                // The byte displacement is signed and the sum wraps at 16 bits: FEh on an offset
                // of 0001h gives FFFFh.
                off = static_cast<u16>(off + static_cast<i8>(FETCH8()));
            } else if (e.mod == 2) {
                off = static_cast<u16>(off + fetch16());
            }
            // Offsets built on BP default to the stack segment and the others to DS; a prefix
            // overrides both.
            e.seg = ovr >= 0 ? static_cast<u16>(ovr) : (bp ? cpu.SS : cpu.DS);
            e.off = off;
        };
        auto get8 = [&](const ea_t &e) __attribute__((always_inline))->u8 {
            return e.mod == 3 ? reg8(e.rm) : rd8(e.seg, e.off);
        };
        auto get16 = [&](const ea_t &e) __attribute__((always_inline))->u16 {
            return e.mod == 3 ? reg16(e.rm) : rd16(e.seg, e.off);
        };
        auto put8 = [&](const ea_t &e, u8 v) __attribute__((always_inline)) {
            if (e.mod == 3)
                reg8(e.rm) = v;
            else
                wr8(e.seg, e.off, v);
        };
        auto put16 = [&](const ea_t &e, u16 v) __attribute__((always_inline)) {
            if (e.mod == 3)
                reg16(e.rm) = v;
            else
                wr16(e.seg, e.off, v);
        };
        auto data_seg = [&]() __attribute__((always_inline))->u16 {
            return ovr >= 0 ? static_cast<u16>(ovr) : cpu.DS;
        };
        auto jump_rel = [&](i32 disp) __attribute__((always_inline)) {
            ip = static_cast<u16>(ip + disp);
            // Only a backward jump counts as a poll point, since a loop written with relative
            // jumps needs at least one of them.
            if (disp < 0) COUNT_POLL();
        };

    next_opcode:
        // Prefixes jump back to here rather than to the top of the loop, so ovr, rep and start
        // survive them and a prefixed instruction is counted once. If a prefix of the same sort is
        // repeated, the last one holds.
        op = FETCH8();
        switch (op) {
        // ----- arithmetic and logic, the six forms of each of the eight operations
        case 0x00:
        case 0x08:
        case 0x10:
        case 0x18:
        case 0x20:
        case 0x28:
        case 0x30:
        case 0x38: {
            ea_t e;
            decode(e);
            // Bits 3 to 5 of the opcode are the operation alu expects: 28h >> 3 is 5, SUB.
            // Operation 7 is CMP, which sets the flags but must leave its operand alone.
            const u32 r = alu<false>(op >> 3, get8(e), reg8(e.reg));
            if ((op >> 3) != 7) put8(e, static_cast<u8>(r));
            break;
        }
        case 0x01:
        case 0x09:
        case 0x11:
        case 0x19:
        case 0x21:
        case 0x29:
        case 0x31:
        case 0x39: {
            ea_t e;
            decode(e);
            const u32 r = alu<true>(op >> 3, get16(e), reg16(e.reg));
            if ((op >> 3) != 7) put16(e, static_cast<u16>(r));
            break;
        }
        case 0x02:
        case 0x0A:
        case 0x12:
        case 0x1A:
        case 0x22:
        case 0x2A:
        case 0x32:
        case 0x3A: {
            ea_t e;
            decode(e);
            // Here the register is the first operand, so for SUB, SBB and CMP the memory side is
            // subtracted from it and not the other way round.
            const u32 r = alu<false>(op >> 3, reg8(e.reg), get8(e));
            if ((op >> 3) != 7) reg8(e.reg) = static_cast<u8>(r);
            break;
        }
        case 0x03:
        case 0x0B:
        case 0x13:
        case 0x1B:
        case 0x23:
        case 0x2B:
        case 0x33:
        case 0x3B: {
            ea_t e;
            decode(e);
            const u32 r = alu<true>(op >> 3, reg16(e.reg), get16(e));
            if ((op >> 3) != 7) reg16(e.reg) = static_cast<u16>(r);
            break;
        }
        case 0x04:
        case 0x0C:
        case 0x14:
        case 0x1C:
        case 0x24:
        case 0x2C:
        case 0x34:
        case 0x3C: {
            const u32 r = alu<false>(op >> 3, cpu_al(), FETCH8());
            if ((op >> 3) != 7) cpu_set_al(static_cast<u8>(r));
            break;
        }
        case 0x05:
        case 0x0D:
        case 0x15:
        case 0x1D:
        case 0x25:
        case 0x2D:
        case 0x35:
        case 0x3D: {
            const u16 imm = fetch16();
            const u32 r = alu<true>(op >> 3, cpu.AX, imm);
            if ((op >> 3) != 7) cpu.AX = static_cast<u16>(r);
            break;
        }
        // ----- segment pushes, pops and prefixes
        case 0x06: push16(cpu.ES); break;
        case 0x07: cpu.ES = pop16(); break;
        case 0x0E: push16(cs); break;
        case 0x16: push16(cpu.SS); break;
        case 0x17: cpu.SS = pop16(); break;
        case 0x1E: push16(cpu.DS); break;
        case 0x1F: cpu.DS = pop16(); break;
        case 0x26: ovr = cpu.ES; goto next_opcode;
        // CS is taken from the local copy, as interp_cs may be out of date here.
        case 0x2E: ovr = cs; goto next_opcode;
        case 0x36: ovr = cpu.SS; goto next_opcode;
        case 0x3E: ovr = cpu.DS; goto next_opcode;
        case 0xF0: goto next_opcode;
        case 0xF2:
        case 0xF3: rep = op; goto next_opcode;
        // ----- decimal adjusts
        case 0x27:
        case 0x2F: {
            // Both steps judge the AL and flags from before the instruction. DAA after 79h + 35h =
            // AEh: the low digit Eh is above 9, so 6 is added to give B4h; AEh is above 99h, so
            // 60h is added to give 14h with CF set, which reads as 114.
            const u16 fl = cpu_flags();
            const u8 old = cpu_al();
            u8 al = old;
            bool af = false, cf = false;
            if ((al & 0x0F) > 9 || (fl & FLAG_AF)) {
                // The 80286 keeps the carry or borrow of this first step: DAS of 00h with AF
                // set gives FAh with CF set. (DAA's carry here needs AL >= FAh, which the
                // second step sets CF for anyway.)
                cf = (fl & FLAG_CF) != 0 || (op == 0x27 ? al > 0xF9 : al < 6);
                al = static_cast<u8>(op == 0x27 ? al + 6 : al - 6);
                af = true;
            }
            if (old > 0x99 || (fl & FLAG_CF)) {
                al = static_cast<u8>(op == 0x27 ? al + 0x60 : al - 0x60);
                cf = true;
            }
            cpu_set_al(al);
            u16 w =
                static_cast<u16>(fl & ~(FLAG_CF | FLAG_AF | FLAG_ZF | FLAG_SF | FLAG_PF | FLAG_OF));
            // A passing lazy record, used only to have cpu_flags work out ZF, SF and PF; the
            // flags_set_word below replaces it with the complete word, in which OF is cleared.
            flags_set(FLAGS_LOGIC8, 0, 0, al); // ZF, SF, PF of the new AL
            w = static_cast<u16>(w | (cpu_flags() & (FLAG_ZF | FLAG_SF | FLAG_PF)) |
                                 (cf ? FLAG_CF : 0) | (af ? FLAG_AF : 0));
            flags_set_word(w);
            break;
        }
        case 0x37:
        case 0x3F: {
            u16 fl = cpu_flags();
            if ((cpu_al() & 0x0F) > 9 || (fl & FLAG_AF)) {
                if (op == 0x37) {
                    // One addition corrects the digit and carries into AH: 000Bh becomes 0111h,
                    // and after the mask below 0101h, the digits 1 and 1 of eleven.
                    cpu.AX = static_cast<u16>(cpu.AX + 0x106);
                } else {
                    // The 6 is taken from the whole of AX, so a borrow reaches AH before the extra
                    // 1 does. 12 - 5 leaves AX 01FDh: minus 6 is 01F7h, AH less 1 gives 00F7h, and
                    // the mask leaves 0007h.
                    const u16 ax = static_cast<u16>(cpu.AX - 6);
                    cpu.AX = static_cast<u16>(((((ax >> 8) - 1) & 0xFF) << 8) | (ax & 0xFF));
                }
                fl = static_cast<u16>(fl | FLAG_AF | FLAG_CF);
            } else {
                fl = static_cast<u16>(fl & ~(FLAG_AF | FLAG_CF));
            }
            cpu_set_al(static_cast<u8>(cpu_al() & 0x0F));
            flags_set_word(fl);
            break;
        }
        // ----- INC, DEC, PUSH, POP of registers
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
        case 0x44:
        case 0x45:
        case 0x46:
        case 0x47: {
            u16 &r = reg16(op & 7);
            const u16 old = r;
            r = static_cast<u16>(old + 1);
            flags_incdec(FLAGS_INC16, old, r);
            break;
        }
        case 0x48:
        case 0x49:
        case 0x4A:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x4E:
        case 0x4F: {
            u16 &r = reg16(op & 7);
            const u16 old = r;
            r = static_cast<u16>(old - 1);
            flags_incdec(FLAGS_DEC16, old, r);
            break;
        }
        case 0x50:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x54:
        case 0x55:
        case 0x56:
        case 0x57:
            push16(reg16(op & 7)); // PUSH SP: the value is read before SP moves
            break;
        case 0x58:
        case 0x59:
        case 0x5A:
        case 0x5B:
        case 0x5C:
        case 0x5D:
        case 0x5E:
        case 0x5F: {
            // Popping into a temporary lets POP SP end with the value from the stack instead of
            // the incremented SP.
            const u16 v = pop16();
            reg16(op & 7) = v;
            break;
        }
        // ----- 80186 additions
        case 0x60: {
            // The SP that goes onto the stack is the one from before the first push, so it has to
            // be saved now.
            const u16 sp = cpu.SP;
            push16(cpu.AX);
            push16(cpu.CX);
            push16(cpu.DX);
            push16(cpu.BX);
            push16(sp);
            push16(cpu.BP);
            push16(cpu.SI);
            push16(cpu.DI);
            break;
        }
        case 0x61:
            cpu.DI = pop16();
            cpu.SI = pop16();
            cpu.BP = pop16();
            // The saved SP is stepped over, not loaded; loading it would break the pops that
            // follow.
            cpu.SP = static_cast<u16>(cpu.SP + 2);
            cpu.BX = pop16();
            cpu.DX = pop16();
            cpu.CX = pop16();
            cpu.AX = pop16();
            break;
        case 0x62: { // BOUND: decoded, never raises
            ea_t e;
            decode(e);
            break;
        }
        case 0x68: push16(fetch16()); break;
        case 0x6A: push16(static_cast<u16>(static_cast<i8>(FETCH8()))); break;
        case 0x69:
        case 0x6B: {
            ea_t e;
            decode(e);
            const i32 a = static_cast<i16>(get16(e));
            const i32 b = op == 0x69 ? static_cast<i16>(fetch16()) : static_cast<i8>(FETCH8());
            const i32 p = a * b;
            const u16 lo = static_cast<u16>(p);
            reg16(e.reg) = lo;
            // CF and OF tell that the signed product does not fit in 16 bits: 300 x 300 is 90000,
            // whose low word 5F90h is 24464, so both are set.
            const bool over = p != static_cast<i16>(lo);
            set_stored(FLAGS_STORED16, over, over, lo);
            break;
        }
        case 0x6C:
        case 0x6E: { // INSB, OUTSB
            const i32 step = cpu.flags.DF ? -1 : 1;
            u32 n = 1;
            // A repeat with CX 0 transfers nothing and leaves CX, SI and DI as they are.
            if (rep) {
                n = cpu.CX;
            }
            SYNC_OUT();
            for (u32 i = 0; i < n; ++i) {
                if (op == 0x6C) {
                    wr8(cpu.ES, cpu.DI, interp_hooks.in(cpu.DX));
                    cpu.DI = static_cast<u16>(cpu.DI + step);
                } else {
                    interp_hooks.out(cpu.DX, rd8(data_seg(), cpu.SI));
                    cpu.SI = static_cast<u16>(cpu.SI + step);
                }
                if (rep) --cpu.CX;
            }
            SYNC_IN();
            break;
        }
        case 0x6D:
        case 0x6F: SYNC_OUT(); stop_insw_outsw(cs, start);
        // ----- conditional jumps
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x76:
        case 0x77:
        case 0x78:
        case 0x79:
        case 0x7A:
        case 0x7B:
        case 0x7C:
        case 0x7D:
        case 0x7E:
        case 0x7F: {
            const i8 d = static_cast<i8>(FETCH8());
            if (condition(op & 15)) jump_rel(d);
            break;
        }
        // ----- group 1: ALU with an immediate
        case 0x80:
        case 0x82: {
            ea_t e;
            decode(e);
            const u8 imm = FETCH8();
            const u32 r = alu<false>(e.reg, get8(e), imm);
            if (e.reg != 7) put8(e, static_cast<u8>(r));
            break;
        }
        case 0x81:
        case 0x83: {
            ea_t e;
            decode(e);
            // The short form widens its byte with the sign, so 83h with FEh works with FFFEh, that
            // is -2.
            const u16 imm = op == 0x81 ? fetch16() : static_cast<u16>(static_cast<i8>(FETCH8()));
            const u32 r = alu<true>(e.reg, get16(e), imm);
            if (e.reg != 7) put16(e, static_cast<u16>(r));
            break;
        }
        case 0x84: {
            ea_t e;
            decode(e);
            set_flags(FLAGS_LOGIC8, 0, 0, static_cast<u32>(get8(e) & reg8(e.reg)));
            break;
        }
        case 0x85: {
            ea_t e;
            decode(e);
            set_flags(FLAGS_LOGIC16, 0, 0, static_cast<u32>(get16(e) & reg16(e.reg)));
            break;
        }
        case 0x86: {
            ea_t e;
            decode(e);
            const u8 a = get8(e);
            put8(e, reg8(e.reg));
            reg8(e.reg) = a;
            break;
        }
        case 0x87: {
            ea_t e;
            decode(e);
            const u16 a = get16(e);
            put16(e, reg16(e.reg));
            reg16(e.reg) = a;
            break;
        }
        // ----- moves
        case 0x88: {
            ea_t e;
            decode(e);
            put8(e, reg8(e.reg));
            break;
        }
        case 0x89: {
            ea_t e;
            decode(e);
            put16(e, reg16(e.reg));
            break;
        }
        case 0x8A: {
            ea_t e;
            decode(e);
            reg8(e.reg) = get8(e);
            break;
        }
        case 0x8B: {
            ea_t e;
            decode(e);
            reg16(e.reg) = get16(e);
            break;
        }
        case 0x8C: {
            ea_t e;
            decode(e);
            // The loop's cs is used for CS because sreg_get would answer with the last synced
            // value.
            put16(e, (e.reg & 3) == 1 ? cs : sreg_get(e.reg));
            break;
        }
        case 0x8D: {
            ea_t e;
            decode(e);
            // A register has no address to load, so this form stops the machine.
            if (e.mod == 3) UNKNOWN(op);
            reg16(e.reg) = e.off;
            break;
        }
        case 0x8E: {
            ea_t e;
            decode(e);
            const u16 v = get16(e);
            switch (e.reg & 3) {
            case 0: cpu.ES = v; break;
            case 1: break; // MOV CS does nothing
            case 2: cpu.SS = v; break;
            default: cpu.DS = v; break;
            }
            break;
        }
        case 0x8F: {
            ea_t e;
            decode(e);
            const u16 v = pop16();
            put16(e, v);
            break;
        }
        case 0x90: break;
        case 0x91:
        case 0x92:
        case 0x93:
        case 0x94:
        case 0x95:
        case 0x96:
        case 0x97: {
            u16 &r = reg16(op & 7);
            const u16 t = r;
            r = cpu.AX;
            cpu.AX = t;
            break;
        }
        case 0x98: cpu.AX = static_cast<u16>(static_cast<i8>(cpu_al())); break;
        case 0x99: cpu.DX = (cpu.AX & 0x8000) ? 0xFFFF : 0; break;
        case 0x9A: {
            const u16 off = fetch16();
            const u16 seg = fetch16();
            // Segment first, then offset, so that the offset is on top where do_return pops it
            // first. Both must be on the stack before do_call, which records SP and may run a C
            // function that removes them.
            push16(cs);
            push16(ip);
            TRANSFER(do_call(rs, seg, off, true));
            break;
        }
        case 0x9B: break; // WAIT
        case 0x9C: push16(cpu_flags()); break;
        case 0x9D: flags_set_word(pop16()); break;
        // Only the low byte of FLAGS is replaced, so OF, which is in the high byte, keeps its
        // value.
        case 0x9E: flags_set_word(static_cast<u16>((cpu_flags() & 0xFF00) | cpu_ah())); break;
        case 0x9F: cpu_set_ah(lo_byte(cpu_flags())); break;
        case 0xA0: cpu_set_al(rd8(data_seg(), fetch16())); break;
        case 0xA1: cpu.AX = rd16(data_seg(), fetch16()); break;
        case 0xA2: wr8(data_seg(), fetch16(), cpu_al()); break;
        case 0xA3: wr16(data_seg(), fetch16(), cpu.AX); break;
        // ----- strings
        case 0xA4: { // MOVSB
            const u16 src = data_seg();
            const i32 step = cpu.flags.DF ? -1 : 1;
            if (!rep) {
                wr8(cpu.ES, cpu.DI, rd8(src, cpu.SI));
                cpu.SI = static_cast<u16>(cpu.SI + step);
                cpu.DI = static_cast<u16>(cpu.DI + step);
                break;
            }
            u16 si = cpu.SI, di = cpu.DI;
            const u16 es = cpu.ES;
            // The bytes must go one at a time in order. With DI = SI + 1 and an ascending copy,
            // each byte read is the one just written, which fills the area with the first byte; a
            // block copy would give another result.
            for (u16 n = cpu.CX; n != 0; --n) {
                wr8(es, di, rd8(src, si));
                si = static_cast<u16>(si + step);
                di = static_cast<u16>(di + step);
            }
            cpu.SI = si;
            cpu.DI = di;
            cpu.CX = 0;
            break;
        }
        case 0xA5: { // MOVSW
            const u16 src = data_seg();
            const i32 step = cpu.flags.DF ? -2 : 2;
            // Without a prefix the loop runs once and CX is left alone. Either repeat prefix
            // counts by CX alone here, since MOVS sets no flags to test.
            u32 n = rep ? cpu.CX : 1;
            u16 si = cpu.SI, di = cpu.DI;
            const u16 es = cpu.ES;
            for (; n != 0; --n) {
                wr16(es, di, rd16(src, si));
                si = static_cast<u16>(si + step);
                di = static_cast<u16>(di + step);
            }
            cpu.SI = si;
            cpu.DI = di;
            if (rep) cpu.CX = 0;
            break;
        }
        case 0xA6:
        case 0xA7:
        case 0xAE:
        case 0xAF: { // CMPS, SCAS
            const bool word = op & 1;
            const bool scas = op >= 0xAE;
            const i32 step = (cpu.flags.DF ? -1 : 1) * (word ? 2 : 1);
            const u16 src = data_seg();
            // A repeat with CX 0 compares nothing, and the flags must then stay as they were.
            if (rep && cpu.CX == 0) break;
            for (;;) {
                u32 a, b;
                if (scas) {
                    a = word ? cpu.AX : cpu_al();
                } else {
                    a = word ? rd16(src, cpu.SI) : rd8(src, cpu.SI);
                    cpu.SI = static_cast<u16>(cpu.SI + step);
                }
                b = word ? rd16(cpu.ES, cpu.DI) : rd8(cpu.ES, cpu.DI);
                cpu.DI = static_cast<u16>(cpu.DI + step);
                set_flags(word ? FLAGS_SUB16 : FLAGS_SUB8, a, b, a - b);
                if (!rep) break;
                // CX is counted down before the comparison is judged, so the deciding item is
                // included. REPNE SCASB with CX 5 and a match on the third byte stops with CX 2
                // and DI one past the match. F3h goes on while the items are equal, F2h while they
                // differ.
                --cpu.CX;
                if (cpu.CX == 0) break;
                if ((a == b) != (rep == 0xF3)) break;
            }
            break;
        }
        case 0xA8: set_flags(FLAGS_LOGIC8, 0, 0, static_cast<u32>(cpu_al() & FETCH8())); break;
        case 0xA9: set_flags(FLAGS_LOGIC16, 0, 0, static_cast<u32>(cpu.AX & fetch16())); break;
        case 0xAA: { // STOSB
            const i32 step = cpu.flags.DF ? -1 : 1;
            u32 n = rep ? cpu.CX : 1;
            u16 di = cpu.DI;
            const u16 es = cpu.ES;
            const u8 v = cpu_al();
            for (; n != 0; --n) {
                wr8(es, di, v);
                di = static_cast<u16>(di + step);
            }
            cpu.DI = di;
            if (rep) cpu.CX = 0;
            break;
        }
        case 0xAB: { // STOSW
            const i32 step = cpu.flags.DF ? -2 : 2;
            u32 n = rep ? cpu.CX : 1;
            u16 di = cpu.DI;
            const u16 es = cpu.ES;
            const u16 v = cpu.AX;
            for (; n != 0; --n) {
                wr16(es, di, v);
                di = static_cast<u16>(di + step);
            }
            cpu.DI = di;
            if (rep) cpu.CX = 0;
            break;
        }
        case 0xAC:
        case 0xAD: { // LODS
            const bool word = op & 1;
            const i32 step = (cpu.flags.DF ? -1 : 1) * (word ? 2 : 1);
            const u16 src = data_seg();
            u32 n = rep ? cpu.CX : 1;
            for (; n != 0; --n) {
                if (word)
                    cpu.AX = rd16(src, cpu.SI);
                else
                    cpu_set_al(rd8(src, cpu.SI));
                cpu.SI = static_cast<u16>(cpu.SI + step);
            }
            if (rep) cpu.CX = 0;
            break;
        }
        case 0xB0:
        case 0xB1:
        case 0xB2:
        case 0xB3:
        case 0xB4:
        case 0xB5:
        case 0xB6:
        case 0xB7: reg8(op & 7) = FETCH8(); break;
        case 0xB8:
        case 0xB9:
        case 0xBA:
        case 0xBB:
        case 0xBC:
        case 0xBD:
        case 0xBE:
        case 0xBF: reg16(op & 7) = fetch16(); break;
        // ----- shifts and rotates
        case 0xC0:
        case 0xD0:
        case 0xD2: {
            ea_t e;
            decode(e);
            // The immediate count may be fetched only here, after decode has taken the
            // displacement.
            const u32 c = op == 0xC0 ? FETCH8() : (op == 0xD0 ? 1 : cpu_cl());
            // Leaves before shift and put8, so a count of 0 or 20h writes neither the operand nor
            // the flags.
            if ((c & 0x1F) == 0) break;
            put8(e, static_cast<u8>(shift<false>(e.reg, get8(e), c)));
            break;
        }
        case 0xC1:
        case 0xD1:
        case 0xD3: {
            ea_t e;
            decode(e);
            const u32 c = op == 0xC1 ? FETCH8() : (op == 0xD1 ? 1 : cpu_cl());
            if ((c & 0x1F) == 0) break;
            put16(e, static_cast<u16>(shift<true>(e.reg, get16(e), c)));
            break;
        }
        // ----- returns
        case 0xC2: {
            const u16 n = fetch16();
            TRANSFER(do_return(rs, 0, n));
            break;
        }
        case 0xC3: TRANSFER(do_return(rs, 0, 0)); break;
        case 0xCA: {
            const u16 n = fetch16();
            TRANSFER(do_return(rs, 1, n));
            break;
        }
        case 0xCB: TRANSFER(do_return(rs, 1, 0)); break;
        case 0xCF: TRANSFER(do_return(rs, 2, 0)); break;
        case 0xC4:
        case 0xC5: {
            ea_t e;
            decode(e);
            if (e.mod == 3) UNKNOWN(op);
            // The address was settled by decode, so loading the register or DS below cannot
            // disturb it.
            const u16 v = rd16(e.seg, e.off);
            const u16 s = rd16(e.seg, static_cast<u16>(e.off + 2));
            reg16(e.reg) = v;
            if (op == 0xC4)
                cpu.ES = s;
            else
                cpu.DS = s;
            break;
        }
        case 0xC6: {
            ea_t e;
            decode(e);
            put8(e, FETCH8());
            break;
        }
        case 0xC7: {
            ea_t e;
            decode(e);
            put16(e, fetch16());
            break;
        }
        case 0xC8: { // ENTER size, level
            const u16 size = fetch16();
            const u8 level = FETCH8() & 0x1F;
            push16(cpu.BP);
            const u16 frame = cpu.SP;
            // For nested levels, the enclosing frames' pointers are copied from the old frame,
            // then the new frame's own is added. ENTER 4, 2 with BP 1000h and SP 0F00h saves BP at
            // 0EFEh, copies the word at 0FFEh to 0EFCh, stores 0EFEh at 0EFAh, and ends with BP
            // 0EFEh and SP 0EF6h.
            if (level > 0) {
                for (u8 i = 1; i < level; ++i) {
                    cpu.BP = static_cast<u16>(cpu.BP - 2);
                    push16(rd16(cpu.SS, cpu.BP));
                }
                push16(frame);
            }
            cpu.BP = frame;
            cpu.SP = static_cast<u16>(cpu.SP - size);
            break;
        }
        case 0xC9: // LEAVE
            cpu.SP = cpu.BP;
            cpu.BP = pop16();
            break;
        // ----- interrupts
        case 0xCC: INTERRUPT(3); break;
        case 0xCD: {
            // Fetched before INTERRUPT, not inside it: the macro writes ip out first, so a fetch
            // in its argument would come too late and the handler would return to the operand
            // byte.
            const u8 n = FETCH8();
            INTERRUPT(n);
            break;
        }
        case 0xCE:
            if (flag_of()) INTERRUPT(4);
            break;
        case 0xD4: { // AAM
            const u8 base = FETCH8();
            // Base 0 would be a division by zero in C++ as well, so it is turned into interrupt 0
            // before the division.
            if (base == 0) {
                INTERRUPT(0);
                break;
            }
            const u8 al = cpu_al();
            // AL 4Fh (79) with base 10 gives AH 7 and AL 9.
            cpu.AX = static_cast<u16>(((al / base) << 8) | (al % base));
            set_flags(FLAGS_LOGIC8, 0, 0, cpu_al());
            break;
        }
        case 0xD5: { // AAD
            const u8 base = FETCH8();
            // The inverse of AAM: 0709h with base 10 gives 4Fh. The sum is cut to 8 bits and AH
            // ends as 0.
            const u8 al = static_cast<u8>(cpu_ah() * base + cpu_al());
            cpu.AX = al;
            set_flags(FLAGS_LOGIC8, 0, 0, al);
            break;
        }
        case 0xD6: cpu_set_al(flag_cf() ? 0xFF : 0); break; // SALC
        case 0xD7: cpu_set_al(rd8(data_seg(), static_cast<u16>(cpu.BX + cpu_al()))); break;
        case 0xD8:
        case 0xD9:
        case 0xDA:
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF: {
            ea_t e; // no coprocessor: the escape's operand is decoded and ignored
            decode(e);
            break;
        }
        // ----- loops and jumps
        case 0xE0:
        case 0xE1:
        case 0xE2: {
            const i8 d = static_cast<i8>(FETCH8());
            // CX is counted down before the test and without touching the flags. Starting from 0
            // it wraps to FFFFh, so such a loop runs 65536 times.
            --cpu.CX;
            bool take = cpu.CX != 0;
            if (take && op == 0xE1) take = flag_zf();
            if (take && op == 0xE0) take = !flag_zf();
            if (take) {
                ip = static_cast<u16>(ip + d);
                // Counts for forward targets too, unlike jump_rel, because every taken loop
                // instruction is a poll point.
                COUNT_POLL();
            }
            break;
        }
        case 0xE3: {
            const i8 d = static_cast<i8>(FETCH8());
            if (cpu.CX == 0) ip = static_cast<u16>(ip + d);
            break;
        }
        case 0xE4: {
            const u8 port = FETCH8();
            SYNC_OUT();
            cpu_set_al(interp_hooks.in(port));
            SYNC_IN();
            break;
        }
        case 0xE5: {
            const u8 port = FETCH8();
            SYNC_OUT();
            // A word access is made of two byte accesses, the low byte at the port and then the
            // high byte at the next one. Separate statements keep that order.
            const u8 lo = interp_hooks.in(port);
            const u8 hi = interp_hooks.in(static_cast<u16>(port + 1));
            cpu.AX = static_cast<u16>(lo | (hi << 8));
            SYNC_IN();
            break;
        }
        case 0xE6: {
            const u8 port = FETCH8();
            SYNC_OUT();
            interp_hooks.out(port, cpu_al());
            SYNC_IN();
            break;
        }
        case 0xE7: {
            const u8 port = FETCH8();
            SYNC_OUT();
            interp_hooks.out(port, cpu_al());
            interp_hooks.out(static_cast<u16>(port + 1), cpu_ah());
            SYNC_IN();
            break;
        }
        case 0xEC:
            SYNC_OUT();
            cpu_set_al(interp_hooks.in(cpu.DX));
            SYNC_IN();
            break;
        case 0xED: {
            SYNC_OUT();
            // Kept in a local so that both accesses use the same base port, whatever the hook does
            // with the registers.
            const u16 port = cpu.DX;
            const u8 lo = interp_hooks.in(port);
            const u8 hi = interp_hooks.in(static_cast<u16>(port + 1));
            cpu.AX = static_cast<u16>(lo | (hi << 8));
            SYNC_IN();
            break;
        }
        case 0xEE:
            SYNC_OUT();
            interp_hooks.out(cpu.DX, cpu_al());
            SYNC_IN();
            break;
        case 0xEF: {
            SYNC_OUT();
            const u16 port = cpu.DX;
            interp_hooks.out(port, cpu_al());
            interp_hooks.out(static_cast<u16>(port + 1), cpu_ah());
            SYNC_IN();
            break;
        }
        case 0xE8: {
            const u16 d = fetch16();
            // The return address is the ip behind the operand. The target is relative to the same
            // ip and wraps within the segment: 0010h + FFF0h gives 0000h.
            push16(ip);
            const u16 target = static_cast<u16>(ip + d);
            TRANSFER(do_call(rs, cs, target, false));
            break;
        }
        case 0xE9: {
            const i16 d = static_cast<i16>(fetch16());
            jump_rel(d);
            break;
        }
        case 0xEA: {
            const u16 off = fetch16();
            const u16 seg = fetch16();
            TRANSFER(do_far_jump(rs, seg, off));
            break;
        }
        case 0xEB: {
            const i8 d = static_cast<i8>(FETCH8());
            jump_rel(d);
            break;
        }
        case 0xF4: COUNT_POLL(); break; // HLT never waits
        case 0xF5: {
            const u16 w = cpu_flags();
            flags_set_word(static_cast<u16>(w ^ FLAG_CF));
            break;
        }
        case 0xF8: cpu_set_carry(0); break;
        case 0xF9: cpu_set_carry(1); break;
        case 0xFA: cpu.flags.IF = 0; break;
        case 0xFB: cpu.flags.IF = 1; break;
        case 0xFC: cpu.flags.DF = 0; break;
        case 0xFD: cpu.flags.DF = 1; break;
        // ----- group 3
        case 0xF6: {
            ea_t e;
            decode(e);
            const u8 v = get8(e);
            switch (e.reg) {
            case 0:
            // Only the TEST forms have an immediate, so it is fetched inside this case and not for
            // the whole group.
            case 1: set_flags(FLAGS_LOGIC8, 0, 0, static_cast<u32>(v & FETCH8())); break;
            case 2: put8(e, static_cast<u8>(~v)); break;
            case 3: {
                // Recorded as 0 - v, which gives the right flags by itself: CF is set unless v is
                // 0, and OF only for 80h, the one byte that is its own negative apart from 0.
                const u32 r = 0u - v;
                set_flags(FLAGS_SUB8, 0, v, r);
                put8(e, static_cast<u8>(r));
                break;
            }
            case 4: {
                cpu.AX = static_cast<u16>(cpu_al() * v);
                // For MUL, CF and OF tell that the upper half is in use: 20h x 10h = 200h sets
                // both.
                const bool hi = cpu_ah() != 0;
                set_stored(FLAGS_STORED8, hi, hi, cpu_al());
                break;
            }
            case 5: {
                const i32 p = static_cast<i8>(cpu_al()) * static_cast<i8>(v);
                cpu.AX = static_cast<u16>(p);
                // For IMUL the test is whether AL alone, taken as signed, still holds the product.
                // 64 x 2 = 128 sets both flags though AH is 0, while -2 x 3 = -6 clears them
                // though AH is FFh.
                const bool over = p != static_cast<i8>(p);
                set_stored(FLAGS_STORED8, over, over, cpu_al());
                break;
            }
            case 6: {
                // The zero test comes first and keeps the division from running. 0200h / 02h is
                // refused as well, since 100h does not fit in AL. The instruction itself changes
                // no register in either case.
                if (v == 0 || cpu.AX / v > 0xFF) {
                    INTERRUPT(0);
                    break;
                }
                const u16 ax = cpu.AX;
                cpu.AX = static_cast<u16>(((ax % v) << 8) | (ax / v));
                break;
            }
            default: {
                const i32 d = static_cast<i16>(cpu.AX);
                const i32 s = static_cast<i8>(v);
                if (s == 0 || d / s > 127 || d / s < -128) {
                    INTERRUPT(0);
                    break;
                }
                // C++ division rounds toward zero and gives the remainder the sign of the
                // dividend, the same as IDIV: -7 / 2 is -3 with remainder -1, so AX becomes FFFDh.
                const i32 q = d / s, r = d % s;
                cpu.AX = static_cast<u16>(((r & 0xFF) << 8) | (q & 0xFF));
                break;
            }
            }
            break;
        }
        case 0xF7: {
            ea_t e;
            decode(e);
            const u16 v = get16(e);
            switch (e.reg) {
            case 0:
            case 1: set_flags(FLAGS_LOGIC16, 0, 0, static_cast<u32>(v & fetch16())); break;
            case 2: put16(e, static_cast<u16>(~v)); break;
            case 3: {
                const u32 r = 0u - v;
                set_flags(FLAGS_SUB16, 0, v, r);
                put16(e, static_cast<u16>(r));
                break;
            }
            case 4: {
                const u32 p = static_cast<u32>(cpu.AX) * v;
                cpu.AX = static_cast<u16>(p);
                cpu.DX = static_cast<u16>(p >> 16);
                const bool hi = cpu.DX != 0;
                set_stored(FLAGS_STORED16, hi, hi, cpu.AX);
                break;
            }
            case 5: {
                const i32 p = static_cast<i16>(cpu.AX) * static_cast<i16>(v);
                cpu.AX = static_cast<u16>(p);
                cpu.DX = static_cast<u16>(static_cast<u32>(p) >> 16);
                const bool over = p != static_cast<i16>(p);
                set_stored(FLAGS_STORED16, over, over, cpu.AX);
                break;
            }
            case 6: {
                const u32 d = (static_cast<u32>(cpu.DX) << 16) | cpu.AX;
                if (v == 0 || d / v > 0xFFFF) {
                    INTERRUPT(0);
                    break;
                }
                cpu.AX = static_cast<u16>(d / v);
                cpu.DX = static_cast<u16>(d % v);
                break;
            }
            default: {
                // Done in 64 bits because 80000000h / -1 does not fit in 32, where the division
                // would be undefined in C++. Here it gives a quotient above 32767 and so interrupt
                // 0.
                const std::int64_t d = static_cast<i32>((static_cast<u32>(cpu.DX) << 16) | cpu.AX);
                const std::int64_t s = static_cast<i16>(v);
                if (s == 0 || d / s > 32767 || d / s < -32768) {
                    INTERRUPT(0);
                    break;
                }
                cpu.AX = static_cast<u16>(d / s);
                cpu.DX = static_cast<u16>(d % s);
                break;
            }
            }
            break;
        }
        // ----- group 4/5
        case 0xFE:
        case 0xFF: {
            ea_t e;
            decode(e);
            if (e.reg == 7) UNKNOWN(op);
            // Only INC and DEC have a byte form here; the other operations go on to the switch
            // below.
            if (op == 0xFE && e.reg < 2) {
                const u8 old = get8(e);
                const u8 r = static_cast<u8>(e.reg == 0 ? old + 1 : old - 1);
                put8(e, r);
                flags_incdec(e.reg == 0 ? FLAGS_INC8 : FLAGS_DEC8, old, r);
                break;
            }
            switch (e.reg) {
            case 0:
            case 1: {
                const u16 old = get16(e);
                const u16 r = static_cast<u16>(e.reg == 0 ? old + 1 : old - 1);
                put16(e, r);
                flags_incdec(e.reg == 0 ? FLAGS_INC16 : FLAGS_DEC16, old, r);
                break;
            }
            case 2: {
                // The target is read before the push, since the push moves SP, which may be the
                // operand, and writes memory where the operand could lie.
                const u16 target = get16(e);
                push16(ip);
                TRANSFER(do_call(rs, cs, target, false));
                break;
            }
            case 3: {
                // The far forms read a segment:offset pair from memory, which a register operand
                // cannot supply.
                if (e.mod == 3) UNKNOWN(op);
                const u16 off = rd16(e.seg, e.off);
                const u16 seg = rd16(e.seg, static_cast<u16>(e.off + 2));
                push16(cs);
                push16(ip);
                // The last argument permits the hand-over to a BIOS stub; the direct far call 9Ah
                // does not pass it.
                TRANSFER(do_call(rs, seg, off, true, true));
                break;
            }
            // No poll is counted here, whichever way the jump goes; a loop closed only by such
            // jumps is caught by the backstop.
            case 4: ip = get16(e); break;
            case 5: {
                if (e.mod == 3) UNKNOWN(op);
                const u16 off = rd16(e.seg, e.off);
                const u16 seg = rd16(e.seg, static_cast<u16>(e.off + 2));
                TRANSFER(do_far_jump(rs, seg, off));
                break;
            }
            default: push16(get16(e)); break;
            }
            break;
        }
        default: // 0Fh, 63h-67h, F1h
            UNKNOWN(op);
        }
        if constexpr (SINGLE) break;
    }
// Reached both by the jump out of TRANSFER and by the end of a single step. The last sync is what
// lets interp_step leave the next CS:IP in the globals and adds the remaining instructions to the
// count.
done:
    SYNC_OUT();
    return ended;

#undef FETCH8
#undef SYNC_OUT
#undef SYNC_IN
#undef CHECK_LIMIT
#undef COUNT_POLL
#undef UNKNOWN
#undef TRANSFER
#undef INTERRUPT
}

} // namespace
