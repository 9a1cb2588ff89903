// Spawn and exec: the run-time runs another DOS program in place of its own. It finds the
// program (PATH, the extensions .com, .exe, .bat, COMSPEC for batch files), builds the child's
// environment block and command tail, frees every piece of its own memory, keeps what it still
// needs in a loader area at the top of its memory block, loads the child with DOS 4B03h and
// enters it. It never issues 4B00h.
//
// Data (DS offsets): 2ABAh "PATH", 2ABFh "\", 2AE2h "COMSPEC", 2AEAh ".bat", 2AEFh ".exe",
// 2AF4h ".com", 2AFAh three near pointers to them (index 0 .bat, 1 .exe, 2 .com), 2B02h "/c ",
// 2ADCh u16,u16 int 23h vector (segment, offset) set before the load when the segment is nonzero,
// 2B08h u16 last free control block met by the memory walk, 2B0Ah u16 address of message 5's
// text, 2B0Ch u16 length of the messages block, 2B10h u16 loader area segment, 2B12h u16 pass the
// handle modes in "_C_FILE_INFO=".
#pragma once

#include "machine.h"

constexpr u16 EXEC_PATH_NAME = 0x2ABA;
constexpr u16 EXEC_BACKSLASH = 0x2ABF;
constexpr u16 EXEC_COMSPEC_NAME = 0x2AE2;
constexpr u16 EXEC_EXTENSIONS = 0x2AFA;
constexpr u16 EXEC_SLASH_C = 0x2B02;
constexpr u16 EXEC_CTRL_BREAK_VECTOR = 0x2ADC;
constexpr u16 EXEC_LAST_FREE_MCB = 0x2B08;
constexpr u16 EXEC_MESSAGES_TEXT = 0x2B0A;
constexpr u16 EXEC_MESSAGES_LENGTH = 0x2B0C;
constexpr u16 EXEC_LOADER_SEGMENT = 0x2B10;
constexpr u16 EXEC_PASS_HANDLE_MODES = 0x2B12;
// The longest path DOS takes (with its NUL: 128 bytes); a longer one is refused before anything
// is freed.
constexpr u16 EXEC_PATH_MAX = 127;
// How often a memory walk may start over on a broken chain before it fails with DOS error 7.
constexpr int EXEC_WALK_RESTARTS = 16;

u16 crt_execv(u16 path, u16 argv);
u16 crt_spawn_search_path(u16 path, u16 argv, u16 envp);
u16 crt_spawn_try_extensions(u16 path, u16 argv, u16 envp);
u16 crt_spawn_file(u16 path, u16 argv, u16 envp, u16 batch);
u16 crt_spawn_build_blocks(u16 argv, u16 envp, u16 block_out, u16 copy_out, u16 tail, u16 program,
                           u16 batch_path);
u16 crt_dos_exec(u16 com, u16 path, u16 path_size, u16 tail, u16 environment, u16 environment_size,
                 u16 exe_paragraphs, u16 exe_ss, u16 exe_sp, u16 exe_cs, u16 exe_ip,
                 u16 file_paragraphs);
u16 crt_access(u16 path, u16 mode);
