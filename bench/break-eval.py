#!/usr/bin/python3
"""How often skellmar-break sets every wheel of a message of German prose.

Each message: fresh wheel patterns and start positions from skellmar-cipher --generate-wheels
--seed, a stretch of the prose at a random offset, enciphered with skellmar-cipher and given
to skellmar-break. A message counts as fully set when skellmar-break exits 0 with all twelve
start positions and the exact decipherment; "wrong" counts the messages where it exits 0
with anything else, "noted" those of them where it named the right setting as a reading
that differs only in the opening.

  bench/break-eval.py BIN_DIR                 the whole table (about ten minutes)
  bench/break-eval.py BIN_DIR --quick         a few messages, failing on any wrong answer
  bench/break-eval.py BIN_DIR --model sz40 --letters 1500 --messages 20
  bench/break-eval.py BIN_DIR --prose bench/data/german-heldout.txt
                                              the same on prose the built-in statistics
                                              were not drawn from

The teleprinter models read the prose as ita2 and break the Bletchley ciphertext; the
window's model (skellmar) reads it as text through the shipped configuration's code table.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROSE = os.path.join(HERE, "data", "german-prose.txt")
# The characters the shipped code table holds (after lower-casing); others pass through.
TABLE = set("abcdefghijklmnopqrstuvwxyz /,.+-")

TABLE_ROWS = [("sz40", 4000, 20), ("skellmar", 6000, 20), ("sz40", 2500, 20),
              ("sz40", 1500, 20), ("skellmar", 4000, 20), ("sz42a", 6000, 20),
              ("sz42b", 6000, 20)]
QUICK_ROWS = [("sz40", 4000, 3), ("skellmar", 6000, 2)]


def run(args, data, check=True):
    result = subprocess.run(args, input=data, capture_output=True)
    if check and result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                          result.stderr.decode(errors="replace")))
    return result


def message(bin_dir, model, letters, seed, prose, work):
    cipher_exe = os.path.join(bin_dir, "skellmar-cipher")
    break_exe = os.path.join(bin_dir, "skellmar-break")
    config = ["--config", os.path.join(bin_dir, "LorenzMachineConfig.xml")]
    wheels_text = run([cipher_exe, "--generate-wheels", "--seed", str(seed)], b"").stdout
    wheels = os.path.join(work, "wheels-%d.txt" % seed)
    with open(wheels, "wb") as f:
        f.write(wheels_text)
    start = next(line.split()[1] for line in wheels_text.decode().splitlines()
                 if line.startswith("start "))
    rng = random.Random(seed)
    key = ["--model", model, "--wheels", wheels] + config
    if model == "skellmar":
        # As typed into the window: the characters with a row count as letters.
        offset = rng.randrange(len(prose) - 3 * letters)
        end, count = offset, 0
        while count < letters:
            count += prose[end].lower() in TABLE
            end += 1
        plain = prose[offset:end].encode()
        cipher = run([cipher_exe, "--start", start] + key, plain).stdout
        expected = run([cipher_exe, "--start", start] + key, cipher).stdout
        notation = ["--in", "text", "--out", "text"]
    else:
        offset = rng.randrange(len(prose) - 2 * letters)
        plain = prose[offset:offset + 2 * letters].encode()
        coded = ["--in", "ita2", "--out", "bletchley"]
        cipher = run([cipher_exe, "--start", start] + key + coded, plain).stdout.strip()
        cipher = cipher[:letters] + b"\n"
        expected = run([cipher_exe, "--start", start, "--in", "bletchley", "--out",
                        "bletchley"] + key, cipher).stdout
        notation = ["--in", "bletchley", "--out", "bletchley"]
    began = time.monotonic()
    result = run([break_exe] + key + notation, cipher, check=False)
    seconds = time.monotonic() - began
    if result.returncode not in (0, 1) or (result.returncode == 1 and result.stdout):
        sys.exit("skellmar-break misbehaved (%d) on seed %d: %s" % (
            result.returncode, seed, result.stderr.decode(errors="replace")))
    if result.returncode == 1:
        return "none", seconds
    first, _, text = result.stdout.partition(b"\n")
    if first.decode() == start and text == expected:
        return "set", seconds
    noted = ("note: %s gives" % start) in result.stderr.decode()
    return ("noted" if noted else "wrong"), seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin_dir")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--model")
    parser.add_argument("--letters", type=int, default=4000)
    parser.add_argument("--messages", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--prose", default=PROSE)
    args = parser.parse_args()
    with open(args.prose, encoding="utf-8") as f:
        prose = f.read()
    rows = QUICK_ROWS if args.quick else TABLE_ROWS
    if args.model:
        rows = [(args.model, args.letters, args.messages)]
    print("| model | letters | messages | fully set | wrong (of which noted) | no answer "
          "| mean s | max s |")
    print("|---|---|---|---|---|---|---|---|")
    bad = False
    with tempfile.TemporaryDirectory() as work:
        for model, letters, count in rows:
            tally = {"set": 0, "wrong": 0, "noted": 0, "none": 0}
            times = []
            for k in range(count):
                outcome, seconds = message(args.bin_dir, model, letters,
                                           args.seed * 1000 + k, prose, work)
                tally[outcome] += 1
                times.append(seconds)
            wrong = tally["wrong"] + tally["noted"]
            print("| %s | %d | %d | %d | %d (%d) | %d | %.2f | %.2f |" % (
                model, letters, count, tally["set"], wrong, tally["noted"], tally["none"],
                sum(times) / len(times), max(times)), flush=True)
            # The quick run fails on any unnoted wrong answer and on more than one miss.
            bad = bad or tally["wrong"] > 0 or (args.quick and tally["set"] < count - 1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
