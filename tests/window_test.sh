#!/usr/bin/env bash
# The progress window on a virtual X display: the utility updates a dossier of version 0 while
# its window is on screen; the test checks the window's title and size, that closing it does not
# stop the update, and that its label shows dark text on the window's light background. Then
# the busy pointer over the window, and --no-window.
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

xvfb_pid=
update_pid=
cleanup() {
  [[ -z $update_pid ]] || kill "$update_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts connections. Another
# virtual display starting at the same moment can take that number from under it, so the server
# is asked for its root window before the update starts, and started again if it is gone. It
# must not reset when that last client leaves: a reset refuses connections for a moment.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || return 1
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  for _ in $(seq 50); do
    xwininfo -root >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
started=
for _ in 1 2 3; do
  if start_xvfb; then started=yes; break; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
done
[[ -n $started ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

DOSSIER_UPDATE_HOLD_WINDOW_MS=8000 "$update" ABC "$work/base/" 2>"$work/stderr" &
update_pid=$!

info=
for _ in $(seq 300); do
  if info=$(xwininfo -name dossier-update 2>/dev/null); then break; fi
  info=
  kill -0 "$update_pid" 2>/dev/null || fail "the update ended before its window appeared"
  sleep 0.1
done
[[ -n $info ]] || fail "no window titled 'dossier-update' appeared"
value() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2; exit }' <<<"$info"; }
width=$(value "Width") height=$(value "Height")
left=$(value "Absolute upper-left X") top=$(value "Absolute upper-left Y")
[[ $width == 334 && $height == 19 ]] || fail "the window is ${width}x${height}, not 334x19"

# The close button must not end the update: the window stays and the run goes on.
"$helpers/send-window-close" dossier-update || fail "the close request could not be sent"
sleep 0.5
xwininfo -name dossier-update | grep -q 'Map State: IsViewable' || fail "the window went away when asked to close"

xwd -root -silent >"$work/screen.xwd"
"${im[@]}" "xwd:$work/screen.xwd" "$work/screen.png"
"${im[@]}" "$work/screen.png" -crop "334x19+$left+$top" +repage "$work/window.png"

# Dark pixels (grey below one half) in a rectangle of the window, and its mean grey level (0-1).
dark_pixels() {
  "${im[@]}" "$work/window.png" -crop "$1" +repage -colorspace Gray -threshold 50% \
    -format '%[fx:round(w*h*(1-mean))]' info:
}
mean_grey() { "${im[@]}" "$work/window.png" -crop "$1" +repage -colorspace Gray -format '%[fx:mean]' info:; }

label_dark=$(dark_pixels 325x17+8+0)
label_right_dark=$(dark_pixels 160x17+160+0)
margin_dark=$(dark_pixels 8x19+0+0)
bottom_dark=$(dark_pixels 334x2+0+17)
margin_grey=$(mean_grey 8x19+0+0)
echo "window ${width}x${height} at ${left},${top}; dark pixels: label $label_dark (right half" \
     "$label_right_dark), left margin $margin_dark, bottom rows $bottom_dark; margin grey $margin_grey"
(( label_dark >= 300 )) || fail "the label holds $label_dark dark pixels: no text drawn"
(( label_right_dark >= 100 )) || fail "the text does not reach the right half of the label"
(( margin_dark == 0 && bottom_dark == 0 )) || fail "dark pixels outside the label"
awk -v g="$margin_grey" 'BEGIN { exit !(g > 0.5) }' || fail "the window background is not light ($margin_grey)"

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
echo "PASSED: screenshots in $work"
