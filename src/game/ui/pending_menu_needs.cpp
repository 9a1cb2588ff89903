// Placeholders for what the menu bar and the option dialogs need of modules built elsewhere
// (menu_needs.h). Delete each placeholder when its provider exists.
#include "menu_needs.h"

#include "placeholder.h"

// ---- European powers ----
// ---- independence ----
void intervention_declare_war() {
    placeholder_stop("intervention_declare_war"); // has no C function yet
}
