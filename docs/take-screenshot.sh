#!/usr/bin/env bash
# Renders docs/Trackfuse_Example.png: the example window under Xvfb with two
# sox-made clips listed and the MP3 panel showing.
#   bash docs/take-screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target example_screenshot
work=$(mktemp -d -t clips.XXXXXX)
trap 'rm -rf "$work"' EXIT
sox -q -n -r 44100 -c 2 -b 16 "$work/intro.wav" synth 95 sine 440 gain -3
sox -q -n -r 44100 -c 2 -b 16 "$work/theme.wav" synth 222 sine 330 gain -3
# A home of no one in particular, for the proposed destination.
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb HOME=/home/user \
  "$build/bin/example_screenshot" docs/Trackfuse_Example.png "$work/intro.wav" "$work/theme.wav"
echo "docs/Trackfuse_Example.png"
