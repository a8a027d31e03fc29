# What the window tests (of the Linux and the Windows executable) share; sourced by them.
# They define fail() and set `work` (their folder) and `im` (the ImageMagick command) first.
#
# start_virtual_display: starts Xvfb, sets xvfb_pid and exports DISPLAY, or returns 1.
#
# Xvfb picks a free display number itself and writes it once it accepts connections. Another
# virtual display starting at the same moment can take that number from under it, so the server
# is asked for its root window before the test goes on, and started again if it is gone. It
# must not reset when its last client leaves: a reset refuses connections for a moment.
xvfb_pid=
start_xvfb_once() {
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
start_virtual_display() {
  for _ in 1 2 3; do
    start_xvfb_once && return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  return 1
}

# viewable_window_ids: the ids of the mapped, viewable windows titled "dossier-update", one a
# line. A window that exists but is not shown yet (Wine makes its X window before the program
# shows it) is left out, so that no size but the shown one is ever read.
viewable_window_ids() {
  local id
  xwininfo -root -tree 2>/dev/null | awk '$2 == "\"dossier-update\":" { print $1 }' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done
  return 0
}

# read_window ID: sets width, height, left and top from xwininfo of window ID, or returns 1.
read_window() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  value() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2; exit }' <<<"$info"; }
  width=$(value "Width") height=$(value "Height")
  left=$(value "Absolute upper-left X") top=$(value "Absolute upper-left Y")
}

# wait_for_window PID: waits for the shown window titled "dossier-update" of the program PID and
# sets width, height, left and top from xwininfo; fails when the program ends first or no window
# comes.
wait_for_window() {
  local pid=$1 id=
  for _ in $(seq 600); do
    id=$(viewable_window_ids | head -1)
    [[ -z $id ]] || break
    kill -0 "$pid" 2>/dev/null || fail "the update ended before its window appeared"
    sleep 0.1
  done
  [[ -n $id ]] || fail "no window titled 'dossier-update' appeared"
  read_window "$id" || fail "the window titled 'dossier-update' went away before it could be measured"
}

# check_window_look: takes a screenshot of the 334x19 window at left,top into
# $work/window.png and checks that the label shows dark text, inside the label only, on the
# window's light background.
check_window_look() {
  xwd -root -silent >"$work/screen.xwd"
  "${im[@]}" "xwd:$work/screen.xwd" "$work/screen.png"
  "${im[@]}" "$work/screen.png" -crop "334x19+$left+$top" +repage "$work/window.png"

  # Dark pixels (grey below one half) in a rectangle of the window, and its mean grey level (0-1).
  dark_pixels() {
    "${im[@]}" "$work/window.png" -crop "$1" +repage -colorspace Gray -threshold 50% \
      -format '%[fx:round(w*h*(1-mean))]' info:
  }
  mean_grey() { "${im[@]}" "$work/window.png" -crop "$1" +repage -colorspace Gray -format '%[fx:mean]' info:; }

  local label_dark label_right_dark margin_dark bottom_dark margin_grey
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
}
