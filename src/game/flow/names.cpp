// The names tables: names_load reads the rules and names from the three text files, section by
// section and with a fixed number of lines each; buildings_init adds the building families and
// the Europe purchase rows.
//
// Mends (docs/rules.md, "Mends"): the leader and colony-land texts are copied with at most 23
// characters and a NUL into their 24-byte fields; the concept count is held to 0..30, so the
// labels after the concept table stay whole; a name that would not fit the string table stops
// the program with one "kestu: " line and exit 1 (a fatal start-up) before anything is copied;
// a section that its file does not hold is said in one "kestu: " line. The concept file is closed
// at the end. The hills' ore deposit (resource 13) gets its name from the RESOURCE section's
// fourteenth line, read last (the game read 13 lines and left its name word 0, the first
// season's name).
#include "names.h"

#include "game_header.h"
#include "glue_crt_number.h"
#include "glue_names.h"
#include "glue_text_file.h"
#include "memory.h"
#include "nation_record.h"
#include "said_once.h"
#include "text_file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

const char *const names_section_strings[] = {
    "NAMES",    "LABELS",      "PEDIA",      "SEASONS",     "UNFORESTED",    "FORESTED",
    "OTHER",    "OTHER_NAMES", "RESOURCE",   "COUNTRY",     "NATIONALITY",   "NATIONABBREV",
    "HOMEPORT", "COLONYNAME",  "LEADERNAME", "MISSION",     "DIFFICULTY",    "CLASS",
    "BUILDING", "SCENARIO",    "JOB",        "CARGO",       "UNIT",          "ORDERS",
    "ACTIONS",  "VALUES",      "ATTITUDE",   "ATTITUDINAL", "LEVELS",        "TRIBES",
    "FOUNDING", "FATHERS",     "COLORS",     "INFO",        "MISC",          "ROUTE",
    "CMISC",    "CTITLE",      "CMESSAGE",   "EUROLABEL",   "MISCELLANEOUS",
};
const int names_section_string_count =
    static_cast<int>(sizeof names_section_strings / sizeof names_section_strings[0]);

namespace {

// The text colours at DS:0830h-0839h before the COLORS line is read: the data segment's own
// values (the built-in line then sets the grey to 163 of the pack's palette), and at DS:0836h
// (which the line skips) the status panel's highlight colour.
constexpr u8 INITIAL_TEXT_COLOURS[10] = {0x44, 0x95, 24, 0, 16, 121, 1, 127, 118, 113};

// Building families: {building, previous, slot, next}, in the order buildings_init sets them.
struct building_level_row {
    i8 building, previous, slot, next;
};
constexpr building_level_row BUILDING_LEVELS[BUILDING_TYPES] = {
    {0, -1, 0, 1},    {1, 0, 0, 2},     {2, 1, 0, -1},    {3, -1, 1, 4},    {4, 3, 1, 5},
    {5, 4, 1, -1},    {6, -1, 2, 7},    {7, 6, 2, 8},     {8, 7, 2, -1},    {9, -1, 3, -1},
    {10, 9, 3, 11},   {11, 10, 3, -1},  {30, 11, 3, 31},  {31, 30, 3, -1},  {12, -1, 4, 13},
    {13, 12, 4, 14},  {14, 13, 4, -1},  {15, -1, 5, 16},  {16, 15, 5, -1},  {17, -1, 5, -1},
    {18, -1, 6, -1},  {19, -1, 7, 20},  {20, 19, 7, -1},  {21, -1, 8, 22},  {22, 21, 8, 23},
    {23, 22, 8, -1},  {24, -1, 9, 25},  {25, 24, 9, 26},  {26, 25, 9, -1},  {27, -1, 10, 28},
    {28, 27, 10, 29}, {29, 28, 10, -1}, {32, -1, 11, 33}, {33, 32, 11, 34}, {34, 33, 11, -1},
    {35, -1, 12, 36}, {36, 35, 12, -1}, {37, -1, 13, 38}, {38, 37, 13, -1}, {39, -1, 14, 40},
    {40, 39, 14, 41}, {41, 40, 14, -1},
};

// The Europe purchase rows: {unit type, count, price}.
struct purchase_row {
    u8 type, count;
    u16 price;
};
constexpr purchase_row PURCHASES[EUROPE_PURCHASE_ROWS] = {
    {11, 2, 500}, {13, 2, 1000}, {14, 4, 2000}, {15, 6, 3000}, {16, 3, 2000}, {17, 8, 5000},
};

far_pointer ds_far(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}

u16 text_length(u16 at) {
    u16 n = 0;
    while (n < 0xFFFF && ds_read8(static_cast<u16>(at + n)) != 0) ++n;
    return n;
}

// Stops the program before a text that the string table has no room for is added (the game
// would write it past the table's block).
void need_string_room(u16 text) {
    const u32 needed = static_cast<u32>(text_length(text)) + 1;
    const i32 free_bytes = static_cast<i32>(ds_read32(STRING_TABLE_ARENA + ARENA_FREE));
    if (free_bytes >= 0 && needed <= static_cast<u32>(free_bytes)) return;
    std::fprintf(stderr, "kestu: the names and labels do not fit the string table (%u bytes)\n",
                 static_cast<unsigned>(NAMES_STRING_TABLE_SIZE));
    machine_exit(1);
}

// Opens a section: with its file's name the file is opened anew, without it the search goes
// on in the open file. A section the file does not hold (a damaged or foreign copy in the game
// folder) is said in one "kestu: " line, the first one of each file only (the search has run to
// the file's end, so the sections after it are missing too), and again once the file is opened
// anew after another; its tables stay empty and the start goes on, as a short section's reading
// on does.
void open_section(const char *file, const char *section) {
    static constexpr const char *LINE = "names: a section missing";
    static const char *open_file = "NAMES";
    if (file && std::strcmp(file, open_file) != 0) {
        open_file = file;
        say_once_again(LINE, open_file);
    }
    if (call_text_file_open_section(file ? names_string_offset(file) : 0,
                                    names_string_offset(section)) == 0 ||
        !say_once(LINE, open_file))
        return;
    std::fprintf(stderr,
                 "kestu: %s.TXT has no section %s where it is read (a damaged or foreign file?); "
                 "its names and rules stay empty\n",
                 open_file, section);
}

void next_line() {
    call_text_file_read_line();
}

// The next field of the current line, added to the string table.
u16 add_field() {
    call_text_file_read_field();
    need_string_room(TEXT_FILE_FIELD);
    return call_string_table_add(ds_far(TEXT_FILE_FIELD));
}

// The next line, added whole to the string table.
u16 add_line() {
    call_text_file_read_line();
    need_string_room(TEXT_FILE_LINE);
    return call_string_table_add(ds_far(TEXT_FILE_LINE));
}

u16 number() {
    return call_text_file_read_number();
}

// Copies a text into a 24-byte field of a player record: at most 23 characters and a NUL.
void copy_player_text(u16 to, u16 from) {
    u16 i = 0;
    for (; i < PLAYER_NAME_SIZE - 1; ++i) {
        const u8 c = ds_read8(static_cast<u16>(from + i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(to + i), c);
    }
    ds_write8(static_cast<u16>(to + i), 0);
}

// Sections of names one to a line, each the line's first field.
void read_names(u16 table, u16 count) {
    for (u16 i = 0; i < count; ++i) {
        next_line();
        ds_write16(static_cast<u16>(table + 2 * i), add_field());
    }
}

// Sections of whole lines.
void read_lines(u16 table, u16 count) {
    for (u16 i = 0; i < count; ++i) ds_write16(static_cast<u16>(table + 2 * i), add_line());
}

// For k = 1 to 8, the yield at +7 + k times goods row k's highest starting price; the largest
// product, or 0 when none is positive.
void compute_cash_values() {
    for (u16 t = 0; t < TERRAIN_TYPES; ++t) {
        i16 best = 0;
        for (u16 k = 1; k <= 8; ++k) {
            const i16 product = static_cast<i16>(terrain_type_yield(t, k) *
                                                 goods_market_value(k, MARKET_HIGHEST_START_PRICE));
            if (product > best) best = product;
        }
        ds_write8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_CASH_VALUE),
                  static_cast<u8>(best));
    }
}

void read_names_file() {
    open_section("NAMES", "SEASONS");
    read_names(NAMES_SEASONS, 2);

    open_section(nullptr, "UNFORESTED");
    for (u16 t = 0; t < 8; ++t) call_names_read_terrain_type(t);
    open_section(nullptr, "FORESTED");
    for (u16 t = 8; t < 16; ++t) {
        call_names_read_terrain_type(t);
        mem_copy(DATA_SEGMENT, terrain_type_record_at(t + 8), DATA_SEGMENT,
                 terrain_type_record_at(t), NAMES_TERRAIN_RECORD_SIZE);
    }
    open_section(nullptr, "OTHER");
    for (u16 t = 24; t < 29; ++t) call_names_read_terrain_type(t);

    open_section(nullptr, "OTHER_NAMES");
    read_names(NAMES_OTHER, 5);

    open_section(nullptr, "RESOURCE");
    for (u16 i = 0; i < NAMES_RESOURCE_ROWS; ++i) {
        next_line();
        ds_write16(static_cast<u16>(NAMES_RESOURCES + 2 * i), add_field());
        ds_write8(static_cast<u16>(NAMES_RESOURCE_WORTH + i), lo_byte(number()));
    }

    open_section(nullptr, "COUNTRY");
    for (u16 n = 0; n < 4; ++n) {
        next_line();
        ds_write16(static_cast<u16>(NAMES_COUNTRY + 2 * n), add_field());
        ds_write8(static_cast<u16>(NAMES_NATION_COLOURS + n), lo_byte(number()));
    }
    open_section(nullptr, "NATIONALITY");
    read_lines(NAMES_NATIONALITY, 4);
    open_section(nullptr, "NATIONABBREV");
    read_lines(NAMES_NATION_ABBREVIATIONS, 4);
    open_section(nullptr, "HOMEPORT");
    read_lines(NAMES_HOME_PORT, 4);

    open_section(nullptr, "COLONYNAME");
    for (u16 n = 0; n < 4; ++n) {
        next_line();
        copy_player_text(player_country_name_offset(n), TEXT_FILE_LINE);
    }
    open_section(nullptr, "LEADERNAME");
    for (u16 n = 0; n < 4; ++n) {
        next_line();
        call_text_file_read_field();
        copy_player_text(player_leader_name_offset(n), TEXT_FILE_FIELD);
        for (u16 k = 0; k < 3; ++k)
            ds_write8(static_cast<u16>(NAMES_LEADER_LEANINGS + 3 * n + k), lo_byte(number()));
    }

    open_section(nullptr, "MISSION");
    read_lines(NAMES_MISSION, 4);
    open_section(nullptr, "DIFFICULTY");
    read_lines(NAMES_DIFFICULTY, 5);

    open_section(nullptr, "CLASS");
    for (u16 c = 0; c < 8; ++c) {
        next_line();
        const u16 row = static_cast<u16>(NAMES_EMIGRANT_CLASSES + NAMES_EMIGRANT_CLASS_SIZE * c);
        ds_write16(row, add_field());
        ds_write16(static_cast<u16>(row + 2), number());
    }

    open_section(nullptr, "BUILDING");
    for (u16 b = 0; b < BUILDING_TYPES; ++b) {
        next_line();
        const u16 row = building_type_record_at(b);
        ds_write16(static_cast<u16>(row + BUILDING_NAME), add_field());
        ds_write16(static_cast<u16>(row + BUILDING_HAMMERS), number());
        ds_write8(static_cast<u16>(row + BUILDING_TOOLS), lo_byte(number()));
        ds_write8(static_cast<u16>(row + BUILDING_SIZE), lo_byte(number()));
        ds_write8(static_cast<u16>(row + BUILDING_COLONISTS), lo_byte(number()));
        ds_write8(static_cast<u16>(row + BUILDING_UPKEEP), lo_byte(number()));
    }

    // Only the first line counts: the map name is read and dropped, then each power's point.
    open_section(nullptr, "SCENARIO");
    next_line();
    call_text_file_read_field();
    for (u16 n = 0; n < 4; ++n) {
        nation_set_arrival_x(n, lo_byte(number()));
        nation_set_arrival_y(n, lo_byte(number()));
    }

    open_section(nullptr, "JOB");
    for (u16 j = 0; j < JOBS; ++j) {
        next_line();
        const u16 row = job_record_at(j);
        ds_write16(static_cast<u16>(row + JOB_WORKER_NAME), add_field());
        ds_write16(static_cast<u16>(row + JOB_EXPERTS_NAME), add_field());
        ds_write8(static_cast<u16>(row + JOB_LEARNING), lo_byte(number()));
        ds_write8(static_cast<u16>(row + JOB_ZERO), 0);
        ds_write16(static_cast<u16>(row + JOB_PRICE), number());
    }

    open_section(nullptr, "CARGO");
    for (u16 g = 0; g < NAMES_GOODS_COUNT; ++g) {
        next_line();
        ds_write16(static_cast<u16>(NAMES_GOODS + 2 * g), add_field());
        if (g >= GOODS_TRADED) continue;
        for (u16 i = 0; i < GOODS_MARKET_ROW_SIZE; ++i)
            ds_write8(static_cast<u16>(GOODS_MARKET_TABLE + GOODS_MARKET_ROW_SIZE * g + i),
                      lo_byte(number()));
    }
    compute_cash_values();

    open_section(nullptr, "UNIT");
    for (u16 u = 0; u < UNIT_TYPES_NAMED; ++u) {
        next_line();
        const u16 row = unit_type_record_at(u);
        ds_write16(static_cast<u16>(row + UNIT_TYPE_NAME), add_field());
        ds_write8(static_cast<u16>(row + UNIT_TYPE_ICON), lo_byte(number()));
        ds_write8(static_cast<u16>(row + UNIT_TYPE_MOVES), lo_byte(number() * 3));
        ds_write8(static_cast<u16>(row + UNIT_TYPE_ATTACK), lo_byte(number()));
        ds_write8(static_cast<u16>(row + UNIT_TYPE_COMBAT), lo_byte(number()));
        for (const u16 field : {UNIT_TYPE_HOLDS, UNIT_TYPE_ROOM, UNIT_TYPE_PRICE_CLASS,
                                UNIT_TYPE_TOOLS, UNIT_TYPE_GUNS, UNIT_TYPE_HULL})
            ds_write8(static_cast<u16>(row + field), lo_byte(number()));
        ds_write8(static_cast<u16>(row + UNIT_TYPE_USES),
                  lo_byte(call_text_file_read_binary_number()));
    }

    open_section("NAMES", "ORDERS");
    for (u16 i = 0; i < NAMES_ORDERS; ++i) {
        next_line();
        ds_write16(static_cast<u16>(NAMES_ORDER_NAMES + 2 * i), add_field());
        call_text_file_read_field();
        u16 p = TEXT_FILE_FIELD;
        while (ds_read8(p) == ' ' || ds_read8(p) == '\t') p = static_cast<u16>(p + 1);
        ds_write8(static_cast<u16>(NAMES_ORDER_LETTERS + i), ds_read8(p));
    }

    open_section(nullptr, "ACTIONS");
    read_lines(NAMES_VILLAGE_ACTIONS, 10);
    open_section(nullptr, "VALUES");
    read_lines(NAMES_VALUES, 4);
    open_section(nullptr, "ATTITUDE");
    read_lines(NAMES_ATTITUDES, 5);
    open_section(nullptr, "ATTITUDINAL");
    read_lines(NAMES_ATTITUDE_ADVERBS, 5);

    open_section(nullptr, "LEVELS");
    for (u16 l = 0; l < 5; ++l) {
        next_line();
        for (u16 f = 0; f < 3; ++f)
            ds_write16(
                static_cast<u16>(NAMES_VILLAGE_LEVELS + NAMES_VILLAGE_LEVEL_SIZE * l + 2 * f),
                add_field());
    }

    open_section(nullptr, "TRIBES");
    for (u16 t = 0; t < 8; ++t) {
        next_line();
        for (u16 f = 0; f < 3; ++f)
            ds_write16(static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * t + 2 * f), add_field());
        number(); // the level: the map generator reads it from the file itself
        ds_write8(static_cast<u16>(NAMES_TRIBE_COLOURS + t), lo_byte(number()));
    }

    open_section(nullptr, "FOUNDING");
    read_lines(NAMES_FATHER_FIELDS, 6);

    open_section(nullptr, "FATHERS");
    for (u16 f = 0; f < FOUNDING_FATHERS; ++f) {
        next_line();
        const u16 row = founding_father_at(f);
        ds_write16(static_cast<u16>(row + FATHER_NAME), add_field());
        ds_write8(static_cast<u16>(row + FATHER_FIELD), lo_byte(number()));
        for (u16 era = 0; era < 3; ++era)
            ds_write8(static_cast<u16>(row + FATHER_WEIGHTS + era), lo_byte(number()));
    }

    open_section(nullptr, "COLORS");
    next_line();
    for (u16 i = 0; i < 9; ++i) {
        const u16 at = static_cast<u16>(NAMES_TEXT_COLOURS + (i < 6 ? i : i + 1));
        ds_write8(at, lo_byte(number()));
    }
}

void read_labels_file() {
    open_section("LABELS", "INFO");
    read_lines(NAMES_LABELS_INFO, 4);
    open_section(nullptr, "MISC");
    read_lines(NAMES_LABELS_MISC, NAMES_MISC_COUNT);
    open_section(nullptr, "ROUTE");
    read_lines(NAMES_LABELS_ROUTE, 9);
    open_section(nullptr, "CMISC");
    read_lines(NAMES_LABELS_CMISC, 3);
    open_section(nullptr, "CTITLE");
    read_lines(NAMES_LABELS_CTITLE, 10);
    open_section(nullptr, "CMESSAGE");
    read_lines(NAMES_LABELS_CMESSAGE, 19);
    open_section(nullptr, "EUROLABEL");
    read_lines(NAMES_LABELS_EUROLABEL, 3);
}

void read_concepts() {
    open_section("PEDIA", "MISCELLANEOUS");
    next_line();
    i16 count = static_cast<i16>(call_crt_atoi(TEXT_FILE_LINE));
    if (count < 0) count = 0;
    if (count > static_cast<i16>(NAMES_CONCEPTS_MAX)) count = NAMES_CONCEPTS_MAX;
    ds_write16(NAMES_CONCEPT_COUNT, static_cast<u16>(count));
    read_lines(NAMES_CONCEPTS, static_cast<u16>(count));
    call_text_file_close();
}

// Names resource 13, the hills' ore deposit, which the 13 lines of RESOURCE leave out: its name
// is the first field of the section's fourteenth line; a file without that line (a copy in the
// game folder written for 13 lines) names it by the goods it yields, ore. Only the name word is
// written: its worth byte DS:97BFh stays 0, as the map's generation has it. The name is the
// string table's last entry, so every other string keeps its number.
void read_ore_deposit_name() {
    u16 name = ds_read16(static_cast<u16>(NAMES_GOODS + 2 * NAMES_GOODS_ORE));
    if (call_text_file_open_section(names_string_offset("NAMES"),
                                    names_string_offset("RESOURCE")) == 0) {
        bool line = true;
        for (u16 i = 0; line && i <= NAMES_RESOURCE_ROWS; ++i)
            line = call_text_file_read_line() != 0;
        const u8 first = ds_read8(TEXT_FILE_LINE);
        if (line && first != 0 && first != '@') name = add_field();
    }
    call_text_file_close();
    ds_write16(static_cast<u16>(NAMES_RESOURCES + 2 * NAMES_RESOURCE_ORE_DEPOSIT), name);
}

} // namespace

u16 names_string_offset(const char *name) {
    u16 at = NAMES_SECTION_STRINGS;
    for (int i = 0; i < names_section_string_count; ++i) {
        if (std::strcmp(names_section_strings[i], name) == 0) return at;
        at = static_cast<u16>(at + std::strlen(names_section_strings[i]) + 1);
    }
    return 0; // not one of the loader's names: no section
}

void names_write_initial() {
    u16 at = NAMES_SECTION_STRINGS;
    for (int i = 0; i < names_section_string_count; ++i) {
        const u32 length = static_cast<u32>(std::strlen(names_section_strings[i]) + 1);
        mem_write_block(DATA_SEGMENT, at, names_section_strings[i], length);
        at = static_cast<u16>(at + length);
    }
    mem_write_block(DATA_SEGMENT, NAMES_TEXT_COLOURS, INITIAL_TEXT_COLOURS,
                    sizeof INITIAL_TEXT_COLOURS);
}

void names_load() {
    call_string_table_create(NAMES_STRING_TABLE_SIZE);
    read_names_file();
    read_labels_file();
    read_concepts();
    read_ore_deposit_name();
}

void names_read_terrain_type(u16 t) {
    const u16 row = terrain_type_record_at(t);
    next_line();
    ds_write16(static_cast<u16>(row + TERRAIN_NAME), add_field());
    for (u16 i = TERRAIN_MOVES; i <= TERRAIN_WORTH; ++i)
        ds_write8(static_cast<u16>(row + i), lo_byte(number()));
    for (u16 i = 0; i < TERRAIN_YIELD_COUNT; ++i)
        ds_write8(static_cast<u16>(row + TERRAIN_YIELDS + i), lo_byte(number()));
}

void buildings_init() {
    for (const building_level_row &r : BUILDING_LEVELS)
        call_building_set_levels(static_cast<u16>(r.building), static_cast<u8>(r.previous), 0xFF,
                                 static_cast<u16>(r.slot), static_cast<u16>(r.next));
    for (u16 i = 0; i < EUROPE_PURCHASE_ROWS; ++i)
        call_cargo_set_attributes(0, PURCHASES[i].type, PURCHASES[i].price, i, 0xFF,
                                  PURCHASES[i].count);
}

void building_set_levels(u16 b, u8 previous, u8 fill, u16 slot, u16 next) {
    const u16 row = building_type_record_at(b);
    ds_write8(static_cast<u16>(row + BUILDING_PREVIOUS), previous);
    ds_write8(static_cast<u16>(row + BUILDING_FILL), fill);
    ds_write8(static_cast<u16>(row + BUILDING_NEXT), lo_byte(next));
    ds_write8(static_cast<u16>(row + BUILDING_SLOT), lo_byte(slot));
    ds_write8(static_cast<u16>(NAMES_SLOT_SIZES + slot),
              ds_read8(static_cast<u16>(row + BUILDING_SIZE)));
}

void cargo_set_attributes(u8 zero, u16 type, u16 price, u16 i, u8 fill, u8 count) {
    const u16 row = europe_purchase_at(i);
    ds_write8(static_cast<u16>(row + PURCHASE_ZERO), zero);
    ds_write8(static_cast<u16>(row + PURCHASE_UNIT_TYPE), lo_byte(type));
    ds_write8(static_cast<u16>(row + PURCHASE_COUNT), count);
    ds_write8(static_cast<u16>(row + PURCHASE_FILL), fill);
    ds_write16(static_cast<u16>(row + PURCHASE_PRICE), price);
}
