#!/usr/bin/env bash
# Builds everything, starts the local service with a demo account and opens the Standalone
# plug-in window. The service stops when the window is closed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

service=build/service/ondalure-service
demo_email="demo@ondalure.local"
demo_password="$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')"

"$service" --demo-account "$demo_email:$demo_password" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
sleep 1
if kill -0 "$service_pid" 2>/dev/null; then
    echo "Local service at http://127.0.0.1:8000 - sign in with"
    echo "    e-mail:   $demo_email"
    echo "    password: $demo_password"
else
    echo "The local service did not start (is port 8000 or 8001 taken?)."
fi

standalone=build/src/Ondalure_artefacts/Release/Standalone/Ondalure
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: opening the window on a virtual one (xvfb-run)."
    xvfb-run -a "$standalone"
else
    "$standalone"
fi
