// A string table of numbered names, for tests that must tell which string number a reader
// looked up: string n reads "Xn", and a job row's name word can be pointed at string first + row.
#pragma once

#include "machine.h"
#include "names.h"
#include "text_file.h"

#include <string>

// Writes count strings from segment:0, points the string table at them and sets its count.
// Returns the offset just past the last string.
inline u16 numbered_strings_write(u16 segment, u16 count) {
    u16 at = 0;
    for (u16 n = 0; n < count; ++n) {
        const std::string text = "X" + std::to_string(n);
        mem_write_block(segment, at, text.c_str(), static_cast<u32>(text.size() + 1));
        at = static_cast<u16>(at + text.size() + 1);
    }
    ds_write_far(STRING_TABLE_MEMORY, far_make(segment, 0));
    ds_write16(STRING_TABLE_COUNT, count);
    return at;
}

// Points the name word at field (JOB_WORKER_NAME or JOB_EXPERTS_NAME) of every job row at
// string first + row.
inline void numbered_job_names_write(u16 field, u16 first) {
    for (u16 row = 0; row < JOBS; ++row)
        ds_write16(static_cast<u16>(job_record_at(row) + field), static_cast<u16>(first + row));
}
