#!/usr/bin/env bash
# Runs the layering check on the small tree next to this script, whose src/
# holds wrong includes (listed in expected.txt as file:line) among allowed
# ones: the check must fail and report exactly those lines.
# Usage: check-fixture.sh path/to/check-layers.sh
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output="$("$1" "$here" 2>&1)"
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
    echo "FAIL: the check passed a tree with wrong includes"
    exit 1
fi
reported="$(grep -oE '^src/[^:]+:[0-9]+' <<<"$output" | sort)"
expected="$(sort "$here/expected.txt")"
if [ "$reported" != "$expected" ]; then
    echo "FAIL: reported lines differ from expected.txt:"
    diff <(echo "$expected") <(echo "$reported")
    exit 1
fi
