#!/bin/sh
# check-symbols.sh gui|plugin PROGRAM...
# Fails when a program defines code of a layer it must not link: with "gui", a JUCE GUI class,
# the plug-in's processor or its window; with "plugin", the processor or the window.
kind=$1
shift

plugin='Ondalure(AudioProcessor|AudioProcessorEditor)::'
gui="juce::(Component|Graphics|Image|Desktop|AudioProcessor|AudioThumbnail)::|$plugin"

case "$kind" in
    gui) pattern=$gui ;;
    plugin) pattern=$plugin ;;
    *) echo "usage: $0 gui|plugin PROGRAM..."; exit 2 ;;
esac

status=0

for program in "$@"; do
    symbols=$(nm -C "$program") || { echo "cannot read $program"; exit 2; }

    if ! echo "$symbols" | grep -q ' [TtWw] ond::'; then
        echo "$program: none of the engine's symbols, nothing to check"
        status=1
    fi

    found=$(echo "$symbols" | grep -E " [TtWw] ($pattern)" | head -3)

    if [ -n "$found" ]; then
        echo "$program links code above the engine:"
        echo "$found"
        status=1
    fi
done

[ $status -eq 0 ] && echo "no $kind code in: $*"
exit $status
