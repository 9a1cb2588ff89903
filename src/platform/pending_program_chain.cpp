// Placeholders until the module behind program_chain.h is built; delete this file with that change.
#include "program_chain.h"

#include "placeholder.h"

void machine_chain_program(const char *command_line) {
    (void)command_line;
    placeholder_stop("machine_chain_program"); // has no C function yet
}
