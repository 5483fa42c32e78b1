# What the real-display tests share, sourced: an X server of their own, the
# search for a box on it as a user watches for one, and the check that a
# screenshot shows a box as a user sees it. Needs Xvfb, xdotool and
# imagemagick, and `scaled` (scripts/time-scale.sh) for its waits.

# display_start LOG: an X server (Xvfb) on the first display number nobody
# holds, from :91 on, its output in LOG; exports DISPLAY and sets
# display_xvfb_pid. Returns 1 when none starts, with why as LOG's last line
# (after the server's own output); display_stop ends it.
display_xvfb_pid=""
display_start() {
  local log=$1 n waited
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is not installed (scripts/setup installs xvfb)" >"$log"
    return 1
  fi
  for n in $(seq 91 140); do
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$log" 2>&1 </dev/null &
    display_xvfb_pid=$!
    waited=$SECONDS
    while ((SECONDS - waited < $(scaled 5))); do
      kill -0 "$display_xvfb_pid" 2>/dev/null || break
      if DISPLAY=":$n" timeout "$(scaled 2)" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    display_stop
    # A display taken between our look and the server's start: the next one.
    grep -q "already active" "$log" || break
  done
  echo "Xvfb cannot start an X server here" >>"$log"
  return 1
}
display_stop() {
  [[ -n $display_xvfb_pid ]] || return 0
  kill "$display_xvfb_pid" 2>/dev/null
  wait "$display_xvfb_pid" 2>/dev/null
  display_xvfb_pid=""
}

# await_box CAPTION PID SECONDS RECORD [tool]: waits, while PID runs and for
# at most SECONDS, for the window captioned CAPTION (its X window name), as
# a person watches: the window first, the firewall tool's RECORD after, so
# that a box seen while the record has no end is a box shown while the tool
# still ran. With "tool", the tool must have been seen running before the
# box, and have ended when it shows. Sets box_window; in a row
# (tests/lib/test-lib.sh), gives the reason it failed and returns 1.
await_box() {
  local caption=$1 pid=$2 limit=$3 record=$4 with_tool=${5:-} start=$SECONDS tool_ended saw_tool_running=no
  box_window=""
  while ((SECONDS - start < limit)); do
    box_window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1)
    tool_ended=no
    grep -q '^ended=' "$record" 2>/dev/null && tool_ended=yes
    if [[ -n $box_window ]]; then
      if [[ -n $with_tool && $tool_ended == no ]]; then
        test_reason "the \"$caption\" box is open while the firewall tool is still running"
        return 1
      fi
      break
    fi
    [[ $tool_ended == no ]] && grep -q '^started=' "$record" 2>/dev/null && saw_tool_running=yes
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [[ -z $box_window ]]; then
    test_reason "no \"$caption\" box appeared within $limit s (the run $(kill -0 "$pid" 2>/dev/null && echo "still runs" || echo "has ended"))"
    return 1
  fi
  if [[ -n $with_tool && $saw_tool_running == no ]]; then
    test_reason "the firewall tool was never seen running before the \"$caption\" box"
    return 1
  fi
}

# check_box_drawn SHOT GEOMETRY [caption]: whether the region GEOMETRY
# (WxH+X+Y) of the screenshot SHOT shows a box that was drawn, not an empty
# frame or a black screen: the region has the many colours of an icon and
# anti-aliased text, and its text area (right of the icon, above the button)
# holds dark text on a light background. With "caption", the box's frame is
# in the region too, and its caption bar (the top strip, left of the close
# button) must hold text of another shade than the bar. Sets box_summary; in
# a row, gives the reason it failed and returns 1.
check_box_drawn() {
  local shot=$1 geometry=$2 with_caption=${3:-}
  local width height x y rest colours darkest lightest text_area bar_darkest bar_lightest bar_colours
  width=${geometry%%x*} rest=${geometry#*x}
  height=${rest%%+*} rest=${rest#*+}
  x=${rest%%+*} y=${rest#*+}
  box_summary=""
  if ! colours=$(convert "$shot" -crop "$geometry" +repage -format %k info:); then
    test_reason "cannot read the box's region $geometry from the screenshot"
    return 1
  fi
  if ((colours <= 8)); then
    test_reason "the box's region $geometry in the screenshot has only $colours colours: nothing drawn"
    return 1
  fi
  text_area="$((width * 6 / 10))x$((height / 2))+$((x + width * 3 / 10))+$y"
  if [[ -n $with_caption ]]; then
    # Below the caption bar, which takes the top fifth of so small a box.
    text_area="$((width * 6 / 10))x$((height * 2 / 5))+$((x + width * 3 / 10))+$((y + height / 5))"
  fi
  if ! read -r darkest lightest < <(convert "$shot" -crop "$text_area" +repage -colorspace Gray \
    -format '%[fx:int(100*minima)] %[fx:int(100*maxima)]\n' info:); then
    test_reason "cannot read the box's text area"
    return 1
  fi
  if ! ((darkest < 30 && lightest > 70)); then
    test_reason "no text in the box's text area (darkest ${darkest}%, lightest ${lightest}%)"
    return 1
  fi
  box_summary="box ${width}x${height} at $x,$y: $colours colours, text area from ${darkest}% to ${lightest}%"
  [[ -n $with_caption ]] || return 0
  local bar="$((width * 2 / 3))x$((height / 6))+$((x + 3))+$((y + 3))"
  read -r bar_darkest bar_lightest bar_colours < <(convert "$shot" -crop "$bar" +repage -colorspace Gray \
    -format '%[fx:int(100*minima)] %[fx:int(100*maxima)] %k\n' info:)
  if ! ((bar_colours > 2 && bar_lightest - bar_darkest >= 20)); then
    test_reason "no caption text in the box's caption bar ($bar: ${bar_colours:-no} colours, from ${bar_darkest:-?}% to ${bar_lightest:-?}%)"
    return 1
  fi
  box_summary+=", caption bar from ${bar_darkest}% to ${bar_lightest}%"
}
