/*
 * Diverts named game calls at the glue's hook. The hook answers every name in the table with the
 * same thunk and leaves the name in pending, from which the thunk finds its entry; other names go
 * on to the hook found at construction. The state is file-wide, so one recorder may exist at a
 * time, and hooks must be removed in the reverse order of their installation.
 */
#include "call_recorder.h"

#include "dispatch.h"

#include <gtest/gtest.h>

namespace kestu_test {

namespace {

call_recorder *active = nullptr;
entry_thunk (*chained)(const char *) = nullptr;
std::string pending;

u16 register_value(const std::string &r) {
    if (r == "ax") return cpu.AX;
    if (r == "bx") return cpu.BX;
    if (r == "cx") return cpu.CX;
    if (r == "dx") return cpu.DX;
    if (r == "al") return cpu_al();
    if (r == "dl") return cpu_dl();
    if (r == "bl") return cpu_bl();
    ADD_FAILURE() << "call_recorder: unknown register " << r;
    return 0;
}

} // namespace

struct call_recorder_glue {
    static entry_thunk hook(const char *name) {
        if (active && active->table.count(name)) {
            pending = name;
            return stand_in;
        }
        return chained ? chained(name) : nullptr;
    }

    static u32 stand_in() {
        call_recorder &r = *active;
        // Copied at once, because an answer that calls game functions can overwrite pending.
        const std::string name = pending;
        const call_recorder::stand_in &s = r.table.at(name);
        std::vector<u16> arguments;
        for (const std::string &reg : s.registers) arguments.push_back(register_value(reg));
        // Offsets start at 4, past the far return address: word 0 lies at 4, word 1 at 6.
        for (int i = 0; i < s.words; ++i)
            arguments.push_back(cpu_stack16(static_cast<u16>(4 + 2 * i)));
        std::string line = name;
        // Arguments are logged as signed, so 0xFFFF appears as -1.
        for (const u16 a : arguments) line += " " + std::to_string(static_cast<i16>(a));
        r.calls.push_back(line);
        // The answer may call game functions itself: it runs with the return address still on
        // the stack, as a body does.
        const u32 result = s.answer ? s.answer(arguments) : 0;
        cpu.AX = static_cast<u16>(result);
        cpu.DX = static_cast<u16>(result >> 16);
        // Drops only the return address; the caller removes the argument words.
        cpu.SP = static_cast<u16>(cpu.SP + 4);
        return cpu.AX;
    }
};

call_recorder::call_recorder() {
    if (active) ADD_FAILURE() << "a second call_recorder while one is installed";
    active = this;
    chained = glue_double_hook;
    glue_double_hook = call_recorder_glue::hook;
}

call_recorder::~call_recorder() {
    glue_double_hook = chained;
    chained = nullptr;
    active = nullptr;
}

void call_recorder::take(const std::string &name, int words, answer_fn answer,
                         std::vector<std::string> registers) {
    table[name] = {words, std::move(answer), std::move(registers)};
}

std::vector<std::string> call_recorder::calls_of(const std::string &name) const {
    std::vector<std::string> out;
    // The space after the name keeps a longer name with the same beginning from matching.
    for (const std::string &c : calls)
        if (c.compare(0, name.size() + 1, name + " ") == 0 || c == name) out.push_back(c);
    return out;
}

} // namespace kestu_test
