#!/usr/bin/env bash
# skellmar-cipher beside tr on the same 64 MiB ASCII file: median of 5 runs each, the ratio,
# and the tool's peak memory.   usage: bench/cli-vs-tr.sh [path/to/skellmar-cipher]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-$here/build/bin/skellmar-cipher}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/in.txt" <<'PY'
import random, sys
r = random.Random(3)
alphabet = b'abcdefghijklmnopqrstuvwxyz ,.ABCDEFGHIJKLMNOPQRSTUVWXYZ\n'
with open(sys.argv[1], 'wb') as f:
    for _ in range(64):
        f.write(bytes(r.choice(alphabet) for _ in range(1 << 20)))
PY
cp "$here/data/LorenzMachineConfig.xml" "$work/"
median() { sort -n | sed -n 3p; }
run() { # prints "seconds peak_kb"
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" < "$work/in.txt" > "$work/out.txt"
    cat "$work/t"
}
: > "$work/cipher"; : > "$work/tr"
for _ in 1 2 3 4 5; do
    (cd "$work" && run "$tool") >> "$work/cipher"
    run tr 'a-y' 'b-z' >> "$work/tr"
done
c=$(cut -d' ' -f1 "$work/cipher" | median)
t=$(cut -d' ' -f1 "$work/tr" | median)
peak=$(cut -d' ' -f2 "$work/cipher" | sort -n | tail -1)
echo "skellmar-cipher: median ${c} s over 5 runs, peak memory ${peak} KB"
echo "tr 'a-y' 'b-z':  median ${t} s over 5 runs"
awk -v c="$c" -v t="$t" 'BEGIN { printf "ratio: %.2f\n", c / t }'
