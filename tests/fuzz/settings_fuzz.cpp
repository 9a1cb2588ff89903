// The parsers of the KESTU_ settings: screen, window and sides, the seed, the fixes, the AI
// trial's settings and the strategies and knobs. The input is the values, separated by NUL
// bytes, in the order of the variables below.
#include "fuzz_support.h"

#include "ai_strategy.h"
#include "fixes.h"
#include "settings.h"
#include "trial.h"

#include <cstdlib>

namespace {

const char *const variables[] = {"KESTU_AI_STRATEGY",   "KESTU_AI_KNOBS", "KESTU_AI_TRIAL",
                                 "KESTU_SEED",          "KESTU_AI_FULL",  "KESTU_AI_GAME_ID",
                                 "KESTU_AI_SUCCESSION", "KESTU_AI_OUT"};
constexpr int VARIABLES = sizeof variables / sizeof variables[0];
// Values for the parsers that take their text directly: sides, screen, window, fixes.
constexpr int DIRECT = 5;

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
