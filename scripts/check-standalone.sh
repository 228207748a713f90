#!/usr/bin/env bash
# Starts the Standalone app on the current X display and checks that its window appears
# and that it keeps running. Used by CTest.
set -u
app="$1"
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
# The app talks to its built-in service address; its requests go through a proxy where nothing
# listens (port 1 on loopback), so whatever runs on that address is never reached.
export http_proxy="http://127.0.0.1:1"
unset no_proxy NO_PROXY

"$app" >"$home/out.log" 2>&1 &
pid=$!
found=""
for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Ondalure"'; then found=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 1
alive=no
kill -0 "$pid" 2>/dev/null && alive=yes
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
rm -rf "$home"

if [ "$found" = yes ] && [ "$alive" = yes ]; then
    echo "Standalone window opened"
    exit 0
fi
echo "Standalone window did not open (window: ${found:-no}, still running: $alive)"
exit 1
