// The choice of the renderer operation table at boot.
#include "renderer.h"

#include "screen_needs.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const renderer_ops *renderer_current = nullptr;

#if !KESTU_STANDALONE
namespace {

// renderer_choose_at_start's choice; null when it was not made.
const char *start_choice = nullptr;

} // namespace
#endif

const renderer_ops *renderer_by_name(const char *name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "vga") == 0) return &renderer_vga_ops;
    if (std::strcmp(name, "tee") == 0) return &renderer_tee_ops;
    if (std::strcmp(name, "hd") == 0) return &renderer_hd_ops;
    return nullptr;
}

const char *renderer_choose() {
    const char *wanted = std::getenv("KESTU_RENDERER");
    const bool verify = std::getenv("KESTU_VERIFY") != nullptr;
    // The interpreter and the verifier need the DOS memory's pixels, which hd never writes.
    const bool forcing =
        verify || std::getenv("KESTU_ORIGINAL") != nullptr || std::getenv("KESTU_DOS_PROGRAM");
    // KESTU_HD's scale, its default for any other value (the start-up check has said so).
    const char *choice = settings_hd_scale(std::getenv("KESTU_HD"), verify) == 0 ? "vga" : "tee";
    if (wanted) {
        if (std::strcmp(wanted, "vga") == 0)
            choice = "vga";
        else if (std::strcmp(wanted, "tee") == 0)
            choice = "tee";
        else if (std::strcmp(wanted, "hd") == 0)
            choice = "hd";
        else
            std::fprintf(stderr, "kestu: KESTU_RENDERER=%s: not one of vga/tee/hd; taken as %s\n",
                         settings_shown(wanted).c_str(), choice);
    }
    if (forcing && std::strcmp(choice, "hd") == 0) {
        std::fprintf(stderr,
                     "kestu: KESTU_RENDERER=hd: the x86 code's pixels are needed (KESTU_VERIFY, "
                     "KESTU_ORIGINAL or KESTU_DOS_PROGRAM); taken as tee\n");
        choice = "tee";
    }
    return choice;
}

void renderer_choose_at_start() {
#if KESTU_STANDALONE
    // Only the HD renderer is compiled in; renderer_select makes it current whatever is asked.
    const char *wanted = std::getenv("KESTU_RENDERER");
    if (wanted && std::strcmp(wanted, "hd") != 0)
        std::fprintf(stderr,
                     "kestu: KESTU_RENDERER=%s: kestu-standalone has only the hd renderer; taken "
                     "as hd\n",
                     settings_shown(wanted).c_str());
#else
    start_choice = renderer_choose();
#endif
}

void renderer_select() {
#if KESTU_STANDALONE
    // Only the HD renderer is in this build (the start-up has told about any other wish).
    renderer_current = &renderer_hd_ops;
#else
    renderer_current = renderer_by_name(start_choice ? start_choice : renderer_choose());
#endif
    renderer_current->init();
}

void renderer_clear_frame() {
    renderer_current->clear_frame();
}

const u8 *renderer_shown_frame() {
    u8 *frame = dos_memory + mem_linear(0xA000, 0);
    return renderer_current ? renderer_current->frame_address(frame) : frame;
}
