#!/usr/bin/env bash
# Trackfuse build entry point.
#   ./build.sh build   configure and build into build/
#   ./build.sh demo    install what is missing, build, join sample clips into out/
#   ./build.sh test    install what is missing, run every suite in a normal and
#                      in an AddressSanitizer + UndefinedBehaviorSanitizer build
#   ./build.sh bench   install what is missing, build, time the join beside cat, shntool,
#                      sox, ffmpeg and the encoders (QUICK=1: the plain WAV cases alone)
#   ./build.sh fuzz [SECONDS]
#                      install what is missing, build the fuzz targets with clang
#                      and libFuzzer into build-fuzz/, run each for SECONDS (60)
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build, the tests (oracles and fixture makers) and the
# demo need.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsoxr-dev nettle-dev zlib1g-dev
          libswresample-dev libavcodec-dev libavformat-dev
          libmp3lame-dev libvorbis-dev libogg-dev libsndfile1-dev libflac-dev
          sox ffmpeg time python3)
# The install suite reads ELF headers (readelf) and formats the manual page.
PACKAGES+=(binutils groff-base)
# The sanitizer and fuzzing builds: clang 19, its sanitizer runtimes and
# libFuzzer, and llvm-19 for the llvm-symbolizer-19 that symbolizes reports.
# Clang 19's leak check finds dynamic TLS blocks through its own allocator;
# GCC 12's runtime (and clang's up to 16) guesses at them from a block's
# address and, once FFmpeg's stack of TLS libraries is loaded, can scan a
# bogus range and crash at exit.
PACKAGES+=(clang-19 libclang-rt-19-dev llvm-19)
SANITIZE_CXX=clang++-19
# The host suites run under valgrind's leak check too.
PACKAGES+=(valgrind)
# The bench times the join beside shntool too.
PACKAGES+=(shntool)
# Fixture makers and oracles of the MP3, Ogg Vorbis and sound-file formats.
PACKAGES+=(lame vorbis-tools flac mp3val id3v2 mediainfo)
# The Opus target's library (bound by name; its headers for the binding) and
# the Opus tools: opusinfo as an oracle, opusenc beside the join in the bench.
PACKAGES+=(libopusenc-dev opus-tools)
# The Monkey's Audio oracle (jmac, Java).
PACKAGES+=(libjmac-java default-jre-headless)
# An independent reader of the APE tags we write (mutagen, for Debian's python3).
PACKAGES+=(python3-mutagen)
# Fixture makers of the media reader's Opus and WavPack sources.
PACKAGES+=(opus-tools wavpack)
# The example window (Qt 6 Widgets), and the X server its start-up test and
# screenshot run it under.
PACKAGES+=(qt6-base-dev xvfb xauth)

JOBS=$(nproc 2>/dev/null || echo 2)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "build.sh: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Line tables are all that stack traces and the sanitizers' reports need, and
# they build much faster than full debug information.
LINE_TABLES=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# Configures DIR with the cmake options given. A tree configured before with
# another compiler than the one given is configured afresh: CMake would drop
# its cache by itself, and the options given along with the new compiler too.
configure_into() {
  local dir=$1; shift
  local fresh=() cached arg
  cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null) || true
  for arg in "$@"; do
    case $arg in
      -DCMAKE_CXX_COMPILER=*)
        [ -z "$cached" ] || [ "$cached" = "$(command -v "${arg#*=}")" ] || fresh=(--fresh) ;;
    esac
  done
  cmake "${fresh[@]}" -S . -B "$dir" -G Ninja "${LINE_TABLES[@]}" "$@" >/dev/null
}

build_into() {
  local dir=$1; shift
  configure_into "$dir" "$@"
  cmake --build "$dir" -j "$JOBS"
}

# The core instrumented for libFuzzer, and the targets only: no tests.
fuzz_targets() {
  local seconds=$1
  configure_into build-fuzz -DCMAKE_CXX_COMPILER="$SANITIZE_CXX" -DTRACKFUSE_FUZZ=ON \
    -DTRACKFUSE_TESTS=OFF
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
  bash fuzz/run_targets.sh build-fuzz/bin "$seconds"
}

run_suites() {
  local dir=$1
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600
}

case "${1:-build}" in
  build)
    build_into build
    ;;
  demo)
    install_missing
    build_into build
    bash bench/demo.sh build/bin/trackfuse out
    ;;
  test)
    install_missing
    build_into build
    run_suites build
    build_into build-asan -DTRACKFUSE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER="$SANITIZE_CXX"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_suites build-asan
    # A short run of every fuzz target beyond its seeds.
    fuzz_targets 10
    ;;
  bench)
    install_missing
    build_into build -DCMAKE_BUILD_TYPE=Release
    bash bench/join_vs_tools.sh build/bin/trackfuse
    ;;
  fuzz)
    install_missing
    fuzz_targets "${2:-60}"
    ;;
  *)
    echo "usage: ./build.sh build|demo|test|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
