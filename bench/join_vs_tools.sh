#!/usr/bin/env bash
# Times `trackfuse join` beside cat, shntool, sox, ffmpeg, lame, oggenc,
# opusenc, jmac and flac on the same inputs and shows peak memory, also for an hour-long
# input.   usage: [QUICK=1] [RUNS=N] join_vs_tools.sh TRACKFUSE_BINARY
# QUICK=1 runs the plain WAV cases alone (start-up, joins, info, memory), a
# check of their goals in under a minute once the inputs exist.
# Inputs are made once in bench/work/ and kept for the next run.
set -euo pipefail
BIN=$(realpath "${1:?usage: join_vs_tools.sh TRACKFUSE_BINARY}")
RUNS=${RUNS:-7}
QUICK=${QUICK:-0}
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
make_tone e-30min.wav 44100 2 1800
make_tone f-30min.wav 44100 2 1800
make_tone tiny-a.wav 44100 2 0.1
make_tone tiny-b.wav 44100 2 0.1
# A thousand one-second tracks: what each file costs beyond its bytes.
make_tone second.wav 44100 2 1
if [ ! -s seconds/s999.wav ]; then
  echo "making seconds/ (1000 one-second WAVs)"
  rm -rf seconds && mkdir seconds
  for i in $(seq -w 0 999); do cp second.wav "seconds/s$i.wav"; done
fi
SECONDS_WAVS=(seconds/s*.wav)

# Tones compress to almost nothing losslessly: the lossless coders get a
# plucked chord over a noise floor, closer to what they meet in music.
make_music() { # file seconds
  [ -s "$1" ] && return 0
  echo "making $1 ($2 s of plucked chords over pink noise)"
  sox -q -m -v 0.05 "|sox -n -r 44100 -c 2 -p synth $2 pinknoise" \
    -v 0.7 "|sox -n -r 44100 -c 2 -p synth $2 pluck 220 pluck 330 tremolo 5 40" -b 16 "$1.tmp.wav"
  mv "$1.tmp.wav" "$1"
}

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# The command called NAME is the array cmd_NAME; its output goes to
# STDOUT_TO[NAME] where one is named.
declare -A WALL RSS TIMES STDOUT_TO

timed() { # NAME: one run of cmd_NAME; its wall time and peak RSS are kept
  local name=$1 start end rss
  local -n words=cmd_$name
  # Every tool writes a new file: overwriting one costs ext4 a flush at close
  # (its guard for files rewritten after truncation), which shntool escapes
  # by unlinking first and the others do not.
  rm -rf out-* shntool-out/*
  start=$EPOCHREALTIME
  /usr/bin/time -f %M -o rss.txt "${words[@]}" >"${STDOUT_TO[$name]:-/dev/null}" 2>cmd.err || {
    echo "  $name failed:" >&2
    cat cmd.err >&2
    return 1
  }
  end=$EPOCHREALTIME
  rss=$(tail -n 1 rss.txt)
  TIMES[$name]+="$(calc "$end - $start") "
  [ "${RSS[$name]}" -gt "$rss" ] || RSS[$name]=$rss
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# paired ROUNDS NAME...: runs every named command once per round, in turn, so
# that all of them meet the same state of the disk cache and the machine;
# shows each one's median wall time and peak RSS.
paired() {
  local rounds=$1 name
  shift
  for name in "$@"; do
    TIMES[$name]=""
    RSS[$name]=0
  done
  for ((i = 0; i < rounds; i++)); do
    for name in "$@"; do timed "$name"; done
  done
  for name in "$@"; do
    WALL[$name]=$(median "${TIMES[$name]}")
    printf '  %-10s %8.3f s  %7.1f MiB\n' "$name" "${WALL[$name]}" "$(calc "${RSS[$name]} / 1024")"
  done
}

ratio() { # OTHER [GOAL]: the "trackfuse / OTHER" wall-time ratio, checked against GOAL
  local r verdict=""
  r=$(calc "${WALL[trackfuse]} / ${WALL[$1]}")
  if [ -n "${2:-}" ]; then
    if [ "$(calc "$r <= $2")" != 0.000000 ]; then verdict="(goal: <= $2) within the goal"; else verdict="(goal: <= $2) OVER THE GOAL"; fi
  fi
  printf '  trackfuse / %-7s %5.2f   %s\n' "$1" "$r" "$verdict"
}

# Without the start-up of an empty join (WALL[startup]): what the join itself
# costs beside OTHER. For comparison only.
ratio_past_startup() { # OTHER
  printf '  trackfuse / %-7s %5.2f   without its %.0f ms start-up\n' "$1" \
    "$(calc "(${WALL[trackfuse]} - ${WALL[startup]}) / ${WALL[$1]}")" "$(calc "1000 * ${WALL[startup]}")"
}

rss_goal() { # NAME MIB: the peak RSS of cmd_NAME's runs, checked against MIB
  local verdict="within the goal"
  [ "${RSS[$1]}" -lt $(($2 * 1024)) ] || verdict="OVER THE GOAL"
  printf '  %s peak RSS %.1f MiB   (goal: < %s MiB) %s\n' "$1" "$(calc "${RSS[$1]} / 1024")" "$2" "$verdict"
}

# A join to a plain WAV beside cat and shntool, and the further TOOLs set up
# already; CAT_GOAL may be empty.
wav_join() { # TITLE CAT_GOAL INPUT... [-- TOOL...]
  local title=$1 cat_goal=$2 inputs=() tools=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do inputs+=("$1"); shift; done
  if [ $# -gt 0 ]; then
    shift
    tools=("$@")
  fi
  echo
  echo "== $title (medians of $RUNS paired runs; wall time, peak RSS)"
  cmd_trackfuse=("$BIN" join -q -o out-trackfuse.wav "${inputs[@]}")
  cmd_cat=(cat "${inputs[@]}")
  STDOUT_TO[cat]=out-cat.wav
  cmd_shntool=(shntool join -q -O always -d shntool-out "${inputs[@]}")
  paired "$RUNS" trackfuse cat shntool "${tools[@]}"
  ratio cat "$cat_goal"
  ratio shntool 1.2
  ratio_past_startup cat
  ratio_past_startup shntool
  rss_goal trackfuse 8
}

mkdir -p shntool-out
echo
echo "== start-up: two 0.1-second WAVs joined (medians of $RUNS runs)"
cmd_startup=("$BIN" join -q -o out-trackfuse.wav tiny-a.wav tiny-b.wav)
paired "$RUNS" startup

echo "file '$WORK/a-5min.wav'" >list.txt
echo "file '$WORK/b-5min.wav'" >>list.txt
cmd_sox=(sox a-5min.wav b-5min.wav out-sox.wav)
cmd_ffmpeg=(ffmpeg -nostdin -v error -y -f concat -safe 0 -i list.txt -c copy out-ffmpeg.wav)
wav_join "two 5-minute WAVs, 44.1 kHz stereo 16-bit" 1.2 a-5min.wav b-5min.wav -- sox ffmpeg
ratio sox 0.5
ratio ffmpeg

wav_join "an hour: two 30-minute WAVs" 1.2 e-30min.wav f-30min.wav
wav_join "1000 one-second WAVs" "" "${SECONDS_WAVS[@]}"

echo
echo "== trackfuse info on a 5-minute WAV (median of $RUNS runs)"
cmd_info=("$BIN" info a-5min.wav)
paired "$RUNS" info
if [ "$(calc "${WALL[info]} < 0.010")" != 0.000000 ]; then verdict="within the goal"; else verdict="OVER THE GOAL"; fi
printf '  %.1f ms   (goal: < 10 ms) %s\n' "$(calc "1000 * ${WALL[info]}")" "$verdict"

if [ "$QUICK" = 1 ]; then
  rm -rf out-* shntool-out list.txt rss.txt cmd.err
  exit 0
fi

make_tone m-5min-22k-mono.wav 22050 1 300
make_tone h-60min.wav 44100 2 3600
make_music c-5min-music.wav 300
make_music d-5min-music.wav 300

echo
echo "== mixed pair: 44.1 kHz stereo + 22.05 kHz mono, to 44.1 kHz stereo (resamplers differ; for comparison)"
# sox resamples the second input in a pipe (one input format per join); shntool
# joins equal formats only.
cmd_trackfuse=("$BIN" join -q -o out-trackfuse.wav a-5min.wav m-5min-22k-mono.wav)
cmd_sox=(sox a-5min.wav "|sox m-5min-22k-mono.wav -p rate 44100 channels 2" out-sox.wav)
cmd_ffmpeg=(ffmpeg -nostdin -v error -y -i a-5min.wav -i m-5min-22k-mono.wav -filter_complex
  "[1:a]aresample=44100,aformat=channel_layouts=stereo[m];[0:a][m]concat=n=2:v=0:a=1"
  out-ffmpeg.wav)
paired 3 trackfuse sox ffmpeg
ratio sox
ratio ffmpeg

echo
echo "== the same pair to IMA ADPCM (4-bit, 44.1 kHz stereo; medians of $RUNS paired runs)"
cmd_trackfuse=("$BIN" join -q --to acm --acm-tag "IMA ADPCM" --acm-format "44.100 kHz, 4 Bit, Stereo"
  -o out-trackfuse.wav a-5min.wav b-5min.wav)
cmd_sox=(sox a-5min.wav b-5min.wav -e ima-adpcm out-sox.wav)
cmd_ffmpeg=(ffmpeg -nostdin -v error -y -f concat -safe 0 -i list.txt -c:a adpcm_ima_wav
  out-ffmpeg.wav)
paired "$RUNS" trackfuse sox ffmpeg
ratio ffmpeg 1.0
ratio sox

# The encoders are the floor: lame and oggenc alone on the pair joined
# beforehand, with the settings the join uses (CBR 128 kbit/s, stereo mode,
# quality 5; Vorbis quality 4; FLAC level 5).
[ -s ab-10min.wav ] || sox a-5min.wav b-5min.wav ab-10min.wav

echo
echo "== the pair to MP3, CBR 128 kbit/s (medians of $RUNS paired runs)"
cmd_trackfuse=("$BIN" join -q --bitrate 128 -o out-trackfuse.mp3 a-5min.wav b-5min.wav)
cmd_lame=(lame --silent -b 128 -m s -q 5 ab-10min.wav out-lame.mp3)
cmd_sox_lame=(sh -c "sox a-5min.wav b-5min.wav -t wav - | lame --silent -b 128 -m s -q 5 - out-pipe.mp3")
paired "$RUNS" trackfuse lame sox_lame
ratio lame 1.05
ratio sox_lame

echo
echo "== the pair to Ogg Vorbis, quality 4 (medians of 3 paired runs)"
cmd_trackfuse=("$BIN" join -q -o out-trackfuse.ogg a-5min.wav b-5min.wav)
cmd_oggenc=(oggenc -Q -q 4 -o out-oggenc.ogg ab-10min.wav)
paired 3 trackfuse oggenc
ratio oggenc 1.05

echo
echo "== the pair to Opus, opusenc's defaults: VBR 96 kbit/s, complexity 10 (medians of 3 paired runs)"
cmd_trackfuse=("$BIN" join -q -o out-trackfuse.opus a-5min.wav b-5min.wav)
cmd_opusenc=(opusenc --quiet ab-10min.wav out-opusenc.opus)
paired 3 trackfuse opusenc
ratio opusenc 1.05

echo
echo "== the music pair to FLAC, level 5 (medians of 3 paired runs)"
[ -s cd-10min-music.wav ] || sox c-5min-music.wav d-5min-music.wav -t wavpcm cd-10min-music.wav
cmd_trackfuse=("$BIN" join -q -o out-trackfuse.flac c-5min-music.wav d-5min-music.wav)
cmd_flac=(flac -s -f -5 -o out-flac.flac cd-10min-music.wav)
paired 3 trackfuse flac
ratio flac 1.05

echo
echo "== the pair to WMA, wmav2 128 kbit/s 44.1 kHz stereo (medians of 3 paired runs)"
WMA_FORMAT=$("$BIN" codecs wma | awk '/^  [0-9]+: 128 kbps, 44 kHz, stereo$/ { sub(":", "", $1); print $1; exit }')
cmd_trackfuse=("$BIN" join -q --wma-codec 0 --wma-format "$WMA_FORMAT" -o out-trackfuse.wma
  a-5min.wav b-5min.wav)
cmd_ffmpeg=(ffmpeg -nostdin -v error -y -i ab-10min.wav -c:a wmav2 -b:a 128k out-ffmpeg.wma)
paired 3 trackfuse ffmpeg
ratio ffmpeg 1.0
# Decoded, the WMA is as long as its input within the codec's 2048-frame
# frames and one packet.
"${cmd_trackfuse[@]}"
frames_in=$((2 * 300 * 44100))
frames_out=$(($(ffmpeg -nostdin -v error -i out-trackfuse.wma -f s16le - | wc -c) / 4))
if [ $((frames_out - frames_in)) -le 4096 ] && [ $((frames_in - frames_out)) -le 4096 ]; then
  verdict="within 2048 frames and a packet"
else
  verdict="OFF BY MORE THAN 2048 FRAMES AND A PACKET"
fi
echo "  decoded: $frames_out frames for $frames_in: $verdict"

echo
echo "== the music pair to Monkey's Audio at each level, beside jmac on the pair joined beforehand"
echo "   (one run each; goals: faster than jmac, size within 0.5 % of jmac's)"
[ -s cd-10min-music.wav ] || sox c-5min-music.wav d-5min-music.wav -t wavpcm cd-10min-music.wav
size_of() { stat -c %s "$1"; }
printf '  %-10s %9s %9s %6s %11s %11s %7s\n' level ours jmac speed "ours bytes" "jmac bytes" size
level=0
for name in fast normal high extra-high insane; do
  level=$((level + 1))
  cmd_trackfuse=("$BIN" join -q --ape-level "$name" -o out-trackfuse.ape c-5min-music.wav
    d-5min-music.wav)
  cmd_jmac=(jmac "c$level" cd-10min-music.wav out-jmac.ape)
  paired 1 trackfuse >/dev/null
  ours_bytes=$(size_of out-trackfuse.ape)
  paired 1 jmac >/dev/null
  jmac_bytes=$(size_of out-jmac.ape)
  speed=$(calc "${WALL[jmac]} / ${WALL[trackfuse]}")
  size=$(calc "100 * ($ours_bytes / $jmac_bytes - 1)")
  verdict="within the goals"
  if [ "$(calc "${WALL[trackfuse]} < ${WALL[jmac]} && $size <= 0.5")" = 0.000000 ]; then
    verdict="OFF THE GOALS"
  fi
  printf '  %-10s %7.2f s %7.2f s %5.1fx %11d %11d %+6.2f%%  %s\n' "$name" "${WALL[trackfuse]}" \
    "${WALL[jmac]}" "$speed" "$ours_bytes" "$jmac_bytes" "$size" "$verdict"
done
for preset in 5 8; do
  cmd_flac=(flac -s "-$preset" -o out-flac.flac cd-10min-music.wav)
  paired 1 flac >/dev/null
  printf '  %-10s %7.2f s %9s %6s %11d\n' "flac -$preset" "${WALL[flac]}" "" "" \
    "$(size_of out-flac.flac)"
done

echo
echo "== a whole virtual disc (60 minutes in 12 tracks, CUE/BIN) joined to WAV (goal: >= 100x realtime)"
if [ ! -s disc-60min.bin ]; then
  sox h-60min.wav -t raw -e signed -b 16 -L disc-60min.bin.tmp && mv disc-60min.bin.tmp disc-60min.bin
fi
{
  echo 'FILE "disc-60min.bin" BINARY'
  for t in $(seq 1 12); do
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:00:00\n' "$t" $(((t - 1) * 5))
  done
} >disc-60min.cue
rm -rf disc-tracks && mkdir disc-tracks
"$BIN" cd tracks --image disc-60min.cue disc-tracks >/dev/null
cmd_trackfuse=("$BIN" join -q --cd-image disc-60min.cue -o out-trackfuse.wav disc-tracks/Track01.cda
  disc-tracks/Track02.cda disc-tracks/Track03.cda disc-tracks/Track04.cda disc-tracks/Track05.cda
  disc-tracks/Track06.cda disc-tracks/Track07.cda disc-tracks/Track08.cda disc-tracks/Track09.cda
  disc-tracks/Track10.cda disc-tracks/Track11.cda disc-tracks/Track12.cda)
paired 3 trackfuse
speed=$(calc "3600 / ${WALL[trackfuse]}")
if [ "$(calc "($speed >= 100)")" != 0.000000 ]; then verdict="within the goal"; else verdict="UNDER THE GOAL"; fi
printf '  %.0fx realtime, %s\n' "$speed" "$verdict"

echo
echo "== memory: peak RSS stays flat as the input grows (goal: < 48 MiB)"
cmd_10min=("$BIN" join -q -o out-trackfuse.wav a-5min.wav b-5min.wav)
cmd_65min=("$BIN" join -q -o out-trackfuse.wav h-60min.wav a-5min.wav)
cmd_65min_mp3=("$BIN" join -q --bitrate 128 -o out-trackfuse.mp3 h-60min.wav a-5min.wav)
cmd_65min_ogg=("$BIN" join -q -o out-trackfuse.ogg h-60min.wav a-5min.wav)
cmd_65min_wma=("$BIN" join -q -o out-trackfuse.wma h-60min.wav a-5min.wav)
cmd_65min_ape=("$BIN" join -q -o out-trackfuse.ape h-60min.wav a-5min.wav)
cmd_10min_opus=("$BIN" join -q -o out-trackfuse.opus a-5min.wav b-5min.wav)
cmd_65min_opus=("$BIN" join -q -o out-trackfuse.opus h-60min.wav a-5min.wav)
cmd_10min_flac=("$BIN" join -q -o out-trackfuse.flac a-5min.wav b-5min.wav)
cmd_65min_flac=("$BIN" join -q -o out-trackfuse.flac h-60min.wav a-5min.wav)
paired 1 10min 65min 65min_mp3 65min_ogg 65min_wma 65min_ape 10min_opus 65min_opus 10min_flac \
  65min_flac
GOAL_KIB=$((48 * 1024))
for n in 10min 65min 65min_mp3 65min_ogg 65min_wma 65min_ape 10min_opus 65min_opus 10min_flac \
  65min_flac; do
  if [ "${RSS[$n]}" -lt "$GOAL_KIB" ]; then verdict="within the goal"; else verdict="OVER THE GOAL"; fi
  echo "  $n: $verdict"
done

rm -rf out-* shntool-out disc-tracks list.txt rss.txt cmd.err
