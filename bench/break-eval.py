#!/usr/bin/python3
"""How often skellmar-break sets every wheel of a message of German prose.

Each message: fresh wheel patterns and start positions from skellmar-cipher --generate-wheels
--seed, a stretch of the prose at a random offset, enciphered with skellmar-cipher and given
to skellmar-break. A message is "set" when skellmar-break exits 0 with all twelve start
positions and the exact decipherment, "failed" when it exits 1 saying that nothing stands
out, and "wrong" when it exits 0 with anything else ("noted": of those, the ones where it
named the right setting as a reading that differs only in the opening). With --cipher-only
the patterns are broken too, and "set" means the exact decipherment and, from the wheel file
and start line written, the true key over 60,000 characters.

By default the prose is the held-out prose (bench/data/german-heldout*.txt), which the
statistics built into skellmar-break never saw.

  bench/break-eval.py BIN_DIR                 the whole table (a few minutes on 2 jobs)
  bench/break-eval.py BIN_DIR --quick         a few messages, failing on any wrong answer
  bench/break-eval.py BIN_DIR --model sz40 --letters 1500 --messages 20
  bench/break-eval.py BIN_DIR --model sz42b --p5 --letters 9000
  bench/break-eval.py BIN_DIR --cipher-only  the patterns from the ciphertext alone
                                              (--break-wheels), SZ40 10,000 letters, SZ42A
                                              20,000 and 40,000, SZ42B 40,000 (an hour or so)
  bench/break-eval.py BIN_DIR --cipher-only --model sz42a --letters 20000 --messages 10
  bench/break-eval.py BIN_DIR --prose bench/data/german-prose.txt
                                              the same on prose the statistics were drawn from
  bench/break-eval.py BIN_DIR --kinds dev     each file of bench/data/dev (technical
                                              instructions, telegraphic traffic, letters,
                                              German with English and French) as its own
                                              prose, then the held-out prose, KIND_ROWS each
  bench/break-eval.py BIN_DIR --kinds sealed  the same over bench/data/sealed, the text kept
                                              back until the checks' thresholds were final

A text shorter than a message needs is read round again from its start. With --refusals every
refusal's last line is printed under the table, so that the check that refused is seen.

The teleprinter models read the prose as ita2 and break the Bletchley ciphertext; the
window's model (skellmar) reads it as text through the shipped configuration's code table.
With --p5 the message is sent with the P5 limitation and skellmar-break is given --p5; a
skellmar-break that refuses the option shows the row as not supported.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HELD_OUT = [os.path.join(HERE, "data", name)
            for name in ("german-heldout.txt", "german-heldout-kinds.txt")]
# The characters the shipped code table holds (after lower-casing); others pass through.
TABLE = set("abcdefghijklmnopqrstuvwxyz /,.+-")

# (model, letters, P5, messages)
TABLE_ROWS = [("sz40", 1500, False, 20), ("sz40", 2500, False, 20), ("sz40", 4000, False, 20),
              ("skellmar", 4000, False, 20), ("sz42a", 6000, False, 20),
              ("sz42b", 6000, False, 20), ("sz42b", 9000, False, 20),
              ("sz42a", 6000, True, 20), ("sz42b", 6000, True, 20), ("sz42b", 9000, True, 20)]
# From the ciphertext alone, the key the patterns found give is compared with the true one over
# this many characters: every pin of every wheel read hundreds of times.
BEYOND = 60000
# From the ciphertext alone (--cipher-only): messages long enough for the method on each
# historical machine.
CIPHER_ONLY_ROWS = [("sz40", 10000, False, 20), ("sz42a", 20000, False, 20),
                    ("sz42a", 40000, False, 20), ("sz42b", 40000, False, 20)]
QUICK_ROWS = [("sz40", 4000, False, 3), ("skellmar", 6000, False, 2)]
# Per kind of text: every message of the SZ40 row must be set; the others show the models.
KIND_ROWS = [("sz40", 4000, False, 20), ("skellmar", 4000, False, 5), ("sz42a", 6000, False, 5),
             ("sz42b", 9000, False, 5)]


class Unsupported(Exception):
    pass


def run(args, data, check=True):
    result = subprocess.run(args, input=data, capture_output=True)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))
    return result


def message(bin_dir, model, letters, p5, seed, prose, work, cipher_only=False):
    cipher_exe = os.path.join(bin_dir, "skellmar-cipher")
    break_exe = os.path.join(bin_dir, "skellmar-break")
    config = ["--config", os.path.join(bin_dir, "LorenzMachineConfig.xml")]
    wheels_text = run([cipher_exe, "--generate-wheels", "--seed", str(seed)], b"").stdout
    wheels = os.path.join(work, "wheels-%d.txt" % seed)
    with open(wheels, "wb") as f:
        f.write(wheels_text)
    start = next(line.split()[-1] for line in wheels_text.decode().splitlines()
                 if line.startswith("# --start") or line.startswith("start "))
    rng = random.Random(seed)
    while len(prose) < 4 * letters:
        prose += prose
    key = ["--model", model, "--wheels", wheels] + config
    machine = key + (["--p5"] if p5 else [])
    if model == "skellmar":
        # As typed into the window: the characters with a row count as letters.
        offset = rng.randrange(len(prose) - 3 * letters)
        end, count = offset, 0
        while count < letters:
            count += prose[end].lower() in TABLE
            end += 1
        plain = prose[offset:end].encode()
        cipher = run([cipher_exe, "--start", start] + machine, plain).stdout
        expected = run([cipher_exe, "--start", start, "--receive"] + machine, cipher).stdout
        notation = ["--in", "text", "--out", "text"]
    else:
        offset = rng.randrange(len(prose) - 2 * letters)
        plain = prose[offset:offset + 2 * letters].encode()
        coded = ["--in", "ita2", "--out", "bletchley"]
        cipher = run([cipher_exe, "--start", start] + machine + coded, plain).stdout.strip()
        cipher = cipher[:letters] + b"\n"
        expected = run([cipher_exe, "--start", start, "--receive", "--in", "bletchley",
                        "--out", "bletchley"] + machine, cipher).stdout
        notation = ["--in", "bletchley", "--out", "bletchley"]
    if cipher_only:
        # The patterns from the ciphertext alone: the wheel file is not given, and the answer is
        # judged by its decipherment, as patterns that differ from the true ones may give the
        # same key from another start.
        found = os.path.join(work, "found-%d.txt" % seed)
        machine = ["--model", model, "--break-wheels", found] + config
    began = time.monotonic()
    result = run([break_exe] + machine + notation, cipher, check=False)
    seconds = time.monotonic() - began
    if result.returncode == 2 and p5:
        raise Unsupported(result.stderr.decode(errors="replace").strip())
    if result.returncode not in (0, 1) or (result.returncode == 1 and result.stdout):
        raise RuntimeError("skellmar-break misbehaved (%d) on seed %d: %s" % (
            result.returncode, seed, result.stderr.decode(errors="replace")))
    said = (result.stderr.decode(errors="replace").strip().splitlines() or [""])[-1]
    if result.returncode == 1:
        return "failed", seconds, said
    first, _, text = result.stdout.partition(b"\n")
    if cipher_only and text == expected:
        # Every pin right: the patterns and start written give the true key far beyond the
        # message, where a wrong pin the message never showed would tell.
        far = b"A" * BEYOND + b"\n"
        keyed = ["--in", "bletchley", "--out", "bletchley", "--model", model] + config
        true_key = run([cipher_exe, "--wheels", wheels, "--start", start] + keyed, far).stdout
        found_key = run([cipher_exe, "--wheels", found, "--start", first.decode()] + keyed,
                        far).stdout
        if found_key == true_key:
            return "set", seconds, said
        return "wrong", seconds, "seed %d: the key parts from the true one beyond the message" % seed
    if not cipher_only and first.decode() == start and text == expected:
        return "set", seconds, said
    noted = ("note: %s gives" % start) in result.stderr.decode()
    return ("noted" if noted else "wrong"), seconds, "seed %d: %s" % (seed, said)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin_dir")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--model")
    parser.add_argument("--letters", type=int, default=4000)
    parser.add_argument("--p5", action="store_true")
    parser.add_argument("--messages", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2, help="messages run at once")
    parser.add_argument("--prose", action="append",
                        help="prose file (may be repeated); the held-out prose by default")
    parser.add_argument("--kinds", choices=("dev", "sealed"),
                        help="each file of bench/data/KINDS as its own text, then the "
                             "held-out prose")
    parser.add_argument("--cipher-only", action="store_true",
                        help="break the patterns from the ciphertext alone (--break-wheels, no "
                             "wheel file) rather than set the wheels; the rows of "
                             "CIPHER_ONLY_ROWS unless --model is given")
    parser.add_argument("--refusals", action="store_true",
                        help="print each refusal's and wrong answer's last line of standard "
                             "error")
    args = parser.parse_args()

    def read(paths):
        text = ""
        for path in paths:
            with open(path, encoding="utf-8") as f:
                text += f.read().strip("\n") + "\n\n"
        return text

    rows = QUICK_ROWS if args.quick else TABLE_ROWS
    if args.kinds:
        rows = KIND_ROWS
    if args.cipher_only:
        rows = CIPHER_ONLY_ROWS
    if args.model:
        rows = [(args.model, args.letters, args.p5, args.messages)]
    if args.kinds:
        folder = os.path.join(HERE, "data", args.kinds)
        texts = [(name[:-4], read([os.path.join(folder, name)]))
                 for name in sorted(os.listdir(folder)) if name.endswith(".txt")]
        texts.append(("held-out prose", read(HELD_OUT)))
    else:
        texts = [(None, read(args.prose or HELD_OUT))]
    print("| %smodel | letters | messages | set | failed | wrong (of which noted) | mean s "
          "| max s |" % ("text | " if args.kinds else ""))
    print("|---|---|---|---|---|---|---|---%s|" % ("|---" if args.kinds else ""))
    bad = False
    said = []
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for kind, prose, (model, letters, p5, count) in (
                (kind, prose, row) for kind, prose in texts for row in rows):
            name = ("%s | " % kind if kind else "") + model + (" --p5" if p5 else "") + (
                " from the ciphertext alone" if args.cipher_only else "")
            jobs = [pool.submit(message, args.bin_dir, model, letters, p5,
                                args.seed * 1000 + k, prose, work, args.cipher_only)
                    for k in range(count)]
            try:
                outcomes = [job.result() for job in jobs]
            except Unsupported as error:
                print("| %s | %d | %d | not supported yet: %s | | | | |" % (
                    name, letters, count, (str(error).splitlines() or [""])[0]),
                    flush=True)
                continue
            except RuntimeError as error:
                sys.exit(str(error))
            tally = {"set": 0, "wrong": 0, "noted": 0, "failed": 0}
            for outcome, _, last in outcomes:
                tally[outcome] += 1
                if outcome != "set":
                    said.append("%s %d, %s: %s" % (name.replace(" | ", " "), letters, outcome,
                                                   last))
            times = [seconds for _, seconds, _ in outcomes]
            wrong = tally["wrong"] + tally["noted"]
            print("| %s | %d | %d | %d | %d | %d (%d) | %.2f | %.2f |" % (
                name, letters, count, tally["set"], tally["failed"], wrong, tally["noted"],
                sum(times) / len(times), max(times)), flush=True)
            # The quick run fails on any unnoted wrong answer and on more than one miss.
            bad = bad or tally["wrong"] > 0 or (args.quick and tally["set"] < count - 1)
    if args.refusals and said:
        print()
        for line in said:
            print("- " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
