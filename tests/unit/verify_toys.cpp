// The C twins of the verifier tests' x86 routines.
#include "verify_toys.h"

#include "dispatch.h"
#include "ems.h"
#include "glue_verify_toys.h"
#include "poll.h"
#include "ports.h"
#include "sound_chips.h"
#include "verify.h"

// Does small pieces of work on the shared emulated machine, through its registers, memory, ports
// and interrupts, so that a verifier has known results to compare. Each function first counts its
// call in vt_log, and some also leave there what they saw on entry or got back from DOS. The
// routines that borrow DS for a DOS call put it back before they return.
vt_log_record vt_log;

u16 vt_agree(u16 a) {
    ++vt_log.calls;
    vt_log.compared = verify_compared_name();
    // The x86 code keeps AAAAh in its frame at SP - 4; the twin leaves another word there.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP - 4), 0xBBBB);
    cpu.BX = 0x2222;
    mem_write16(VT_DATA_SEGMENT, VT_SUM, static_cast<u16>(mem_read16(VT_DATA_SEGMENT, VT_SUM) + a));
    return static_cast<u16>(2 * a + 1);
}

u16 vt_ax(u16 a) {
    ++vt_log.calls;
    return static_cast<u16>(a + 2);
}

void vt_memory() {
    ++vt_log.calls;
    mem_write8(VT_DATA_SEGMENT, VT_BYTE, 0x22);
}

void vt_port() {
    ++vt_log.calls;
    vt_log.opl_index_at_start = opl_index;
    port_out(0x389, 0x01);
}

void vt_dos() {
    ++vt_log.calls;
    // DOS takes the file name from DS:DX, so DS points at the strings for the call; the caller's
    // value is kept here and restored last.
    const u16 ds = cpu.DS;
    cpu.DS = VT_CODE_SEGMENT;
    cpu.DX = VT_NAME_B;
    cpu.AX = 0x3D00;
    cpu_interrupt(0x21);
    vt_log.dos_ax = cpu.AX;
    vt_log.dos_carry = (cpu_flags() & FLAG_CF) ? 1 : 0;
    cpu.DS = ds;
}

u16 vt_read(u16 handle) {
    ++vt_log.calls;
    const u16 ds = cpu.DS;
    cpu.DS = VT_DATA_SEGMENT;
    cpu.BX = handle;
    cpu.CX = 8;
    cpu.DX = VT_C_BUFFER;
    cpu.AX = 0x3F00;
    cpu_interrupt(0x21);
    mem_copy(VT_DATA_SEGMENT, VT_X86_BUFFER, VT_DATA_SEGMENT, VT_C_BUFFER, 8);
    // The copy moves 8 bytes however few were read; clearing the source leaves the data at
    // 3000:0100 alone.
    mem_fill(VT_DATA_SEGMENT, VT_C_BUFFER, 0, 8);
    cpu.DS = ds;
    return cpu.AX;
}

u16 vt_write(u16 handle) {
    ++vt_log.calls;
    const u16 ds = cpu.DS;
    cpu.DS = VT_CODE_SEGMENT;
    cpu.BX = handle;
    cpu.CX = 5;
    cpu.DX = VT_HELLO;
    cpu.AX = 0x4000;
    cpu_interrupt(0x21);
    cpu.DS = ds;
    return cpu.AX;
}

u16 vt_ems(u16 handle, u16 value) {
    ++vt_log.calls;
    const u8 *page0 = ems_logical_page(handle, 0);
    // EEh marks a handle without a page 0.
    vt_log.ems_page0_at_start = page0 ? page0[0] : 0xEE;
    // With value 5 and skew 1, both the byte written and the result are 6.
    const u16 v = static_cast<u16>(value + vt_log.skew);
    cpu.AX = 0x4400;
    cpu.BX = 0;
    cpu.DX = handle;
    cpu_interrupt(0x67);
    mem_write8(EMS_FRAME_SEGMENT, 0, static_cast<u8>(v));
    cpu.AX = 0x4400;
    cpu.BX = 1;
    cpu.DX = handle;
    cpu_interrupt(0x67);
    return v;
}

u8 vt_byte(u16 a) {
    ++vt_log.calls;
    cpu.AX = 0xFF00;
    return static_cast<u8>(a + 1);
}

u16 vt_nested(u16 a) {
    ++vt_log.calls;
    return call_vt_ax(a);
}

void vt_polls() {
    ++vt_log.calls;
    machine_poll_count();
}
