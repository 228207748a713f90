#!/usr/bin/env bash
# Copies the window pictures of the README's first session from the road test's latest run
# (build/snapshots/road/small, written by the test suite) into docs/first-session/.
set -euo pipefail
cd "$(dirname "$0")/.."

from=build/snapshots/road/small
to=docs/first-session
[ -d "$from" ] || { echo "no $from: run the road test first (bash scripts/test.sh)" >&2; exit 1; }

mkdir -p "$to"
rm -f "$to"/*.png
n=0
for picture in sign_in recording generating in_sync adjusted menu new_part restored; do
    file=$(ls "$from"/*_"$picture".png | head -n 1)
    n=$((n + 1))
    cp "$file" "$to/$n-${picture//_/-}.png"
done
ls -l "$to"
