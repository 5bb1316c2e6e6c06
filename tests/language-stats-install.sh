#!/usr/bin/env bash
# scripts/build-language-stats never installs packages unasked, even as root: with packages
# missing it names the apt-get command and stops. dpkg-query and apt-get are stand-ins here,
# so that nothing on the machine is asked or changed.
#   usage: language-stats-install.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/skellmar-stats-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Every package reads as missing; apt-get leaves a mark when it is run.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$@" >>"%s/apt-get-ran"\nexit 0\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

status=0
PATH="$work/bin:$PATH" python3 "$src/scripts/build-language-stats" \
    --output "$work/ngrams.txt" 2>"$work/err" || status=$?
fail() { echo "FAIL: $*"; cat "$work/err"; exit 1; }
[ "$status" -ne 0 ] || fail "exit status 0 with packages missing"
[ ! -e "$work/apt-get-ran" ] || fail "apt-get was run without --install: $(cat "$work/apt-get-ran")"
[ ! -e "$work/ngrams.txt" ] || fail "the statistics were written from missing packages"
grep -q "apt-get install -y --no-install-recommends manpages-de" "$work/err" ||
    fail "the apt-get command is not named"
grep -q -- "--install" "$work/err" || fail "--install is not named"
echo "PASS"
