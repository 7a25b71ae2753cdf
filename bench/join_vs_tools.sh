#!/usr/bin/env bash
# Times `trackfuse join` beside sox and ffmpeg on the same inputs and shows
# peak memory, also for an hour-long input.   usage: join_vs_tools.sh TRACKFUSE_BINARY
# Inputs are made once in bench/work/ and kept for the next run.
set -euo pipefail
BIN=$(realpath "${1:?usage: join_vs_tools.sh TRACKFUSE_BINARY}")
RUNS=${RUNS:-3}
WORK=$(dirname "$(realpath "$0")")/work
mkdir -p "$WORK"
cd "$WORK"

make_tone() { # file rate channels seconds
  [ -s "$1" ] && return 0
  echo "making $1 ($4 s, $2 Hz, $3 ch)"
  sox -q -n -r "$2" -c "$3" -b 16 "$1.tmp.wav" synth "$4" sine 440 sine 660 gain -6
  mv "$1.tmp.wav" "$1"
}
make_tone a-5min.wav 44100 2 300
make_tone b-5min.wav 44100 2 300
make_tone m-5min-22k-mono.wav 22050 1 300
make_tone h-60min.wav 44100 2 3600

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# best_of NAME CMD...: runs CMD $RUNS times; records the best wall time in
# seconds and the largest peak RSS in KiB.
declare -A WALL RSS
best_of() {
  local name=$1
  shift
  local best="" peak=0 start end rss
  for ((i = 0; i < RUNS; i++)); do
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>cmd.err || {
      echo "  $name failed:" >&2
      cat cmd.err >&2
      return 1
    }
    end=$EPOCHREALTIME
    rss=$(tail -n 1 rss.txt)
    local wall
    wall=$(calc "$end - $start")
    if [ -z "$best" ] || [ "$(calc "$wall < $best")" != 0.000000 ]; then best=$wall; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  WALL[$name]=$best
  RSS[$name]=$peak
  printf '  %-10s %8.3f s  %7.1f MiB\n' "$name" "$best" "$(calc "$peak / 1024")"
}

ratio() { # OTHER NOTE: the "trackfuse / OTHER" wall-time ratio
  printf '  trackfuse / %-6s %5.2f   %s\n' "$1" \
    "$(calc "${WALL[trackfuse]} / ${WALL[$1]}")" "$2"
}

concat_list() { # files... -> list.txt for ffmpeg's concat demuxer
  : >list.txt
  for f in "$@"; do echo "file '$WORK/$f'" >>list.txt; done
}

echo
echo "== two 5-minute WAVs, 44.1 kHz stereo 16-bit (best of $RUNS; wall time, peak RSS)"
concat_list a-5min.wav b-5min.wav
best_of trackfuse "$BIN" join -q -o out-trackfuse.wav a-5min.wav b-5min.wav
best_of sox sox a-5min.wav b-5min.wav out-sox.wav
best_of ffmpeg ffmpeg -nostdin -v error -y -f concat -safe 0 -i list.txt -c copy out-ffmpeg.wav
ratio sox "(goal: <= 1.00, no slower than sox)"
ratio ffmpeg ""

echo
echo "== mixed pair: 44.1 kHz stereo + 22.05 kHz mono, to 44.1 kHz stereo"
# sox and ffmpeg's concat demuxer need equal formats: both resample explicitly
# (the concat demuxer alone would read the mono data as stereo).
best_of trackfuse "$BIN" join -q -o out-trackfuse.wav a-5min.wav m-5min-22k-mono.wav
best_of sox sox a-5min.wav "|sox m-5min-22k-mono.wav -p rate 44100 channels 2" out-sox.wav
best_of ffmpeg ffmpeg -nostdin -v error -y -i a-5min.wav -i m-5min-22k-mono.wav \
  -filter_complex "[1:a]aresample=44100,aformat=channel_layouts=stereo[m];[0:a][m]concat=n=2:v=0:a=1" \
  out-ffmpeg.wav
ratio sox "(resamplers differ; for comparison)"
ratio ffmpeg ""

echo
echo "== memory: peak RSS stays flat as the input grows (goal: < 48 MiB)"
RUNS=1
best_of "10 min" "$BIN" join -q -o out-trackfuse.wav a-5min.wav b-5min.wav
best_of "65 min" "$BIN" join -q -o out-trackfuse.wav h-60min.wav a-5min.wav
GOAL_KIB=$((48 * 1024))
for n in "10 min" "65 min"; do
  if [ "${RSS[$n]}" -lt "$GOAL_KIB" ]; then verdict="within the goal"; else verdict="OVER THE GOAL"; fi
  echo "  $n: $verdict"
done

rm -f out-trackfuse.wav out-sox.wav out-ffmpeg.wav list.txt rss.txt cmd.err
