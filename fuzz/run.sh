#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60) with AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded from the shared real-world samples and fuzz/seeds/.
# The fuzz build lives in build-fuzz/ (clang, -DQUILLMOOR_FUZZ=ON); the corpus each
# target grows is kept in build-fuzz/corpus/<target>/ between runs, and a crash leaves
# its input in build-fuzz/crashes/. Exits non-zero when any target failed.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"
corpus_dir="$root/../shared/corpus"
[[ -d "$corpus_dir" ]] || corpus_dir="$root/../../shared/corpus"
[[ -d "$corpus_dir" ]] || corpus_dir=""

export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=true # share objects with checkouts in other folders
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUILLMOOR_FUZZ=ON >/dev/null || exit 1
fi
cmake --build "$build" --target fuzz_all -- -j"${FUZZ_JOBS:-2}" >"$build/fuzz-build.log" 2>&1 || {
  tail -40 "$build/fuzz-build.log"; echo "fuzz build failed" >&2; exit 1; }

# Seeds of each target: folders of the shared corpus and of fuzz/seeds.
seeds() {
  local c="$corpus_dir"
  case $1 in
    fuzz_feed) echo "$c/feeds" ;;
    fuzz_ftp_list) echo "$c/ftp-list" ;;
    fuzz_grab_links) echo "$c/bookmarks $root/fuzz/seeds/html" ;;
    fuzz_ini) echo "$root/fuzz/seeds/ini $root/components/skin/skins" ;;
    fuzz_mail_store) echo "$build/seeds/mail" ;;
    fuzz_mail_accounts) echo "$build/seeds/mail" ;;
    fuzz_mail_message) echo "$c/mail" ;;
    fuzz_bookmarks) echo "$c/bookmarks" ;;
    fuzz_rtf) echo "$c/rtf" ;;
    fuzz_cookie_file) echo "$root/fuzz/seeds/cookies" ;;
  esac
}

targets=("$@")
((${#targets[@]})) || targets=(fuzz_feed fuzz_ftp_list fuzz_grab_links fuzz_ini fuzz_mail_store
                                fuzz_mail_accounts fuzz_mail_message fuzz_bookmarks fuzz_rtf fuzz_cookie_file)
mkdir -p "$build/crashes"
# The store target writes seed stores built from the shared mail samples on its first run.
export QUILLMOOR_FUZZ_SEEDS="$build/seeds/mail" QUILLMOOR_FUZZ_MAIL="$corpus_dir/mail"
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  dirs=()
  for d in $(seeds "$t"); do [[ -d "$d" ]] && dirs+=("$d"); done
  [[ $t == fuzz_mail_store && ! -d "$build/seeds/mail" ]] && "$build/fuzz/$t" -runs=0 >/dev/null 2>&1
  [[ -d "$build/seeds/mail" && ($t == fuzz_mail_store || $t == fuzz_mail_accounts) ]] && dirs=("$build/seeds/mail")
  log="$build/crashes/$t.log"
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=262144 \
    -artifact_prefix="$build/crashes/$t-" -print_final_stats=1 "$work" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if ((rc == 0)); then
    printf '%-20s ok      %8s runs  %s  corpus %d\n' "$t" "${runs:-?}" "${cov:-}" "$(ls "$work" | wc -l)"
  else
    printf '%-20s FAILED  (exit %d) see %s\n' "$t" "$rc" "$log"
    grep -m3 -E 'ERROR|check failed|runtime error|Test unit written' "$log" | sed 's/^/    /'
    failed+=("$t")
  fi
done
((${#failed[@]} == 0)) || { echo "failed: ${failed[*]}" >&2; exit 1; }
