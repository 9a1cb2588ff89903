#!/usr/bin/env python3
"""The figures of the game's play that docs/trials.md quotes are what real trials write.

    python3 tests/e2e/trial_doc_figures_test.py --build BUILD_DIR [--batch] [--setting K=V ...]

The trials run as the page says (kestu-standalone with KESTU_AI_TRIAL=1 and the settings of RUNS,
each in a scratch folder of its own through KESTU_AI_OUT, four at a time), and each figure below
is worked out from their files. A figure is a phrase of the page with holes ("{}"); the test
fills the holes from the files and looks for the phrase in the page. So a page that says another
figure fails, and so does a game that plays otherwise, until the page follows.

What is held:
- every figure of "Reading the results" (FIGURES). The section is accounted for as well: with
  every figure's phrase and every phrase of the rules (RULES: the game's own constants and the
  runs' settings, not figures of a game) taken out, no digit may be left. A figure added to the
  section without a row here fails;
- the table of outcomes under "Speed" (seed, turns, end, reason, colonies, powers independent;
  the CPU seconds are a measurement of the build and day the page names, not held). By default
  the rows of the seeds that RUNS plays (3, 7 and 17) are held; with --batch, the label bench's
  run, all 21 seeds of the batch are played and every row, and the figures over the whole batch
  (BATCH_FIGURES), are held too;
- the sentence that says what a trial prints: seed 7's first two lines are the ones it quotes,
  and every line after them begins "trial: ";
- the phrase check itself: a copy of the section that says one figure otherwise than the trial
  (seed 7's England with one expert more) is reported for that figure.

--setting K=V adds a setting to every trial, to see the test fail when the play differs (the
check of the check); the figures are the page's for the settings of RUNS only.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOC = os.path.join(ROOT, "docs", "trials.md")
POWERS = ("england", "france", "spain", "netherlands")
TITLES = {"england": "England", "france": "France", "spain": "Spain",
          "netherlands": "the Netherlands"}
# The trials whose files the page quotes, by name: their settings besides KESTU_AI_TRIAL=1.
RUNS = {
    "seed7": ["KESTU_SEED=7"],
    "seed7_tax20": ["KESTU_SEED=7", "KESTU_AI_KNOBS=tax_tolerance=20"],
    "seed3": ["KESTU_SEED=3", "KESTU_AI_TIMELINE_EVERY=1"],
    "seed17": ["KESTU_SEED=17", "KESTU_AI_TIMELINE_EVERY=1"],
}
# The batch of the Speed section's table, default settings.
BATCH_SEEDS = list(range(1, 21)) + [1234]
# Only a fault's hang waits so long (a trial to 1700 takes a few CPU seconds).
HANG_SECONDS = 600

BUILD = None
BATCH = False
EXTRA = []


class Trial:
    """A trial's files: results.json, timeline.csv (numbers as ints) and its standard error."""

    def __init__(self, folder, stderr):
        with open(os.path.join(folder, "results.json"), encoding="ascii") as f:
            self.results = json.load(f)
        with open(os.path.join(folder, "timeline.csv"), encoding="ascii") as f:
            self.timeline = [{k: int(v) for k, v in row.items()} for row in csv.DictReader(f)]
        self.stderr = stderr

    def nation(self, power):
        return self.results["nations"][power]

    def total(self, key):
        return sum(self.nation(p)[key] for p in POWERS)

    def by_type(self, kind):
        return sum(self.nation(p)["colonists_by_type"][kind] for p in POWERS)

    def independent(self):
        """The powers that broke away, in the powers' order."""
        return [p for p in POWERS if self.nation(p)["independence"]["granted"]]

    def colonies_summed(self, row):
        return sum(row[p + "_colonies"] for p in POWERS)


def run_trials(settings_by_name):
    """{name: Trial}, the trials played four at a time, each in a scratch folder of its own."""
    root = tempfile.mkdtemp(prefix="kestu-trialdoc-")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("KESTU_") and not k.startswith("SDL_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    program = os.path.join(os.path.abspath(BUILD), "kestu-standalone")

    def play(name):
        out = os.path.join(root, name)
        os.makedirs(out)
        settings = ["KESTU_AI_TRIAL=1"] + settings_by_name[name] + EXTRA + ["KESTU_AI_OUT=" + out]
        # The game folder is not there: a trial makes none and takes the game's files from the
        # pack, as the README's trial run from the clone's folder does.
        r = subprocess.run([program, os.path.join(root, "no-game")] + settings, cwd=out, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=HANG_SECONDS)
        if r.returncode != 0:
            raise AssertionError("%s ended with status %d: %s" % (name, r.returncode, r.stderr))
        return Trial(out, r.stderr)

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            done = dict(zip(settings_by_name, pool.map(play, settings_by_name)))
    finally:
        shutil.rmtree(root)
    return done


def number(value):
    """A figure as the page writes it: thousands with a comma (years are passed as text)."""
    if isinstance(value, int):
        return "{:,}".format(value)
    return str(value)


def share(part, whole):
    return round(100 * part / whole)


def power_list(powers):
    names = [TITLES[p] for p in powers]
    if len(names) == 4:
        return "all four powers"
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


def seed_list(seeds):
    seeds = [str(s) for s in seeds]
    return seeds[0] if len(seeds) == 1 else ", ".join(seeds[:-1]) + " and " + seeds[-1]


# --- The figures of "Reading the results" -------------------------------------------------

def experts(t):
    """Each power's experts, colonists and share; they are most of its colonists."""
    values = []
    for p in POWERS:
        kinds = t.nation(p)["colonists_by_type"]
        values += [kinds["experts"], t.nation(p)["colonists"],
                   share(kinds["experts"], t.nation(p)["colonists"])]
    return holds(all(v > 50 for v in values[2::3]), "experts are not most") + values


def independence_years(t):
    powers = sorted(t.independent(), key=lambda p: t.nation(p)["independence"]["turn"])
    assert len(powers) == 2, powers
    return [item for p in powers for item in (TITLES[p], str(t.nation(p)["independence"]["year"]))]


def broke_away_with(t, power):
    """The power's colonists and rebel share in the sample that follows the turn it broke away."""
    turn = t.nation(power)["independence"]["turn"]
    row = next(r for r in t.timeline if r["turn"] == turn + 1)
    return [row[power + "_colonists"], row[power + "_rebels"]]


def last_colony_lost(t, power):
    """The year of the first sample from which the power has no colony to the end."""
    rows = t.timeline
    i = len(rows)
    while i > 0 and rows[i - 1][power + "_colonies"] == 0:
        i -= 1
    assert i < len(rows), power + " ends with a colony"
    return rows[i]


def steady_gain(t, power):
    """The gain of every turn of the last run of equal gains, its length and its first year."""
    rows = t.timeline
    gains = [b[power + "_gold"] - a[power + "_gold"] for a, b in zip(rows, rows[1:])]
    last = gains[-1]
    n = 0
    while n < len(gains) and gains[-1 - n] == last:
        n += 1
    return [last, str(rows[len(rows) - 1 - n]["year"]), n]


def falls_are_recruits(t, power):
    """Every fall of the power's gold after its last colony went comes with more land units."""
    start = t.timeline.index(last_colony_lost(t, power))
    rows = t.timeline[start:]
    falls = [(a, b) for a, b in zip(rows, rows[1:]) if b[power + "_gold"] < a[power + "_gold"]]
    return holds(falls and all(b[power + "_land_units"] > a[power + "_land_units"]
                               for a, b in falls), "a fall of %s's gold without a recruit" % power)


def tools_range(t):
    volumes = sorted((t.nation(p)["trade_volume_by_cargo"]["tools"], p) for p in POWERS)
    assert volumes[-1][0] < 0, volumes
    return [volumes[-1][0], TITLES[volumes[-1][1]], volumes[0][0], TITLES[volumes[0][1]]]


def muskets_below_zero(t):
    return [power_list([p for p in POWERS if t.nation(p)["trade_volume_by_cargo"]["muskets"] < 0])]


def boycotts_lifted(t):
    """The power that refused rises and ends without a boycott, and its refusals."""
    powers = [p for p in POWERS if t.nation(p)["taxes_refused"] and not t.nation(p)["boycotts"]]
    assert len(powers) == 1, powers
    return [TITLES[powers[0]], t.nation(powers[0])["taxes_refused"]]


def most_colonies(t):
    most = max(t.colonies_summed(r) for r in t.timeline)
    return [t.results["map"]["colonies"], "its most" if most == t.results["map"]["colonies"]
            else "after %d" % most]


def table_full_from(t):
    rows = t.timeline
    i = len(rows)
    while i > 0 and t.colonies_summed(rows[i - 1]) == 48:
        i -= 1
    assert i < len(rows), "the table is not full at the end"
    # The sample's season too: a year has two samples, and the spring's may be short of 48.
    return ["%d %s" % (rows[i]["year"], "autumn" if rows[i]["season"] else "spring")]


def largest_gains(t, count=2):
    gains = []
    for a, b in zip(t.timeline, t.timeline[1:]):
        for p in POWERS:
            gains.append((b[p + "_gold"] - a[p + "_gold"], p, a["year"], b["year"]))
    top = sorted(sorted(gains, reverse=True)[:count], key=lambda g: g[2])
    assert len({g[1] for g in top}) == 1, top
    return [TITLES[top[0][1]]] + [item for g in top for item in (g[0], str(g[2]), str(g[3]))]


# (the run, the page's phrase with holes, the holes' values from the run's files)
FIGURES = [
    ("seed7", "seed 7 ends with England {} of {} ({} %), France {} of {} ({} %), Spain {} of {} "
     "({} %) and the Netherlands {} of {} ({} %)", experts),
    ("seed7", "seed 7 ends with {} servant and {} convict in the colonies, of {} colonists",
     lambda t: [t.by_type("servants"), t.by_type("criminals"), t.total("colonists")]),
    ("seed7", "no power breaks away in seed 7 (`granted` is `false` for all four)",
     lambda t: holds(not t.independent(), "a power breaks away in seed 7")),
    ("seed17", "in seed 17 {} breaks away in {} and {} in {}", independence_years),
    ("seed7", "seed 7's England ends with {} % rebels among {} colonists",
     lambda t: [t.nation("england")["rebel_percent"], t.nation("england")["colonists"]]),
    ("seed17", "seed 17's Netherlands goes free with {} % among {}",
     lambda t: broke_away_with(t, "netherlands")[::-1]),
    ("seed7_tax20", "seed 7 ends with {} refusals and {} goods boycotted",
     lambda t: [t.total("taxes_refused"), sum(len(t.nation(p)["boycotts"]) for p in POWERS)]),
    ("seed7_tax20", "{} refused {} rises and ends with none", boycotts_lifted),
    ("seed3", "France, which has no colony from {}",
     lambda t: [str(last_colony_lost(t, "france")["year"])]),
    ("seed3", "gains exactly {} a turn from {} to the end, {} turns in a row",
     lambda t: steady_gain(t, "france")),
    ("seed3", "each fall of seed 3's France's gold after its last colony comes with more land "
     "units", lambda t: falls_are_recruits(t, "france")),
    ("seed7", "seed 7 ends with tools from {} for {} to {} for {}", tools_range),
    ("seed7", "muskets below 0 for {}", muskets_below_zero),
    ("seed7", "seed 7 ends with {} colonies, {}", most_colonies),
    ("seed17", "full at every sample from {} on", table_full_from),
    ("seed7", "rise by about {} between two samples",
     lambda t: [round(largest_gains(t)[1], -4)]),
    ("seed7", "seed 7: {} {} from {} to {} and {} from {} to {}", largest_gains),
]

# Figures over the whole batch, held with --batch only (the section's accounting still takes
# them out of the page).
BATCH_FIGURES = [
    ("of seeds 1-20 and 1234 only {} reach 48 by 1700",
     lambda b: [seed_list([s for s in BATCH_SEEDS
                           if max(b[s].colonies_summed(r) for r in b[s].timeline) == 48])]),
    ("of seeds 1-20 and 1234, {} see a power break away by 1700",
     lambda b: [sum(1 for s in BATCH_SEEDS if b[s].independent())]),
    ("in seeds {} two powers break away by then",
     lambda b: [seed_list([s for s in BATCH_SEEDS if len(b[s].independent()) == 2])]),
    ("all {} end `{}` at turn {} ({})",
     lambda b: [len(BATCH_SEEDS)] + [
         the_one({b[s].results["ended"] for s in BATCH_SEEDS}),
         the_one({b[s].results["end_turn"] for s in BATCH_SEEDS}),
         the_one({"%d %s" % (b[s].results["end_year"], b[s].results["end_season"])
                  for s in BATCH_SEEDS})]),
]

# The phrases of "Reading the results" whose numbers are no figures of a game: the rules'
# constants and formulas, the runs' settings, the names of the runs.
RULES = [
    "seed 7 as the README runs it (`KESTU_AI_TRIAL=1 KESTU_SEED=7`, to 1700)",
    "`KESTU_AI_KNOBS=tax_tolerance=20`", "seeds 3 and 17 with `KESTU_AI_TIMELINE_EVERY=1`",
    "the default 10", "`tests/e2e/trial_doc_figures_test.py`",
    "every 4, 8 or 16 turns", "tax is 25 or less",
    "80 - 10 x difficulty (60 at the default difficulty 2)",
    "counted as colonists x rebel share / 100", "at most 255",
    "a power of 240 colonists", "`taxes_refused` is 0 for every power", "never passes 75",
    "baseline's is 100", "up to 25", "colonies + colonists / 2",
    "The trader strategy (45) refuses where a seed's rates pass 45",
    "the trader strategy's 45",
    "from turn 20, ((year - 1500) / 50 + colonies) x difficulty x 4 (doubled from 1700; half as "
    "much again at difficulty 3, doubled at 4)",
    "(3 + 0) x 2 x 4 = 24 from 1650 at the default difficulty, 16 before",
    "(seed 3, sampled every turn:",
    "is below 0 for tools and muskets", "it is below 0 where the purchases weigh more",
    "under a `tax_tolerance` below 100", "takes 100 tools", "buys 20", "50 muskets",
    "50 horses", "by fifties",
    "seldom reach 48", "48 records of 202 bytes at DS:5D46h", "a 49th colony",
    "(seed 17, sampled every turn, is", "many colonies",
    "(2 to 6) x (16, + 9 for the tribe's capital, + 5 for Spain, + 10 "
    "with the founding father for treasure) hundred", "6,000 to 18,000",
]

# The seeds of RUNS played with default settings (a sample at every turn changes no play).
SPEED_RUNS = {3: "seed3", 7: "seed7", 17: "seed17"}
SPEED_HEADER = "| seed | turns | ended in | reason | colonies | independent | CPU s |"


def phrase_of(template, values):
    """The template's phrase, its holes filled with the values as the page writes them."""
    return template.format(*[number(v) for v in values])


def unsaid(text, template, values):
    """The template's phrase with the values when the text does not say it; None when it does."""
    phrase = phrase_of(template, values)
    return None if phrase in text else phrase


def holds(condition, what):
    """No hole to fill: the phrase holds when the condition does."""
    assert condition, what
    return []


def the_one(values):
    assert len(values) == 1, values
    return number(values.pop())


def normalised(text):
    return re.sub(r"\s+", " ", text)


def section(text, title):
    at = text.index("\n## " + title + "\n")
    end = text.find("\n## ", at + 1)
    return text[at:end if end >= 0 else len(text)]


def hole_pattern(template):
    # A number whole (its commas within), else the fewest characters.
    return re.escape(template).replace(r"\{\}", r"(-?\d(?:[\d,]*\d)?|.{1,40}?)")


def outcome_row(t):
    r = t.results
    return [str(r["end_turn"]), "%d %s" % (r["end_year"], r["end_season"]), r["ended"],
            str(r["map"]["colonies"]), ", ".join(t.independent()) or "-"]


def speed_rows(text):
    """{seed: [turns, ended in, reason, colonies, independent]} of the Speed section's table."""
    speed = section(text, "Speed")
    at = speed.index(SPEED_HEADER)
    rows = {}
    for line in speed[at:].splitlines()[2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        rows[int(cells[0])] = cells[1:6]
    return rows


class TrialDocFigures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DOC, encoding="utf-8") as f:
            cls.text = f.read()
        cls.reading = normalised(section(cls.text, "Reading the results"))
        cls.trials = run_trials(RUNS)
        cls.batch = None
        if BATCH:
            batch = run_trials({str(s): ["KESTU_SEED=%d" % s] for s in BATCH_SEEDS})
            cls.batch = {s: batch[str(s)] for s in BATCH_SEEDS}

    def test_every_figure_of_reading_the_results_is_the_runs(self):
        for run, template, figures in FIGURES:
            with self.subTest(figure=template):
                phrase = unsaid(self.reading, template, figures(self.trials[run]))
                self.assertIsNone(phrase, "the page does not say: %s" % phrase)

    def test_a_figure_changed_on_the_page_is_reported(self):
        """The check of the check: a copy of the section that gives seed 7's England one expert
        more than the trial has is reported for that figure and no other."""
        run, template, figures = next(f for f in FIGURES if f[2] is experts)
        values = figures(self.trials[run])
        said = phrase_of(template, values)
        self.assertIn(said, self.reading)
        changed = self.reading.replace(said, phrase_of(template, [values[0] + 1] + values[1:]))

        def reported(text):
            return [unsaid(text, t, f(self.trials[r])) for r, t, f in FIGURES]

        already = reported(self.reading)
        self.assertEqual([p for p in reported(changed) if p not in already], [said])

    def test_the_figures_over_the_batch_are_the_batchs(self):
        if not BATCH:
            self.skipTest("the batch plays with --batch (label bench)")
        text = normalised(self.text)
        for template, figures in BATCH_FIGURES:
            with self.subTest(figure=template):
                phrase = unsaid(text, template, figures(self.batch))
                self.assertIsNone(phrase, "the page does not say: %s" % phrase)

    def test_reading_the_results_quotes_no_figure_that_is_not_held(self):
        rest = self.reading
        for _, template, _ in FIGURES:
            rest, found = re.subn(hole_pattern(template), " ", rest)
            self.assertTrue(found, "the page lacks the figure " + template)
        # The batch's figures stand here or under "Speed"; the batch's run finds them.
        for template, _ in BATCH_FIGURES:
            rest = re.sub(hole_pattern(template), " ", rest)
        for rule in RULES:
            self.assertTrue(rule in rest, "the page lacks the rule's phrase " + rule)
            rest = rest.replace(rule, " ")
        left = [rest[max(0, m.start() - 40):m.end() + 20] for m in re.finditer(r"\d+", rest)]
        self.assertFalse(left, "numbers of the section that no figure or rule holds:\n" +
                         "\n".join(left))

    def test_the_speed_tables_outcomes_are_the_runs(self):
        rows = speed_rows(self.text)
        self.assertEqual(sorted(rows), sorted(BATCH_SEEDS), "the table's seeds")
        held = self.batch or {seed: self.trials[run] for seed, run in SPEED_RUNS.items()}
        for seed, trial in held.items():
            with self.subTest(seed=seed):
                self.assertEqual(rows[seed], outcome_row(trial))

    def test_the_page_says_what_a_trial_prints(self):
        lines = self.trials["seed7"].stderr.splitlines()
        text = normalised(self.text)
        for line in lines[:2]:
            self.assertTrue('"%s"' % line in text, "the page does not quote the line " + line)
        self.assertTrue(lines[0].startswith("dos: ") and lines[1].startswith("kestu: "), lines)
        self.assertEqual([l for l in lines[2:] if not l.startswith("trial: ")], [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--batch", action="store_true",
                        help="also play seeds 1-20 and 1234 and hold the Speed table's rows")
    parser.add_argument("--setting", action="append", default=[], metavar="K=V",
                        help="a setting added to every trial (to see the test fail)")
    args, rest = parser.parse_known_args()
    BUILD, BATCH, EXTRA = args.build, args.batch, args.setting
    unittest.main(argv=sys.argv[:1] + rest)
