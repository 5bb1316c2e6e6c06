#!/usr/bin/env bash
# Time and memory of skellmar-break on one core: ten 4,000-letter SZ40 messages of German
# prose, each fully set, then a ciphertext of about 10 MB (set on its first characters and
# deciphered whole) and 10 MB of random letters (refused).
#   bench/break-speed.sh BIN_DIR [MESSAGES]
set -euo pipefail
bin=$(cd "$1" && pwd)
messages=${2:-10}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prose=$here/data/german-prose.txt
work=$(mktemp -d /tmp/skellmar-break-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT
one_core=(taskset -c 0)

# Runs skellmar-break under /usr/bin/time; prints its exit status, wall seconds and peak memory.
measure() { # cipher-file wheels-file
    local status=0
    "${one_core[@]}" /usr/bin/time -f '%e %M' -o "$work/time" \
        "$bin/skellmar-break" --model sz40 --wheels "$2" --in bletchley --out bletchley \
        < "$1" > "$work/out" 2> "$work/err" || status=$?
    read -r seconds kb < <(tail -n 1 "$work/time")
    printf '%d %s %d' "$status" "$seconds" "$((kb / 1024))"
}

echo "| message | letters | exit | set right | seconds | peak MB |"
echo "|---|---|---|---|---|---|"
for k in $(seq 1 "$messages"); do
    "$bin/skellmar-cipher" --generate-wheels --seed "$((500 + k))" > "$work/w.txt"
    start=$(sed -n 's/^start //p' "$work/w.txt")
    offset=$(( (k * 1777) % 12000 ))
    tail -c +"$offset" "$prose" | head -c 9000 > "$work/p.txt"
    "$bin/skellmar-cipher" --model sz40 --wheels "$work/w.txt" --start "$start" \
        --in ita2 --out bletchley < "$work/p.txt" > "$work/c-all.txt"
    head -c 4000 "$work/c-all.txt" > "$work/c.txt"
    read -r status seconds mb <<<"$(measure "$work/c.txt" "$work/w.txt")"
    right=no
    [ "$status" = 0 ] && [ "$(head -n 1 "$work/out")" = "$start" ] && right=yes
    echo "| $k | 4000 | $status | $right | $seconds | $mb |"
done

# About 10 MB: the prose over and over, enciphered with the last key.
for _ in $(seq 1 450); do cat "$prose"; done > "$work/big-plain.txt"
"$bin/skellmar-cipher" --model sz40 --wheels "$work/w.txt" --start "$start" \
    --in ita2 --out bletchley < "$work/big-plain.txt" > "$work/big.txt"
read -r status seconds mb <<<"$(measure "$work/big.txt" "$work/w.txt")"
right=no
[ "$status" = 0 ] && [ "$(head -n 1 "$work/out")" = "$start" ] && right=yes
echo "| 10 MB prose | $(($(wc -c < "$work/big.txt") - 1)) | $status | $right | $seconds | $mb |"

# About 10 MB of random letters: nothing to find, in bounded time.
/usr/bin/python3 -c '
import random, sys
r = random.Random(1)
sys.stdout.write("".join(r.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ/345 89") for _ in range(10000000)))
' > "$work/noise.txt"
read -r status seconds mb <<<"$(measure "$work/noise.txt" "$work/w.txt")"
echo "| 10 MB random | 10000000 | $status | - | $seconds | $mb |"
