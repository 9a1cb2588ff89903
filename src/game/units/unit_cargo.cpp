/*
 * Keeps a carrier's holds as a packed list: slots 0 to holds used - 1 are in use, and new cargo
 * goes in at the end. Topping up changes amounts only, opening a slot raises the count, and
 * unloading moves the later slots down and lowers it. A successful find or unload also leaves an
 * amount in the shared word UNIT_CARGO_AMOUNT_FOUND, which the next one overwrites, so a caller
 * has to read it before then.
 */
#include "unit_cargo.h"

#include "glue_unit_cargo.h"
#include "names.h"
#include "unit.h"

namespace {

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

u8 holds(i16 unit) {
    return unit_type_record_holds(unit_type(w(unit)));
}

} // namespace

i16 unit_cargo_type(i16 unit, i16 slot) {
    if (slot < 0 || slot >= unit_holds_used(w(unit))) return -1;
    return unit_hold_cargo(w(unit), static_cast<u16>(slot));
}

u16 unit_cargo_amount(i16 unit, i16 slot) {
    return unit_hold_amount(w(unit), static_cast<u16>(slot));
}

i16 unit_find_cargo(i16 unit, u16 cargo) {
    const u8 used = unit_holds_used(w(unit));
    for (u16 s = 0; s < used; ++s) {
        // The whole cargo word must equal the slot's nibble (its high byte 0).
        if (cargo == unit_hold_cargo(w(unit), s)) {
            ds_write16(UNIT_CARGO_AMOUNT_FOUND, unit_hold_amount(w(unit), s));
            return static_cast<i16>(s);
        }
    }
    return -1;
}

i16 unit_cargo_room(i16 unit, u16 cargo, u16 room_word) {
    const u8 used = unit_holds_used(w(unit));
    // Partly filled slots count only when no hold is free: two free holds give 2 and a room of
    // 200, whatever the slots contain. With none free, slots of this cargo at 60 and 90 give 2 and
    // a room of 50.
    const i16 free_holds = static_cast<i16>(holds(unit) - used);
    ds_write16(room_word, static_cast<u16>(free_holds * 100));
    if (free_holds != 0) return free_holds;
    i16 counted = 0;
    for (u16 s = 0; s < used; ++s) {
        const u8 amount = unit_hold_amount(w(unit), s);
        if (unit_hold_cargo(w(unit), s) == cargo && amount < UNIT_HOLD_FULL) {
            ds_write16(room_word, static_cast<u16>(ds_read16(room_word) + UNIT_HOLD_FULL - amount));
            ++counted;
        }
    }
    return counted;
}

// Loading 250 with one slot of the cargo at 40 adds 60 there, then opens slots of 100 and 90 if
// two holds are free.
i16 unit_load_cargo(i16 unit, u16 cargo, u16 amount) {
    const u8 used = unit_holds_used(w(unit));
    for (u16 s = 0; s < used && amount != 0; ++s) {
        const u8 in_slot = unit_hold_amount(w(unit), s);
        if (unit_hold_cargo(w(unit), s) != cargo || in_slot == UNIT_HOLD_FULL) continue;
        const u16 added = amount < UNIT_HOLD_FULL - in_slot ? amount : UNIT_HOLD_FULL - in_slot;
        unit_set_hold_amount(w(unit), s, static_cast<u8>(in_slot + added));
        amount = static_cast<u16>(amount - added);
    }
    // Stays at holds used when topping up took the whole amount, so that result names no filled
    // slot.
    i16 result = used;
    // The rest opens new slots, a full hold each, while holds remain (a load above 100 in one
    // call must not put more than a hold into one slot).
    while (amount != 0) {
        const u8 now = unit_holds_used(w(unit));
        if (now >= holds(unit)) return now;
        const u16 part = amount < UNIT_HOLD_FULL ? amount : UNIT_HOLD_FULL;
        unit_set_hold_cargo(w(unit), now, static_cast<u8>(cargo));
        unit_set_hold_amount(w(unit), now, static_cast<u8>(part));
        unit_set_holds_used(w(unit), static_cast<u8>(now + 1));
        amount = static_cast<u16>(amount - part);
        result = now;
    }
    return result;
}

i16 unit_unload_hold(i16 unit, i16 slot) {
    const u8 used = unit_holds_used(w(unit));
    if (slot < 0 || slot >= used) return -1;
    ds_write16(UNIT_CARGO_AMOUNT_FOUND, unit_hold_amount(w(unit), static_cast<u16>(slot)));
    const i16 cargo = unit_hold_cargo(w(unit), static_cast<u16>(slot));
    // Going upward copies each slot before the next pass overwrites it. Type and amount must move
    // together.
    for (u16 s = static_cast<u16>(slot + 1); s < used; ++s) {
        unit_set_hold_cargo(w(unit), s - 1, unit_hold_cargo(w(unit), s));
        unit_set_hold_amount(w(unit), s - 1, unit_hold_amount(w(unit), s));
    }
    unit_set_holds_used(w(unit), static_cast<u8>(used - 1));
    return cargo;
}

void unit_set_cargo_type(i16 unit, i16 slot, u16 cargo) {
    unit_set_hold_cargo(w(unit), static_cast<u16>(slot), static_cast<u8>(cargo));
}

void unit_set_cargo_amount(i16 unit, i16 slot, u16 amount) {
    unit_set_hold_amount(w(unit), static_cast<u16>(slot), static_cast<u8>(amount));
}
