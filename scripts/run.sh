#!/usr/bin/env bash
# Builds everything and opens the Standalone plug-in window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

standalone=build/src/Ondalure_artefacts/Release/Standalone/Ondalure
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: opening the window on a virtual one (xvfb-run)."
    exec xvfb-run -a "$standalone"
fi
exec "$standalone"
