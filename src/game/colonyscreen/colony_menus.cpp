/*
 * Runs the colony screen's option menus for carriers and other units and the custom house dialog,
 * and copies table strings in capitals. Both unit menus find their unit, prepare a text for the
 * title and hand over to one shared routine, which reads the option lines, leaves out those that
 * do not apply and returns the chosen number. The caller then changes the unit's orders, place or
 * cargo. Text buffers lie on the emulated stack, and a holder slot there keeps track of the
 * message box so that it is freed on each way out.
 */
#include "colony_menus.h"

#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "game_header.h"
#include "glue_colonist.h"
#include "glue_colony_cargo.h"
#include "glue_colony_menus.h"
#include "glue_colony_screen.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_text.h"
#include "glue_production.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "unit.h"

#include <array>

namespace {

constexpr u16 FIRST_ON_TILE = 0x8D78;
constexpr u16 SELECTED_UNIT = 0x5392;
constexpr u16 TYPE_JOB = 0x030E; // i8 per unit type: its job when it joins, negative none
constexpr u8 TYPE_TREASURE = 10, TYPE_WAGON_TRAIN = 12;
constexpr u16 FORTIFY_SOUND = 88;
constexpr u16 BOX_FLAGS = 0x03;
constexpr u16 LINE_SPACE = 256; // a line expands here first, then is cut to the menu's buffer

// Yields the string table number of the type's name, not a text; the message code takes it as
// such.
u16 unit_name(i16 unit) {
    return ds_read16(static_cast<u16>(UNIT_TYPE_RECORDS +
                                      UNIT_TYPE_RECORD_SIZE * unit_type(static_cast<u16>(unit)) +
                                      UNIT_TYPE_NAME));
}
// Copies the text at SS:from into the buffer, cut to the buffer with its NUL.
void copy_bounded(u16 to, u16 from, u16 size) {
    u16 i = 0;
    for (; i + 1 < size; ++i) {
        const u8 c = mem_read8(cpu.SS, static_cast<u16>(from + i));
        if (c == 0) break;
        mem_write8(cpu.SS, static_cast<u16>(to + i), c);
    }
    mem_write8(cpu.SS, static_cast<u16>(to + i), 0);
}
// Clearing the slot after the release makes a second call harmless. The menus rely on this: the
// shared routine frees after a choice, and its caller frees again to cover the early returns.
void free_held(far_pointer holder) {
    const far_pointer box = mem_read_far(far_segment(holder), far_offset(holder));
    if (!far_is_null(box)) call_memory_free(box);
    mem_write_far(far_segment(holder), far_offset(holder), 0);
}
bool orders_allow_fortify(u8 orders) {
    return orders != UNIT_ORDERS_FORTIFY && orders != UNIT_ORDERS_FORTIFIED;
}

using option_test = u16 (*)(i16 unit, i16 option);
// The order must match the values of CS_OPTIONS_SHIP and CS_OPTIONS_UNIT, which index this table.
constexpr std::array<option_test, 2> OPTION_TESTS = {
    call_colony_screen_ship_option_available, // CS_OPTIONS_SHIP
    call_colony_screen_unit_option_available, // CS_OPTIONS_UNIT
};

} // namespace

// Option numbers are the line numbers of the ship section, counted from 1. The result has to be
// exactly 1 for a line to appear, since the menu compares with 1; numbers without a rule are
// offered at all times.
u16 colony_screen_ship_option_available(i16 unit, i16 option) {
    const u16 u = static_cast<u16>(unit);
    switch (option) {
    // A carrier at index 0 is already in front, so moving it there is not offered.
    case 1: return cs_word(CS_CARRIER) > 0 ? 1 : 0;
    case 2: return unit_orders(u) != UNIT_ORDERS_NONE ? 1 : 0;
    case 3: return unit_orders(u) != UNIT_ORDERS_SENTRY ? 1 : 0;
    case 4: return orders_allow_fortify(unit_orders(u)) && unit_type(u) != TYPE_WAGON_TRAIN;
    case 5: return unit_holds_used(u) != 0 ? 1 : 0;
    default: return 1;
    }
}

u16 colony_screen_unit_option_available(i16 unit, i16 option) {
    const u16 u = static_cast<u16>(unit);
    switch (option) {
    // The unit that leads the tile's stack is already in front, so it does not get this option.
    case 1: return unit != cs_word(FIRST_ON_TILE) ? 1 : 0;
    case 2: return unit_orders(u) != UNIT_ORDERS_NONE ? 1 : 0;
    case 3: return unit_orders(u) != UNIT_ORDERS_SENTRY ? 1 : 0;
    case 4: return orders_allow_fortify(unit_orders(u)) ? 1 : 0;
    default: return 1;
    }
}

// Builds and runs an option box and returns the chosen line number, or 0 if the box or its option
// section cannot be opened. The buffer carries the title's extra text on entry and is overwritten
// by the option lines, so the caller must not use that text afterwards.
i16 colony_screen_options_menu(i16 unit, u16 buffer, u16 title, u16 options, i16 count, u16 test,
                               far_pointer holder) {
    call_message_set_string(1, far_make(cpu.SS, buffer));
    const far_pointer box = call_message_load(title, MESSAGE_FILE_GAME, 0);
    // The box is stored before any further step can fail, so that the caller can free it when the
    // section does not open.
    mem_write_far(far_segment(holder), far_offset(holder), box);
    if (far_is_null(box)) return 0;
    message_set_word(box, MESSAGE_FLAGS, static_cast<u16>(message_flags(box) | BOX_FLAGS));
    if (call_text_file_open_section(MESSAGE_FILE_GAME, options) != 0) return 0;
    call_message_add_icon(box, ds_read_far(ICONS_SHEET), static_cast<u16>(unit), 0, 0);
    // The remainder keeps the index within the table whatever number is passed.
    const option_test available = OPTION_TESTS[test % OPTION_TESTS.size()];
    stack_frame line(LINE_SPACE);
    for (i16 i = 1; i <= count; ++i) {
        const far_pointer read = call_text_file_read_line();
        if (far_is_null(read)) break;
        // Expansion goes to the larger line buffer first, because a placeholder can make the line
        // longer than the menu's buffer.
        call_message_expand_text(far_offset(read), line.at());
        copy_bounded(buffer, line.at(), CS_MENU_BUFFER);
        // A line that does not apply is still read and counted, so the others keep their numbers:
        // with option 2 left out, the third line still returns 3 and the callers' switches stay
        // valid.
        if (available(unit, i) == 1)
            call_message_add_element(box, far_make(cpu.SS, buffer), static_cast<u16>(i));
    }
    const i16 choice = static_cast<i16>(call_message_run(box));
    free_held(holder);
    return choice;
}

void colony_screen_ship_options() {
    const i16 carrier = call_selected_colony_nth_carrier(cs_word(CS_CARRIER));
    if (carrier < 0) return;
    // Only a unit that can still move becomes the selected unit; otherwise the former selection
    // stays.
    if (call_unit_can_move(carrier) != 0) ds_write16(SELECTED_UNIT, static_cast<u16>(carrier));
    call_message_set_table_string(0, unit_name(carrier));
    colony_screen_text text(CS_MENU_BUFFER);
    if (unit_type(static_cast<u16>(carrier)) == TYPE_TREASURE) {
        text.add(" (");
        // The tools field of a treasure holds its worth in hundreds: 25 is shown as (2500$).
        text.add_number(static_cast<long>(unit_tools(static_cast<u16>(carrier))) * 100);
        text.add("$)");
    }
    stack_frame holder(4);
    mem_write_far(cpu.SS, holder.at(), 0);
    const i16 choice =
        call_colony_screen_options_menu(carrier, text.near(), CS_SECTION_COLONYUNIT_SHIP,
                                        CS_SECTION_SHIPOPTIONS, 6, CS_OPTIONS_SHIP, holder.far());
    free_held(holder.far());
    const u16 u = static_cast<u16>(carrier);
    switch (choice) {
    case 1:
        // Once the carrier leads the stack, the first-unit word and both carrier indexes must
        // follow, or they would still count from the old order.
        call_unit_bring_to_front(carrier);
        ds_write16(FIRST_ON_TILE, static_cast<u16>(carrier));
        cs_set_word(CS_CARRIER, 0);
        cs_set_word(CS_CARRIER_POINTED, 0);
        break;
    case 2: unit_set_orders(u, UNIT_ORDERS_NONE); break;
    case 3: unit_set_orders(u, UNIT_ORDERS_SENTRY); break;
    case 4: unit_set_orders(u, UNIT_ORDERS_FORTIFY); break;
    // Each choice makes one unload call, for cargo entry 0. Option 5 is offered only when holds
    // are in use, so the entry is there.
    case 5: call_colony_unload_cargo(carrier, call_unit_cargo_type(carrier, 0), 0); break;
    default: break;
    }
}

void colony_screen_unit_options() {
    const i16 unit =
        call_unit_nth_non_carrier_on_tile(cs_word(FIRST_ON_TILE), cs_word(CS_UNIT_INDEX));
    if (unit < 0) return;
    const u16 u = static_cast<u16>(unit);
    if (call_unit_can_move(unit) != 0) ds_write16(SELECTED_UNIT, u);
    call_message_set_table_string(0, unit_name(unit));
    colony_screen_text text(CS_MENU_BUFFER);
    const u8 specialty = unit_specialty(u);
    // The specialty is named only for a type that has a job on joining (the table byte is signed,
    // negative for none) and only if the unit has a specialty at all. Otherwise the text stays
    // empty.
    if (static_cast<i8>(ds_read8(static_cast<u16>(TYPE_JOB + unit_type(u)))) >= 0 &&
        specialty != UNIT_SPECIALTY_NONE) {
        text.add(" (");
        text.add_label(
            static_cast<u16>(job_record_at(job_row_of_specialty(specialty)) + JOB_EXPERTS_NAME));
        text.add(")");
    }
    stack_frame holder(4);
    mem_write_far(cpu.SS, holder.at(), 0);
    const i16 choice =
        call_colony_screen_options_menu(unit, text.near(), CS_SECTION_COLONYUNIT_UNIT,
                                        CS_SECTION_UNITOPTIONS, 5, CS_OPTIONS_UNIT, holder.far());
    free_held(holder.far());
    switch (choice) {
    case 1:
        call_unit_bring_to_front(unit);
        ds_write16(FIRST_ON_TILE, u);
        // The unit now heads the stack, so the chosen index goes back to 0 to keep pointing at it.
        cs_set_word(CS_UNIT_INDEX, 0);
        break;
    case 2: unit_set_orders(u, UNIT_ORDERS_NONE); break;
    case 3: unit_set_orders(u, UNIT_ORDERS_SENTRY); break;
    case 4:
        unit_set_orders(u, UNIT_ORDERS_FORTIFY);
        call_sound_command(FORTIFY_SOUND);
        break;
    default: break;
    }
}

// Shows the 16 goods with a check mark each and stores the marks as the colony's exports. Goods g
// uses element and flag g + 1, so the numbers run from 1 to 16.
void colony_screen_custom_house_dialog() {
    const far_pointer box = call_message_load(CS_SECTION_CUSTOM, MESSAGE_FILE_GAME, 0);
    if (far_is_null(box)) return;
    for (u16 g = 0; g < 16; ++g) {
        call_message_add_element(
            box, call_string_table_entry_far(ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g))),
            static_cast<u16>(g + 1));
        // The flags are loaded from the colony before the box runs; without this, marks left over
        // from another dialog would be taken as the player's choice.
        call_message_set_flag(static_cast<u8>(g + 1),
                              call_selected_colony_exports(static_cast<i16>(g)) != 0 ? 1 : 0);
    }
    // The result of the run is not looked at, so the marks are stored however the box was closed.
    call_message_run(box);
    for (u16 g = 0; g < 16; ++g)
        call_selected_colony_set_export(static_cast<i16>(g),
                                        call_message_flag(static_cast<u8>(g + 1)) != 0 ? 1 : 0);
    call_colony_screen_redraw();
    call_memory_free(box);
}

// Copies a string table entry in capitals to a stack buffer, which must hold CS_MENU_BUFFER bytes;
// a longer text is cut and still ends with a NUL. The buffer's offset is returned so that the call
// can stand as an argument.
u16 string_table_copy_upper(u16 buffer, u16 entry) {
    const far_pointer text = call_string_table_entry_far(entry);
    u16 i = 0;
    for (; i + 1 < CS_MENU_BUFFER; ++i) {
        u8 c = far_read8(far_add(text, i));
        if (c == 0) break;
        // Only the letters a-z change, by 32 (97 becomes 65); accented characters and signs pass
        // through as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 32);
        mem_write8(cpu.SS, static_cast<u16>(buffer + i), c);
    }
    mem_write8(cpu.SS, static_cast<u16>(buffer + i), 0);
    return buffer;
}
