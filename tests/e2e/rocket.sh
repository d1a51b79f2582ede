#!/usr/bin/env bash
# A train to the moon and back, played as a player does, through X input only, in two parts
# that each fit a test's time: the track, and the train with its flight.
#
#   rocket.sh GAME XPROBE E2EPLAN OUTDIR             the track
#   rocket.sh GAME XPROBE E2EPLAN OUTDIR TRACKDIR    the flight, from the track part's OUTDIR
#
# The track: a new game is saved and a loop of track planned from it (e2eplan rocket) from a
# depot through a farm, a bakery and the spaceport's launch line and home. The game resumed,
# the loop is laid in two runs: a Shift-drag at the depot's exit and the arrow keys up to the
# launch line, and a Shift-drag beyond the tunnel exit and the keys home to the depot's entry.
# The save at the close button must hold every piece of the loop.
#
# The flight: that save, with the surface files drawn from it, resumed; a train bought at the
# depot gets the farm, the bakery and the spaceport as its stops, each clicked with the camera
# turned to it by S: its first round teaches the stations where their products go, its second
# brings the bakery's food to the spaceport and climbs the launch tower into the rocket. The
# camera follows the train (T, F) while Tab, held, runs the game until the log says the rocket
# landed on the moon; Escape then stores the statistics, which must count the flight. While
# the rocket stands on the moon, the far view (KP_Multiply) and a click on the moon show it,
# and S turns the camera to the rocket at the moon's spaceport. Tab runs the game on until the
# log has the rocket home and the train rolled off the tower; the save at the close button
# must say so too.
#
# OUTDIR receives the screenshots (shots/; in the flight, the rocket lifting off with the
# train and the rocket on the moon), the plan, the tile table, the user folder and the
# console of each run.
set -euo pipefail
e2eplan=$(realpath "$3")
trackdir=${5:+$(realpath "$5")}
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"
keys_per_frame=8
source "$(dirname "$0")/loop.sh"

# "train NAME route STOPS stage N" and "rocket NAME stage N payload TRAIN world W" of the save.
saved() { "$e2eplan" describe "$userdir" 2>/dev/null | grep -E '^(train|rocket)' | tr '\n' ';'; }
missing_check() {
  step="the saved track"
  missing=$("$e2eplan" missing "$userdir" $plan_tiles 2>/dev/null | tr '\n' ';')
  [ -z "$missing" ] || fail "the saved game lacks these pieces of the loop (fr md to): $missing"
}
# Closer to the ground (four wheel steps of 0.9 of the distance, unless the camera is as close
# already): the tiles are wider on the screen and the edges of a drag easier to find, and the
# moon, which stands 4.5 planet radii out, cannot come between the camera and the spaceport. A
# turn to a place tilts the camera for the distance it has when the turn starts, so the camera
# first comes to rest.
zoom_in() {
  step="zoom in $run"
  closer_to 4
  survey 0
}

if [ -z "$trackdir" ]; then
  # --- a new game, and the plan from its save -------------------------------------------------
  launch
  start_from_menu "new-game" "$menu_y_new_game"
  quit_by_close_button
  check_save
  step="plan the track"
  "$e2eplan" rocket "$userdir" >"$out/plan.txt" 2>"$out/plan-log.txt" ||
    fail "no loop of track through a farm, a bakery and the spaceport (see $out/plan-log.txt)"
  source "$out/plan.txt"
  "$e2eplan" tiles "$userdir" >"$out/tiles.txt" 2>>"$out/plan-log.txt" ||
    fail "the saved game gave no tiles (see $out/plan-log.txt)"
  say "loop from $plan_depot_name through $plan_farm_name, $plan_bakery_name and" \
    "$plan_spaceport_name: $(wc -w <<<"$plan_tiles") tiles"

  # --- the loop laid and saved ----------------------------------------------------------------
  launch
  start_from_menu "resumed-game" "$menu_y_resume"
  lay_loop
  # The keys stop at the tunnel: the track beyond it starts at the tunnel exit, seen from
  # above the spaceport.
  zoom_in
  focus_station "$plan_spaceport_tile" "$plan_spaceport_name" "$plan_spaceport"
  lay_track "$plan_drag2" "$plan_keys2" 0
  quit_by_close_button
  check_save
  missing_check
  passed
  exit 0
fi

# --- the train sent -----------------------------------------------------------------------------
step="the track part's save"
[ -s "$trackdir/plan.txt" ] && [ -s "$trackdir/home/quellmoor/autosave.dat" ] ||
  fail "the track part left no plan and saved game in $trackdir"
cp "$trackdir/plan.txt" "$out/plan.txt"
mkdir -p "$userdir"
# The surfaces drawn from the saved globes belong with the save: without them the game
# refuses it and starts a new one.
cp "$trackdir/home/quellmoor/"{autosave.dat,plntx.geo,plntx.top,moonx.geo,moonx.top} "$userdir/"
source "$out/plan.txt"
"$e2eplan" tiles "$userdir" >"$out/tiles.txt" 2>"$out/plan-log.txt" ||
  fail "the saved game gave no tiles (see $out/plan-log.txt)"
launch
start_from_menu "resumed-game" "$menu_y_resume"
! log_has "Refused the saved game" || fail "the game refused the track part's save"
step="choose $plan_depot_name with D $run"
for ((i = 0; i <= plan_depot; i++)); do press d; done
# Each stop is clicked with the camera turned to it by S (from a station on the far side the
# projection can reach the screen too); the spaceport's closer to the ground.
survey "$plan_turn_frames"
before_stop() { # role
  local at=plan_${1}_tile called=plan_${1}_name nr=plan_${1}
  [ "$1" != spaceport ] || zoom_in
  focus_station "${!at}" "${!called}" "${!nr}"
}
start_train farm bakery spaceport

# --- the flight -------------------------------------------------------------------------------
# T chooses the train and F makes the camera follow it: up the tower, where it stays while the
# rocket lifts off.
step="follow the train $run"
press t
press f
# The game logs each lift-off and landing of a rocket ("Rocketship N lifted off from world W."
# and "Rocketship N landed on world W.", world 0 the planet and 1 the moon) and the train's
# return to the track at the foot of the tower ("Train N rolled off the launch tower.").
flight_line() { # what world: the line as a whole-line pattern
  case $1 in
    liftoff) echo "Rocketship [0-9]+ lifted off from world $2\." ;;
    landing) echo "Rocketship [0-9]+ landed on world $2\." ;;
    rolloff) echo "Train [0-9]+ rolled off the launch tower\." ;;
  esac
}
# tab_until SECONDS WHAT PATTERN: Tab held until the log has one more line PATTERN than when
# the wait began, looked for every 4 frames; fails after the frames of SECONDS of the game at
# 0.15 s a frame, or at once when the train is stuck. Tab runs six times the steps of a frame,
# at most 72 of 1/240 s: 0.3 s of the game a frame, so the wait ends within 1.2 s of the game
# after the line.
tab_until() {
  local max=$(($1 * 20 / 3)) what=$2 n=0 before trouble
  before=$(grep -cxE -- "$3" "$log" || true)
  step="$what $run"
  say "Tab held until $what"
  xdotool keydown Tab
  while [ "$(grep -cxE -- "$3" "$log" || true)" -le "$before" ]; do
    trouble=$(grep -m1 -E "Did not find a path|hit a dead end" "$log" || true)
    [ -z "$trouble" ] || { xdotool keyup Tab; fail "the train is stuck: $trouble"; }
    [ "$n" -lt "$max" ] || { xdotool keyup Tab; fail "waited $max frames with Tab for $what"; }
    "$xprobe" frames "$game_window" 4 60 >/dev/null ||
      { xdotool keyup Tab; watch_game; fail "waited 60 s for 4 frames with Tab"; }
    n=$((n + 4))
  done
  xdotool keyup Tab
  frames 2
  say "$what: seen after $n frames with Tab"
}
# The train climbs the tower on its second pass at the earliest, when it brings the bakery's
# food: a round of the loop with its three stops after the time the plan gives for it. The
# flight to the moon takes some 200 s of the game at most; the landing counts the flight,
# which Escape stores.
tab_until $((plan_launch_seconds + plan_drive_seconds / 2 + 15)) \
  "the rocket to lift off with the train" "$(flight_line liftoff 0)"
shot "liftoff"
tab_until 200 "the rocket to land on the moon" "$(flight_line landing 1)"
to_menu
flights=$(stat_value s_flights)
[ "$flights" = 1 ] ||
  fail "the rocket landed on the moon, but the statistics count ${flights:-no} flights"
resume_in_memory

# --- the moon ----------------------------------------------------------------------------------
# The rocket stands on the moon for 15 s of the game from its landing, less the 1.2 s the
# wait may overrun: 270 frames at normal speed (0.05 s of the game a frame at most). The
# camera goes far out (KP_Multiply) and the moon shows beside the planet; a click on it shows
# the moon, and S, pressed up to its spaceport, turns the camera to the rocket.
step="the moon $run"
# A spot of the moon by the planet's projection (the last look's), looked at: from the moon's
# centre towards the middle of the screen, short of its rim, where the panels and the planet
# do not hide it. Sets moon_x, moon_y.
moon_spot() {
  local f planet_clip=$clip
  for f in 0.85 0.7 0.5 0.3 0; do
    read -r moon_x moon_y < <(awk -v clip="$planet_clip" -v c="$plan_moon_centre" \
      -v r="$plan_moon_radius" -v f="$f" -v mx="$screen_cx" -v my="$screen_cy" '
      function px(x, y, z) {
        w = m[7] * x + m[11] * y + m[15] * z + m[19]
        sx = ((m[4] * x + m[8] * y + m[12] * z + m[16]) / w + 1) * 0.5 * m[2]
        sy = m[3] - 1 - ((m[5] * x + m[9] * y + m[13] * z + m[17]) / w + 1) * 0.5 * m[3]
        return w > 0
      }
      BEGIN {
        split(clip, m, " "); split(c, q, " ")
        if (!px(q[1], q[2], q[3])) exit 1
        cx = sx; cy = sy
        # The moon`s radius on the screen: the longest of its three axes seen.
        for (i = 1; i <= 3; i++) {
          e[1] = e[2] = e[3] = 0; e[i] = r
          px(q[1] + e[1], q[2] + e[2], q[3] + e[3])
          d = sqrt((sx - cx) ^ 2 + (sy - cy) ^ 2)
          if (d > rad) rad = d
        }
        dx = mx - cx; dy = my - cy; l = sqrt(dx * dx + dy * dy)
        k = l > f * rad ? f * rad / l : 1
        printf "%d %d\n", cx + k * dx, cy + k * dy
      }') || return 1
    [ "$moon_x" -ge 20 ] && [ "$moon_x" -lt $((screen_w - 20)) ] && [ "$moon_y" -ge 240 ] &&
      [ "$moon_y" -lt $((screen_h - 20)) ] || continue
    look "$moon_x" "$moon_y"
    look_on_planet || return 0
  done
  return 1
}
# The far view looks at the planet from above the spaceport, with the moon low on the screen,
# below it or in front of the planet. A drag of the globe from the moon's side to the middle
# turns the camera that way, which brings the moon, nearer than the planet, to the middle.
moon_found() {
  local try mx my vx vy
  for ((try = 1; try <= 5; try++)); do
    camera_at_rest
    if ! look_on_planet; then
      moon_x=$screen_cx moon_y=$screen_cy
      return 0
    fi
    read -r mx my < <(project "$clip" $plan_moon_centre) || return 1
    if [ "$mx" -ge 200 ] && [ "$mx" -lt $((screen_w - 200)) ] && [ "$my" -ge 240 ] &&
      [ "$my" -lt $((screen_h - 200)) ]; then
      moon_spot && return 0
    fi
    # A drag turns the far view by some 1/7 of its length on the screen at the moon's
    # distance: the moon's centre goes to the middle, in front of the planet.
    read -r vx vy < <(awk -v x=$((mx - screen_cx)) -v y=$((my - screen_cy)) \
      'BEGIN { l = sqrt(x * x + y * y); k = l > 1750 ? 250 / l : 1 / 7
               printf "%d %d\n", x * k, y * k }')
    say "the moon's centre at $mx,$my: the globe dragged from $vx,$vy to the middle"
    drag_to_middle "$vx" "$vy"
  done
  moon_spot
}
press KP_Multiply
moon_found || fail "the far view shows no spot of the moon"
say "the moon at $moon_x,$moon_y"
click "$moon_x" "$moon_y"
say "$((plan_moonport + 1)) times S to the moon's spaceport"
for ((i = 0; i <= plan_moonport; i++)); do xdotool key s; frames 2; done
# Closer: twelve wheel steps of 0.9 bring the camera from 12 to 3.4 radii above the moon; half
# the greatest tilt (KP_Subtract takes 0.05 radians off it) shows the rocket from aside, with
# the spaceport still on the screen.
xdotool click --repeat 12 --delay 20 4
for ((i = 0; i < 8; i++)); do xdotool key KP_Subtract; frames 1; done
frames 2
camera_at_rest
! look_on_planet || fail "the click at $moon_x,$moon_y did not show the moon"
read -r sx sy < <(project "$clip" $plan_moonport_at) ||
  fail "the moon's spaceport lies behind the camera"
# Near the ground the camera tilts towards the horizon: the spaceport it faces lies below the
# middle.
[ "$sx" -ge 20 ] && [ "$sx" -lt $((screen_w - 20)) ] && [ "$sy" -ge 240 ] &&
  [ "$sy" -lt $((screen_h - 20)) ] ||
  fail "the camera turned elsewhere: the moon's spaceport lies at $sx,$sy"
say "the moon's spaceport at $sx,$sy"
shot "moon"
# The rocket on the pad, seen from above: its red nose covers some 1000 pixels of the square
# of 160 about the pad's point, where the spaceport's name tag has a red mark of some 100.
red=$(convert "$(last_shot)" -crop "160x160+$((sx - 80))+$((sy - 80))" +repage txt:- |
  sed -nE 's/^[0-9]+,[0-9]+: \(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p' |
  awk '$1 > 140 && $2 < 70 && $3 < 70 { n++ } END { print n + 0 }') || red=0
[ "$red" -ge 400 ] ||
  fail "no rocket on the moon's spaceport: $red red pixels around $sx,$sy (see $(last_shot))"
# It stood there while the picture was taken: it has not lifted off again.
! grep -qxE -- "$(flight_line liftoff 1)" "$log" ||
  fail "the rocket left the moon before the camera showed it there"
say "the rocket on the moon's spaceport: $red red pixels"

# --- home again -------------------------------------------------------------------------------
# What is left of the 15 s on the moon, the way back, 10 s on the planet's pad and the train's
# 10 s down the tower. The saved game then has the rocket on the planet's pad without a train
# and the train off the tower.
tab_until 15 "the rocket to lift off from the moon" "$(flight_line liftoff 1)"
tab_until 200 "the rocket to land on the planet" "$(flight_line landing 0)"
tab_until 20 "the train to roll off the tower" "$(flight_line rolloff)"
quit_by_close_button
step="home $run"
say "saved: $(saved)"
"$e2eplan" describe "$userdir" 2>/dev/null |
  awk '$1 == "rocket" && $4 == 0 && $6 == -1 && $8 == 0 { r = 1 }
       $1 == "train" && $6 != 6 && $6 != 7 { t = 1 } END { exit !(r && t) }' ||
  fail "the train is not home after the flight: $(saved)"
flights=$(stat_value s_flights)
[ "$flights" = 1 ] || fail "the statistics count ${flights:-no} flights after the trip"
passed
