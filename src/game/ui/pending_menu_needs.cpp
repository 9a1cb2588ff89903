// Placeholders for what the menu bar and the option dialogs need of modules built elsewhere
// (menu_needs.h). Delete each placeholder when its provider exists.
#include "menu_needs.h"

#include "placeholder.h"

// ---- European powers ----
// ---- independence ----
void war_of_succession() {
    placeholder_stop("war_of_succession"); // has no C function yet
}
void nation_declare_independence() {
    placeholder_stop("nation_declare_independence"); // has no C function yet
}
