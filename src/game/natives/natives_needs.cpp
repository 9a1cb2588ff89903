// The default entries of natives_needs (natives_needs.h): the combat and contacts modules'
// call wrappers.
#include "natives_needs.h"
#include "glue_combat.h"
#include "glue_combat_strength.h"
#include "glue_contacts.h"

namespace {

// The cast gives the signed type of the table's entry, so a word of FFFFh reaches the caller as
// -1.
i16 needs_unit_stack_choose_defender(i16 unit, i16 nation) {
    return static_cast<i16>(call_unit_stack_choose_defender(unit, nation));
}
i16 needs_unit_combat_strength(i16 unit, u16 attacking) {
    return static_cast<i16>(call_unit_combat_strength(unit, attacking));
}
i16 needs_unit_defence_strength(i16 defender, i16 attacker) {
    return static_cast<i16>(call_unit_defence_strength(defender, attacker));
}

} // namespace

// The order must follow the fields of natives_needs_table: the choice of defender and the defence
// strength have the same signature, so swapping them would still compile.
const natives_needs_table natives_needs_default = {
    call_unit_check_contacts,
    needs_unit_stack_choose_defender,
    needs_unit_combat_strength,
    needs_unit_defence_strength,
};
natives_needs_table natives_needs = natives_needs_default;
