#!/usr/bin/env python3
"""Makes the gallery of every screen of the game from scripted runs of kestu-standalone.

    python3 tools/make_gallery.py [--build DIR] [--out DIR] [--runs NAME,...]
    python3 tools/make_gallery.py --check [--build DIR] [--out DIR]

Each run plays headless (dummy SDL drivers, the virtual clock, no sound, a fixed seed) by a
script of the script runner and takes a shot of every screen and box on its way: the opening
show, the opening menu and the set-up, the map screen at each zoom and in the wide mode,
the menus and the orders' boxes, the reports, the encyclopaedia, the colony and Europe
screens, a village visit, the first contact, two rival powers met and the rivals report with
their relations, a battle's odds, the Continental Congress, and,
through the cheat menu's forced events, the declaration of independence, the war's end, the
score, the hall of honour and the ending show. Every shot is written as a paletted PNG into
docs/gallery, 320 x 200 but for the wide map mode's, taken on a wide screen of WIDE_WIDTH x
WIDE_HEIGHT, and docs/gallery.md shows them with a line of words under each. The same build
gives the same files.

`--check` checks the committed gallery against the build, writing nothing there: every picture
that docs/gallery.md shows is there and decodes to a paletted PNG of its run's screen size, every
PNG of docs/gallery is shown, the README links the page, and the runs played again make the same
bytes, the pictures' and the page's. A picture that differs is named, with the command that
makes them again; status 1. All well, it says what it compared in one line: "make_gallery.py:
N pictures and docs/gallery.md are byte for byte what the build makes", N the pictures the page
shows.

The runs' environment is pinned (the dummy drivers, the virtual clock, a fixed seed, TZ=UTC,
LC_ALL=C, no KESTU_ setting of the caller's), so that the bytes depend on the build alone: the
same pictures come from any folder, any day and any machine with the same build.

`--runs` plays only the named runs (their shots only, and no gallery.md): for trying a script.
`--keep DIR` keeps the runs' folders (the BMP shots, the games' files, the standard error).

Python's standard library only; the PNG and BMP helpers are tools/make_screenshots.py's.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_options  # noqa: E402
import make_screenshots as shots_io  # noqa: E402

# The name every line of the tool begins with.
NAME = "make_gallery.py"

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 320, 200
# The wide map mode's screen: a window of 16 : 9, wider and taller than the game's own screen,
# so that the wide view shows more of the map than the classic one and its side panel.
WIDE_WIDTH, WIDE_HEIGHT = 480, 270
RUN_SECONDS = 240

# ---- script pieces ----------------------------------------------------------------------------


def repeat(lines, n):
    return lines * n


def wait(seconds):
    return "wait %g\n" % seconds


RETURN = "key Return\n"
# Closes a plain box, and does nothing on the map screen (as F12 does, with or without the
# cheat menu).
CLOSE = "key j\n" + wait(1.5)
# The pointer moved out of the way before a shot.
AWAY = "move 319 199\n" + wait(0.3)
# The plain advisor tips that come and go with the turns: F12 closes a plain box and does
# nothing on the map screen.
TIPS = repeat("key F12\n" + wait(1), 3)
END_TURN = "key space\n" + wait(2)


def alt(letter):
    return "key Alt_L+%s\n" % letter


def make_unit(downs):
    """The cheat menu shown (Alt+K, Alt+E, Alt+S), its Make Unit (Shift+F1) with the unit
    that many lines down the list, and the menu hidden again (Alt+K)."""
    return (alt("k") + alt("e") + alt("s") + wait(0.5) + "key Shift_L+F1\n" + wait(1) +
            repeat("key Down\n", downs) + RETURN + wait(1) + alt("k") + wait(0.5))


def to_the_map():
    """From the opening menu through the new game's settings, the voyage and the first
    advisor hint to the map screen, waiting for the first order."""
    return repeat(wait(2) + RETURN, 10) + wait(5)


def pedia(downs, open_lines):
    """One category of the encyclopaedia's menu (Down presses from "Goods"): its index, then
    the page that the keys or the click open."""
    return (alt("n") + wait(0.5) + repeat("key Down\n", downs) + RETURN + wait(1.5), open_lines +
            wait(1.5) + AWAY, RETURN + wait(1) + "key Escape\n" + wait(1))


# ---- the runs ---------------------------------------------------------------------------------
#
# A run: (name, seed, extra settings, steps); a step: (shot name, words under it, lines that
# lead to it). A step with no name takes no shot.


def opening_run():
    steps = [
        ("opening_menu", "The opening menu", wait(3) + AWAY),
        ("setup_difficulty", "New game: the difficulty", RETURN + wait(2) + AWAY),
        ("setup_power", "New game: the European power", RETURN + wait(2) + AWAY),
        ("setup_leader", "New game: the leader's name", RETURN + wait(2) + AWAY),
        ("setup_power_page1", "New game: the power's first page", RETURN + wait(2) + AWAY),
        ("setup_power_page2", "New game: the power's second page", RETURN + wait(2) + AWAY),
        ("setup_audience", "New game: the audience at court", RETURN + wait(2) + AWAY),
        ("setup_voyage", "New game: the voyage", RETURN + wait(2) + AWAY),
        ("map_first_hint", "The map screen with the first advisor hint", RETURN + wait(2) + AWAY),
        ("map_start", "The map screen of a new game: the caravel at sea",
         RETURN + wait(5) + AWAY + wait(0.45)),
    ]
    # The menu bar's menus, each pulled down by its Alt key.
    for letter, name, words in (("g", "game", "GAME"), ("v", "view", "VIEW"),
                                ("o", "orders", "ORDERS"), ("r", "reports", "REPORTS"),
                                ("t", "trade", "TRADE"), ("n", "pedia", "NORVASTOPEDIA")):
        steps.append(("menu_" + name, "The %s menu" % words, alt(letter) + wait(0.5) + AWAY))
        steps.append((None, None, "key Escape\n" + wait(1)))
    # The GAME menu's dialogs, each closed with Escape.
    for downs, name, words in ((1, "colony_report_setup", "GAME, Colony Report Setup"),
                               (2, "sound_setup", "GAME, Sound Setup"),
                               (3, "music", "GAME, Music: the tunes"),
                               (4, "save", "GAME, Save Game: the slots"),
                               (5, "load", "GAME, Load Game: the slots"),
                               (7, "retire", "GAME, Retire"),
                               (8, "quit", "GAME, Quit Game")):
        steps.append(("game_" + name, words, alt("g") + wait(0.5) + repeat("key Down\n", downs) +
                      RETURN + wait(1) + AWAY))
        steps.append((None, None, "key Escape\n" + wait(1)))
    # The encyclopaedia's categories: the index, then one page of each.
    for downs, name, words, open_lines in (
            (0, "goods", "goods", RETURN), (1, "units", "units", "click 30 27\n"),
            (2, "terrain", "terrain", "click 30 49\n"),
            (3, "skills", "skills", "key Down\n" + RETURN),
            (4, "buildings", "buildings", "click 30 27\n"),
            (5, "fathers", "founding fathers", RETURN)):
        to_index, to_page, back = pedia(downs, open_lines)
        steps.append(("pedia_%s_index" % name, "The encyclopaedia: the %s" % words,
                      to_index + AWAY))
        steps.append(("pedia_%s_page" % name, "The encyclopaedia: a page of the %s" % words,
                      to_page))
        steps.append((None, None, back))
    # Orders of the caravel at sea, the TRADE menu's New Route, and the Europe screen's first
    # visit (VIEW, Europe).
    steps += [("order_go_to", "ORDERS, Go to (G): the ship's port", "key g\n" + wait(1) + AWAY),
              ("order_trade_route", "ORDERS, Set Trade Route (T): none set up yet",
               "key Escape\n" + wait(1) + "key t\n" + wait(1) + AWAY),
              ("europe_welcome", "VIEW, Europe (E): the port's welcome on the first visit",
               "key Escape\n" + wait(1) + "key e\n" + wait(1) + AWAY),
              (None, None, "key Escape\n" + wait(1) + "key Escape\n" + wait(1))]
    return ("opening", 1, {}, steps, None)


def map_views():
    """The map screen at each zoom (X out, Z in), then the VIEW menu's Seek Colony."""
    steps = [("map_zoom0", "The map screen: the nearest view", AWAY)]
    for k in (1, 2, 3):
        steps.append(("map_zoom%d" % k, "The map screen zoomed out %s (X)" %
                      ("once", "twice", "three times")[k - 1], "key x\n" + wait(1) + AWAY))
    steps.append((None, None, repeat("key z\n" + wait(1), 3)))
    return steps


def reports():
    """The reports by their function keys; some have a second page."""
    steps = []
    second = {3: "the Congress's hall", 5: "the goods in the colonies",
              6: "the colonies' sons of liberty"}
    for k, name, words in ((1, "land", "F1: the land survey, the terrain under the cursor"),
                           (2, "church", "F2: church affairs"),
                           (3, "congress", "F3: the Continental Congress"),
                           (4, "labour", "F4: the workforce"),
                           (5, "economy", "F5: the economy"),
                           (6, "colonies", "F6: the colonies"),
                           (7, "fleet", "F7: the fleet"),
                           (8, "rivals", "F8: the rivals"),
                           (9, "natives", "F9: native affairs"),
                           (10, "score", "F10: the score")):
        steps.append(("report_f%d_%s" % (k, name), words, "key F%d\n" % k + wait(1) + AWAY))
        if k in second:
            steps.append(("report_f%d_%s_2" % (k, name), "F%d, its second page: %s" %
                          (k, second[k]), RETURN + wait(1.5) + AWAY))
        steps.append((None, None, RETURN + wait(1.5)))
    return steps


# Two shots in a row that differ in fewer pixels show the same screen (a selected unit's blink
# changes fewer; the smallest change of the gallery, a report's second page, about 470).
SAME_SCREEN_PIXELS = 300
FATHER_SHOTS = 18
WAR_TURN_SHOTS = 8
WAR_END_SHOTS = 16


def is_show(rows, palette):
    """The ending show: a sky over the upper half of the screen."""
    blue = sum(1 for y in range(10, 90, 4) for x in range(0, 320, 4)
               if palette[rows[y][x]][2] > palette[rows[y][x]][0] + 60)
    return blue > 0.9 * (20 * 80)


def nearly_same(a, b, limit=0.01 * WIDTH * HEIGHT):
    """Two shots alike but for a blinking unit: fewer pixels differ than the limit (1% of
    the screen unless given)."""
    differ = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)
    return differ < limit


def pick_war_shots(pictures):
    """The war's messages as the game's draws bring them: of the first turn's candidate shots
    the distinct ones before the map stands clear; of the last turn's, the first two, then the
    victory, the king's audience and the ending show (the first candidate that shows it)."""
    turn = [p for p in pictures if p[0].startswith("war_turn_")]
    end = [p for p in pictures if p[0].startswith("war_end_")]
    kept = []
    for k, p in enumerate(turn[:-1]):
        if nearly_same(p[5], turn[k + 1][5]):
            break
        kept.append(("war_turn_%d" % (k + 1), "The war: the declaration's turn, its message %d" %
                     (k + 1)) + p[2:])
    show = next((k for k, p in enumerate(end) if is_show(p[5], p[4])), None)
    if show is None or show < 2:
        raise SystemExit(NAME + ": the war's last turn did not reach the ending show in %d "
                         "shots" % len(end))
    kept_end = [("war_end_%d" % (k + 1), "The war: the last turn's message %d" % (k + 1)) +
                end[k][2:] for k in range(min(show - 2, 2))]
    kept_end += [("war_won", "The war's end: victory") + end[show - 2][2:],
                ("war_king_gives_up", "The war's end: the king gives up the colonies") +
                end[show - 1][2:],
                ("war_celebration", "The war's end: the ending show, the new nation celebrates")
                + end[show][2:]]
    out = []
    for p in pictures:
        if p[0] == "war_turn_1":
            out += kept
        elif p[0] == "war_end_1":
            out += kept_end
        if not p[0].startswith(("war_turn_", "war_end_")):
            out.append(p)
    return out


def pick_father_shots(pictures):
    """The colony's turns until a founding father joins: the shot before the first that
    leaves the colony screen (its goods row gone) is the proclamation, that one the Congress's
    hall, the next his page of the encyclopaedia."""
    cand = [p for p in pictures if p[0].startswith("father_")]
    first = cand[0][5]

    def goods_row_gone(rows):
        differ = sum(1 for y in range(181, 200) for x in range(305) if rows[y][x] != first[y][x])
        return differ > 0.5 * 305 * 19

    hall = next((k for k, p in enumerate(cand) if goods_row_gone(p[5])), None)
    if hall is None or hall < 1 or hall + 1 >= len(cand):
        raise SystemExit(NAME + ": no founding father joined in %d colony turns" % len(cand))
    kept = [("father_joins", "A founding father joins the Continental Congress") +
            cand[hall - 1][2:],
            ("father_hall", "The Continental Congress's hall with its new member") +
            cand[hall][2:],
            ("father_page", "The new member's page of the encyclopaedia") + cand[hall + 1][2:]]
    out = []
    for p in pictures:
        if p[0] == "father_1":
            out += kept
        if not p[0].startswith("father_"):
            out.append(p)
    return out


def game_run():
    """The whole-game e2e test's game (tests/e2e/whole_game_e2e_test.cpp, seed 2: land four
    tiles west of the caravel, an Iroquois village beside the landing tile) as far as Europe,
    then on: units made by the cheat menu beside the village visit it one by one, the map's
    zooms and the reports, a founding father through the colony's cheat turns, and the cheat
    menu's forced events through the declaration and the war to its end. Where the game's
    random draws decide what comes (the father's turn, the war's messages), the run takes a
    row of candidate shots and keeps the ones it recognises (pick_father_shots,
    pick_war_shots)."""
    steps = [
        (None, None, wait(2) + repeat(RETURN + wait(2), 8) + RETURN + wait(5)),
        ("map_land_sighted", "Land sighted: the landfall's woodcut",
         repeat("key Left\n" + wait(1.5), 3) + AWAY),
        ("map_landfall", "The landfall: the new land named", RETURN + wait(1.5) + AWAY),
        ("map_ashore_tip", "The advisor: the colonists may land", RETURN + wait(1.5) + AWAY),
        (None, None, TIPS + "key Left\n" + wait(1.5)),
        ("order_go_ashore", "The ship at the coast: go ashore or stay aboard",
         "key Left\n" + wait(1.5) + AWAY),
        ("first_contact", "First contact: the Iroquois", "key Down\n" + RETURN + wait(2) + AWAY),
        ("first_contact_peace", "First contact: the peace pipe", RETURN + wait(1.5) + AWAY),
        ("map_landed", "The pioneer ashore beside the village", RETURN + wait(1.5) + TIPS + AWAY),
        (None, None, "key Left\n" + wait(1.5) + TIPS + END_TURN + TIPS + END_TURN + TIPS),
        ("order_build_colony", "Build Colony (B): the colony's name",
         "key b\n" + wait(1.5) + AWAY),
        ("colony_founded", "A colony founded: its woodcut",
         "type Havenport\n" + RETURN + wait(2) + AWAY),
        ("colony_tip", "The colony screen with the advisor's tip", RETURN + wait(2) + AWAY),
        ("colony_screen", "The colony screen: Havenport", RETURN + wait(2) + AWAY),
        ("colony_job_menu", "The colony screen: a colonist's job menu",
         "click 240 92\n" + wait(1.5) + AWAY),
        ("colony_new_job", "The colony screen: the colonist made a lumberjack",
         "key Down\n" + RETURN + wait(1.5) + AWAY),
        ("colony_production", "The colony screen: the production panel (its third tab)",
         "click 311 168\n" + wait(1) + AWAY),
        ("colony_production_menu", "The colony screen: CHANGE, the production menu",
         "click 286 141\n" + wait(1) + AWAY),
        ("colony_buy_building", "The colony screen: BUY, the price to finish the building",
         "key Escape\n" + wait(1) + "click 226 141\n" + wait(1) + AWAY),
        (None, None, "key Escape\n" + wait(1)),
        ("map_colony", "The map screen with the new colony", "key Escape\n" + wait(2) + AWAY),
        ("congress_father", "The Continental Congress asks for its first member",
         TIPS + "key f\n" + wait(1.5) + AWAY),
        (None, None, RETURN + wait(1.5) + TIPS +
         repeat(TIPS + "key Right\n" + wait(1.5), 4) + TIPS + END_TURN + TIPS),
        ("order_high_seas", "The high seas: sail to Europe?", "key Right\n" + wait(1.5) + AWAY),
        (None, None, RETURN + wait(1.5) + TIPS + END_TURN),
        ("europe_screen", "The Europe screen: the caravel in port", TIPS + AWAY),
        ("europe_recruit", "Europe: RECRUIT, the colonists on offer",
         "click 299 94\n" + wait(1) + AWAY),
        ("europe_recruited", "Europe: a colonist recruited onto the docks",
         "key Down\n" + RETURN + wait(1) + AWAY),
        ("europe_buy", "Europe: BUY, the ships and the artillery",
         "click 299 105\n" + wait(1) + AWAY),
        (None, None, "key Escape\n" + wait(1)),
        ("europe_train", "Europe: TRAIN, the experts to be trained",
         "click 299 116\n" + wait(1) + AWAY),
        ("europe_trained", "Europe: an expert trained",
         "key Down\n" + RETURN + wait(1) + AWAY),
        ("trade_new_route", "TRADE, New Route: its first stop",
         "key Escape\n" + wait(2) + TIPS + alt("t") + wait(0.5) + "key Down\n" + RETURN +
         wait(1) + AWAY),
        ("map_cheat_menu", "The map screen with the cheat menu shown (Alt+K, Alt+E, Alt+S)",
         "key Escape\n" + wait(1) + TIPS + alt("k") + alt("e") + alt("s") + wait(1) + alt("c") +
         wait(0.5) + AWAY),
        # VIEW, Seek Colony puts the map cursor on Havenport (41, 28); two steps north the
        # cheat menu's Make Unit (Shift+F1) makes a scout beside the village (42, 27).
        ("view_seek_colony", "VIEW, Seek Colony: the colony's name",
         "key Escape\n" + wait(1) + alt("v") + wait(0.5) + repeat("key Down\n", 3) + RETURN +
         wait(1) + AWAY),
        ("cheat_make_unit", "The cheat menu's Make Unit (Shift+F1)",
         "type Havenport\n" + RETURN + wait(1) + "key Up\n" + wait(0.3) + "key Up\n" +
         wait(0.3) + "key Shift_L+F1\n" + wait(1) + AWAY),
        ("cheat_made_scout", "A scout made",
         repeat("key Down\n", 4) + RETURN + wait(1) + alt("k") + wait(0.5) + AWAY),
        (None, None, END_TURN),
        ("village_visit_woodcut", "A village visit: the first visit's woodcut",
         RETURN + wait(1.5) + TIPS + "key KP_3\n" + wait(1.5) + AWAY),
        ("village_scout", "A village visit: the scout's choices",
         RETURN + wait(1.5) + AWAY),
        ("village_scout_speak", "A village visit: the scout speaks with the chief",
         RETURN + wait(1.5) + AWAY),
        ("village_scout_gift", "A village visit: the chief's answer to the scout",
         RETURN + wait(1.5) + AWAY),
        ("native_gift", "The natives' word at the turn's start",
         RETURN + wait(1.5) + AWAY),
        ("order_disband", "Dismiss Unit (Shift+D): disband the scout?",
         RETURN + wait(1.5) + "key Shift_L+d\n" + wait(1.5) + AWAY),
        # The question starts on "No, keep them.": Up chooses the disbanding.
        ("game_settings", "GAME, Settings: the game's options",
         "key Up\n" + RETURN + wait(1.5) + TIPS + alt("g") + wait(0.5) + RETURN + wait(1) + AWAY),
        (None, None, RETURN + wait(1)),
        # A colonist made beside the village (the cheat menu's Make Unit at the map cursor) and
        # sent in on the next turn.
        (None, None, make_unit(0) + END_TURN),
        ("warehouse_full", "A colony's stores full: the advisor's choice", TIPS + AWAY),
        ("village_colonist", "A village visit: a colonist's choices",
         RETURN + wait(1) + TIPS + "key KP_3\n" + wait(1.5) + AWAY),
        ("village_learn", "A village visit: the natives offer to teach a craft",
         RETURN + wait(1.5) + AWAY),
        ("village_learned", "A village visit: the colonist learned the craft",
         RETURN + wait(1.5) + AWAY),
        # The colonist disbanded; a missionary made and sent in.
        (None, None, RETURN + wait(1.5) + "key Shift_L+d\n" + wait(1.5) + "key Up\n" + RETURN +
         wait(1.5) + make_unit(3) + END_TURN + TIPS),
        # A wagon train and a soldier made on the missionary's tile for the next visits.
        (None, None, make_unit(6) + make_unit(2)),
        ("village_missionary", "A village visit: a missionary's choices",
         "key KP_3\n" + wait(1.5) + AWAY),
        ("village_mission", "A village visit: a mission founded", RETURN + wait(1.5) + AWAY),
        ("village_wagon", "A village visit: a wagon train's choices",
         RETURN + wait(1.5) + "key KP_3\n" + wait(1.5) + AWAY),
        ("village_trade", "A village visit: the natives' wishes for trade",
         RETURN + wait(1.5) + AWAY),
        ("village_trade_2", "A village visit: no goods, no trade", RETURN + wait(1.5) + AWAY),
        ("village_soldier", "A village visit: a soldier's choices",
         RETURN + wait(1.5) + "key KP_3\n" + wait(1.5) + AWAY),
        ("combat_odds", "Attack Village: the battle's odds", RETURN + wait(1.5) + AWAY),
        (None, None, RETURN + wait(1.5) + TIPS + RETURN + wait(1.5) + TIPS),
    ] + map_views() + reports() + [
        # Havenport's screen (VIEW, Seek Colony, then Return) with the cheat menu shown: its
        # cheat key space runs the colony's turn, and its liberty bells bring the first
        # founding father (pick_father_shots).
        (None, None, alt("k") + alt("e") + alt("s") + wait(0.5) + alt("v") + wait(0.5) +
         repeat("key Down\n", 3) + RETURN + wait(1) + "type Havenport\n" + RETURN + wait(1) +
         RETURN + wait(2)),
    ] + [("father_%d" % k, None, "key space\n" + wait(0.5) + AWAY)
         for k in range(1, FATHER_SHOTS + 1)] + [
        (None, None, "key Escape\n" + wait(1.5) + alt("k") + wait(0.5)),
        # The cheat menu's Raise Rebel Support (Shift+F7) forces the events one by one: the
        # war of succession, the declaration, the intervention, and the war's end.
        ("force_succession", "Shift+F7 (cheat): the war of succession in Europe",
         alt("k") + alt("e") + alt("s") + wait(0.5) + "key Shift_L+F7\n" + wait(1.5) + AWAY),
        ("declaration", "The declaration of independence",
         CLOSE + "key Shift_L+F7\n" + wait(1.5) + AWAY),
        ("declaration_ships", "The declaration: the ships in the king's harbours seized",
         CLOSE + AWAY),
        ("declaration_declared", "The declaration: independence declared", CLOSE + AWAY),
        # The war's first turn: its messages (landings, warnings, raids, battles) come as
        # the game's random draws fall; the first of them are kept (pick_war_shots).
    ] + [("war_turn_%d" % k, None, CLOSE + AWAY) for k in range(1, WAR_TURN_SHOTS + 1)] + [
        # Raise Rebel Support, the intervention and independence forced: whichever of them
        # the game still lacks, the third press shows the forced independence (the war won at
        # the end of the next turn).
        ("force_end", "Shift+F7 (cheat): independence forced for the next turn's end",
         repeat("key Shift_L+F7\n" + wait(1.5) + CLOSE, 2) + "key Shift_L+F7\n" + wait(1.5) +
         AWAY),
        # Every unit sent to sentry (S) and the turn ended with the space bar: the king's last
        # attacks, the victory, the king's audience and the ending show (pick_war_shots).
        (None, None, CLOSE + repeat("key s\n" + wait(1), 6) + END_TURN),
    ] + [("war_end_%d" % k, None, (CLOSE if k > 1 else "") + AWAY)
         for k in range(1, WAR_END_SHOTS + 1)] + [
        ("score", "The final score", wait(1.5) + RETURN + wait(1.5) + AWAY),
        ("score_rating", "The colonies' rating", RETURN + wait(2) + AWAY),
        ("hall_of_honour", "The hall of honour", RETURN + wait(2) + AWAY),
        ("score_reckoned", "The game's end: finish now or play on", RETURN + wait(2) + AWAY),
    ]
    return ("game", 2, {}, steps, lambda pictures: pick_war_shots(pick_father_shots(pictures)))


def other_nation_unit(downs):
    """The cheat menu's Make Unit (the menu shown by Alt+K, Alt+E, Alt+S) of a colonist of
    another power at the map cursor: "Other Nation", the power that many lines below the
    English, then "Colonists"; the menu hidden again."""
    return (alt("k") + alt("e") + alt("s") + wait(0.5) + "key Shift_L+F1\n" + wait(1) +
            repeat("key Down\n", 13) + RETURN + wait(1) + repeat("key Down\n", downs) + RETURN +
            wait(1) + RETURN + wait(1) + alt("k") + wait(0.5))


def rivals_run():
    """The game run's landing (seed 2), then colonists of two rival powers made by the cheat
    menu in the view mode (V) beside the pioneer's tile: a Spanish one north-west of it and a
    French one two tiles west. The pioneer's step west (back in the move mode, M) meets both:
    the Spanish offer of peace is refused, the French one taken, and the rivals report (F8)
    shows the powers' relations, one at war and one at peace."""
    steps = [
        (None, None, wait(2) + repeat(RETURN + wait(2), 8) + RETURN + wait(5) +
         repeat("key Left\n" + wait(1.5), 3) + RETURN + wait(1.5) + RETURN + wait(1.5) + TIPS +
         repeat("key Left\n" + wait(1.5), 2) + "key Down\n" + RETURN + wait(2) +
         RETURN + wait(1.5) + RETURN + wait(1.5) + TIPS + "key Left\n" + wait(1.5) + TIPS +
         END_TURN + TIPS + END_TURN + TIPS),
        (None, None, "key v\n" + wait(1) + "key Up\n" + wait(0.5) + "key Left\n" + wait(0.5) +
         other_nation_unit(2) + "key Down\n" + wait(0.5) + "key Left\n" + wait(0.5) +
         other_nation_unit(1)),
        ("rivals_met", "Rivals from Europe met: the woodcut",
         "key m\n" + wait(1) + "key Left\n" + wait(1.5) + AWAY),
        ("rivals_greeting", "A rival power's greeting", RETURN + wait(1.5) + AWAY),
        ("rivals_demand", "A rival power's demand: the soldiers near its settlements",
         RETURN + wait(1.5) + AWAY),
        ("rivals_peace_offer", "A rival power's offer of peace", RETURN + wait(1.5) + AWAY),
        ("rivals_war", "The offer refused: war", "key Down\n" + RETURN + wait(1.5) + AWAY),
        # The French greeting, demand and offer (taken), the peace, and an advisor's tip.
        (None, None, repeat(RETURN + wait(1.5), 6) + CLOSE),
        ("report_f8_relations", "F8: the rivals, met, at war and at peace",
         "key F8\n" + wait(1.5) + AWAY),
    ]
    return ("rivals", 2, {}, steps, None)


def wide_run():
    """The map screen in the wide map mode (a resizable window on a wide screen) on the game
    run's coast: the fine zoom steps between the classic ones, and a menu."""
    steps = [(None, None, wait(2) + repeat(RETURN + wait(2), 8) + RETURN + wait(5) +
              repeat("key Left\n" + wait(1.5), 3) + RETURN + wait(1.5) + RETURN + wait(1.5) +
              TIPS + "key Left\n" + wait(1.5) + TIPS)]
    # The pointer out of the way: in the wide mode it stays where the plane puts it.
    away = "move 0 199\n" + wait(0.3)
    steps += [("wide_map", "The wide map mode: the coast and the village", away),
              ("wide_zoom_14", "The wide map mode's fine zoom: tiles of 14 pixels (X)",
               "key x\n" + wait(1) + away),
              ("wide_zoom_12", "The wide map mode's fine zoom: tiles of 12 pixels (X again)",
               "key x\n" + wait(1) + away),
              ("wide_menu", "The wide map mode: the VIEW menu with its scales",
               alt("v") + wait(0.5) + away)]
    return ("wide", 2, {"KESTU_RESIZABLE": "1", "KESTU_SCREEN": "%dx%d" % (WIDE_WIDTH, WIDE_HEIGHT)},
            steps, None)


def menu_run():
    """The opening menu's other lines, each left again with Escape."""
    steps = [("setup_design_world", "Design a world: the new world's shape",
              wait(3) + repeat("key Down\n", 2) + RETURN + wait(2) + AWAY),
             ("setup_americas", "New game, the AMERICAS: the true map or the editor's",
              "key Escape\n" + wait(2) + "key Down\n" + RETURN + wait(2) + AWAY),
             ("opening_resume", "Resume game: the saved games",
              "key Escape\n" + wait(2) + repeat("key Down\n", 3) + RETURN + wait(2) + AWAY),
             ("opening_hall_of_honour", "The opening menu's Hall of Honour, empty in a new folder",
              "key Escape\n" + wait(2) + repeat("key Down\n", 4) + RETURN + wait(2) + AWAY)]
    return ("menu", 3, {}, steps, None)


def opening_show_run():
    """The opening show, as the program plays it at its start without a script."""
    steps = [("opening_show_mark", "The opening show: the maker's mark", wait(12)),
             ("opening_show_ship", "The opening show: a ship sails for the New World", wait(15))]
    return ("show", 1, {"KESTU_OPENING": "1"}, steps, None)


def ending_run():
    """The ending show, run as the program that the game chains to after a won war."""
    steps = [("ending", "The ending show: the new nation celebrates", wait(2.5))]
    return ("ending", 1, {"KESTU_FIRST_PROGRAM": "closing -gokl", "KESTU_STOP_AT_GAME": "1"},
            steps, None)


RUNS = [opening_show_run, opening_run, menu_run, game_run, rivals_run, wide_run, ending_run]


# ---- running ----------------------------------------------------------------------------------

def screen_size(run):
    """The (width, height) of a run's shots: its KESTU_SCREEN, else the game's own screen."""
    size = run[2].get("KESTU_SCREEN")
    return tuple(int(v) for v in size.split("x")) if size else (WIDTH, HEIGHT)


def shot_sizes():
    """Each shot's name with the (width, height) that its run takes it at."""
    return {name: screen_size(run) for run in (make() for make in RUNS)
            for name, _, _ in run[3] if name}


def script_text(steps):
    text = ""
    for name, _, lines in steps:
        text += lines
        if name:
            text += "shot %s\n" % name
    return text


def play(program, work, run):
    """Plays one run in its own folder of work; returns the folder of its BMP shots."""
    name, seed, settings, steps, _ = run
    folder = os.path.join(work, name)
    shots = os.path.join(folder, "shots")
    game = os.path.join(folder, "game")
    os.makedirs(shots)
    os.makedirs(game)
    script = os.path.join(folder, "script.txt")
    # Every run audits the text boxes' slots: a box that shows a slot its caller did not set
    # ends the run with status 1, and the gallery is not made.
    with open(script, "w") as f:
        f.write("audit slots\n" + script_text(steps) + wait(1) + "quit\n")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("KESTU_", "LC_")) and k not in ("LANG", "LANGUAGE", "TZ")}
    # The clock the game asks DOS for and the locale are the same on every machine.
    env.update(TZ="UTC", LC_ALL="C")
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_VCLOCK="1",
               KESTU_OPENING="0", KESTU_NO_AUDIO="1", KESTU_RESIZABLE="0", KESTU_SEED=str(seed),
               KESTU_SCRIPT=script, KESTU_SCRIPT_QUIT="1", KESTU_SHOTS=shots, KESTU_GAME=game)
    env.update(settings)
    with open(os.path.join(folder, "stderr.txt"), "wb") as err:
        result = subprocess.run([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err, timeout=RUN_SECONDS)
    if result.returncode != 0:
        with open(os.path.join(folder, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            sys.stderr.write(f.read())
        raise SystemExit(NAME + ": the run %s ended with status %d" %
                         (name, result.returncode))
    return shots


def collect(runs, build, work):
    """Plays the runs; a list of (name, words, width, height, palette, rows) in order."""
    program = os.path.join(build, "kestu-standalone")
    if not os.path.isfile(program):
        raise SystemExit(NAME + ": no %s (build it first)" % program)
    pictures = []
    for run in runs:
        shots = play(program, work, run)
        taken = []
        for name, words, _ in run[3]:
            if not name:
                continue
            bmp = os.path.join(shots, name + ".bmp")
            if not os.path.isfile(bmp):
                raise SystemExit(NAME + ": the run %s took no shot %s" % (run[0], name))
            width, height, palette, rows = shots_io.read_bmp(bmp)
            if (width, height) != screen_size(run):
                raise SystemExit(NAME + ": %s is %dx%d, not %dx%d" %
                                 ((name, width, height) + screen_size(run)))
            taken.append((name, words, width, height, palette, rows))
        kept = run[4](taken) if run[4] else taken
        # A step that changed nothing on the screen means that the script has lost its way
        # (a box came that it did not expect, or one it expected did not come).
        for before, after in zip(kept, kept[1:]):
            if nearly_same(before[5], after[5], SAME_SCREEN_PIXELS):
                raise SystemExit(NAME + ": the run %s shows the same screen in %s and %s: "
                                 "its script no longer fits the game" %
                                 (run[0], before[0], after[0]))
        pictures += kept
    return pictures


def write_page(path, pictures):
    lines = ["# The gallery", "",
             "Every screen of Norvast as `kestu-standalone` shows it with the project's own asset "
             "pack, at the game's own 320 x 200 (the wide map mode's on a wide screen of %d x "
             "%d). `python3 tools/make_gallery.py` makes them "
             "again from scripted headless runs of the build (fixed seeds and the virtual "
             "clock: the same build gives the same pictures)." % (WIDE_WIDTH, WIDE_HEIGHT), ""]
    for name, words, *_ in pictures:
        lines += ["![%s](gallery/%s.png)" % (words, name), "", words, ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_gallery(pictures, out, whole):
    """Writes the pictures as PNGs into out; for the whole gallery, the folder's other PNGs
    go and the page beside it is written too."""
    os.makedirs(out, exist_ok=True)
    if whole:
        for old in os.listdir(out):
            if old.endswith(".png"):
                os.remove(os.path.join(out, old))
    for name, _, width, height, palette, rows in pictures:
        shots_io.write_png(os.path.join(out, name + ".png"), width, height,
                           shots_io.shrink_palette(palette, rows), rows)
    if whole:
        write_page(os.path.join(os.path.dirname(out), "gallery.md"), pictures)


shown_path = shots_io.shown_path


def make_again_command(build, out):
    """The command that makes the gallery again with this build, as typed at the top folder."""
    return shots_io.make_again_command(build, out, "make_gallery.py", "gallery")


def differences(out, build, made=None):
    """The faults of the committed gallery against what the build makes: a line for each
    picture or page that differs, is missing or is more, and one with the command that makes
    them again. The build's gallery is the folder made's (its gallery/ and gallery.md), else
    made now from the runs in a scratch folder."""
    if made is None:
        work = tempfile.mkdtemp(prefix="kestu-gallery-check-")
        try:
            write_gallery(collect([make() for make in RUNS], build, os.path.join(work, "runs")),
                          os.path.join(work, "gallery"), True)
            return differences(out, build, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    pictures = os.path.join(made, "gallery")
    names = set(n for n in os.listdir(out) + os.listdir(pictures) if n.endswith(".png"))
    faults = shots_io.byte_faults(out, pictures, sorted(names))
    faults += shots_io.byte_faults(os.path.dirname(out), made, ["gallery.md"])
    if faults:
        faults.append("%d file(s) of the gallery are not what the build makes: %s makes them "
                      "again" % (len(faults), make_again_command(build, out)))
    return faults


def check(out, build, made=None):
    """The committed gallery's files, then their bytes against what the build makes (see
    differences): 0 with a line that says what was compared, else 1 with a line for each
    fault."""
    page = os.path.join(os.path.dirname(out), "gallery.md")
    faults = []
    try:
        with open(page, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        return shots_io.file_fault(NAME, e)
    shown = re.findall(r"\]\(gallery/([A-Za-z0-9_]+)\.png\)", text)
    if not shown:
        faults.append("%s shows no picture" % page)
    sizes = shot_sizes()
    for name in shown:
        png = os.path.join(out, name + ".png")
        size = sizes.get(name, (WIDTH, HEIGHT))
        fault = shots_io.picture_fault(png, size)
        if fault:
            faults.append(fault)
    for extra in sorted(set(n[:-4] for n in os.listdir(out) if n.endswith(".png")) - set(shown)):
        faults.append("%s.png is not shown in %s" % (extra, page))
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        if "(docs/gallery.md)" not in f.read():
            faults.append("README.md does not link docs/gallery.md")
    if os.path.isdir(out):
        faults += differences(out, build, made)
    for fault in faults:
        print(NAME + ": " + fault, file=sys.stderr)
    if faults:
        return 1
    print("make_gallery.py: %d pictures and %s are byte for byte what the build makes" %
          (len(set(shown)), shown_path(page)))
    return 0


def main():
    parser = tool_options.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the build folder with kestu-standalone and its assets")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "gallery"),
                        help="the folder of the pictures, written or checked (docs/gallery; "
                        "the page gallery.md goes beside it)")
    parser.add_argument("--check", action="store_true",
                        help="check the committed gallery against what the build makes, "
                        "writing nothing")
    parser.add_argument("--runs", help="only these runs (names separated by commas)")
    parser.add_argument("--keep", help="keep the runs' folders in this folder")
    args = parser.parse_args()
    try:
        return make_or_check(args)
    except OSError as e:
        return shots_io.file_fault(NAME, e)


def make_or_check(args):
    if args.check:
        return check(os.path.abspath(args.out), os.path.abspath(args.build))
    runs = [make() for make in RUNS]
    if args.runs:
        wanted = args.runs.split(",")
        unknown = [w for w in wanted if w not in [r[0] for r in runs]]
        if unknown:
            raise SystemExit(NAME + ": no run named " + ", ".join(unknown))
        runs = [r for r in runs if r[0] in wanted]
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="kestu-gallery-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    try:
        pictures = collect(runs, os.path.abspath(args.build), work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    out = os.path.abspath(args.out)
    write_gallery(pictures, out, not args.runs)
    print(NAME + ": %d shots in %s" % (len(pictures), os.path.relpath(out, ROOT)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
