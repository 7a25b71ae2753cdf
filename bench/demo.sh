#!/usr/bin/env bash
# Makes a few short sample clips with sox, joins them with trackfuse and shows
# what came out.   usage: demo.sh TRACKFUSE_BINARY OUTDIR
set -euo pipefail
BIN=${1:?usage: demo.sh TRACKFUSE_BINARY OUTDIR}
OUT=${2:?usage: demo.sh TRACKFUSE_BINARY OUTDIR}
SAMPLES=$OUT/samples
mkdir -p "$SAMPLES"

tone() { # file rate channels bits seconds sox-synth-args...
  local file=$1 rate=$2 channels=$3 bits=$4 seconds=$5
  shift 5
  sox -q -n -r "$rate" -c "$channels" -b "$bits" "$SAMPLES/$file" synth "$seconds" "$@" gain -6
}
tone a-440hz.wav 44100 2 16 3 sine 440 sine 660
tone b-523hz.wav 44100 2 16 2 sine 523.25 sine 784
tone c-mono-22k.wav 22050 1 16 2 sine 330
tone d-24bit-48k.wav 48000 2 24 2 sine 880 sine 1320
# A coded source: A-law, as telephone recordings come.
tone e-phone.wav 8000 1 16 2 sine 440
sox "$SAMPLES/e-phone.wav" -e a-law "$SAMPLES/e-alaw-8k.wav"
rm "$SAMPLES/e-phone.wav"
# Sound-file and Ogg Vorbis sources, as sox and oggenc write them.
tone f-aiff-24bit.aiff 48000 2 24 2 sine 392 sine 588
tone g-flac.flac 44100 2 16 2 sine 349.23
tone h-vorbis.wav 44100 2 16 2 sine 294 sine 440
oggenc -Q -a "Demo Artist" -t "Vorbis clip" -o "$SAMPLES/h-vorbis.ogg" "$SAMPLES/h-vorbis.wav"
rm "$SAMPLES/h-vorbis.wav"
# Windows Media and MP3 sources, as ffmpeg and lame write them.
tone i-wma.wav 44100 2 16 2 sine 262 sine 392
ffmpeg -nostdin -v error -y -i "$SAMPLES/i-wma.wav" -c:a wmav2 -metadata title="WMA clip" \
  "$SAMPLES/i-wmav2.wma"
lame --quiet --tt "MP3 clip" --ta "Demo Artist" "$SAMPLES/i-wma.wav" "$SAMPLES/j-lame.mp3"
rm "$SAMPLES/i-wma.wav"
# A Monkey's Audio source, as jmac writes it (extra high).
tone k-ape.wav 44100 2 16 2 sine 330 sine 494
jmac c4 "$SAMPLES/k-ape.wav" "$SAMPLES/k-jmac.ape" >/dev/null
rm "$SAMPLES/k-ape.wav"
echo "samples in $SAMPLES:"
ls -l "$SAMPLES" | tail -n +2

run() {
  echo "+ trackfuse $*"
  "$BIN" "$@"
}
# All four, each converted to the first one's format (44.1 kHz stereo 16-bit).
run join -q -o "$OUT/joined.wav" "$SAMPLES/a-440hz.wav" "$SAMPLES/b-523hz.wav" \
  "$SAMPLES/c-mono-22k.wav" "$SAMPLES/d-24bit-48k.wav"
# One second from 1 s into the first clip, then the first second of the second.
run join -q -o "$OUT/excerpts.wav" --start 1 --length 1 "$SAMPLES/a-440hz.wav" \
  --length 1 "$SAMPLES/b-523hz.wav"
# A 22.05 kHz mono 8-bit target.
run join -q -o "$OUT/mono-8bit.wav" --rate 22050 --channels 1 --bits 8 \
  "$SAMPLES/c-mono-22k.wav" "$SAMPLES/a-440hz.wav"

# The A-law clip and a PCM one into IMA ADPCM, a quarter of the size.
run join -q -o "$OUT/ima-adpcm.wav" --acm-tag "IMA ADPCM" --acm-format "22.050 kHz, 4 Bit, Stereo" \
  "$SAMPLES/e-alaw-8k.wav" "$SAMPLES/a-440hz.wav"

# AIFF, FLAC and Ogg Vorbis sources into an MP3 with its VBR header and ID3
# tags, and into Ogg Vorbis with its comments.
run join -q -o "$OUT/mixed.mp3" --title "Joined clips" --artist "Trackfuse demo" --genre Rock \
  --track 1 "$SAMPLES/f-aiff-24bit.aiff" "$SAMPLES/g-flac.flac" "$SAMPLES/h-vorbis.ogg"
run join -q -o "$OUT/mixed.ogg" --title "Joined clips" --artist "Trackfuse demo" --ogg-quality 5 \
  "$SAMPLES/g-flac.flac" "$SAMPLES/h-vorbis.ogg" "$SAMPLES/a-440hz.wav"

# WMA, MP3 and Ogg Vorbis sources into WMA, in the codec format that fits
# the first of them; the WMA codecs and formats there are to choose from.
run codecs wma
run join -q -o "$OUT/mixed.wma" --title "Joined clips" --artist "Trackfuse demo" \
  "$SAMPLES/i-wmav2.wma" "$SAMPLES/j-lame.mp3" "$SAMPLES/h-vorbis.ogg"

# Monkey's Audio, FLAC and WAV sources into Monkey's Audio (high) with an APE
# tag: lossless, so the 16-bit clips come back sample for sample.
run join -q -o "$OUT/mixed.ape" --ape-level high --title "Joined clips" \
  --artist "Trackfuse demo" "$SAMPLES/k-jmac.ape" "$SAMPLES/g-flac.flac" "$SAMPLES/a-440hz.wav"

echo
run info "$OUT/joined.wav" "$OUT/excerpts.wav" "$OUT/mono-8bit.wav" "$OUT/ima-adpcm.wav" \
  "$SAMPLES/h-vorbis.ogg" "$OUT/mixed.ogg" "$SAMPLES/j-lame.mp3" "$OUT/mixed.wma" \
  "$SAMPLES/k-jmac.ape" "$OUT/mixed.ape"
