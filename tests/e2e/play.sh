#!/usr/bin/env bash
# Plays Quellmoor as a player does: the real program of the build in a private X server,
# driven only by X key and mouse events, judged by what it shows and writes. It starts a new
# game, quits through the window's close button (which saves), checks the saved game, starts
# again, resumes the same game, lays track with a Shift-drag and the arrow keys, quits, and
# resumes once more to find the track there; the last quit is Escape to the menu and Escape.
#
#   play.sh GAME XPROBE E2EPLAN OUTDIR
#
# OUTDIR receives the screenshots of every step (shots/), the user folder (home/quellmoor with
# the log quellmoorlog.txt) and the game's console output. A message box or a dead game fails
# the run at once; every wait has a deadline and names what it waited for.
set -euo pipefail
e2eplan=$(realpath "$3")
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"

# How many pieces of track the planet had in the last save or load of this run (the planet's
# line comes before the moon's).
rails_count() { # to|from
  grep -m1 -E "Serialized [0-9]+ bytes for [0-9]+ rails $1 disk" "$log" |
    sed -E 's/.* for ([0-9]+) rails.*/\1/'
}

# Finds three tiles in a row right of the screen's middle, walking in steps of 6 pixels: the
# press of the drag will lie in the first next to the second (press_x), the release in the
# second next to the third (release_x). A line that only grazes a tile near its corner gives
# no straight piece, so the first two tiles must each be crossed over 18 pixels at least.
find_tiles() {
  local y=540 x=960 before="" current b0="" b1=""
  tile_at "$x" "$y"
  current=$tile
  while true; do
    x=$((x + 6))
    [ "$x" -lt 1500 ] || fail "no three tiles in a row right of the screen's middle"
    tile_at "$x" "$y"
    [ "$tile" = "$current" ] && continue
    if [ -n "$b0" ] && [ $((b1 - b0)) -ge 18 ] && [ $((x - b1)) -ge 18 ]; then
      press_x=$((b1 - 3))
      release_x=$((x - 3))
      say "tiles $before, $current, $tile in a row"
      return 0
    fi
    before=$current
    current=$tile
    b0=$b1
    b1=$x
  done
}

# Lays one piece of track with a Shift-drag through three tiles in a row, and one more with
# the Up arrow, which extends the track straight on.
lay_track() {
  step="camera at rest $run"
  # The camera glides in after a start: wait until a point off the middle stays on one tile.
  local same=0 last="" deadline=$(($(date +%s) + 60))
  while [ "$same" -lt 3 ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "waited 60 s for the camera to come to rest"
    tile_at 1300 540
    if [ "$tile" = "$last" ]; then same=$((same + 1)); else same=1; last=$tile; fi
  done
  step="find tiles $run"
  local y=540
  find_tiles
  step="Shift-drag $run"
  say "Shift-drag from $press_x,$y to $release_x,$y"
  xdotool mousemove "$press_x" "$y"; frames 2
  xdotool keydown shift; frames 2
  xdotool mousedown 1; frames 2
  xdotool mousemove $(((press_x + release_x) / 2)) "$y"; frames 2
  xdotool mousemove "$release_x" "$y"; frames 2
  xdotool mouseup 1; frames 2
  xdotool keyup shift; frames 2
  step="extend track $run"
  press Up
  frames 3
  shot "track"
}

# --- a new game -----------------------------------------------------------------------------
launch
t_first_frame_new=$t_first_frame
start_from_menu "new-game" "$menu_y_new_game"
log_has "Planet has" || fail "a new game was started without generating a planet"
name=$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")
t_started_new=$t_started
quit_by_close_button
t_quit_new=$t_quit
rails_new=$(rails_count to)
[ -n "$rails_new" ] || fail "the save at exit did not log its track"

step="saved game"
check_save

# Where a loop of track can run from a depot through a producer and its consumer and back,
# read from the saved game with the game's own loader.
step="plan the track"
"$e2eplan" loop "$userdir" >"$out/plan.txt" 2>"$out/plan-log.txt" ||
  fail "no loop of track found in the saved game (see $out/plan-log.txt)"
source "$out/plan.txt"
say "loop from $plan_depot_name through $plan_producer_name and $plan_consumer_name:" \
  "$(wc -w <<<"$plan_tiles") tiles"

# --- the same game resumed ------------------------------------------------------------------
launch
start_from_menu "resumed-game" "$menu_y_resume"
step="resumed game"
log_has "Planet has" && fail "the resumed game generated a new planet instead of loading"
log_has "No saved game present" && fail "the game did not find autosave.dat"
log_has "Refused the saved game" && fail "the game refused its own saved game"
resumed=$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")
[ "$resumed" = "$name" ] || fail "resumed '$resumed', but the saved game was '$name'"
t_started_resume=$t_started
[ "$(rails_count from)" = "$rails_new" ] || fail "loaded $(rails_count from) pieces of track, saved $rails_new"
lay_track
quit_by_close_button
t_quit_resume=$t_quit
[ -s "$save" ] || fail "autosave.dat is gone after the second quit"
rails_built=$(rails_count to)
say "pieces of track: $rails_new in the new game, $rails_built after the Shift-drag and Up"
[ "$rails_built" = $((rails_new + 2)) ] ||
  fail "the Shift-drag and Up laid $((rails_built - rails_new)) pieces of track, not 2"

# --- the track is there when the game resumes again ------------------------------------------
launch
start_from_menu "resumed-track" "$menu_y_resume"
step="resumed track"
[ "$(rails_count from)" = "$rails_built" ] || fail "loaded $(rails_count from) pieces of track, saved $rails_built"
# Escape leaves the game for the menu, and Escape there quits; the game is saved on the way.
press Escape
shot "menu-after-game"
step="quit $run"

xdotool key Escape
await_exit "Escape in the game and on the menu"
rails_escape=$(rails_count to)
[ "$rails_escape" = "$rails_built" ] || fail "quitting from the menu saved ${rails_escape:-no} track, not $rails_built pieces"

step="done"
echo "Timings (ms): launch to first frame ${t_first_frame_new}, new game (Return to" \
  "\"Started game\") ${t_started_new}, quit to exit ${t_quit_new}, resume (Return to" \
  "\"Started game\") ${t_started_resume}, quit to exit ${t_quit_resume}, Escape twice to exit ${t_quit};" \
  "one frame about ${frame_ms}"
echo "Screenshots: $out/shots"
say "passed"
