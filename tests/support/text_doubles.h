// Test doubles for what the packed-file and text-file code needs of modules not in the tree
// yet (src/game/text/text_needs.h): installed into text_needs by text_doubles_install and taken out
// by text_doubles_remove. They follow the documented behaviour closely enough for the readers'
// tests; they are not those modules.
//   game_file_open       crt_fopen of the name (copied to DS:name_buffer when it is far)
//   file_read_far_block  crt_getc byte by byte into far memory (a huge pointer)
//   memory blocks        DOS allocate and free (int 21h 48h, 49h) of the emulated DOS
//   arenas               the 18-byte arena record over those blocks
//   error_report         recorded, then returns
//   string helpers       cut at newline, trim, numbers in three bases, default extension
//   map and colonies     a terrain function and a colony list the test sets
#pragma once

#include "machine.h"

#include <functional>
#include <vector>

struct reported_error {
    i16 code;
    u16 level, module;
    u32 value1, value2;
};

struct text_doubles_state {
    u16 name_buffer = 0xB000; // DS scratch for far file names
    std::vector<reported_error> errors;
    int blocks_allocated = 0;
    int blocks_freed = 0;
    bool allocation_fails = false;
    std::function<u16(u16, u16)> terrain; // default: 1 everywhere inside
    struct colony_place {
        u16 x, y, index;
    };
    std::vector<colony_place> colonies;
};
extern text_doubles_state text_doubles;

void text_doubles_install();
void text_doubles_remove();
