#!/usr/bin/env bash
# The Windows suite, under Wine: the cross-built tests of what differs between the systems; sample dossiers of
# versions 0, 62, 120 and 150 updated by the Windows executable and by the Linux one, compared
# byte for byte; and the progress window on a virtual display. One Wine server serves the run.
#
# usage: run_suite.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# The Wine prefix lives in WINDOWS_BUILD_DIR/wine, the work files in WINDOWS_BUILD_DIR/suite.
# Exit status 77 (skipped) when Wine is missing.
set -euo pipefail

windows_build=$(realpath "$1")
linux_build=$(realpath "$2")
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/..
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAILED: $*"
  for log in "$work/stderr" "$work/xvfb.log"; do
    [[ ! -s $log ]] || { echo "--- $log"; cat "$log"; }
  done
  exit 1
}
[[ -x $wine && -x $wineserver ]] || skip "Wine is not installed (Debian: wine64)"

work=$windows_build/suite
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$windows_build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# The Linux build's results must be those of the same locale.
export LANG=C.UTF-8

# A path as the Windows programs see it: Wine shows the root folder as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The virtual display first, when there is one, so that every Wine process of the run draws
# on the same desktop.
source "$tests/x11/window_checks.sh"
have_display=
if command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && command -v xwd >/dev/null; then
  start_virtual_display && have_display=yes
fi
[[ -n $have_display ]] || unset DISPLAY
cleanup() {
  [[ -z ${update_pid:-} ]] || kill "$update_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

started=$(date +%s)
mkdir -p "$WINEPREFIX"
"$wineserver" -p 2>/dev/null || true  # a server already running for the prefix serves as well
[[ -f $WINEPREFIX/system.reg ]] || "$wine" wineboot --init >/dev/null 2>&1 || fail "Wine could not set up $WINEPREFIX"
echo "Wine ready after $(( $(date +%s) - started )) s"

# 0. A link made on this side, which the tests cannot make from the Windows side under Wine: Wine
# opens a Unix link to a folder as that folder and shows it as a link only in the folder's
# entries, which is where the view of a folder must see it (DU_TEST_UNIX_LINKS).
links=$work/unix-links
mkdir -p "$links/folder"
echo theirs >"$links/folder/INSIDE"
ln -s folder "$links/FOLDERLINK"
export DU_TEST_UNIX_LINKS=$(windows_path "$links")

# 1. The suites of what differs between the systems (the cross build holds only those). The
#    long runs stay out, as on Linux, and so do the runs that stop the update at every
#    operation of a dossier (they check the order of the run's own operations, the same on both
#    systems; `make test-windows-crash` runs them under Wine) and the run that widens a file of
#    hundreds of mebibytes to watch the memory (the Linux suite has it). Two shards run at once
#    under the one Wine server, each on its own core.
filter=${DU_WINDOWS_TEST_FILTER:--*Long.*:CrashRecovery.AFaultAtEveryMutation*:CrashRecovery.InterruptedFinish*:EndToEnd.MemoryStaysFlat*}
shards=2
for shard in $(seq 0 $((shards - 1))); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    "$wine" "$windows_build/dossier_tests.exe" --gtest_filter="$filter" --gtest_brief=1 >"$work/shard-$shard.log" 2>&1 &
  shard_pids[shard]=$!
done
shards_failed=
for shard in $(seq 0 $((shards - 1))); do
  wait "${shard_pids[shard]}" || shards_failed=yes
  cat "$work/shard-$shard.log"
done
[[ -z $shards_failed ]] || fail "the cross-built tests failed under Wine"
echo "unit and end-to-end tests passed under Wine after $(( $(date +%s) - started )) s"

# 2. The same sample dossiers updated by both executables give the same files, byte for byte,
#    in base folders whose names hold accents and letters outside Windows-1252 (Greek,
#    Cyrillic), which reach the system only as wide names; dossier-inspect lists them alike.
practice="Compta Société Générale – Ελλάδα – Россия"
for version in 0 62 120 150; do
  base=$work/samples-$version
  mkdir -p "$base/linux/$practice" "$base/windows/$practice"
  "$linux_build/dossier-sample" --out "$base/linux/$practice" --data-version "$version" --trade-dossiers 2 \
    --exercises 3 --records 40 --seed "$version" >/dev/null || fail "dossier-sample could not write version $version"
  cp -a "$base/linux/." "$base/windows/"
  "$linux_build/dossier-update" --no-window ABC "$base/linux/$practice/" >"$work/stdout" 2>"$work/stderr" ||
    fail "the Linux update of version $version failed"
  "$wine" "$windows_build/dossier-update.exe" --no-window "ABC $(windows_path "$base/windows/$practice/")" \
    >"$work/stdout" 2>"$work/stderr" || fail "the Windows update of version $version failed"
  diff -r "$base/linux" "$base/windows" >"$work/differences" ||
    fail "version $version: the Windows update gave other files than the Linux one: $(cat "$work/differences")"
  "$linux_build/dossier-inspect" ABC "$base/linux/$practice" 2>&1 | tail -n +2 >"$work/inspect-linux" || true
  "$wine" "$windows_build/dossier-inspect.exe" ABC "$(windows_path "$base/windows/$practice")" 2>&1 |
    tr -d '\r' | tail -n +2 >"$work/inspect-windows" || true
  diff "$work/inspect-linux" "$work/inspect-windows" >"$work/differences" ||
    fail "version $version: dossier-inspect.exe lists the dossier otherwise: $(cat "$work/differences")"
  echo "version $version: $(find "$base/windows" -type f | wc -l) files identical to the Linux build's, listed alike"
done

# 2b. Under the same wide names: --check, and --all with --backup, then --restore of that
#     backup, which gives back the dossier as it was before the update, byte for byte.
practice_path=$work/practice/$practice
mkdir -p "$practice_path" "$work/practice/backups – Ελλάδα"
"$linux_build/dossier-sample" --out "$practice_path" --data-version 62 --records 20 >/dev/null
cp -a "$practice_path/S-VRN.ABC" "$work/practice/before"
"$wine" "$windows_build/dossier-update.exe" --check "ABC $(windows_path "$practice_path")" \
  >"$work/stdout" 2>"$work/stderr" || fail "--check of a dossier under a wide name: status $?"
log="$work/practice/backups – Ελλάδα/journal – Россия.log"
"$wine" "$windows_build/dossier-update.exe" --no-window --backup "$(windows_path "$work/practice/backups – Ελλάδα")" \
  --log "$(windows_path "$log")" --all "$(windows_path "$practice_path")" >"$work/stdout" 2>"$work/stderr" ||
  fail "--all --backup under wide names failed: $(cat "$work/stdout" "$work/stderr")"
grep -q '^ABC: updated from version 62 to 171' "$work/stdout" || fail "--all did not update the dossier: $(cat "$work/stdout")"
backup=$(find "$work/practice/backups – Ελλάδα" -mindepth 1 -maxdepth 1 -name 'S-VRN.ABC-62-*' | head -1)
[[ -n $backup && -f $backup/dossier-update-manifest.txt ]] || fail "--backup left no backup with its manifest"
# The log (--log) holds the dossier's block: its folder and backup by their wide names.
[[ -f $log ]] || fail "--log wrote no log under a wide name"
tr -d '\r' <"$log" >"$work/log"
grep -q '^outcome: updated$' "$work/log" && grep -q '^version_before: 62$' "$work/log" &&
  grep -q "^folder: .*Ελλάδα.*S-VRN.ABC" "$work/log" && grep -q "^backup: .*S-VRN.ABC-62-" "$work/log" ||
  fail "the log lacks the dossier's block: $(cat "$work/log")"
"$wine" "$windows_build/dossier-update.exe" --no-window --restore "$(windows_path "$backup")" \
  "$(windows_path "$practice_path")" >"$work/stdout" 2>"$work/stderr" ||
  fail "--restore under wide names failed: $(cat "$work/stdout" "$work/stderr")"
diff -r "$work/practice/before" "$practice_path/S-VRN.ABC" >"$work/differences" ||
  fail "the restored dossier differs from the one before the update: $(cat "$work/differences")"
echo "wide names: --check, --all --backup --log and --restore work, and the restored dossier is the one before the update"

# 2c. French, when the environment asks for it (Wine passes its variables through), from the
#     catalogue beside the executables: a refused code says why in French, and an update's
#     outcome line is French with a decimal comma, as UTF-8 in the file the output goes to.
french=$work/french
mkdir -p "$french"
"$linux_build/dossier-sample" --out "$french" --data-version 62 --records 3 >/dev/null
status=0
LANGUAGE=fr "$wine" "$windows_build/dossier-update.exe" --no-window "AB $(windows_path "$french/")" \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 1 ]] || fail "a dossier code of two characters ended with status $status, not 1"
grep -q "le code du dossier doit compter exactement trois caractères, pas « AB »" "$work/stderr" ||
  fail "the refused code is not told in French: $(cat "$work/stderr")"
LANGUAGE=fr "$wine" "$windows_build/dossier-update.exe" --no-window "ABC $(windows_path "$french/")" \
  >"$work/stdout" 2>"$work/stderr" || fail "the update asked in French failed: $(cat "$work/stdout" "$work/stderr")"
grep -qE '^ABC : mis à jour de la version 62 à la version 171, [0-9]+ fichiers? convertis?, [0-9]+ supprimés?, [0-9]+,[0-9] s$' \
  "$work/stdout" || fail "the outcome line is not in French with a decimal comma: $(cat "$work/stdout")"
echo "French: $(cat "$work/stdout")"

# 3. The progress window: found by its title, its client area 334x19, its label drawn; the
#    close button does not stop the update.
if [[ -z $have_display ]]; then
  echo "SKIPPED: the window under Wine (needs Xvfb, xwininfo and xwd: Debian xvfb, x11-utils, x11-apps)"
  exit 0
fi
if command -v magick >/dev/null; then im=(magick); elif command -v convert >/dev/null; then im=(convert)
else
  echo "SKIPPED: the window under Wine (needs ImageMagick: Debian imagemagick)"
  exit 0
fi
mkdir -p "$work/window/S-VRN.ABC"
head -c 141 /dev/zero >"$work/window/S-VRN.ABC/S-VRN_NM.ABC"
DOSSIER_UPDATE_HOLD_WINDOW_MS=8000 "$wine" "$windows_build/dossier-update.exe" "ABC $(windows_path "$work/window/")" \
  >"$work/stdout" 2>"$work/stderr" &
update_pid=$!
wait_for_window "$update_pid"
[[ $width == 334 && $height == 19 ]] || fail "the window's client area is ${width}x${height}, not 334x19"
if [[ -x $linux_build/send-window-close ]]; then
  "$linux_build/send-window-close" dossier-update || fail "the close request could not be sent"
  sleep 0.5
  xwininfo -name dossier-update | grep -q 'Map State: IsViewable' || fail "the window went away when asked to close"
fi
check_window_look
wait "$update_pid" && status=0 || status=$?
update_pid=
[[ $status == 0 ]] || fail "the update with its window ended with status $status"
! grep -q 'Mise' "$work/stderr" || fail "the progress text went to standard error although the window was shown"
stamp=$(od -An -tx1 -j139 -N2 "$work/window/S-VRN.ABC/S-VRN_NM.ABC" | tr -d ' ')
[[ $stamp == ab00 ]] || fail "the header was not stamped 171 (bytes 139-140: $stamp)"

# 4. A failure while the window is shown: the system's message box, titled as the program,
#    shows the message (text drawn in it) and waits; once closed, the run ends with status 1,
#    the message on standard error too.
mkdir -p "$work/failing/S-VRN.ABC/BANQUE_6.ABC"
head -c 141 /dev/zero >"$work/failing/S-VRN.ABC/S-VRN_NM.ABC"
"$wine" "$windows_build/dossier-update.exe" "ABC $(windows_path "$work/failing/")" >"$work/stdout" 2>"$work/stderr" &
update_pid=$!
box=
for _ in $(seq 600); do
  # The progress window bears the same title: the message box is the shown one of another size.
  for id in $(viewable_window_ids); do
    if read_window "$id" && [[ ${width}x$height != 334x19 ]]; then box=$id; break; fi
  done
  [[ -z $box ]] || break
  kill -0 "$update_pid" 2>/dev/null || fail "the failing run ended without showing its message in a window"
  sleep 0.1
done
[[ -n $box ]] || fail "no message box titled 'dossier-update' showed the failure"
sleep 0.5
xwd -root -silent >"$work/failure.xwd"
"${im[@]}" "xwd:$work/failure.xwd" -crop "${width}x${height}+$left+$top" +repage "$work/failure.png"
# The message's text stands right of the error icon, above the button.
dark=$("${im[@]}" "$work/failure.png" -crop "$((width - 70))x40+60+5" +repage -colorspace Gray -threshold 50% \
  -format '%[fx:round(w*h*(1-mean))]' info:)
(( dark >= 300 )) || fail "the message box shows no text ($dark dark pixels right of its icon)"
kill -0 "$update_pid" 2>/dev/null || fail "the run ended before its message box was closed"
if [[ -x $linux_build/send-window-close ]]; then
  # By its id: the progress window bears the same name, and ignores a close request.
  "$linux_build/send-window-close" "$box" || fail "the close request could not be sent to the message box"
else
  kill "$update_pid"
fi
for _ in $(seq 300); do kill -0 "$update_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$update_pid" 2>/dev/null && { kill "$update_pid"; fail "the message box did not close when asked"; }
wait "$update_pid" && status=0 || status=$?
update_pid=
[[ $status == 1 ]] || fail "the failing run ended with status $status, not 1"
grep -q "BANQUE_6.ABC': it is a folder" "$work/stderr" || fail "the failure's message is not on standard error: $(cat "$work/stderr")"
echo "failure: a message box ${width}x$height with $dark dark pixels; closed, the run ended with status 1"
echo "PASSED: the Windows suite under Wine in $(( $(date +%s) - started )) s; the window's screenshot is $work/window.png"
