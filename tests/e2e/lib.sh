# The helpers of the play-through scripts: a private X server, the game started from its build
# and watched (a message box or a dead game fails the run at once), waits with deadlines that
# say what they waited for, input spaced by presented frames, screenshots, and the menu.
#
# A script sets itself up with `source lib.sh GAME XPROBE OUTDIR`. OUTDIR receives the
# screenshots (shots/), the user folder (home/quellmoor with the log quellmoorlog.txt) and the
# game's console output of each run (console-N.txt).
game=$(realpath "$1")
xprobe=$(realpath "$2")
out=$3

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
# The game opens a window of 1920 x 1080 and fills the screen with it.
screen_w=1920
screen_h=1080
screen_cx=$((screen_w / 2))
screen_cy=$((screen_h / 2))
display_private=1
display_size=${screen_w}x${screen_h}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/display.sh"
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  display_cleanup
}
trap cleanup EXIT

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
# frames, never by guessed sleeps. The menu presents frames only for a while after an input
# (at least 8): wait there for frames after an input, and for anything else by its condition.
frames() { # count
  watch_game
  "$xprobe" frames "$game_window" "$1" 30 >/dev/null || fail "waited 30 s for $1 frames"
}

# The pointer to a point on the menu, by way of one beside it: the menu draws only while
# input arrives, and a pointer already at the point would not move.
menu_point() { # x y
  xdotool mousemove $(($1 + 8)) "$2" mousemove "$1" "$2"
}

press() { # key name as xdotool spells it
  say "key $1"
  xdotool key --clearmodifiers "$1"
  frames 2
}

# An assertion reports and the game goes on; the play-through fails all the same. Each run
# starts a new log, so every run's log is looked at before the next launch and at the end.
assertions_check() {
  local lines
  [ -f "$log" ] || return 0
  lines=$(grep -m 3 "ASSERT FAILED" "$log") || return 0
  fail "the log of run $run holds failed assertions: $lines"
}

passed() {
  assertions_check
  step="done"
  say "passed"
}

# --- one run of the program -----------------------------------------------------------------
run=0
# Starts the game; a command given (env, setpriv) runs it in the same process.
launch() { # [command prefix...]
  [ "$run" = 0 ] || assertions_check
  run=$((run + 1))
  step="launch $run"
  game_window=""
  t_launch=$(date +%s%N)
  (cd "$(dirname "$game")" && exec "$@" "$game") >"$out/console-$run.txt" 2>&1 &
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
  menu_point "$screen_cx" "$screen_cy"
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

# The saved game a quit leaves: our magic and format version.
check_save() {
  save=$userdir/autosave.dat
  [ -s "$save" ] || fail "no autosave.dat in $userdir after quitting"
  [ "$(head -c 4 "$save")" = "#Vyx" ] || fail "autosave.dat does not start with #Vyx"
  local version
  version=$(od -An -t d4 -j 4 -N 4 "$save" | tr -d ' ')
  [ "$version" = 104 ] || fail "autosave.dat has version $version, not 104"
  say "autosave.dat: $(stat -c %s "$save") bytes, version $version"
}

started_line() { grep -m1 "Started game '" "$log"; }

# Whether the menu is on the screen: its background at the bottom left, where the game shows
# its sky or its globe.
menu_shown() {
  local r g b
  read -r r g b < <("$xprobe" pixel "$game_window" 20 1000) || return 1
  [ "$r $g $b" = "39 39 89" ]
}

# The menu's rows are tenths of the window's height: TUTORIAL is the second, RESUME the
# third, NEW GAME the fifth.
menu_y_tutorial=$((screen_h * 15 / 100))
menu_y_new_game=$((screen_h * 45 / 100))
menu_y_resume=$((screen_h * 25 / 100))

start_from_menu() { # what the shot is called, the y of the menu row to choose
  step="menu $run"
  wait_for 30 "the log to say which game is in progress" log_has "in progress."
  menu_point "$screen_cx" "$2"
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

# --- clicks and colours on the screen ---------------------------------------------------------
# A click as a quick player makes it: the pointer rests on the spot for two frames, then the
# button goes down and up within one frame.
click_at() { # x y
  say "click at $1,$2"
  xdotool mousemove "$1" "$2"
  frames 2
  xdotool click 1
}

# Screenshots frame by frame until COMMAND, which looks at the last one, succeeds; fails after
# MAX frames. A click shows some frames late: the game sees the button go down in one frame
# and up in the next, and the frame being drawn when it comes sees neither.
shoot_until() { # max name what command...
  local max=$1 name=$2 what=$3 n=0
  shift 3
  shot "$name"
  until "$@"; do
    [ "$n" -lt "$max" ] || fail "$what: not seen in $max frames (see $(last_shot))"
    n=$((n + 1))
    frames 1
    shot "$name"
  done
  say "$what: seen after $n frames"
}

# Waits frame by frame until COMMAND succeeds; fails after MAX frames, naming WHAT.
frames_until() { # max what command...
  local max=$1 what=$2 n=0
  shift 2
  until "$@"; do
    [ "$n" -lt "$max" ] || fail "waited $max frames for $what"
    n=$((n + 1))
    frames 1
  done
  say "$what: seen after $n frames"
}

last_shot() { echo "$out/shots/$(ls "$out/shots" | tail -n 1)"; }

# How many pixels of the last screenshot's rectangle have exactly the colour R,G,B.
colour_count() { # x y w h r,g,b
  convert "$(last_shot)" -crop "$3x$4+$1+$2" +repage -format %c histogram:info:- |
    awk -v want="($5)" '{ gsub(/ /, "", $2) } $2 == want { n += $1 } END { print n + 0 }'
}

# --- the panels at the top left --------------------------------------------------------------
# A left click where the mouse is, the button held for two frames.
click() { # x y
  xdotool mousemove "$1" "$2"
  frames 3
  xdotool mousedown 1
  frames 2
  xdotool mouseup 1
  frames 2
}

# The buttons of the panels at the top left, as they are laid out at the window's UI scale 0:
# a panel's rows start below its 42-point title bar and 4 points of padding, 14 points high
# and 4 apart. The depot panel starts at 504 across, 210 wide: with one line ("-") its NEW
# TRAIN button fills the right 35 % of the second row. The train panel starts at 8, 240 wide:
# four lines, the "route:" row, a row per stop (its X button at the left), the row whose
# right 15 % is ADD, and the row whose middle third is DEPART: rows 7 and 8 with two stops.
panel_row_y() { echo $((8 + 42 + 4 + 18 * $1 + 7)); }
new_train_x=674
add_x=226
stop_x=15
depart_x=125

# Whether a panel button covers the point: buttons are filled blue, panels grey.
button_at() { # x y
  local r g b
  read -r r g b < <("$xprobe" pixel "$game_window" "$1" "$2") || return 1
  [ $((b - r)) -gt 60 ]
}
no_button_at() { ! button_at "$@"; }
