#!/bin/sh
# Stands in for the user's browser ($BROWSER) in the sign-in tests: follows the account
# service's redirect to the plug-in's loopback listener and reads its answer page.
exec curl --silent --show-error --location --max-time 20 --output /dev/null "$1"
