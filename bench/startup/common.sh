# Shared by the start-up benchmarks (sourced, after `set -euo pipefail`, with the
# caller's arguments): the preset to build (a leading "--preset P" is taken off the
# arguments; the shipped build's flags by default), Wine with the build's own prefix on a
# virtual display, a keeper process that holds Wine's desktop open so that every
# program is measured alike, and a work folder; Wine and the folder go on exit.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
preset=windows-bench
if [[ "${1:-}" == --preset ]]; then
  preset=$2
  shift 2
fi
build="$root/build/$preset"

source "$root/scripts/build-env"

bench_build() {  # target...
  lumivar_configure "$preset"
  cmake --build --preset "$preset" -j 2 --target "$@" >/dev/null
}

bench_stop() {
  exec 3>&- 2>/dev/null || true   # the keeper ends with its input
  lumivar_wine_stop
  rm -rf "$work"
}

# Starts Wine; a function named as the argument runs before the keeper starts (to
# replace Wine's server, say).
bench_start_wine() {  # [function]
  source "$root/scripts/wine-env"
  work=$(mktemp -d)
  trap bench_stop EXIT
  LUMIVAR_XVFB=1 lumivar_wine_start "$build"
  [[ -n "${1:-}" ]] && "$1"
  exec 3> >("$build/wine-run" "$build/bench/bench_desktop_keeper.exe" >/dev/null 2>&1)
  sleep 1
}

# Copies the program and its skin into the work folder; prints the copy's path.
bench_copy_program() {  # program.exe
  cp "$1" "$work/"
  if [[ -d "$(dirname "$1")/res" ]]; then cp -r "$(dirname "$1")/res" "$work/"; fi
  echo "$work/$(basename "$1")"
}
