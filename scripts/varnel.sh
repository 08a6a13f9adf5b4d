#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/varnel.sh run     install what is missing, build, start Varnel
#   scripts/varnel.sh test    install what is missing, build with warnings as errors, run every test:
#                             CTest, then the tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#                             the Qt-free link and tools tests under ThreadSanitizer, a libFuzzer run of the
#                             package and SLCAN parsers, the field codec and the DBC reader, the Debian package's check and the
#                             formatting check
#   scripts/varnel.sh build   install and build only
#   scripts/varnel.sh package install, build optimised, make build-package/varnel_<version>_<arch>.deb
#   scripts/varnel.sh package-check  the package check of the test command alone (installs and
#                             removes the package: needs root or sudo)
#   scripts/varnel.sh bench   install, build optimised, run every benchmark
# Environment: JOBS (parallel jobs, default: number of cores), FUZZ_SECONDS (default 60).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-serialbus-dev libqt6sql6-sqlite libsqlite3-dev libqcustomplot-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-noto-mono qt6-translations-l10n
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
)

log() { printf '\n== %s\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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

# The package: an optimised build of the three programs only, with Debian's hardening flags, in its
# own folder; the tests are configured there but never built (the install step does not build all).
build_package() {
  local b=$ROOT/build-package
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  TARGETS="varnel varnel-cli varnel-adapter-sim varnel_package_files" configure_build "$b" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  rm -f "$b"/varnel_*.deb
  (cd "$b" && cpack -G DEB >/dev/null)
  PACKAGE_FILE=$(ls "$b"/varnel_*.deb)
  log "package: $PACKAGE_FILE"
}

# Starts the window offscreen as root with a fresh home and no XDG_DATA_HOME, waits until the
# database file appears, then lets it run a moment longer so that it has painted (fonts,
# translations and plugins loaded). Sets WINDOW_PID; the caller ends it with stop_window.
start_window() {  # program, home, database file it must create
  local program=$1 home=$2 database=$3
  # The shell writes its own id and becomes the program, so WINDOW_PID is the window's, also
  # through sudo.
  as_root sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$home/window.pid" \
    env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$program" \
    >"$home/window.log" 2>&1 &
  local waited=0
  until [ -s "$home/window.pid" ] && [ -s "$database" ]; do
    if [ $waited -ge 300 ]; then
      echo "the window did not create $database" >&2
      cat "$home/window.log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  WINDOW_PID=$(cat "$home/window.pid")
  sleep 2
  as_root kill -0 "$WINDOW_PID" || { echo "the window ended early" >&2; cat "$home/window.log" >&2; return 1; }
}

stop_window() {
  [ -n "${WINDOW_PID:-}" ] || return 0
  as_root kill "$WINDOW_PID" 2>/dev/null || true
  while as_root kill -0 "$WINDOW_PID" 2>/dev/null; do sleep 0.1; done
  wait 2>/dev/null || true
  WINDOW_PID=
}

# Every program answers --version with the package's version and --help with its usage, without
# a display.
check_answers() {  # folder holding the three programs, version
  local dir=$1 version=$2 p out
  for p in varnel varnel-cli varnel-adapter-sim; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dir/$p" --version)
    [ "$out" = "$p $version" ] || { echo "$dir/$p --version said '$out'" >&2; return 1; }
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dir/$p" --help | grep -q "^usage: $p" ||
      { echo "$dir/$p --help gave no usage" >&2; return 1; }
  done
}

# The installed packages that the given ones depend on, directly or through others, including
# themselves: alternatives and virtual packages resolved to what is installed. Essential packages
# (libc-bin's C.UTF-8 locale, for one) count as always there, as Debian's policy has it.
dependency_closure() {
  local -A installed=() provider=() seen=()
  local p name
  while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }')
  # A virtual package stands for the installed packages that provide it.
  while read -r p name; do provider[$name]+=" $p"; done < <(
    dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\n' | awk -F'\t' '$1 ~ /^ii/ && $3 != "" {
      n = split($3, names, ","); for (i = 1; i <= n; i++) { sub(/^ */, "", names[i]); sub(/ .*/, "", names[i]); print $2, names[i] } }')
  local queue=("$@")
  queue+=($(dpkg-query -W -f='${db:Status-Abbrev} ${Essential} ${Package}\n' | awk '$1 == "ii" && $2 == "yes" { print $3 }'))
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}; queue=("${queue[@]:1}")
    [ -n "${seen[$p]:-}" ] && continue
    seen[$p]=1
    while read -r name; do
      [ -z "$name" ] && continue
      if [ -n "${installed[$name]:-}" ]; then queue+=("$name"); else queue+=(${provider[$name]:-}); fi
    done < <(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$p" 2>/dev/null |
             tr ',|' '\n\n' | sed -e 's/([^)]*)//g' -e 's/:any//' -e 's/^ *//' -e 's/ *$//')
  done
  printf '%s\n' "${!seen[@]}"
}

# The files the running window has mapped, each owned by a package its dependencies reach.
check_mapped_files() {  # pid
  local files owned closure missing
  files=$(as_root awk '$6 ~ /^\// { print $6 }' "/proc/$1/maps" | sort -u)
  # Debian 12 registers some files under /lib or /bin while the kernel names them under /usr.
  owned=$(for f in $files; do echo "$f"; case $f in /usr/lib/* | /usr/bin/* | /usr/sbin/*) echo "${f#/usr}" ;; esac; done |
          { xargs dpkg-query -S 2>/dev/null || true; } | grep -v '^diversion' | sed 's/: .*//' | tr ',' '\n' |
          sed -e 's/^ *//' -e 's/:.*//' | sort -u)
  closure=$(dependency_closure varnel | sort -u)
  log "mapped by the window: $(wc -w <<<"$files") files from $(wc -w <<<"$owned") packages"
  missing=$(comm -23 <(echo "$owned") <(echo "$closure"))
  if [ -n "$missing" ]; then
    echo "loaded by the window but not among the package's dependencies: $missing" >&2
    return 1
  fi
  echo "each is varnel or one of its dependencies: $(tr '\n' ' ' <<<"$owned")"
}

purge_package() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 varnel >/dev/null
}

# The package as a user meets it: lint, desktop and AppStream validation, the programs unpacked
# and then installed with apt, where the window must keep its workspace in the home's data folder
# and load nothing its dependencies do not bring, and a removal that leaves nothing behind.
# Installing for real is the faithful check: apt resolves the dependency names, and the program
# runs from /usr/bin, which an unpacked copy cannot show.
package_check() {
  log "package check"
  if dpkg-query -W -f='${db:Status-Abbrev}' varnel 2>/dev/null | grep -q '^ii'; then
    echo "varnel is installed on this machine; remove it (apt remove varnel) so that the check can" >&2
    echo "install and remove the package it builds" >&2
    return 1
  fi
  build_package
  local deb=$PACKAGE_FILE version scratch
  version=$(dpkg-deb -f "$deb" Version)
  dpkg-deb -f "$deb"

  scratch=$(mktemp -d)
  chmod 755 "$scratch"
  "$ROOT/packaging/icons/render.sh" "$scratch"
  for f in "$ROOT"/packaging/icons/varnel-*.png; do
    cmp -s "$f" "$scratch/$(basename "$f")" ||
      { echo "$f differs from varnel.svg rendered now: run packaging/icons/render.sh" >&2; return 1; }
  done

  log "lintian"
  lintian --fail-on error,warning --tag-display-limit 0 "$deb"
  log "desktop entry and AppStream data"
  dpkg-deb -x "$deb" "$scratch/root"
  desktop-file-validate "$scratch/root/usr/share/applications/varnel.desktop"
  appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/invalid.varnel.varnel.metainfo.xml"

  log "unpacked: --version, --help, the workspace beside the program"
  check_answers "$scratch/root/usr/bin" "$version"
  mkdir -m 700 "$scratch/home"
  trap stop_window EXIT
  start_window "$scratch/root/usr/bin/varnel" "$scratch/home" "$scratch/root/usr/bin/data.mdb"
  stop_window
  [ ! -e "$scratch/home/.local" ] || { echo "the unpacked window wrote into the home folder" >&2; return 1; }

  log "installed with apt: --version, --help, the workspace in the home's data folder"
  local before after
  before=$(ls -A /usr/bin)
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
  # Whatever fails from here on, the machine is left without the package and the window.
  trap 'stop_window; purge_package' EXIT
  check_answers /usr/bin "$version"
  rm -rf "$scratch/home" && mkdir -m 700 "$scratch/home"
  start_window /usr/bin/varnel "$scratch/home" "$scratch/home/.local/share/varnel/data.mdb"
  check_mapped_files "$WINDOW_PID"
  stop_window
  after=$(ls -A /usr/bin)
  [ "$after" = "$(printf '%s\n' "$before" varnel varnel-adapter-sim varnel-cli | sort)" ] ||
    { echo "the installed window left files beside itself:" >&2; diff <(echo "$before") <(echo "$after") >&2; return 1; }
  man -w varnel varnel-cli varnel-adapter-sim >/dev/null

  log "removed with apt: nothing left but the user's workspace"
  purge_package
  trap - EXIT
  local left
  left=$(dpkg-deb -c "$deb" | awk '$NF !~ /\/$/ { print substr($NF, 2) }' | while read -r f; do [ -e "$f" ] && echo "$f"; done || true)
  [ -z "$left" ] || { echo "left after removal: $left" >&2; return 1; }
  [ -s "$scratch/home/.local/share/varnel/data.mdb" ]
  rm -rf "$scratch"
  echo "package check passed: $(basename "$deb")"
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

  # The fuzzing time is shared between the four targets, so the run takes as long as before.
  local parser_seconds=$(( (FUZZ_SECONDS + 3) / 4 ))
  local slcan_seconds=$(( (FUZZ_SECONDS + 2) / 4 ))
  local field_seconds=$(( (FUZZ_SECONDS + 1) / 4 ))
  local dbc_seconds=$(( FUZZ_SECONDS - parser_seconds - slcan_seconds - field_seconds ))
  (( slcan_seconds > 0 )) || slcan_seconds=1
  (( field_seconds > 0 )) || field_seconds=1
  (( dbc_seconds > 0 )) || dbc_seconds=1
  log "libFuzzer: package parser for ${parser_seconds}s, SLCAN parser for ${slcan_seconds}s, typed field codec for ${field_seconds}s, DBC reader for ${dbc_seconds}s"
  configure_build "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_LINK_ONLY=ON -DVARNEL_BENCH=OFF \
    -DVARNEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  local target seconds corpus
  for target in parser slcan field dbc; do
    case $target in
      parser) seconds=$parser_seconds ;;
      slcan) seconds=$slcan_seconds ;;
      field) seconds=$field_seconds ;;
      dbc) seconds=$dbc_seconds ;;
    esac
    corpus=$(mktemp -d)
    UBSAN_OPTIONS=halt_on_error=1 "$ROOT/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      "$corpus" "$ROOT/fuzz/corpus$([ "$target" = parser ] || echo "_$target")" 2>&1 | tail -n 12
    rm -rf "$corpus"
  done

  package_check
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
  package) build_package ;;
  package-check) package_check ;;
  bench) run_bench ;;
  *) echo "usage: $0 run|test|build|bench|package|package-check" >&2; exit 2 ;;
esac
