// The king: the tax events of the crown (a victory cuts the rate, a royal wedding, a war
// abroad, a navigation act or a stamp act raise it), the goods party a human player may stage
// against a rise, the king's war on a rival at peace, and three answers of the king that only
// the dispatch table reaches (a petition for lower taxes, a grant of money, a greeting).
#pragma once

#include "machine.h"

constexpr u16 KING_TEXT_VICTORY = 0x1B79;    // "KINGVICTORY"
constexpr u16 KING_TEXT_WIFE = 0x1B85;       // "KINGWIFE"
constexpr u16 KING_TEXT_WAR = 0x1B8E;        // "KINGWAR"
constexpr u16 KING_TEXT_NAVACT = 0x1B96;     // "KINGNAVACT"
constexpr u16 KING_TEXT_STAMPACT = 0x1BA1;   // "KINGSTAMPACT"
constexpr u16 KING_TEXT_COUNTRIES = 0x1BAE;  // "COUNTRIES"
constexpr u16 KING_TEXT_ORDINAL = 0x1BB8;    // "ORDINAL"
constexpr u16 KING_TEXT_TAXOPTIONS = 0x1BC0; // "TAXOPTIONS"
constexpr u16 KING_TEXT_TEAPARTY = 0x1BCB;   // "TEAPARTY"
constexpr u16 KING_TEXT_NEWWAR = 0x1BD4;     // "KINGNEWWAR"
constexpr u16 KING_TEXT_RAISE = 0x1BDF;      // "KINGRAISE"
constexpr u16 KING_TEXT_LOWER = 0x1BE9;      // "KINGLOWER"
constexpr u16 KING_TEXT_NOTHING = 0x1BF3;    // "KINGNOTHING"
constexpr u16 KING_TEXT_FUND = 0x1BFF;       // "KINGFUND"
constexpr u16 KING_TEXT_TAX = 0x17E0;        // "KINGTAX", also the colony plan's
constexpr u16 KING_TEXT_NO = 0x1C10;         // "KINGNO"
constexpr u16 KING_TEXT_WELCOME = 0x1C17;    // "KINGWELCOME0"

constexpr u16 KING_FORMS_OF_ADDRESS = 0x8394; // u16 string number per difficulty
constexpr u16 KING_LINE_BUFFER = 0x833C;      // the text-file reader's line
constexpr u16 KING_PARTY_SCORE = 0x53D0;      // a game-header word counted in the tax score
constexpr u16 KING_STATISTIC = 0x942C;        // u8 per power, the war gift's measure
constexpr u8 KING_TAX_MAX = 75;

// ---- commands ----
// The tax event of the selected power's turn; 1 when one ran.
u16 king_raise_tax();
// Applies the change to the selected power's tax and tells its player (section: the box).
void nation_change_tax_rate(u16 section, i16 change);
void king_declare_war();
void king_answer_tax_petition();
void king_demand_tax_increase();
void king_welcome_show();
