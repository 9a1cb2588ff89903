/*
 * Keeps the list of entries as three parallel far arrays, holding a string table number, a
 * category byte and an index byte, with a shared count. pedia_allocate_entries must succeed before
 * entries are added; filling appends to the list, sorting reorders it in place, and
 * pedia_free_entries ends its life. An exchange moves all three arrays together, so one position
 * describes one entry throughout. The text itself stays in the string table and is fetched when
 * names are compared or shown.
 */
#include "pedia_entries.h"

#include "glue_crt_string.h"
#include "glue_memory.h"
#include "glue_pedia_entries.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "names.h"
#include "unit.h"

namespace {

constexpr u16 GOODS_SHOWN = 16;
constexpr u16 JOB_TEACHER = 18;
constexpr u16 TERRAIN_FIRST_COPY = 16, TERRAIN_LAST_COPY = 23;

bool null_pointer(u16 at) {
    return ds_read16(at) == 0 && ds_read16(static_cast<u16>(at + 2)) == 0;
}

// Allocates size bytes into the far pointer DS:at; false when the allocation failed.
bool allocate_into(u16 at, u32 size) {
    const far_pointer p = call_memory_allocate(size);
    // Stored even when null, so that free_from can tell which arrays were really allocated.
    ds_write_far(at, p);
    return p != 0;
}

void free_from(u16 at) {
    if (!null_pointer(at)) call_memory_free(ds_read_far(at));
}

// The types left out do not renumber the others: building 12 is still stored with index 12.
bool building_listed(u16 b) {
    return b != 10 && b != 11 && b != 30 && b != 31;
}

} // namespace

// Returns 0 on success and 1 on failure. All three pointers must be null or owned on entry,
// because a failure frees whatever they hold, including those not yet reached.
u16 pedia_allocate_entries() {
    if (allocate_into(PEDIA_NAMES, 2u * PEDIA_ENTRIES_MAX) &&
        allocate_into(PEDIA_CATEGORIES, PEDIA_ENTRIES_MAX) &&
        allocate_into(PEDIA_INDICES, PEDIA_ENTRIES_MAX)) {
        ds_write16(PEDIA_COUNT, 0);
        return 0;
    }
    call_pedia_free_entries();
    return 1;
}

u16 pedia_free_entries() {
    free_from(PEDIA_INDICES);
    free_from(PEDIA_CATEGORIES);
    free_from(PEDIA_NAMES);
    // Clears 12 bytes, the room of three 4-byte far pointers, so the other two must stand directly
    // behind PEDIA_NAMES. Without this a second call would free the same blocks again.
    for (u16 i = 0; i < 12; i = static_cast<u16>(i + 2))
        ds_write16(static_cast<u16>(PEDIA_NAMES + i), 0);
    return 0;
}

// Drops the entry silently when the list is full. Category and index are stored as bytes, so
// values above 255 would lose their high part.
void pedia_add_entry(u16 name, u16 category, u16 index) {
    const u16 n = pedia_count();
    if (n >= PEDIA_ENTRIES_MAX) return;
    far_write16(far_add(ds_read_far(PEDIA_NAMES), static_cast<u16>(2 * n)), name);
    far_write8(far_add(ds_read_far(PEDIA_CATEGORIES), n), static_cast<u8>(category));
    far_write8(far_add(ds_read_far(PEDIA_INDICES), n), static_cast<u8>(index));
    ds_write16(PEDIA_COUNT, static_cast<u16>(n + 1));
}

void pedia_swap_entries(u16 a, u16 b) {
    const far_pointer names = ds_read_far(PEDIA_NAMES);
    const far_pointer name_a = far_add(names, static_cast<u16>(2 * a));
    const far_pointer name_b = far_add(names, static_cast<u16>(2 * b));
    const u16 name = far_read16(name_a);
    far_write16(name_a, far_read16(name_b));
    far_write16(name_b, name);
    for (const u16 array : {PEDIA_CATEGORIES, PEDIA_INDICES}) {
        const far_pointer at_a = far_add(ds_read_far(array), a);
        const far_pointer at_b = far_add(ds_read_far(array), b);
        const u8 v = far_read8(at_a);
        far_write8(at_a, far_read8(at_b));
        far_write8(at_b, v);
    }
}

// An exchange sort that steps back after each exchange: stable, so the filling order breaks
// ties between names equal but for letter case.
void pedia_sort_entries() {
    i16 i = 0;
    // An empty list gives a bound of -1, so the loop does not start.
    while (i < static_cast<i16>(pedia_count()) - 1) {
        const u16 a = static_cast<u16>(i);
        const u16 b = static_cast<u16>(i + 1);
        const far_pointer name_a = call_string_table_entry_far(pedia_entry_name_index(a));
        const far_pointer name_b = call_string_table_entry_far(pedia_entry_name_index(b));
        // Equal names give 0 and stay as they are, which keeps the sort stable. C A B becomes A C
        // B with i still 0, then A B C at i = 1, after which i steps back to 0 to check the moved
        // name against the one before it.
        if (static_cast<i16>(call_crt_far_stricmp(name_a, name_b)) == 1) {
            call_pedia_swap_entries(a, b);
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
}

// Adds to what the list already holds, which lets pedia_browse call it once per category for the
// full index. An unknown category adds nothing.
void pedia_fill_category(u16 category) {
    switch (category) {
    case PEDIA_GOODS:
        for (u16 g = 0; g < GOODS_SHOWN; ++g)
            call_pedia_add_entry(ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g)), category, g);
        break;
    case PEDIA_UNIT:
        for (u16 t = 0; t < UNIT_TYPES_NAMED; ++t)
            call_pedia_add_entry(unit_type_record_name(t), category, t);
        break;
    case PEDIA_TERRAIN:
        for (u16 t = 0; t < TERRAIN_TYPES; ++t)
            if (t < TERRAIN_FIRST_COPY || t > TERRAIN_LAST_COPY)
                call_pedia_add_entry(terrain_type_name(t), category, t);
        break;
    case PEDIA_SKILL:
        for (u16 j = 0; j < JOBS; ++j)
            if (j != JOB_TEACHER) call_pedia_add_entry(job_worker_name(j), category, j);
        break;
    case PEDIA_BUILDING:
        for (u16 b = 0; b < BUILDING_TYPES; ++b)
            if (building_listed(b)) call_pedia_add_entry(building_type_name(b), category, b);
        break;
    case PEDIA_FATHER:
        for (u16 f = 0; f < FOUNDING_FATHERS; ++f)
            call_pedia_add_entry(founding_father_name(f), category, f);
        break;
    case PEDIA_CONCEPT: {
        // The concept table holds 30 names; a larger count from a damaged PEDIA.TXT would read
        // the labels that follow it.
        const i16 n = static_cast<i16>(ds_read16(NAMES_CONCEPT_COUNT));
        for (i16 c = 0; c < n && c < static_cast<i16>(NAMES_CONCEPTS_MAX); ++c)
            call_pedia_add_entry(ds_read16(static_cast<u16>(NAMES_CONCEPTS + 2 * c)), category,
                                 static_cast<u16>(c));
        break;
    }
    default: break;
    }
}

// text is a near pointer into the data segment and needs room for the name, a space, the forest
// word and the NUL.
void pedia_entry_name(u16 entry, u16 text) {
    call_crt_far_strcpy(far_make(DATA_SEGMENT, text),
                        call_string_table_entry_far(pedia_entry_name_index(entry)));
    const u8 index = pedia_entry_index(entry);
    // Clearing the low three bits leaves 8 for terrain 8 to 15 only: 13 gives 8, while 7 gives 0
    // and 24 stays 24. The sort does not see the added word, as it compares the bare table names.
    if (pedia_entry_category(entry) == PEDIA_TERRAIN && (index & ~7) == 8) {
        call_text_append_space(text);
        call_text_append_table_string(text, ds_read16(NAMES_FOREST_WORD));
    }
}
