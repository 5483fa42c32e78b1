# What the real-display tests share, sourced: the check that a screenshot
# shows a box as a user sees it. Needs imagemagick.

# check_box_drawn SHOT GEOMETRY [caption]: whether the region GEOMETRY
# (WxH+X+Y) of the screenshot SHOT shows a box that was drawn, not an empty
# frame or a black screen: the region has the many colours of an icon and
# anti-aliased text, and its text area (right of the icon, above the button)
# holds dark text on a light background. With "caption", the box's frame is
# in the region too, and its caption bar (the top strip, left of the close
# button) must hold text of another shade than the bar. Sets box_summary, or
# box_problem and returns 1.
check_box_drawn() {
  local shot=$1 geometry=$2 with_caption=${3:-}
  local width height x y rest colours darkest lightest text_area bar_darkest bar_lightest bar_colours
  width=${geometry%%x*} rest=${geometry#*x}
  height=${rest%%+*} rest=${rest#*+}
  x=${rest%%+*} y=${rest#*+}
  box_summary="" box_problem=""
  if ! colours=$(convert "$shot" -crop "$geometry" +repage -format %k info:); then
    box_problem="cannot read the box's region $geometry from the screenshot"
    return 1
  fi
  if ((colours <= 8)); then
    box_problem="the box's region $geometry in the screenshot has only $colours colours: nothing drawn"
    return 1
  fi
  text_area="$((width * 6 / 10))x$((height / 2))+$((x + width * 3 / 10))+$y"
  if [[ -n $with_caption ]]; then
    # Below the caption bar, which takes the top fifth of so small a box.
    text_area="$((width * 6 / 10))x$((height * 2 / 5))+$((x + width * 3 / 10))+$((y + height / 5))"
  fi
  if ! read -r darkest lightest < <(convert "$shot" -crop "$text_area" +repage -colorspace Gray \
    -format '%[fx:int(100*minima)] %[fx:int(100*maxima)]\n' info:); then
    box_problem="cannot read the box's text area"
    return 1
  fi
  if ! ((darkest < 30 && lightest > 70)); then
    box_problem="no text in the box's text area (darkest ${darkest}%, lightest ${lightest}%)"
    return 1
  fi
  box_summary="box ${width}x${height} at $x,$y: $colours colours, text area from ${darkest}% to ${lightest}%"
  [[ -n $with_caption ]] || return 0
  local bar="$((width * 2 / 3))x$((height / 6))+$((x + 3))+$((y + 3))"
  read -r bar_darkest bar_lightest bar_colours < <(convert "$shot" -crop "$bar" +repage -colorspace Gray \
    -format '%[fx:int(100*minima)] %[fx:int(100*maxima)] %k\n' info:)
  if ! ((bar_colours > 2 && bar_lightest - bar_darkest >= 20)); then
    box_problem="no caption text in the box's caption bar ($bar: ${bar_colours:-no} colours, from ${bar_darkest:-?}% to ${bar_lightest:-?}%)"
    return 1
  fi
  box_summary+=", caption bar from ${bar_darkest}% to ${bar_lightest}%"
}
