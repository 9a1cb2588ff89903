// The game's mouse module (see mouse.h for its variables).
#include "mouse.h"

#include "dispatch.h"
#include "glue_video_mode.h"
#include "host_cursor.h"
#include "pointer.h"
#include "renderer.h"
#include "surface.h"

namespace {

// Calls the mouse driver's function ax through int 33h. Arguments go into the other registers
// beforehand and results come back in them, so register values needed later must be saved first.
void driver_call(u16 ax) {
    cpu.AX = ax;
    cpu_interrupt(0x33);
}

// The registers a routine keeps around the pointer drawing it calls.
struct kept_registers {
    u16 ax, bx, cx, dx, si, di, ds, es;
};
kept_registers keep() {
    return {cpu.AX, cpu.BX, cpu.CX, cpu.DX, cpu.SI, cpu.DI, cpu.DS, cpu.ES};
}
void put_back(const kept_registers &k) {
    cpu.AX = k.ax;
    cpu.BX = k.bx;
    cpu.CX = k.cx;
    cpu.DX = k.dx;
    cpu.SI = k.si;
    cpu.DI = k.di;
    cpu.DS = k.ds;
    cpu.ES = k.es;
}

// Both values are in screen units: callers apply the coordinate shifts before they call.
void set_position(u16 x, u16 y) {
    ds_write16(MOUSE_X, x);
    ds_write16(MOUSE_Y, y);
}

// The event routine runs on a stack of its own in the data segment and keeps every register.
// False when it is already running (the move is then lost).
bool mouse_stack_enter() {
    // AX and DS go on the interrupted stack, the other registers on the handler's own. The saved
    // SP therefore points at these two, and mouse_stack_leave pops them last.
    cpu_push16(cpu.AX);
    cpu_push16(cpu.DS);
    cpu.DS = DATA_SEGMENT;
    if (ds_read8(MOUSE_HANDLER_BUSY)) {
        cpu.DS = cpu_pop16();
        cpu.AX = cpu_pop16();
        return false;
    }
    ds_write8(MOUSE_HANDLER_BUSY, 1);
    ds_write16(MOUSE_HANDLER_SAVED_SS, cpu.SS);
    ds_write16(MOUSE_HANDLER_SAVED_SP, cpu.SP);
    cpu.SS = DATA_SEGMENT;
    cpu.SP = MOUSE_HANDLER_STACK_TOP;
    cpu_push16(cpu.BX);
    cpu_push16(cpu.CX);
    cpu_push16(cpu.DX);
    cpu_push16(cpu.ES);
    cpu_push16(cpu.SI);
    cpu_push16(cpu.DI);
    cpu_push16(cpu.BP);
    cpu_push16(cpu.DS);
    // The flags are pushed before DF is cleared, so the interrupted code gets its own direction
    // back. Flags held as an explicit word need the bit cleared there as well.
    cpu_push16(cpu_flags());
    cpu.flags.DF = 0;
    if (cpu.flags.kind == FLAGS_EXPLICIT)
        cpu.flags.flags_word = static_cast<u16>(cpu.flags.flags_word & ~FLAG_DF);
    return true;
}

// Pops in the exact reverse of mouse_stack_enter's pushes; a change to one needs the same change
// in the other. It may run only after an enter that returned true.
void mouse_stack_leave() {
    flags_set_word(cpu_pop16());
    cpu.DS = cpu_pop16();
    cpu.BP = cpu_pop16();
    cpu.DI = cpu_pop16();
    cpu.SI = cpu_pop16();
    cpu.ES = cpu_pop16();
    cpu.DX = cpu_pop16();
    cpu.CX = cpu_pop16();
    cpu.BX = cpu_pop16();
    cpu.SS = ds_read16(MOUSE_HANDLER_SAVED_SS);
    cpu.SP = ds_read16(MOUSE_HANDLER_SAVED_SP);
    // The busy flag falls only after SS:SP is back on the interrupted stack, so a new event cannot
    // overwrite a handler stack still in use. This is a word write, so the byte after the flag is
    // zeroed too.
    ds_write16(MOUSE_HANDLER_BUSY, 0);
    cpu.DS = cpu_pop16();
    cpu.AX = cpu_pop16();
}

// The erase runs while MOUSE_X and MOUSE_Y still hold the old place, the draw once they hold the
// new one.
void erase_move_draw(u16 x, u16 y) {
    mouse_pointer_erase();
    set_position(x, y);
    mouse_pointer_draw();
}

} // namespace

// Undoes one mouse_pointer_hide. The count is 0 when the pointer shows and runs down from 0xFF
// when hidden: two hides give 0xFF and 0xFE, and only the second unhide draws. Calls beyond that
// change nothing while the game draws the pointer.
void mouse_pointer_unhide() {
    const u8 count = mouse_hide_count();
    if (mouse_game_draws_pointer()) {
        if (count == 0) return;
        if (count == 0xFF) {
            const kept_registers k = keep();
            // Drawn while the count is still 0xFF: until it becomes 0, mouse_driver_callback only
            // stores positions and does no drawing of its own.
            mouse_pointer_draw();
            put_back(k);
            ds_write8(POINTER_HIDE_COUNT, 0);
            return;
        }
        ds_write8(POINTER_HIDE_COUNT, static_cast<u8>(count + 1));
        return;
    }
    if (ds_read16(MOUSE_DRIVER_PRESENT)) {
        driver_call(1);
        const u8 before = mouse_hide_count();
        if (before) ds_write8(POINTER_HIDE_COUNT, static_cast<u8>(before + 1));
        cpu_set_al(before);
        return;
    }
    ds_write8(POINTER_HIDE_COUNT, cpu_al());
}

void mouse_pointer_hide() {
    const u8 count = mouse_hide_count();
    if (mouse_game_draws_pointer()) {
        // The count is lowered before the erase, so a movement call from here on no longer draws
        // the pointer. Only the step from 0 to 0xFF erases; deeper hides just count.
        ds_write8(POINTER_HIDE_COUNT, static_cast<u8>(count - 1));
        if (count == 0) {
            const kept_registers k = keep();
            mouse_pointer_erase();
            put_back(k);
        }
        return;
    }
    if (ds_read16(MOUSE_DRIVER_PRESENT)) {
        driver_call(2);
        ds_write8(POINTER_HIDE_COUNT, static_cast<u8>(mouse_hide_count() - 1));
    }
}

// Sets the video mode, looks for a mouse driver and prepares the pointer for that mode. With use 0
// it returns 0 even when a driver answered, because MOUSE_DRIVER_PRESENT was cleared above and is
// not set until later.
u16 mouse_initialize(u16 use, u16 mode) {
    call_video_set_mode(mode, 0);
    renderer_current->place_pointer(0, 0, 0, 0, nullptr);
    dos_surface_write(DATA_SEGMENT, POINTER_SURFACE, {16, 16, POINTER_IMAGE, DATA_SEGMENT});
    ds_write16(MOUSE_VIDEO_MODE, mode);
    ds_write16(MOUSE_DRIVER_PRESENT, 0);
    ds_write16(GAME_DRAWS_POINTER, 0);
    mouse_note_data_segment(DATA_SEGMENT);

    // A driver is there when the int 33h vector is set and does not point at an IRET.
    u16 present = 0;
    // DOS function 35h returns the vector of interrupt 33h in ES:BX.
    cpu.AX = 0x3533;
    cpu_interrupt(0x21);
    const u16 vector_segment = cpu.ES, vector_offset = cpu.BX;
    if ((vector_segment || vector_offset) && mem_read8(vector_segment, vector_offset) != 0xCF) {
        driver_call(0);
        // The driver's reset answers 0xFFFF in AX when a mouse is installed; otherwise present
        // stays 0.
        if (cpu.AX == 0xFFFF) {
            cpu.CX = 8; // mickeys per 8 pixels
            cpu.DX = 24;
            driver_call(0x0F);
            // Wait until every button is up (bounded).
            for (u32 tries = 0; tries < 65535; ++tries) {
                driver_call(3);
                if (cpu.BX == 0) break;
            }
            present = 0xFFFF;
        }
    }
    if (!use) return ds_read16(MOUSE_DRIVER_PRESENT);

    ds_write16(MOUSE_DRIVER_PRESENT, present);
    // Starts out hidden once, so the first mouse_pointer_unhide shows the pointer.
    ds_write8(POINTER_HIDE_COUNT, 0xFF);
    ds_write8(POINTER_HOLD, 0);
    ds_write8(MOUSE_SET_UP, 1);
    ds_write8(POINTER_X_SHIFT, 0);
    ds_write8(POINTER_Y_SHIFT, 0);
    ds_write16(GAME_DRAWS_POINTER, 0xFFFF);
    ds_write16(MOUSE_EXTRA_BUTTONS, 0);
    set_position(160, 100);
    if (mode == 0x13) {
        // In this 320-pixel mode the driver counts x from 0 to 639, so one shift gives the pixel:
        // 400 becomes 200. A nonzero POINTER_NO_X_HALVING keeps x as reported.
        if (ds_read16(POINTER_NO_X_HALVING) == 0) ds_write8(POINTER_X_SHIFT, 1);
        ds_write16(POINTER_VECTOR_ERASE, MODE13_ERASE);
        ds_write16(POINTER_VECTOR_DRAW, MODE13_DRAW);
        ds_write16(POINTER_VECTOR_MERGE, MODE13_MERGE);
        ds_write16(POINTER_VECTOR_COPY_ROWS, MODE13_COPY_ROWS);
        ds_write16(POINTER_VECTOR_REDRAW, MODE13_REDRAW);
        if (present) {
            cpu.CX = 1; // call on movement
            cpu.ES = MOUSE_CODE_SEGMENT;
            cpu.DX = MOUSE_DRIVER_CALLBACK_OFFSET;
            driver_call(0x14);
        }
    } else {
        ds_write16(GAME_DRAWS_POINTER, 0); // the driver's own pointer is used
        if (mode <= 3 || mode == 7) {
            // The driver counts 8 units to a character cell, so x = 320 becomes column 40.
            ds_write8(POINTER_X_SHIFT, 3); // character cells
            ds_write8(POINTER_Y_SHIFT, 3);
        } else if (mode == 4) {
            ds_write8(POINTER_X_SHIFT, 1);
        }
    }
    return ds_read16(MOUSE_DRIVER_PRESENT);
}

// Only the low four bits count, which keeps the hot spot inside the 16 by 16 pointer; 16 wraps to
// 0. The results go back in two registers, x as the return value and y in BX.
u16 mouse_pointer_set_hot_spot(u16 x, u16 y) {
    ds_write16(POINTER_HOT_X, x & 15);
    ds_write16(POINTER_HOT_Y, y & 15);
    cpu.BX = y & 15;
    return x & 15;
}

// Takes the driver's movement calls. During a hold only the latest move is kept, unshifted,
// because mouse_event_handler applies the shift on replay. Otherwise the hide count decides: 0
// redraws, POINTER_REPLAYING drops the move, and other values just store the position.
void mouse_driver_callback(u16 x, u16 y) {
    if (!mouse_stack_enter()) return;
    if (ds_read8(POINTER_HOLD)) {
        ds_write8(POINTER_MOVE_PENDING, 0xFF);
        ds_write16(POINTER_PENDING_X, x);
        ds_write16(POINTER_PENDING_Y, y);
    } else {
        const u16 px = static_cast<u16>(x >> ds_read8(POINTER_X_SHIFT));
        const u8 count = mouse_hide_count();
        if (count == 0)
            erase_move_draw(px, y);
        else if (count != POINTER_REPLAYING)
            set_position(px, y);
    }
    mouse_stack_leave();
}

// Moves the pointer without looking at the hide count, so the caller must know that it is showing;
// mouse_pointer_release checks for a count of 0 first.
void mouse_event_handler(u16 x, u16 y) {
    if (!mouse_stack_enter()) return;
    erase_move_draw(static_cast<u16>(x >> ds_read8(POINTER_X_SHIFT)), y);
    mouse_stack_leave();
}

void mouse_pointer_hold() {
    // The word write sets the hold byte to 0xFF and clears the pending byte after it in one go, so
    // a move kept from an earlier hold is not replayed.
    if (mouse_game_draws_pointer()) ds_write16(POINTER_HOLD, 0x00FF);
}

void mouse_pointer_hold_if_drawn() {
    if (mouse_game_draws_pointer() && mouse_hide_count() == 0) mouse_pointer_hold();
}

// Ends a hold and replays the move kept during it, if the pointer is showing; with the pointer
// hidden that move is not applied.
void mouse_pointer_release() {
    if (!mouse_game_draws_pointer()) return;
    const u8 count = mouse_hide_count();
    cpu_set_bl(count);
    // Set before the hold is lifted: a movement call arriving between the two would otherwise
    // redraw the pointer in the middle of the replay. The real count comes back at the end.
    ds_write8(POINTER_HIDE_COUNT, POINTER_REPLAYING);
    cpu.CX = ds_read16(POINTER_PENDING_X);
    cpu.DX = ds_read16(POINTER_PENDING_Y);
    ds_write8(POINTER_HOLD, 0);
    // The pending byte is cleared by the next hold, so a second release replays the same move.
    if (ds_read8(POINTER_MOVE_PENDING) && count == 0) mouse_event_handler(cpu.CX, cpu.DX);
    ds_write8(POINTER_HIDE_COUNT, count);
}

// Leaves the scaled position in CX and DX for mouse_state. It is stored only when the driver draws
// the pointer; otherwise MOUSE_X and MOUSE_Y must stay where the pointer was last drawn.
void mouse_store_position(u16 x, u16 y) {
    cpu.CX = static_cast<u16>(x >> ds_read8(POINTER_X_SHIFT));
    cpu.DX = static_cast<u16>(y >> ds_read8(POINTER_Y_SHIFT));
    if (!mouse_game_draws_pointer()) set_position(cpu.CX, cpu.DX);
}

// Writes the position to the data segment offsets px and py and returns the button bits, with
// MOUSE_EXTRA_BUTTONS merged in. Without a driver only those extra bits can be set.
u16 mouse_state(u16 px, u16 py) {
    cpu.BX = 0;
    const bool drawn = mouse_game_draws_pointer();
    if (drawn) {
        cpu.CX = ds_read16(MOUSE_X);
        cpu.DX = ds_read16(MOUSE_Y);
    }
    if (ds_read16(MOUSE_DRIVER_PRESENT)) {
        // The driver call and mouse_store_position overwrite CX and DX, so the drawn pointer's
        // position is kept aside and wins over the driver's.
        const u16 cx = cpu.CX, dx = cpu.DX;
        driver_call(3);
        mouse_store_position(cpu.CX, cpu.DX);
        if (drawn) {
            cpu.CX = cx;
            cpu.DX = dx;
        }
    }
    ds_write16(px, cpu.CX);
    ds_write16(py, cpu.DX);
    return static_cast<u16>(cpu.BX | ds_read16(MOUSE_EXTRA_BUTTONS));
}

// Tests the INPUT_MOUSE_X and INPUT_MOUSE_Y pair, not the MOUSE_X and MOUSE_Y that the movement
// handler changes. Both edges count: x = 10 and width = 5 cover 10 to 14, and a width or height of
// 0 matches nothing.
u16 mouse_in_rectangle(u16 x, u16 y, u16 width, u16 height) {
    const i16 mx = static_cast<i16>(ds_read16(INPUT_MOUSE_X));
    const i16 my = static_cast<i16>(ds_read16(INPUT_MOUSE_Y));
    const i16 right = static_cast<i16>(x + width - 1), bottom = static_cast<i16>(y + height - 1);
    return static_cast<i16>(x) <= mx && mx <= right && static_cast<i16>(y) <= my && my <= bottom;
}

// Takes corners instead of a size, both inclusive and compared as signed. CX is left holding the
// mouse's x; BX gets y only when x lies within the bounds.
u16 mouse_within_bounds(u16 x1, u16 y1, u16 x2, u16 y2) {
    const i16 mx = static_cast<i16>(ds_read16(INPUT_MOUSE_X));
    const i16 my = static_cast<i16>(ds_read16(INPUT_MOUSE_Y));
    cpu.CX = static_cast<u16>(mx);
    if (mx < static_cast<i16>(x1) || mx > static_cast<i16>(x2)) return 0;
    cpu.BX = static_cast<u16>(my);
    return static_cast<i16>(y1) <= my && my <= static_cast<i16>(y2);
}
