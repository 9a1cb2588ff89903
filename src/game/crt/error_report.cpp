// The error database and the fatal report.
#include "error_report.h"

#include "crt_data.h"
#include "crt_needs.h"
#include "crt_start.h"
#include "crt_stream.h"
#include "dispatch.h"
#include "glue_crt_number.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_error_report.h"
#include "glue_file_helpers.h"
#include "glue_memory.h"
#include "glue_timer.h"
#include "memory.h"

#include <string>

namespace {

// Ored into no state here: the readers test this bit in the stream's flags before each crt_fgets,
// so a stream already at its end is not read again.
constexpr u8 STREAM_EOF = 0x10;
constexpr u16 DB_LINE_READ = 36; // crt_fgets size: 35 characters a line
constexpr u16 FILE_LINE_READ = 79;

// Ends the text at its first character of signed value 31 or less.
void cut_at_control(u16 at) {
    for (u16 p = at;; p = static_cast<u16>(p + 1)) {
        // The test is signed, so bytes 80h-FFh count as negative and end the text just as control
        // characters do. The NUL ends it too, which is what stops the loop on a text without a
        // line end.
        const i8 c = static_cast<i8>(ds_read8(p));
        if (c <= 31) {
            ds_write8(p, 0);
            return;
        }
    }
}

// A frame below SP for the routine's buffers; restores SP when it goes.
struct frame {
    u16 saved_sp;
    // The 2 bytes above the buffers take the place of a pushed BP. With SP = 1000h, frame(128)
    // sets SP to F7Eh, and at(128) is that same address: the calls made meanwhile push below the
    // buffers and leave them intact.
    explicit frame(u16 bytes) : saved_sp(cpu.SP) { cpu.SP = static_cast<u16>(cpu.SP - 2 - bytes); }
    u16 at(u16 offset_below_bp) const { return static_cast<u16>(saved_sp - 2 - offset_below_bp); }
    ~frame() { cpu.SP = saved_sp; }
    // A copy would put SP back a second time when it goes, perhaps under a frame still in use.
    frame(const frame &) = delete;
    frame &operator=(const frame &) = delete;
};

void write_line(u16 text) {
    call_console_write_line(1, far_make(DATA_SEGMENT, text));
}

// Writes a line of host text through a buffer of the frame.
void write_host_line(u16 buffer, const std::string &text) {
    ds_write_string(buffer, text);
    write_line(buffer);
}

void far_call_hook(u16 at) {
    const far_pointer hook = ds_read_far(at);
    if (far_is_null(hook)) return;
    // The two zero words fill the place of a far return address, which the hook's own return takes
    // off the stack.
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(far_segment(hook), far_offset(hook));
}

} // namespace

// Turns the figures into text, looks up the texts for the code and the module, and hands all of it
// to error_print_message. The level test is signed, and a level below the threshold returns with
// nothing printed.
void error_report(u16 code, u16 level, u16 module, u32 value1, u32 value2) {
    if (static_cast<i16>(level) < static_cast<i16>(ds_read16(ERROR_REPORT_LEVEL))) return;
    const frame f(128);
    // The buffers lie end to end below BP: 40 bytes each for the error and module texts, then 24
    // each for value2 and value1.
    const u16 error_text = f.at(40), module_text = f.at(80), value2_text = f.at(104),
              value1_text = f.at(128);
    // The plain numbers go in first as a fallback: error_database_line writes its output only when
    // it finds the line, so a missing file or line leaves the number to be printed.
    call_crt_itoa(code, error_text, 10);
    call_crt_itoa(module, module_text, 10);
    call_crt_ltoa(value2, value2_text, 10);
    call_crt_ltoa(value1, value1_text, 10);
    call_error_database_line(ERROR_FILE_ERRORS, static_cast<u16>(-static_cast<i16>(code)),
                             error_text);
    call_error_database_line(ERROR_FILE_MODULES, module, module_text);
    // Measured before error_print_message shuts the devices down, so the figure describes memory
    // as it was at the error.
    const u32 largest = call_memory_largest_free();
    call_error_print_message(module_text, value2_text, error_text, code, largest, value1_text);
}

// Reads the file from its start up to the wanted line, counting from 1. Returns 0 when the line
// was found and 1 otherwise, and on failure leaves out as it was.
u16 error_database_line(u16 file, u16 line, u16 out) {
    const frame f(40);
    const u16 buffer = f.at(40);
    const u16 stream = call_game_file_open(ERROR_MODE_RT, far_make(DATA_SEGMENT, file));
    if (stream == 0) {
        cpu.AX = 1;
        return 1;
    }
    // A line number below 1 names no line: missing (the game would copy a stale buffer).
    u16 result = static_cast<i16>(line) < 1 ? 1 : 0;
    // Each pass overwrites the buffer, so after the last one it holds the wanted line. A line of
    // more than 35 characters takes several reads and so counts as several lines.
    for (i16 i = 1; result == 0 && i <= static_cast<i16>(line); ++i) {
        if ((stream_flags(stream) & STREAM_EOF) ||
            call_crt_fgets(buffer, DB_LINE_READ, stream) == 0)
            result = 1;
    }
    if (result == 0) {
        // Drops the line end that crt_fgets keeps, so the text can stand in the middle of a report
        // line.
        cut_at_control(buffer);
        ds_write_string(out, ds_read_string(buffer));
    }
    call_crt_fclose(stream);
    cpu.AX = result;
    return result;
}

// Prints a text file line by line up to its end or a line that begins with the stop mark. A file
// that can't be opened prints nothing.
void error_print_file(u16 name) {
    const frame f(84);
    const u16 buffer = f.at(84);
    const u16 stream = call_game_file_open(ERROR_MODE_RT, far_make(DATA_SEGMENT, name));
    if (stream == 0) return;
    const std::string stop = ds_read_string(ERROR_STOP_MARK);
    while (!(stream_flags(stream) & STREAM_EOF) &&
           call_crt_fgets(buffer, FILE_LINE_READ, stream) != 0) {
        cut_at_control(buffer);
        if (ds_read_string(buffer).compare(0, stop.size(), stop) == 0) break;
        write_line(buffer);
    }
    call_crt_fclose(stream);
}

// Brings the machine back to a plain text screen. The sound driver is spoken to only when it is
// linked in.
void program_shutdown() {
    if (crt_needs.sound_driver_linked() != 0) {
        crt_needs.sound_driver_command(0);
        crt_needs.sound_driver_shutdown();
    }
    call_timer_uninstall();
    crt_needs.mouse_initialize(0, 3);
    // Function 0 of interrupt 10h sets video mode 3, the 80-column colour text mode, and clears
    // the screen.
    cpu.AX = 0x0003;
    cpu_interrupt(0x10);
}

void error_print_message(u16 module, u16 value2, u16 error, u16 code, u32 largest_free,
                         u16 value1) {
    // Must come first: setting the text mode clears the screen and would wipe out lines already
    // written.
    call_program_shutdown();
    const frame f(96);
    const u16 line = f.at(96);
    u16 closing = ERROR_FILE_WARN6;
    if (code != ERROR_CODE_WARN6) {
        closing = ERROR_FILE_WARN0;
        // The error line, cut to what the report's 80-byte buffer holds.
        std::string text = ds_read_string(ERROR_TEXT_ERROR) + ds_read_string(error) +
                           ds_read_string(ERROR_TEXT_IN_MODULE) + ds_read_string(module) +
                           ds_read_string(ERROR_TEXT_DATA) + ds_read_string(value2) +
                           ds_read_string(ERROR_TEXT_BLANK) + ds_read_string(value1);
        if (text.size() > ERROR_LINE_MAX) text.resize(ERROR_LINE_MAX);
        write_host_line(line, text);
        if (ds_read8(ERROR_LAST_SECTION) != 0) write_line(ERROR_LAST_SECTION);
        // The flag and both figures come from memory_allocate_named. The value2 and value1 buffers
        // can be reused here because their texts are already in the printed error line.
        if (ds_read8(MEMORY_FAILED) != 0) {
            call_crt_ltoa(ds_read32(MEMORY_LAST_REQUEST), value2, 10);
            call_crt_ltoa(ds_read32(MEMORY_LAST_DOS_FREE), value1, 10);
            write_host_line(line, ds_read_string(ERROR_TEXT_TRIED) + ds_read_string(value2) +
                                      ds_read_string(ERROR_TEXT_WHEN_ONLY) +
                                      ds_read_string(value1) +
                                      ds_read_string(ERROR_TEXT_WERE_FREE));
        }
        write_line(ERROR_TEXT_BLANK_LINE);
        call_crt_ltoa(largest_free, value1, 10);
        write_host_line(line, ds_read_string(ERROR_TEXT_MEMORY) + ds_read_string(value1));
        call_crt_itoa(crt_errno(), value1, 10);
        write_host_line(line, ds_read_string(ERROR_TEXT_DOS_ERROR) + ds_read_string(value1));
        // The stack that was never used since it was last cleared (the game prints a count
        // that is always 0 here).
        call_crt_itoa(call_stack_measure_unused(), value1, 10);
        write_host_line(line, ds_read_string(ERROR_TEXT_STACK) + ds_read_string(value1));
        write_line(ERROR_TEXT_BLANK_LINE);
    }
    call_error_print_file(closing);
    far_call_hook(ERROR_FIRST_HOOK);
    far_call_hook(ERROR_SECOND_HOOK);
    // The exit code 3 is the argument, and the two zero words above it stand for the far return
    // address.
    cpu_push16(3);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(CRT_CODE_SEGMENT, CRT_EXIT_ENTRY);
}
