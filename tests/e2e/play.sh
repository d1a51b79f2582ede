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
game=$(realpath "$1")
xprobe=$(realpath "$2")
e2eplan=$(realpath "$3")
out=$4

rm -rf "$out"
mkdir -p "$out/shots" "$out/home"
out=$(realpath "$out")
export XDG_DATA_HOME=$out/home
export ALSOFT_DRIVERS=null
userdir=$XDG_DATA_HOME/quellmoor
log=$userdir/quellmoorlog.txt

t_start=$(date +%s%N)
elapsed() { echo $((($(date +%s%N) - t_start) / 1000000)); }  # ms since the test began
say() { printf '[%6d ms] %s\n' "$(elapsed)" "$*"; }

# --- the private X server -------------------------------------------------------------------
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$displayfile")
rm -f "$displayfile"
[ -n "$display" ] || { echo "FAIL: the private Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

# --- screenshots, failure and the watcher ---------------------------------------------------
shot_count=0
step="start"
shot() { # name
  shot_count=$((shot_count + 1))
  import -window root "$out/shots/$(printf %02d "$shot_count")-$1.png" 2>/dev/null || true
}

fail() { # message
  echo "FAIL at step '$step': $*" >&2
  shot "failure"
  echo "  screenshots: $out/shots" >&2
  echo "  log:         $log" >&2
  echo "  user folder: $userdir" >&2
  echo "  console:     $out/console-$run.txt" >&2
  if [ -f "$log" ]; then
    echo "  last log lines:" >&2
    tail -n 15 "$log" | sed 's/^/    /' >&2
  fi
  exit 1
}

game_window=""
# A dead game or a second top-level window (a message box) ends the run at once.
watch_game() {
  if ! kill -0 "$game_pid" 2>/dev/null; then
    reap_game
    fail "the game process died (exit status $game_status)"
  fi
  local id title
  while IFS=$'\t' read -r id title; do
    [ -z "$id" ] || [ "$id" = "$game_window" ] && continue
    [ -z "$game_window" ] && [[ "$title" == "Quellmoor v"* ]] && continue
    fail "a second window appeared: '$title'"
  done < <("$xprobe" windows)
}

game_status=""
reap_game() {
  game_status=0
  wait "$game_pid" 2>/dev/null || game_status=$?
  game_pid=""
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, watching the game.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    watch_game
    [ "$(date +%s%N)" -lt "$deadline" ] || fail "waited ${seconds} s for $what"
    sleep 0.1
  done
}

log_has() { [ -f "$log" ] && grep -q -- "$1" "$log"; }

# Frames come slowly on a software renderer; key and mouse events are spaced by presented
# frames, never by guessed sleeps.
frames() { # count
  watch_game
  "$xprobe" frames "$game_window" "$1" 30 >/dev/null || fail "waited 30 s for $1 frames"
}

press() { # key name as xdotool spells it
  say "key $1"
  xdotool key --clearmodifiers "$1"
  frames 2
}

# --- one run of the program -----------------------------------------------------------------
run=0
launch() {
  run=$((run + 1))
  step="launch $run"
  game_window=""
  t_launch=$(date +%s%N)
  (cd "$(dirname "$game")" && exec "$game") >"$out/console-$run.txt" 2>&1 &
  game_pid=$!
  find_window() {
    game_window=$("$xprobe" windows | awk -F'\t' '$2 ~ /^Quellmoor v/ {print $1; exit}')
    [ -n "$game_window" ]
  }
  wait_for 30 "the game window" find_window
  step="first frame $run"
  "$xprobe" frames "$game_window" 1 60 >/dev/null || { watch_game; fail "waited 60 s for the first frame"; }
  t_first_frame=$(( ($(date +%s%N) - t_launch) / 1000000 ))
  say "window $game_window presented its first frame ${t_first_frame} ms after launch"
  # Keys go to the window under the pointer.
  xdotool mousemove 960 540
  frame_ms=$("$xprobe" frames "$game_window" 4 30) || fail "waited 30 s for 4 frames"
  frame_ms=$((frame_ms / 4))
  say "one frame takes about ${frame_ms} ms"
}

# Returns once the game window is gone and the process has ended with status 0.
await_exit() { # what made it quit
  local t0=$(date +%s%N)
  local gone=0
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || { gone=1; break; }
    # A message box while saving is a failure, and says so.
    local id title
    while IFS=$'\t' read -r id title; do
      [ -n "$id" ] && [ "$id" != "$game_window" ] && fail "a second window appeared: '$title'"
    done < <("$xprobe" windows)
    sleep 0.1
  done
  [ "$gone" = 1 ] || fail "waited 60 s for the game to exit after $1"
  reap_game
  [ "$game_status" = 0 ] || fail "the game exited with status $game_status after $1"
  t_quit=$(( ($(date +%s%N) - t0) / 1000000 ))
  say "the game exited ${t_quit} ms after $1"
}

quit_by_close_button() {
  step="quit $run"
  say "close button"
  "$xprobe" close "$game_window"
  await_exit "the close button"
}

started_line() { grep -m1 "Started game '" "$log"; }

# The menu's rows are tenths of the window's height: NEW GAME is the fifth, RESUME the third.
menu_y_new_game=486
menu_y_resume=270

start_from_menu() { # what the shot is called, the y of the menu row to choose
  step="menu $run"
  wait_for 30 "the log to say which game is in progress" log_has "in progress."
  xdotool mousemove 960 "$2"
  frames 2
  shot "menu-$run"
  local t0=$(date +%s%N)
  press Return
  step="start game $run"
  wait_for 90 "the log line \"Started game '...' in N ms.\"" log_has "Started game '"
  t_started=$(( ($(date +%s%N) - t0) / 1000000 ))
  say "$(started_line) (seen ${t_started} ms after Return)"
  frames 3
  shot "$1"
}

# How many pieces of track the planet had in the last save or load of this run (the planet's
# line comes before the moon's).
rails_count() { # to|from
  grep -m1 -E "Serialized [0-9]+ bytes for [0-9]+ rails $1 disk" "$log" |
    sed -E 's/.* for ([0-9]+) rails.*/\1/'
}

# The tile under the pointer at X Y, as the game's '/' key logs it ("tile N:").
tile_at() { # x y
  local before
  before=$(grep -c "^tile [0-9]*:" "$log" || true)
  xdotool mousemove "$1" "$2"
  frames 2
  xdotool key slash
  tile_logged() { [ "$(grep -c "^tile [0-9]*:" "$log" || true)" -gt "$before" ]; }
  wait_for 10 "the log to name the tile under the mouse at $1,$2 ('/' key)" tile_logged
  tile=$(grep "^tile [0-9]*:" "$log" | tail -n 1 | sed -E 's/tile ([0-9]+):.*/\1/')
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
save=$userdir/autosave.dat
[ -s "$save" ] || fail "no autosave.dat in $userdir after quitting"
[ "$(head -c 4 "$save")" = "#Vyx" ] || fail "autosave.dat does not start with #Vyx"
version=$(od -An -t d4 -j 4 -N 4 "$save" | tr -d ' ')
[ "$version" = 104 ] || fail "autosave.dat has version $version, not 104"
say "autosave.dat: $(stat -c %s "$save") bytes, version $version"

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
