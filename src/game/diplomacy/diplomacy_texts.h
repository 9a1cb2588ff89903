// The section names and other near texts of the relations, contacts, founding fathers and the
// congress hall (rows of the data-segment ledger, owners relations, fathers and congress), and
// the data-segment tables that these modules share.
#pragma once

#include "machine.h"

// ---- relation bits (nation_record +52 + m, tribe_record +58 + m) ----
constexpr u8 RELATION_CONTACT = 0x20;
constexpr u8 RELATION_TREATY = 0x40;
constexpr u8 RELATION_CROWN_WAR = 0x10;
constexpr u8 RELATION_PIRACY_GRIEVANCE = 0x80;
constexpr u8 RELATION_BACKED_DOWN = 0x08;
constexpr u8 RELATION_FROZEN = 0x02;
constexpr u8 RELATION_STANDING = 0x60; // contact and treaty: (byte AND 60h) = 20h is war

// ---- power_rank ----
constexpr u16 RANK_ORDER = 0xA150; // u8[4]: the powers by rank, 0A153h the leader
constexpr u16 RANK_LEADER = 0xA153;
constexpr u16 RANK_OF_POWER = 0x917C; // u8 per power: 0 lowest .. 3 leading

// ---- leader traits: three signed bytes a power, the first the aggression ----
constexpr u16 LEADER_TRAITS = 0x9566;
constexpr u16 LEADER_TRAIT_SIZE = 3;

// ---- game header words of these modules ----
constexpr u16 HEADER_FIRST_HOLDERS = 0x53A9; // u8[25]: the first power to get each father
constexpr u16 HEADER_LAST_MEETING = 0x53C8;  // i16 per power: the turn of the last meeting

// ---- the texts (data segment) ----
constexpr u16 DIPLOMACY_TEXT_SIGNTREATY = 0x0F14;   // "SIGNTREATY"
constexpr u16 DIPLOMACY_TEXT_DECLAREWAR = 0x0F20;   // "DECLAREWAR"
constexpr u16 DIPLOMACY_TEXT_CANCELTREATY = 0x0F2C; // "CANCELTREATY"
constexpr u16 FATHERS_TEXT_WHICHFREEDOM = 0x0BF0;   // "WHICHFREEDOM"
constexpr u16 FATHERS_TEXT_AMBUSHHINT = 0x0BFE;     // "AMBUSHHINT"
constexpr u16 FATHERS_TEXT_CONSIDER = 0x0C0A;       // "CONSIDER"
constexpr u16 FATHERS_TEXT_FREEDOM = 0x0C14;        // "FREEDOM"
constexpr u16 CONGRESS_TEXT_SHEET = 0x1234;         // "CC-"
constexpr u16 CONGRESS_TEXT_ZERO = 0x1238;          // "0"
constexpr u16 CONGRESS_PORTRAIT_ORDER = 0x123A;     // u8[25]: the father in each slot
constexpr u16 CONGRESS_TEXT_BACKGROUND = 0x1253;    // "CCBKGD"
constexpr u16 CONTACTS_TEXT_SHIPSLOW = 0x0ABE;
constexpr u16 CONTACTS_TEXT_SHIPRUN = 0x0AC7;
constexpr u16 CONTACTS_TEXT_INDIANWELCOME = 0x0ACF;
constexpr u16 CONTACTS_TEXT_INDIANSHUN = 0x0ADD;
constexpr u16 CONTACTS_TEXT_INDIANPEACE = 0x0AE8;
constexpr u16 CONTACTS_TEXT_INDIANCOME = 0x0AF4;
constexpr u16 CONTACTS_TEXT_INDIANBEGFOOD = 0x0AFF;
constexpr u16 CONTACTS_TEXT_INDIANSCONVERT = 0x0C3A;
constexpr u16 CONTACTS_TEXT_INDIANGIVESTUFF = 0x0C49;
constexpr u16 CONTACTS_TEXT_INDIANGIVEFOOD = 0x0C59;
constexpr u16 CONTACTS_TEXT_INDIANCOMMENT = 0x0C68;
constexpr u16 CONTACTS_TEXT_INDIANWAGONS = 0x0C76;
constexpr u16 CONTACTS_TEXT_INDIANCITY = 0x0C83;
constexpr u16 CONTACTS_TEXT_GREAT = 0x0C8E;
constexpr u16 CONTACTS_TEXT_MEEKNESS = 0x0C94;
constexpr u16 VISIT_TEXT_SCOUTCOLONY = 0x1A5C;
constexpr u16 VISIT_TEXT_NOMAYORSDURINGREV = 0x1A68;
constexpr u16 VISIT_TEXT_LOSTOURSCOUTS = 0x1A7A;
constexpr u16 VISIT_TEXT_NOWARSDURINGREV = 0x1A88;
constexpr u16 VISIT_TEXT_TRADEATWAR = 0x1A98;
constexpr u16 VISIT_TEXT_TRADEMERCANTILISM = 0x1AA3;
constexpr u16 VISIT_TEXT_TRADENOCARGO = 0x1AB5;
constexpr u16 VISIT_TEXT_TRADEWHICH = 0x1AC2;
constexpr u16 VISIT_TEXT_TRADENOWANT = 0x1ACD;
constexpr u16 VISIT_TEXT_TRADEWITH = 0x1AD9;
constexpr u16 VISIT_TEXT_LEADER2 = 0x1AE3;
constexpr u16 TALKS_TEXT_HELLO = 0x1870;
constexpr u16 TALKS_TEXT_FIRST = 0x1876;
constexpr u16 TALKS_TEXT_AHOY = 0x187C;
constexpr u16 TALKS_TEXT_MEEK = 0x1881;
constexpr u16 TALKS_TEXT_MANLY = 0x1886;
constexpr u16 TALKS_TEXT_USA = 0x188C;
constexpr u16 TALKS_TEXT_HEATHEN = 0x1890;
constexpr u16 TALKS_TEXT_APOSTATES = 0x1898;
constexpr u16 TALKS_TEXT_PIRACY = 0x18A2;
constexpr u16 TALKS_TEXT_SIEGES = 0x18A9;
constexpr u16 TALKS_TEXT_TRIBUTE = 0x18B0;
constexpr u16 TALKS_TEXT_WANTSTUFF = 0x18B8;
constexpr u16 TALKS_TEXT_RID = 0x18C2;
constexpr u16 TALKS_TEXT_PROVOKE = 0x18C6;
constexpr u16 TALKS_TEXT_WORTHY = 0x18CE;
constexpr u16 TALKS_TEXT_GIVECASH = 0x18D5;
constexpr u16 TALKS_TEXT_WAR = 0x18DE;
constexpr u16 TALKS_TEXT_PEACE = 0x18E2;
constexpr u16 TALKS_TEXT_OLDPEACE = 0x18E8;
constexpr u16 TALKS_TEXT_NOTHINGWITHDRAW = 0x18F1;
constexpr u16 TALKS_TEXT_WITHDRAW = 0x1901;
constexpr u16 TALKS_TEXT_NOTWITHDRAW = 0x190A;
constexpr u16 TALKS_TEXT_MAYBEWITHDRAW = 0x1916;
constexpr u16 TALKS_TEXT_GIFTS = 0x1924;
constexpr u16 TALKS_TEXT_THREATS = 0x192A;
constexpr u16 TALKS_TEXT_MILITARY = 0x1932;
constexpr u16 TALKS_TEXT_NOCONTACT = 0x193B;
constexpr u16 TALKS_TEXT_ALREADYSMITE = 0x1945;
constexpr u16 TALKS_TEXT_SMITEINDIANS = 0x1952;
constexpr u16 TALKS_TEXT_SMITEEUROPE = 0x195F;
constexpr u16 TALKS_TEXT_UNFORTUNATE = 0x196B;
constexpr u16 TALKS_TEXT_MERCENARY = 0x1977;
constexpr u16 TALKS_TEXT_KINGS = 0x1981;
constexpr u16 TALKS_TEXT_DEEDS = 0x1987;
constexpr u16 TALKS_TEXT_LEADER = 0x198D;
