// Spawn and exec.
#include "crt_exec.h"

#include "crt_data.h"
#include "crt_start.h"
#include "dispatch.h"
#include "glue_crt_data.h"
#include "glue_crt_exec.h"
#include "glue_crt_file.h"
#include "glue_crt_heap.h"
#include "glue_crt_start.h"
#include "glue_crt_string.h"

#include <string>

namespace {

// Replaces the running program with another one under DOS. Control narrows step by step: the path
// search calls the extension trial, which calls the file step, which has the environment and
// command tail built and then hands over to crt_dos_exec. That last routine frees the program's
// memory, puts a small loader at its top and starts the child, so a return to a caller means
// failure. The layers report through crt_errno, and the path search reads it to decide whether to
// try the next folder. Parameters and results also travel in the emulated registers, which DOS
// calls overwrite.
constexpr u16 DOS_ERROR_MEMORY = 8;
constexpr u16 DOS_ERROR_ARENA = 7;
constexpr u16 DOS_ERROR_PATH = 3;
constexpr u16 TAIL_LIMIT = 126;
constexpr u16 ENVIRONMENT_LIMIT = 0x8000;
constexpr u16 DOS2_RESERVE = 641;
constexpr u16 LOADER_CODE_EXE = 92, LOADER_CODE_COM = 111;
constexpr u16 LOADER_CODE_EXE_AT = 0x31BF, LOADER_CODE_COM_AT = 0x321B;

// Issues one DOS request with AX as given and the other registers as the caller has set them. True
// means carry came back clear; AX and BX then hold DOS's results, or on failure its error code and
// sizes, until the next call.
bool dos(u16 ax) {
    cpu.AX = ax;
    crt_int21();
    return (cpu_flags() & FLAG_CF) == 0;
}

// Records the DOS code in crt_errno and crt_dos_error first, then sets carry and AX = DX = FFFFh,
// so that the mapping call cannot disturb the failure registers.
u16 fail_with(u16 code) {
    call_crt_dos_map_error(code);
    cpu_set_carry(1);
    cpu.AX = cpu.DX = 0xFFFF;
    return 0xFFFF;
}

bool is_slash(char c) {
    return c == '\\' || c == '/';
}

// A DOS memory control block is one paragraph just before the block it describes: type byte at 0
// ('M' for a link, 'Z' for the last), owner's PSP at 1 (0 when free), size in paragraphs at 3. The
// next one lies at s + 1 + size.
u16 mcb_type(u16 s) {
    return mem_read8(s, 0);
}
u16 mcb_owner(u16 s) {
    return mem_read16(s, 1);
}
u16 mcb_size(u16 s) {
    return mem_read16(s, 3);
}

// A frame below SP for a routine's locals; restores SP when it goes.
struct frame {
    u16 saved_sp;
    // Moving SP down first keeps the pushes of nested calls below the locals. Callers address the
    // area through DS, which needs the stack to lie in the data segment.
    explicit frame(u16 bytes) : saved_sp(cpu.SP) { cpu.SP = static_cast<u16>(cpu.SP - bytes); }
    u16 base() const { return cpu.SP; }
    ~frame() { cpu.SP = saved_sp; }
    frame(const frame &) = delete;
    frame &operator=(const frame &) = delete;
};

// The first memory walk: the paragraphs from the PSP to the end of the program's own and the
// free blocks after it, or -1 when the chain stays broken (error 7).
i32 walk_program_memory(u16 psp) {
    for (int restart = 0; restart <= EXEC_WALK_RESTARTS; ++restart) {
        cpu.AX = 0x4800;
        // FFFFh paragraphs cannot be granted; the request is made so that DOS checks its own chain
        // and reports error 7 if it is damaged.
        cpu.BX = 0xFFFF;
        crt_int21();
        if (cpu_al() == DOS_ERROR_ARENA) return -1;
        // Cleared on each restart so that a block noted during a broken walk does not survive into
        // the next.
        ds_write16(EXEC_LAST_FREE_MCB, 0);
        u16 s = static_cast<u16>(psp - 1);
        u32 end = psp;
        bool broken = false;
        for (int guard = 0; guard < 0x10000; ++guard) {
            const u16 t = mcb_type(s);
            if (t != 'M' && t != 'Z') {
                broken = true;
                break;
            }
            // Computed in 32 bits so that a damaged size shows as a value past FFFFh instead of
            // wrapping to a low segment.
            const u32 next = static_cast<u32>(s) + 1 + mcb_size(s);
            if (next > 0xFFFF) {
                broken = true;
                break;
            }
            const u16 owner = mcb_owner(s);
            // The first block of another owner ends the usable run, and end stays at its control
            // block.
            if (owner != psp && owner != 0) break;
            if (owner == 0) ds_write16(EXEC_LAST_FREE_MCB, s);
            end = next;
            if (t == 'Z') break;
            s = static_cast<u16>(next);
        }
        // The count includes the control blocks in between. With the PSP at 2000h, an own block of
        // 1000h paragraphs ends at 3000h; a free block there of FFFh ends at 4000h, giving 2000h.
        if (!broken) return static_cast<i32>(end - psp);
    }
    return -1;
}

// Claims every free DOS block, linked through their first words; the list's head (0 = none) and
// the last claimed block's size.
struct claimed {
    u16 head = 0;
    u16 last_size = 0;
};

// Takes one paragraph at a time and grows it to its limit, until DOS has none left. The fallback
// size is what last_size reports when nothing could be claimed.
claimed claim_free_blocks(u16 fallback_size) {
    claimed c;
    c.last_size = fallback_size;
    for (int guard = 0; guard < 0x1000; ++guard) {
        cpu.BX = 1;
        if (!dos(0x4800)) break;
        const u16 block = cpu.AX;
        u16 size = 1;
        for (int tries = 0; tries < EXEC_WALK_RESTARTS; ++tries) {
            cpu.ES = block;
            // Asking for FFFFh fails but leaves the largest possible size in BX, and the second
            // request asks for exactly that.
            cpu.BX = 0xFFFF;
            if (dos(0x4A00)) break;
            const u16 available = cpu.BX;
            cpu.ES = block;
            cpu.BX = available;
            if (dos(0x4A00)) {
                size = available;
                break;
            }
        }
        // The link sits in the claimed block itself, so the list needs no storage of its own, and
        // the newest block becomes the head.
        mem_write16(block, 0, c.head);
        c.head = block;
        c.last_size = size;
    }
    return c;
}

void release_blocks(u16 head) {
    for (int guard = 0; head != 0 && guard < 0x1000; ++guard) {
        // The link is read before the block is freed, because afterwards the memory is no longer
        // ours.
        const u16 next = mem_read16(head, 0);
        cpu.ES = head;
        dos(0x4900);
        head = next;
    }
}

[[noreturn]] void end_with_message(u16 segment, u16 offset) {
    cpu.DS = segment;
    cpu.DX = offset;
    // Function 09h prints from DS:DX up to a '$'; 4Ch then ends the process with exit code 255.
    dos(0x0900);
    dos(0x4CFF);
    machine_exit(255); // DOS ends the process above; this is never reached
}

} // namespace

u16 crt_execv(u16 path, u16 argv) {
    // The result is dropped because a started child does not come back here: any return is a
    // failure, with its reason in crt_errno.
    call_crt_spawn_search_path(path, argv, ds_read16(CRT_ENVIRON));
    cpu.AX = 0xFFFF;
    return 0xFFFF;
}

u16 crt_spawn_search_path(u16 path, u16 argv, u16 envp) {
    u16 result = call_crt_spawn_try_extensions(path, argv, envp);
    const std::string name = ds_read_string(path);
    const bool has_folder =
        name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
    // PATH is searched only for a bare name that was not found. Another error means that a file
    // was found but could not be run, and a name with a folder or drive is taken literally.
    if (crt_errno() != CRT_ENOENT || has_folder) return result;
    const u16 value = call_crt_getenv(EXEC_PATH_NAME);
    if (value == 0) return result;
    const u16 buffer = call_crt_nmalloc(260);
    if (buffer == 0) return result;
    const std::string list = ds_read_string(value, 0x7FFF);
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t stop = list.find(';', at);
        if (stop == std::string::npos) stop = list.size();
        std::string dir = list.substr(at, std::min<std::size_t>(stop - at, 258));
        if (!dir.empty() && !is_slash(dir.back())) dir += '\\';
        // 259 characters and the NUL fill the 260-byte buffer exactly; a longer combination ends
        // the search with the last result.
        if (dir.size() + name.size() > 259) break;
        ds_write_string(buffer, dir + name);
        // With the entry C:\DOS and the name GAME this tries C:\DOS\GAME. An empty entry tries the
        // bare name again.
        result = call_crt_spawn_try_extensions(buffer, argv, envp);
        // A folder starting with two slashes is a network name, where an unreachable server can
        // give errors other than "not found"; the search goes on past them.
        const bool network = dir.size() >= 2 && is_slash(dir[0]) && is_slash(dir[1]);
        if (crt_errno() != CRT_ENOENT && !network) break;
        at = stop + 1;
    }
    call_crt_nfree(buffer);
    return result;
}

u16 crt_spawn_try_extensions(u16 path, u16 argv, u16 envp) {
    const std::string name = ds_read_string(path);
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Looking only after the last slash keeps a dot in a folder name from passing for an
    // extension.
    const std::size_t dot = name.find('.', base);
    if (dot != std::string::npos) {
        std::string extension = name.substr(dot);
        for (char &c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return call_crt_spawn_file(path, argv, envp, extension == ".bat" ? 0 : 1);
    }
    // Room for the name, a four-character extension such as .bat and the NUL.
    const u16 candidate = call_crt_nmalloc(static_cast<u16>(name.size() + 5));
    if (candidate == 0) {
        cpu.AX = 0xFFFF;
        return 0xFFFF;
    }
    u16 result = 0xFFFF;
    // The index doubles as the batch argument: slot 0 is run through the command interpreter,
    // slots 2 and 1 directly. The first file that exists is the only one run. If none does, the
    // error left by crt_access lets the path search continue.
    for (int index = 2; index >= 0; --index) {
        const u16 extension = ds_read16(static_cast<u16>(EXEC_EXTENSIONS + 2 * index));
        ds_write_string(candidate, name + ds_read_string(extension));
        if (call_crt_access(candidate, 0) == 0) {
            result = call_crt_spawn_file(candidate, argv, envp, static_cast<u16>(index));
            break;
        }
    }
    call_crt_nfree(candidate);
    cpu.AX = result;
    return result;
}

// Prepares one file for crt_dos_exec. The frame holds the 24-byte file header at 0, the 128-byte
// command tail at 24 and two pointer words at 152 and 154. For batch 0 the program actually loaded
// is the command interpreter, with the batch file in its tail.
u16 crt_spawn_file(u16 path, u16 argv, u16 envp, u16 batch) {
    const frame f(174);
    const u16 header = f.base(), tail = static_cast<u16>(f.base() + 24),
              block_out = static_cast<u16>(f.base() + 152),
              copy_out = static_cast<u16>(f.base() + 154);
    // Zero marks "no block yet", so that free_block does nothing on failures that come before the
    // build.
    ds_write16(block_out, 0);
    u16 program = path;
    u16 size = 0;
    auto free_block = [&]() {
        if (ds_read16(block_out) != 0) call_crt_nfree(ds_read16(block_out));
    };
    if (batch == 0) {
        program = call_crt_getenv(EXEC_COMSPEC_NAME);
        if (program == 0) {
            crt_set_errno(CRT_ENOEXEC);
            cpu.AX = 0xFFFF;
            return 0xFFFF;
        }
        size = call_crt_spawn_build_blocks(argv, envp, block_out, copy_out, tail, program, path);
        // FFFFh cannot be a real size, since sizes stay below 8000h. Nothing is freed here: a
        // failing build has already released its block, though block_out may still hold the
        // address.
        if (size == 0xFFFF) return 0xFFFF;
    }
    const u16 handle = call_crt_sopen(program, 0x8000, 0x20, 0);
    if (handle == 0xFFFF) {
        free_block();
        return 0xFFFF;
    }
    if (call_crt_read(handle, header, 24) == 0xFFFF) {
        call_crt_close(handle);
        free_block();
        return crt_fail(CRT_ENOEXEC, 11);
    }
    const u32 length = call_crt_lseek(handle, 0, 2);
    // Rounds up to whole paragraphs: 1000 bytes give 63.
    const u32 paragraphs = (length + 15) / 16;
    call_crt_close(handle);
    const u16 magic = ds_read16(header);
    // The first two bytes decide between EXE and COM loading, not the extension. The signature is
    // accepted in either byte order.
    const bool exe = magic == 0x5A4D || magic == 0x4D5A;
    if (batch != 0) {
        size = call_crt_spawn_build_blocks(argv, envp, block_out, copy_out, tail, path, 0);
        if (size == 0xFFFF) return 0xFFFF;
    }
    // Minimum extra paragraphs plus 512-byte pages times 32, less the header's paragraphs, which
    // are not loaded. With 16 extra, 10 pages and a header of 32 this gives 16 + 320 - 32 = 304.
    const u16 need = static_cast<u16>(ds_read16(static_cast<u16>(header + 0x0A)) +
                                      (ds_read16(static_cast<u16>(header + 0x04)) & 0x07FF) * 32 -
                                      ds_read16(static_cast<u16>(header + 0x08)));
    const u16 program_length = static_cast<u16>(ds_read_string(program).size());
    const u16 result = call_crt_dos_exec(
        exe ? 0 : 1, program, static_cast<u16>(program_length + 1), tail, ds_read16(copy_out), size,
        need, ds_read16(static_cast<u16>(header + 0x0E)),
        ds_read16(static_cast<u16>(header + 0x10)), ds_read16(static_cast<u16>(header + 0x16)),
        ds_read16(static_cast<u16>(header + 0x14)), static_cast<u16>(paragraphs));
    // Reached only when the exec failed, as a successful one ends the process.
    free_block();
    cpu.AX = result;
    return result;
}

// Builds the child's environment in a near-heap block and its command tail in the caller's buffer.
// It returns the environment's size in bytes, or FFFFh. On success the caller must free the block
// at block_out; copy_out is the aligned address inside it where the text starts.
u16 crt_spawn_build_blocks(u16 argv, u16 envp, u16 block_out, u16 copy_out, u16 tail, u16 program,
                           u16 batch_path) {
    if (envp == 0) envp = ds_read16(CRT_ENVIRON);
    std::string environment;
    u32 size = 0;
    // Stopping at the limit is enough, since the size check below then refuses the whole request.
    for (u16 slot = envp; envp != 0 && size < ENVIRONMENT_LIMIT;
         slot = static_cast<u16>(slot + 2)) {
        const u16 entry = ds_read16(slot);
        if (entry == 0) break;
        const std::string s = ds_read_string(entry, 0x7FFF);
        environment += s;
        environment += '\0';
        size += s.size() + 1;
    }
    if (ds_read16(EXEC_PASS_HANDLE_MODES) != 0) {
        // Trailing handles with zero flags are left out, so h ends one past the last handle in
        // use.
        u16 h = crt_handle_count();
        while (h > 0 && crt_handle_flags(static_cast<u16>(h - 1)) == 0) --h;
        if (h > 0) {
            // Two letters per handle, plus 13 characters of the name with its '=' and the NUL.
            size += 2u * h + 14;
            environment += "_C_FILE_INFO=";
            for (u16 i = 0; i < h; ++i) {
                // Each flags byte becomes two letters from A to P, high half first: 81h gives
                // "IB". Letters keep zero bytes from ending the string early.
                environment += static_cast<char>('A' + (crt_handle_flags(i) >> 4));
                environment += static_cast<char>('A' + (crt_handle_flags(i) & 0x0F));
            }
            environment += '\0';
        }
    }
    const std::string program_name = ds_read_string(program);
    // Three bytes for the empty string that ends the list and the count word, one for the program
    // name's NUL.
    size += program_name.size() + 3 + 1;
    if (size >= ENVIRONMENT_LIMIT) return crt_fail(CRT_E2BIG, 10);
    const u16 step = ds_read16(CRT_GROWTH_STEP);
    // A growth step of 16 keeps the heap from expanding much further than this block needs. The
    // old step is put back before the result is tested, so the failure path restores it too.
    ds_write16(CRT_GROWTH_STEP, 16);
    const u16 block = call_crt_nmalloc(static_cast<u16>(size + 15));
    ds_write16(CRT_GROWTH_STEP, step);
    if (block == 0) return crt_fail(CRT_ENOMEM, 8);
    // The 15 spare bytes allow moving up to a paragraph boundary: a block at 1234h gives 1240h.
    // The unaligned address is kept for freeing.
    const u16 aligned = static_cast<u16>((block + 15) & 0xFFF0);
    ds_write16(block_out, block);
    ds_write16(copy_out, aligned);
    environment += '\0';
    // DOS expects a count word of 1 after the list, followed by the program's path.
    environment += std::string("\x01\0", 2);
    environment += program_name;
    for (std::size_t i = 0; i < environment.size(); ++i)
        ds_write8(static_cast<u16>(aligned + i), static_cast<u8>(environment[i]));
    ds_write8(static_cast<u16>(aligned + environment.size()), 0);

    // The command tail: a count, the text, CR.
    std::string text;
    if (batch_path != 0) {
        text = ds_read_string(EXEC_SLASH_C) + ds_read_string(batch_path);
        // Drops the four characters of the batch file's extension, so RUN.BAT is passed as RUN.
        text.resize(text.size() >= 4 ? text.size() - 4 : 0);
    }
    if (argv != 0 && ds_read16(argv) != 0 && ds_read16(static_cast<u16>(argv + 2)) != 0)
        text += ' ';
    // Starts at the second entry, because argv[0] is the program's name and not part of the tail.
    for (u16 slot = static_cast<u16>(argv + 2); argv != 0; slot = static_cast<u16>(slot + 2)) {
        const u16 arg = ds_read16(slot);
        if (arg == 0) break;
        const std::string a = ds_read_string(arg, 0x7FFF);
        // At most 125 characters fit: with 100 already there, 25 more pass and 26 are refused.
        if (text.size() + a.size() >= TAIL_LIMIT) {
            call_crt_nfree(block);
            return crt_fail(CRT_E2BIG, 10);
        }
        text += a;
        if (ds_read16(static_cast<u16>(slot + 2)) != 0) text += ' ';
    }
    // Catches a batch path that is too long by itself when there are no arguments to trigger the
    // check in the loop.
    if (text.size() >= TAIL_LIMIT) {
        call_crt_nfree(block);
        return crt_fail(CRT_E2BIG, 10);
    }
    ds_write8(tail, static_cast<u8>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i)
        ds_write8(static_cast<u16>(tail + 1 + i), static_cast<u8>(text[i]));
    ds_write8(static_cast<u16>(tail + 1 + text.size()), '\r');
    cpu.AX = static_cast<u16>(size);
    return static_cast<u16>(size);
}

// Loads and starts the child in place of this program. Up to the environment copy, failures
// restore BP, SI and DI and return FFFFh. Once the program's blocks are being freed there is
// nothing to return to, so later failures print a message and end the process. The exe_ values
// come from the file header and are not used for a COM file.
u16 crt_dos_exec(u16 com, u16 path, u16 path_size, u16 tail, u16 environment, u16 environment_size,
                 u16 exe_paragraphs, u16 exe_ss, u16 exe_sp, u16 exe_cs, u16 exe_ip,
                 u16 file_paragraphs) {
    const u16 saved_bp = cpu.BP, saved_si = cpu.SI, saved_di = cpu.DI;
    auto failed = [&](u16 code) {
        cpu.BP = saved_bp;
        cpu.SI = saved_si;
        cpu.DI = saved_di;
        return fail_with(code);
    };
    // DOS reads at most 128 bytes of a path: a longer one never reaches the freed program.
    if (path_size == 0 || path_size > EXEC_PATH_MAX + 1) return failed(DOS_ERROR_PATH);
    const u16 psp = ds_read16(CRT_PSP_SEGMENT);
    const i32 walked = walk_program_memory(psp);
    if (walked < 0) return failed(DOS_ERROR_ARENA);
    u16 n = static_cast<u16>(walked);
    const u16 version = static_cast<u16>(crt_dos_major() * 256 + ds_read8(CRT_DOS_VERSION + 1));
    if (crt_dos_major() <= 2) {
        if (n < DOS2_RESERVE) return failed(DOS_ERROR_MEMORY);
        n = static_cast<u16>(n - DOS2_RESERVE);
    }
    const u16 message = call_crt_runtime_message_text(CRT_MSG_EXEC_MEMORY);
    u16 messages_end = call_crt_runtime_message_text(CRT_MSG_EXEC_ENVIRONMENT);
    messages_end = static_cast<u16>(messages_end + ds_read_string(messages_end).size() + 1);
    const u16 messages_length = static_cast<u16>(messages_end - message);
    ds_write16(EXEC_MESSAGES_TEXT, message);
    ds_write16(EXEC_MESSAGES_LENGTH, messages_length);

    const u16 e = static_cast<u16>((environment_size + 15u) / 16);
    if (!(n > e && n - e >= 2)) return failed(DOS_ERROR_MEMORY);
    // A COM file gets one paragraph beyond its contents. A count of FFFFh would then no longer fit
    // in 16 bits, which the next line refuses.
    u32 need = com ? file_paragraphs + 1u : exe_paragraphs;
    if (com && static_cast<u16>(need) == 0) return failed(DOS_ERROR_MEMORY);
    // The 16 paragraphs are the PSP. With n = 5000 and e = 32 there are 4966 paragraphs, so need
    // may be at most 4950.
    if (need > 0xFFEF || need + 16 > static_cast<u32>(n - e - 2)) return failed(DOS_ERROR_MEMORY);

    // With the free blocks claimed, the space opened below by shrinking the chosen one is where
    // the environment copy can go.
    claimed c = claim_free_blocks(static_cast<u16>(e));
    if (crt_dos_major() == 2) {
        if (c.last_size < DOS2_RESERVE) {
            release_blocks(c.head);
            return failed(DOS_ERROR_MEMORY);
        }
        cpu.ES = c.head;
        cpu.BX = static_cast<u16>(c.last_size - DOS2_RESERVE);
        if (!dos(0x4A00)) {
            release_blocks(c.head);
            return failed(DOS_ERROR_MEMORY);
        }
        c.last_size = static_cast<u16>(c.last_size - DOS2_RESERVE);
    }
    // A block for the environment copy: e + 2 paragraphs. The last claimed block; else the block
    // of the walk's last free control block, as far as it can grow; else any claimed block.
    u16 chosen = 0, chosen_size = 0;
    const u16 last_free = ds_read16(EXEC_LAST_FREE_MCB);
    if (c.head != 0 && c.last_size >= e + 2) {
        chosen = c.head;
        chosen_size = c.last_size;
    } else if (last_free != 0) {
        const u16 block = static_cast<u16>(last_free + 1);
        cpu.ES = block;
        cpu.BX = 0xFFFF;
        // The request cannot succeed; error 8 reports the size the block can grow to.
        if (!dos(0x4A00) && cpu.AX != DOS_ERROR_MEMORY) {
            const u16 error = cpu.AX; // the releases below overwrite AX
            release_blocks(c.head);
            return failed(error);
        }
        if (cpu.BX < e + 2) {
            release_blocks(c.head);
            return failed(DOS_ERROR_MEMORY);
        }
        chosen = block;
        chosen_size = cpu.BX;
    } else {
        for (u16 b = c.head; b != 0 && chosen == 0; b = mem_read16(b, 0)) {
            if (mcb_size(static_cast<u16>(b - 1)) >= e + 2) {
                chosen = b;
                chosen_size = mcb_size(static_cast<u16>(b - 1));
            }
        }
    }
    if (chosen == 0) {
        release_blocks(c.head);
        return failed(DOS_ERROR_MEMORY);
    }
    cpu.ES = chosen;
    // Gives back e + 2 paragraphs so that the next allocation of e finds room with its control
    // block. For a block of 100 and e = 10, 88 stay and 12 become free.
    cpu.BX = static_cast<u16>(chosen_size - (e + 2));
    bool ok = dos(0x4A00);
    u16 w = 0;
    if (ok) {
        cpu.BX = e;
        ok = dos(0x4800);
        w = cpu.AX;
    }
    if (!ok) {
        release_blocks(c.head);
        return failed(DOS_ERROR_MEMORY);
    }
    // Word 2Ch of the PSP names the environment segment, so the child finds the copy there.
    mem_write16(psp, 0x2C, w);
    mem_copy(w, 0, DATA_SEGMENT, environment, environment_size);

    // The path, the tail and the messages still live in the data segment: keep host copies.
    const std::string path_text = ds_read_string(path, EXEC_PATH_MAX);
    u8 tail_copy[128];
    for (u16 i = 0; i < 128; ++i) tail_copy[i] = ds_read8(static_cast<u16>(tail + i));
    u8 messages[256];
    for (u16 i = 0; i < messages_length && i < sizeof messages; ++i)
        messages[i] = ds_read8(static_cast<u16>(message + i));
    const u16 code_length = com ? LOADER_CODE_COM : LOADER_CODE_EXE;
    u8 code[LOADER_CODE_COM];
    // The loader's code is also saved now, since its segment belongs to the memory about to be
    // given up.
    mem_read_block(CRT_CODE_SEGMENT, com ? LOADER_CODE_COM_AT : LOADER_CODE_EXE_AT, code,
                   code_length);

    const far_pointer break_vector = ds_read_far(EXEC_CTRL_BREAK_VECTOR);
    if (ds_read16(EXEC_CTRL_BREAK_VECTOR) != 0) {
        cpu.DS = ds_read16(EXEC_CTRL_BREAK_VECTOR);
        cpu.DX = ds_read16(EXEC_CTRL_BREAK_VECTOR + 2);
        dos(0x2523);
        cpu.DS = DATA_SEGMENT;
    }
    (void)break_vector;
    call_crt_restore_vectors();
    // Function 67h exists from DOS 3.30 on, which is 3 * 256 + 30 = 031Eh. It sets the handle
    // count back to 20.
    if (version >= 0x031E) {
        cpu.BX = 20;
        dos(0x6700);
    }

    // Free the program: every block of the PSP but its own and W, each time from the start.
    u16 size = 0;
    for (int restart = 0;; ++restart) {
        if (restart > 0x1000) end_with_message(DATA_SEGMENT, message);
        dos(0x5200);
        // Function 52h returns ES:BX, and the word just before that address is the segment of the
        // first control block.
        u16 s = mem_read16(cpu.ES, static_cast<u16>(cpu.BX - 2));
        bool again = false;
        for (int guard = 0; guard < 0x10000; ++guard) {
            const u32 next = static_cast<u32>(s) + 1 + mcb_size(s);
            if (next > 0xFFFF) {
                again = true;
                break;
            }
            const u16 block = static_cast<u16>(s + 1);
            if (mcb_owner(s) == psp && block != psp && block != w) {
                cpu.ES = block;
                dos(0x4900);
                // Freeing changes the chain, so the walk starts over. The blocks claimed earlier
                // go this way too, as DOS made this PSP their owner.
                again = true;
                break;
            }
            if (mcb_type(s) == 'Z') break;
            if (mcb_type(s) != 'M') {
                again = true;
                break;
            }
            s = static_cast<u16>(next);
        }
        if (again) continue;
        cpu.ES = psp;
        // The failing request reports the largest size the PSP's block can reach, and the next one
        // takes it. If that fails, size stays 0 and the check below ends the process.
        cpu.BX = 0xFFFF;
        dos(0x4A00);
        cpu.ES = psp;
        const u16 largest = cpu.BX;
        if (dos(0x4A00)) size = largest;
        break;
    }
    // The constants are code length + 158 + 2 for the stack word + 15 for rounding: 111 for COM
    // gives 286, 92 for EXE gives 267. With 100 message bytes and a 12-character path, a COM
    // loader takes 399 / 16 = 24 paragraphs.
    const u16 loader_paragraphs =
        static_cast<u16>((messages_length + path_text.size() + 1 + (com ? 286 : 267)) / 16);
    if (size == 0 || size < loader_paragraphs) {
        // The program's memory is gone: message 5 from where it still lies, then the end.
        end_with_message(DATA_SEGMENT, message);
    }
    const u16 end = static_cast<u16>(psp + size);
    mem_write16(psp, 0x0002, end);
    // The loader sits at the very top of the block, leaving everything from the PSP up to it for
    // the child. Its parts follow each other: code, messages, the EXE start values, then the path.
    const u16 loader = static_cast<u16>(end - loader_paragraphs);
    mem_write_block(loader, 0, code, code_length);
    mem_write_block(loader, code_length, messages, messages_length);
    u16 at = static_cast<u16>(code_length + messages_length);
    const u16 starts = at;
    if (!com) {
        mem_write16(loader, at, exe_ss);
        mem_write16(loader, static_cast<u16>(at + 2), exe_sp);
        mem_write16(loader, static_cast<u16>(at + 4), exe_cs);
        mem_write16(loader, static_cast<u16>(at + 6), exe_ip);
        at = static_cast<u16>(at + 8);
    }
    const u16 path_at = at;
    mem_write_block(loader, path_at, path_text.c_str(), static_cast<u32>(path_text.size() + 1));

    cpu.DS = cpu.ES = psp;
    cpu.DX = 0x0080;
    dos(0x1A00);
    // Count byte, text and closing CR, hence the count plus 2.
    mem_write_block(psp, 0x0080, tail_copy, static_cast<u32>(tail_copy[0]) + 2);
    mem_fill(psp, 0x005C, 0, 0x20);
    cpu.DS = cpu.ES = psp;
    cpu.SI = 0x0081;
    cpu.DI = 0x005C;
    // Function 29h turns the first argument into the file control block at 5Ch and moves SI past
    // it, so the second call parses the next argument into 6Ch.
    dos(0x2901);
    const u8 first = cpu_al();
    cpu.DI = 0x006C;
    dos(0x2901);
    const u8 second = cpu_al();
    // AL = FFh means an invalid drive letter. The child receives this in AX at its start: AL for
    // the first argument, AH for the second.
    const u16 drives =
        static_cast<u16>((first == 0xFF ? 0x00FF : 0) | (second == 0xFF ? 0xFF00 : 0));

    const u16 stack_at = static_cast<u16>(code_length + messages_length + 158);
    // The old stack lies in memory the child is about to overwrite, so it moves into the loader
    // before the load.
    cpu.SS = loader;
    cpu.flags.IF = 1;
    if (com) {
        cpu.SP = stack_at;
        mem_write16(loader, stack_at, static_cast<u16>(psp + 0x10));
    } else {
        mem_write16(loader, stack_at, starts);
        cpu.SP = static_cast<u16>(stack_at - 2);
        mem_write16(loader, cpu.SP, static_cast<u16>(psp + 0x10));
    }
    // The overlay request's parameter block: load segment and relocation segment, both just past
    // the PSP. It occupies the first bytes of the load area itself, as PSP:0100h is the same
    // address.
    mem_write16(psp, 0x0100, static_cast<u16>(psp + 0x10));
    mem_write16(psp, 0x0102, static_cast<u16>(psp + 0x10));
    cpu.BX = 0x0100;
    cpu.ES = psp;
    cpu.DS = loader;
    cpu.DX = path_at;
    if (!dos(0x4B03)) {
        const u16 error = cpu_al();
        // The block holds the records {number, text} of messages 5, 6 and 7 from message 5's
        // text on: each later text follows the previous NUL and its record's number word.
        u16 text = code_length;
        const u16 len5 = static_cast<u16>(ds_read_string(message).size() + 1);
        const u16 text6 = static_cast<u16>(code_length + len5 + 2);
        // Codes 1 and 11 select the second text, 10 the third, and other codes keep the first.
        if (error == 1 || error == 11) text = text6;
        if (error == 10) {
            const u16 len6 = static_cast<u16>(
                ds_read_string(call_crt_runtime_message_text(CRT_MSG_EXEC_FORMAT)).size() + 1);
            text = static_cast<u16>(text6 + len6 + 2);
        }
        end_with_message(loader, text);
    }
    const u16 r = static_cast<u16>(psp + 0x10);
    if (com) {
        cpu.SS = psp;
        const u16 room = static_cast<u16>(loader - psp);
        // The stack top is the end of the room below the loader, but at most 64 KB: with 1000h
        // paragraphs or more, t wraps to 0 and the first word goes to FFFEh.
        const u16 t = static_cast<u16>((room < 0x1000 ? room : 0x1000) * 16);
        // This zero lets a COM program end with a plain near return, which lands on the exit
        // instruction at PSP:0.
        mem_write16(psp, static_cast<u16>(t - 2), 0);
        mem_write16(psp, static_cast<u16>(t - 4), psp);
        mem_write16(psp, static_cast<u16>(t - 6), 0x0100);
        cpu.SP = static_cast<u16>(t - 6);
        cpu.DS = cpu.ES = psp;
        cpu.AX = drives;
        cpu_far_call(psp, 0x0100);
    } else {
        // The header's segments are relative to the load address, so the load segment is added to
        // both SS and CS.
        cpu.SS = static_cast<u16>(exe_ss + r);
        cpu.SP = exe_sp;
        cpu_push16(static_cast<u16>(exe_cs + r));
        cpu_push16(exe_ip);
        cpu.DS = cpu.ES = psp;
        cpu.AX = drives;
        // The child's start: a far call whose return address is the pushed start itself, as the
        // loader's RETF would take it.
        const u16 ip = cpu_pop16();
        const u16 cs = cpu_pop16();
        cpu_push16(0);
        cpu_push16(0);
        cpu_far_call(cs, ip);
    }
    // If the child's entry returns, the process ends here instead of going back into callers whose
    // memory is gone.
    machine_exit(0);
}

// Fetches the file's attributes, so mode 0 tests existence alone. Bit 1 of mode asks for writing
// and fails with CRT_EACCES when the read-only attribute, bit 0 of CX, is set.
u16 crt_access(u16 path, u16 mode) {
    cpu.DX = path;
    if (!dos(0x4300)) {
        call_crt_dos_map_error(cpu.AX);
        cpu.AX = cpu.DX = 0xFFFF;
        return 0xFFFF;
    }
    if ((mode & 2) && (cpu.CX & 1)) return crt_fail(CRT_EACCES, 0);
    cpu.AX = 0;
    return 0;
}
