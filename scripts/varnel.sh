#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/varnel.sh run     install what is missing, build, start Varnel
#   scripts/varnel.sh test    install what is missing, build with warnings as errors, run every test:
#                             CTest, then the tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#                             the Qt-free link and tools tests under ThreadSanitizer, a libFuzzer run of the
#                             package parser and the formatting check
#   scripts/varnel.sh build   install and build only
#   scripts/varnel.sh bench   install, build optimised, run every benchmark
# Environment: JOBS (parallel jobs, default: number of cores), FUZZ_SECONDS (default 60).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libqcustomplot-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-noto-mono qt6-translations-l10n
)

log() { printf '\n== %s\n' "$*"; }

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_build() {  # dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS" ${TARGETS:+--target $TARGETS}
}

run_program() {
  # Only what a user runs: the program and the two tools.
  TARGETS="varnel varnel-cli varnel-adapter-sim" configure_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found (DISPLAY/WAYLAND_DISPLAY unset). Start Varnel from a desktop session," >&2
    echo "or run it headless: QT_QPA_PLATFORM=offscreen $ROOT/build/app/varnel" >&2
    exit 1
  fi
  log "starting $ROOT/build/app/varnel (its database: data.mdb in $ROOT/build/app)"
  exec "$ROOT/build/app/varnel"
}

format_check() {
  log "formatting check"
  (cd "$ROOT" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror)
}

run_tests() {
  local b=$ROOT/build-test
  log "build with warnings as errors"
  configure_build "$b" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_WERROR=ON -DVARNEL_BENCH=ON
  log "ctest"
  ctest --test-dir "$b" -j "$JOBS" --output-on-failure --timeout 300

  log "AddressSanitizer + UndefinedBehaviorSanitizer"
  local sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  configure_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_WERROR=ON -DVARNEL_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=$sanitize"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$ROOT/.ci/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$ROOT/build-asan" -j "$JOBS" --output-on-failure --timeout 600

  log "ThreadSanitizer: link and tools tests (Qt is not built for it)"
  configure_build "$ROOT/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_WERROR=ON -DVARNEL_LINK_ONLY=ON \
    -DVARNEL_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$ROOT/build-tsan" -j "$JOBS" --output-on-failure --timeout 600

  # The fuzzing time is shared between the two targets, so the run takes as long as before.
  local parser_seconds=$(( (FUZZ_SECONDS + 1) / 2 ))
  local field_seconds=$(( FUZZ_SECONDS - parser_seconds ))
  (( field_seconds > 0 )) || field_seconds=1
  log "libFuzzer: package parser for ${parser_seconds}s, typed field codec for ${field_seconds}s"
  configure_build "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_LINK_ONLY=ON -DVARNEL_BENCH=OFF \
    -DVARNEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  local corpus
  corpus=$(mktemp -d)
  UBSAN_OPTIONS=halt_on_error=1 "$ROOT/build-fuzz/fuzz/fuzz_parser" -max_total_time="$parser_seconds" -print_final_stats=1 \
    "$corpus" "$ROOT/fuzz/corpus" 2>&1 | tail -n 12
  rm -rf "$corpus"
  corpus=$(mktemp -d)
  UBSAN_OPTIONS=halt_on_error=1 "$ROOT/build-fuzz/fuzz/fuzz_field" -max_total_time="$field_seconds" -print_final_stats=1 \
    "$corpus" "$ROOT/fuzz/corpus_field" 2>&1 | tail -n 12
  rm -rf "$corpus"

  format_check
  log "all tests passed"
}

run_bench() {
  local b=$ROOT/build-release
  configure_build "$b" -DCMAKE_BUILD_TYPE=Release -DVARNEL_BENCH=ON
  for exe in $(find "$b/bench" -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
    log "$exe"
    "$exe"
  done
}

cmd=${1:-run}
install_missing
case "$cmd" in
  run) run_program ;;
  test) run_tests ;;
  build) configure_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
  bench) run_bench ;;
  *) echo "usage: $0 run|test|build|bench" >&2; exit 2 ;;
esac
