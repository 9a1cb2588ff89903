// The parsers of the KESTU_ settings: screen, window and sides, the seed, the fixes, the AI
// trial's settings and the strategies and knobs. The input is the values, separated by NUL
// bytes, in the order of the variables below.
#include "fuzz_support.h"

#include "ai_strategy.h"
#include "fixes.h"
#include "settings.h"
#include "trial.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *const variables[] = {"KESTU_AI_STRATEGY",   "KESTU_AI_KNOBS", "KESTU_AI_TRIAL",
                                 "KESTU_SEED",          "KESTU_AI_FULL",  "KESTU_AI_GAME_ID",
                                 "KESTU_AI_SUCCESSION", "KESTU_AI_OUT"};
constexpr int VARIABLES = sizeof variables / sizeof variables[0];
// Values for the parsers that take their text directly: sides, screen, window, fixes.
constexpr int DIRECT = 5;

[[noreturn]] void fail(const char *what, const std::string &value) {
    std::fprintf(stderr, "settings: %s: '%s'\n", what, value.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    std::vector<std::string> values = fuzz_nul_separated(data, size, VARIABLES + DIRECT);
    for (int i = 0; i < VARIABLES; ++i) {
        // The trial's output folder is never written here: keep it inside the fuzz folder.
        if (std::string(variables[i]) == "KESTU_AI_OUT") {
            setenv(variables[i], fuzz_folder().c_str(), 1);
            continue;
        }
        setenv(variables[i], values[static_cast<std::size_t>(i)].c_str(), 1);
    }
    ai_strategy_forget();
    trial_forget();
    (void)ai_strategy_setup();
    (void)ai_trial_settings();
    const std::string *direct = &values[VARIABLES];
    (void)settings_parse_sides(direct[0].c_str());
    settings_read_screen(direct[1].c_str(), "", direct[2].c_str());
    settings_read_window(direct[3].c_str());
    settings_read_seed(direct[4].c_str());
    (void)fix_parse(direct[4].c_str());
    long number = 0;
    (void)settings_parse_number(direct[0].c_str(), -8192, 8192, &number);
    // The start-up line of every setting for the first direct value: one line naming the setting
    // and what is taken, given exactly when the setting's reader takes its default instead.
    const std::string &value = direct[0];
    if (value.find('\0') == std::string::npos) {
        for (std::size_t i = 0; i < settings_known_count; ++i) {
            const setting_row &row = settings_known[i];
            const std::string entry = std::string(row.name) + "=" + value;
            const std::string line = settings_check_entry(entry.c_str());
            // An empty file or folder that the run depends on refuses the run in one line that
            // names the setting; any other line names what is taken instead.
            if (settings_entry_refuses_run(entry.c_str(), true)) {
                if (line.rfind("kestu: ", 0) != 0 || line.find('\n') != line.size() - 1 ||
                    line.find(std::string("(") + row.name + " is set to \"\")") ==
                        std::string::npos)
                    fail("a refusing start-up line that is not one line naming the setting", line);
                continue;
            }
            if (!line.empty() && (line.rfind(std::string("kestu: ") + row.name + "=", 0) != 0 ||
                                  line.find('\n') != line.size() - 1 ||
                                  line.find("; taken as ") == std::string::npos))
                fail("a start-up line that is not one line naming what is taken", line);
            // An empty value is a value: the reader takes the default for it, and it is said.
            long v = 0;
            bool taken = true;
            if (row.kind == setting_kind::number)
                taken = settings_parse_number(value.c_str(), row.low, row.high, &v);
            else if (row.kind == setting_kind::switch_number)
                taken = settings_parse_number(value.c_str(), LONG_MIN, LONG_MAX, &v);
            else if (std::string(row.name) == "KESTU_HD")
                taken = settings_hd_scale(value.c_str(), false) ==
                        settings_number(value.c_str(), 0, 8, -1);
            else
                continue;
            if (taken != line.empty())
                fail(
                    (std::string(row.name) + ": the start-up line and the reader disagree").c_str(),
                    value);
        }
        const int scale = settings_hd_scale(value.c_str(), false);
        if (scale != 0 && scale != 2 && scale != 3 && scale != 4 && scale != 6 && scale != 8)
            fail("an HD scale that is none", value);
    }
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const std::string nul(1, '\0');
    const std::string seeds[] = {
        "england=trader,france=militarist" + nul + "england.aggression=3,all.gold=1.5" + nul + "1" +
            nul + "12345" + nul + "0" + nul + "g1" + nul + "1" + nul + nul + "left" + nul + "1" +
            nul + "640x400" + nul + "2" + nul + "path,all",
        nul + nul + "0" + nul + "-1" + nul + "1" + nul + nul + nul + nul + "9999x9999" + nul + "0" +
            nul + "x" + nul + "99999999999999999999" + nul + "-path",
    };
    for (const std::string &s : seeds) out.push_back(fuzz_text(s));
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"england", "france", "spain",      "netherlands", "dutch",
           "all",     "trader", "militarist", "baseline",    "expansionist",
           "=",       ",",      ".",          "x",           "path"};
}
