#!/usr/bin/env bash
# The main menu keeps to the display while the player uses it and costs next to nothing while
# nobody does and the pointer lights no row; a lit row under a resting pointer pulses, so the
# menu keeps drawing it. Xvfb refuses the swap interval and names no refresh rate, so the game
# keeps its frames to 60 a second by itself. The frames are counted by the X server's DAMAGE
# reports as they are presented, the game's CPU time from /proc; a busy machine only makes the
# frames fewer. A window laid over the idle menu and taken away must leave the menu drawn
# again, and a click must show its effect at once, on a lit row and on the idle menu.
#
#   menurate.sh GAME XPROBE OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh" "$@"

frames_counted=120
most_per_second=62
idle_seconds=5
most_idle_percent=100     # of one core
most_idle_frames=$((2 * idle_seconds))
quiet_seconds=2           # no frame for this long: the menu has come to rest
lit_seconds=2             # a lit row under the resting pointer keeps the menu drawing this long
least_lit_frames=$((2 * lit_seconds))

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }  # user + system, all threads
ticks_per_second=$(getconf CLK_TCK)
# The frames the menu presents within SECONDS into `counted`, and the game's CPU over them
# into `percent` (of one core: ticks x 100 / ticks per second / seconds).
menu_cost() { # seconds
  local ticks0 ticks1 ns0 ns1
  ticks0=$(cpu_ticks)
  ns0=$(date +%s%N)
  counted=$("$xprobe" count "$game_window" "$1")
  ticks1=$(cpu_ticks)
  ns1=$(date +%s%N)
  percent=$(((ticks1 - ticks0) * 100 * 1000000000 / ticks_per_second / (ns1 - ns0)))
}

launch
log_has "Failed to set swap interval" || fail "the swap interval was accepted: nothing to test here"

step="menu in use"
# The pointer moves to and fro over the top row, which holds no item, every 20 ms or so: each
# move wakes the menu. The mover stops by itself once the server is gone.
mover() {
  for _ in $(seq 1500); do
    xdotool mousemove 900 40 2>/dev/null || return 0
    sleep 0.02
    xdotool mousemove 1000 50 2>/dev/null || return 0
    sleep 0.02
  done
}
mover &
mover_pid=$!
ms=$("$xprobe" frames "$game_window" "$frames_counted" 120) ||
  fail "waited 120 s for $frames_counted frames while the pointer moved"
kill "$mover_pid" 2>/dev/null || true
wait "$mover_pid" 2>/dev/null || true
rate=$((frames_counted * 1000 / ms))
say "$frames_counted frames of the menu in use in $ms ms: $rate a second; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ $((frames_counted * 1000)) -le $((most_per_second * ms)) ] ||
  fail "the menu in use showed $rate frames a second, more than the display's 60"

step="idle menu"
# The top row holds no item: with the pointer resting there no row is lit, nothing pulses.
menu_point "$screen_cx" $((screen_h * 5 / 100))
say "the pointer rests on the top row, where no row is lit"
"$xprobe" quiet "$game_window" "$quiet_seconds" 60 >/dev/null ||
  fail "the menu went on presenting frames for 60 s after the last input"
menu_cost "$idle_seconds"
idle_frames=$counted
say "the idle menu over $idle_seconds s: $idle_frames frames, ${percent}% of a core; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$percent" -le "$most_idle_percent" ] ||
  fail "the idle menu took ${percent}% of a core, more than ${most_idle_percent}%"
[ "$idle_frames" -le "$most_idle_frames" ] ||
  fail "the idle menu presented $idle_frames frames in $idle_seconds s with nothing changing"

step="a window over the idle menu"
# Another window laid over the idle menu and taken away again: the X server keeps nothing of
# what lay under it, so the menu must draw itself again when the window is exposed.
menu_background_at() { [ "$("$xprobe" pixel "$game_window" "$1" "$2")" = "39 39 89" ]; }
command -v xmessage >/dev/null || fail "xmessage (x11-utils) is needed to cover the window"
xmessage -geometry 800x400+560+340 "over the menu" &
cover_pid=$!
cover_shown() { "$xprobe" windows | grep -q "	xmessage"; }
for _ in $(seq 300); do cover_shown && break; sleep 0.1; done
cover_shown || fail "waited 30 s for xmessage's window"
for _ in $(seq 300); do menu_background_at 600 400 || break; sleep 0.1; done
menu_background_at 600 400 && fail "the window laid over the menu does not cover it"
kill "$cover_pid"
wait "$cover_pid" 2>/dev/null || true
wait_for 30 "the menu drawn again where the other window lay" menu_background_at 600 400
say "the menu drew itself again once the window over it went away"

step="a lit row under the resting pointer"
# CREDITS is the eighth row and enabled: under the pointer it is lit and pulses for as long as
# the pointer rests there, past the second or eight frames any input keeps the menu drawing.
menu_point "$screen_cx" $((screen_h * 75 / 100))
frames 8
"$xprobe" count "$game_window" 1 >/dev/null  # what is left of the drawing any input brings
menu_cost "$lit_seconds"
lit_frames=$counted
say "the menu with the pointer resting on CREDITS over $lit_seconds s: $lit_frames frames, ${percent}% of a core; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$lit_frames" -ge "$least_lit_frames" ] ||
  fail "the menu showed $lit_frames frames in $lit_seconds s with the pointer resting on a lit row: its pulse stopped"
shot "lit-row"

# A click where the pointer rests, and how long it took until the rectangle X,Y,W,H showed
# something drawn (COUNT pixels of it) that it did not show before.
click_shows() { # what-it-shows where-clicked x y w h count
  local seen=$out/seen.txt probe t0
  "$xprobe" shows "$game_window" "$3" "$4" "$5" "$6" "$7" 30 >"$seen" &
  probe=$!
  t0=$(date +%s%N)
  xdotool click 1
  wait "$probe" || fail "waited 30 s for $1 after a click on $2"
  say "$1 came $((($(cat "$seen") - t0) / 1000000)) ms after the click on $2"
}

step="a click on the menu"
# The credits page writes its first line where the main menu has nothing.
click_shows "the credits" "CREDITS" 474 60 400 60 500
shot "credits"

step="a click on the idle menu"
# The credits page lights no row, so it comes to rest under the pointer; a click takes it
# back to the main menu, whose CUSTOMIZE PLANET ends where the credits have a blank line.
"$xprobe" quiet "$game_window" "$quiet_seconds" 60 >/dev/null ||
  fail "the credits page went on presenting frames for 60 s after the click"
click_shows "the main menu" "the idle credits page" 1000 360 220 40 200
shot "main-menu-again"

quit_by_close_button
say "PASS"
