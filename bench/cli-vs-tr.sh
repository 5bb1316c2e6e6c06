#!/usr/bin/env bash
# skellmar-cipher beside tr on the same 64 MiB file, in the same run: median of 5 runs each,
# the ratio, and the tool's peak memory, for the window's machine on text and for the
# historical machines on Bletchley notation and teleprinter text.
#   usage: bench/cli-vs-tr.sh [path/to/skellmar-cipher] [case ...]
# Cases: text sz42b sz40 sz42b-p5 sz42b-ita2 (all by default).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=$(realpath "${1:-$here/build/bin/skellmar-cipher}")
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(text sz42b sz40 sz42b-p5 sz42b-ita2)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
r = random.Random(3)
def write(name, alphabet, line=0):
    with open(f"{sys.argv[1]}/{name}", 'wb') as f:
        for _ in range(64):
            block = bytearray(r.choices(alphabet, k=1 << 20))
            if line:
                block[line - 1::line] = b'\n' * len(block[line - 1::line])
            f.write(block)
write('text.txt', b'abcdefghijklmnopqrstuvwxyz ,.ABCDEFGHIJKLMNOPQRSTUVWXYZ\n')
write('bletchley.txt', b'/93458ABCDEFGHIJKLMNOPQRSTUVWXYZ', 80)
write('ita2.txt', b'abcdefghijklmnopqrstuvwxyz      ABCDEFGHIJKLMNOPQRSTUVWXYZ.,0123456789', 72)
PY
cp "$here/data/LorenzMachineConfig.xml" "$work/"
"$tool" --generate-wheels --seed 1944 > "$work/key.txt"
median() { sort -n | sed -n 3p; }
run() { # input, then the command; prints "seconds peak_kb"
    local input=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" < "$work/$input" > "$work/out.txt"
    cat "$work/t"
}
for case in "${cases[@]}"; do
    key=(--wheels key.txt --start 5,7,9,11,13,15,17,19,21,23,25,1)
    case $case in
        text) input=text.txt; args=() ;;
        sz42b) input=bletchley.txt; args=(--model sz42b "${key[@]}" --in bletchley --out bletchley) ;;
        sz40) input=bletchley.txt; args=(--model sz40 "${key[@]}" --in bletchley --out bletchley) ;;
        sz42b-p5) input=bletchley.txt; args=(--model sz42b --p5 "${key[@]}" --in bletchley --out bletchley) ;;
        sz42b-ita2) input=ita2.txt; args=(--model sz42b "${key[@]}" --in ita2 --out bletchley) ;;
        *) echo "unknown case $case" >&2; exit 2 ;;
    esac
    : > "$work/cipher"; : > "$work/tr"
    for _ in 1 2 3 4 5; do
        (cd "$work" && run "$input" "$tool" "${args[@]}") >> "$work/cipher"
        run "$input" tr 'a-y' 'b-z' >> "$work/tr"
    done
    c=$(cut -d' ' -f1 "$work/cipher" | median)
    t=$(cut -d' ' -f1 "$work/tr" | median)
    peak=$(cut -d' ' -f2 "$work/cipher" | sort -n | tail -1)
    echo "== $case: skellmar-cipher ${args[*]}"
    echo "skellmar-cipher: median ${c} s over 5 runs, peak memory ${peak} KB"
    echo "tr 'a-y' 'b-z':  median ${t} s over 5 runs"
    awk -v c="$c" -v t="$t" 'BEGIN { printf "ratio: %.2f\n", c / t }'
done
