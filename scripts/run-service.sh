#!/usr/bin/env bash
# Starts the local account service, website and stem server in the foreground (building it
# first when it is missing). Any ondalure-service option may follow, for example
#   bash scripts/run-service.sh --demo-account me@example.org:secret --port 8000 --stem-port 8001
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x build/service/ondalure-service ] || bash scripts/build.sh
exec build/service/ondalure-service "$@"
