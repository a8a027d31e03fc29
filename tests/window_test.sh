#!/usr/bin/env bash
# The progress window on a virtual X display: the utility updates a dossier of version 0 while
# its window is on screen; the test checks the window's title and size, that closing it does not
# stop the update, and that its label shows dark text on the window's light background. Then
# the busy pointer over the window, --no-window, the window that shows a failure, and a window
# module that another user could have changed, which is never loaded.
#
# usage: window_test.sh DOSSIER_UPDATE HELPERS_DIR|none WORKDIR
# HELPERS_DIR holds send-window-close and busy-pointer-check. Exit status 77 (skipped) when the
# utility was built without its window or Xvfb, xwininfo, xwd or ImageMagick is missing. The
# screenshots stay in WORKDIR.
set -euo pipefail

update=$1
helpers=$2
work=$3

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAILED: $*"
  for log in "$work/stderr" "$work/xvfb.log"; do
    [[ ! -s $log ]] || { echo "--- $log"; cat "$log"; }
  done
  exit 1
}

[[ $helpers != none ]] || skip "dossier-update was built without its window, or the test helpers without libXfixes"
for tool in Xvfb xwininfo xwd; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (Debian: xvfb, x11-utils, x11-apps)"
done
if command -v magick >/dev/null; then im=(magick); elif command -v convert >/dev/null; then im=(convert)
else skip "ImageMagick is not installed (Debian: imagemagick)"; fi

rm -rf "$work"
mkdir -p "$work/base/S-VRN.ABC"
# A header of 141 zero bytes: a dossier of version 0, so every stage runs.
head -c 141 /dev/zero >"$work/base/S-VRN.ABC/S-VRN_NM.ABC"

source "$(dirname "${BASH_SOURCE[0]}")/x11/window_checks.sh"
update_pid=
cleanup() {
  [[ -z $update_pid ]] || kill "$update_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_virtual_display "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

DOSSIER_UPDATE_HOLD_WINDOW_MS=8000 "$update" ABC "$work/base/" 2>"$work/stderr" &
update_pid=$!

wait_for_window "$update_pid"
[[ $width == 334 && $height == 19 ]] || fail "the window is ${width}x${height}, not 334x19"

# The close button must not end the update: the window stays and the run goes on.
"$helpers/send-window-close" dossier-update || fail "the close request could not be sent"
sleep 0.5
xwininfo -name dossier-update | grep -q 'Map State: IsViewable' || fail "the window went away when asked to close"

check_window_look

wait "$update_pid" && status=0 || status=$?
update_pid=
[[ $status == 0 ]] || fail "the update ended with status $status: $(cat "$work/stderr")"
! grep -q 'Mise' "$work/stderr" || fail "the progress text went to standard error although the window was shown"
stamp=$(od -An -tx1 -j139 -N2 "$work/base/S-VRN.ABC/S-VRN_NM.ABC" | tr -d ' ')
[[ $stamp == ab00 ]] || fail "the header was not stamped 171 (bytes 139-140: $stamp)"

"$helpers/busy-pointer-check" >"$work/busy-pointer" 2>&1 || fail "busy pointer: $(cat "$work/busy-pointer")"
cat "$work/busy-pointer"

# With --no-window the text goes to standard error even on a desktop.
mkdir -p "$work/plain/S-VRN.ABC"
"$update" --no-window ABC "$work/plain/" 2>"$work/plain-stderr" || fail "the run with --no-window failed"
grep -q '^Mise .* jour des fichiers vers les versions 17.1 \.\.\.$' "$work/plain-stderr" ||
  fail "--no-window did not write the progress text to standard error"
# A failure while the window is shown: the progress window gives way to a window of the same
# title that shows the message, with one button, and the run waits for it to be closed, then
# ends with status 1. The message goes to standard error too.
mkdir -p "$work/failing/S-VRN.ABC/BANQUE_6.ABC"
head -c 141 /dev/zero >"$work/failing/S-VRN.ABC/S-VRN_NM.ABC"
message="cannot open '$work/failing/S-VRN.ABC/BANQUE_6.ABC': it is a folder, not a regular file"
"$update" ABC "$work/failing/" 2>"$work/failing-stderr" &
update_pid=$!
# The window is known by its title, and by the message it carries as its icon name.
shown=
for _ in $(seq 300); do
  if xprop -name dossier-update WM_ICON_NAME 2>/dev/null | grep -qF "\"$message\""; then shown=1; break; fi
  kill -0 "$update_pid" 2>/dev/null || fail "the failing run ended without showing its message in a window"
  sleep 0.1
done
[[ -n $shown ]] || fail "no window titled 'dossier-update' showed the failure's message"
info=$(xwininfo -name dossier-update)
value() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2; exit }' <<<"$info"; }
width=$(value "Width") height=$(value "Height") left=$(value "Absolute upper-left X") top=$(value "Absolute upper-left Y")
xwd -root -silent >"$work/failure.xwd"
"${im[@]}" "xwd:$work/failure.xwd" -crop "${width}x${height}+$left+$top" +repage "$work/failure.png"
# The message's text on the left of the top rows, the button at the bottom right.
text_dark=$("${im[@]}" "$work/failure.png" -crop "$((width - 24))x20+12+12" +repage -colorspace Gray -threshold 50% \
  -format '%[fx:round(w*h*(1-mean))]' info:)
echo "failure window ${width}x${height}; dark pixels in its first line of text: $text_dark"
(( text_dark >= 300 )) || fail "the failure window shows no text ($text_dark dark pixels)"
sleep 0.5
kill -0 "$update_pid" 2>/dev/null || fail "the run ended before its failure window was closed"
"$helpers/send-window-close" dossier-update || fail "the close request could not be sent"
wait "$update_pid" && status=0 || status=$?
update_pid=
[[ $status == 1 ]] || fail "the failing run ended with status $status, not 1"
grep -qF "dossier-update: $message" "$work/failing-stderr" || fail "the failure's message is not on standard error"

# Without the window, the failure goes to standard error only, and the run ends at once.
"$update" --no-window ABC "$work/failing/" 2>"$work/failing-plain-stderr" && status=0 || status=$?
[[ $status == 1 ]] || fail "the failing run with --no-window ended with status $status, not 1"
grep -qF "dossier-update: $message" "$work/failing-plain-stderr" || fail "--no-window: the message is not on standard error"
! xwininfo -name dossier-update >/dev/null 2>&1 || fail "a window is left on the desktop"
echo "PASSED: screenshots in $work"

# The window module is loaded only from a file that no one but its owner (root or the user)
# may change, in folders that no one else may change either (a folder others may write in
# only when it is sticky), never through a link, and never waited on: a module that its group
# may write, a module in a folder others may write, a link to the program's own module, or a
# FIFO under its name, shows no window, and the progress goes to standard error at once; the
# module made private again, in a sticky folder or a private one, shows it.
module_run() {  # module_run WHAT EXPECTATION(window|terminal)
  rm -rf "$work/module-base" && mkdir -p "$work/module-base/S-VRN.ABC"
  head -c 141 /dev/zero >"$work/module-base/S-VRN.ABC/S-VRN_NM.ABC"
  timeout 20 "$work/module/dossier-update" ABC "$work/module-base/" 2>"$work/module-stderr" ||
    fail "$1: the run failed or waited (status $?)"
  if [[ $2 == terminal ]]; then
    grep -q 'Mise' "$work/module-stderr" || fail "$1: the module was loaded (no progress text on standard error)"
  else
    ! grep -q 'Mise' "$work/module-stderr" || fail "$1: the module was not loaded (the progress text went to standard error)"
  fi
}
mkdir -p "$work/module"
chmod 755 "$work/module"
cp "$update" "$work/module/dossier-update"
module="$work/module/dossier-update-window.so"
cp "$(dirname "$update")/dossier-update-window.so" "$module"
chmod 664 "$module"
module_run "a module its group may write" terminal
chmod 644 "$module"
chmod 777 "$work/module"
module_run "a module in a folder that others may write" terminal
chmod 1777 "$work/module"
module_run "a module in a sticky folder" window
chmod 755 "$work/module"
module_run "the program's own module" window
mv "$module" "$module.real" && ln -s "$module.real" "$module"
module_run "a link to the module" terminal
rm "$module" && mkfifo "$module"
module_run "a FIFO under the module's name" terminal
rm "$module" && mv "$module.real" "$module"
