#!/usr/bin/env bash
# The main menu keeps to the display while the player uses it and costs next to nothing while
# nobody does. Xvfb refuses the swap interval and names no refresh rate, so the game keeps its
# frames to 60 a second by itself. The frames are counted by the X server's DAMAGE reports as
# they are presented, the game's CPU time from /proc; a busy machine only makes the frames
# fewer. A window laid over the idle menu and taken away must leave the menu drawn again, and
# a click on the idle menu must show its effect at once.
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

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }  # user + system, all threads
ticks_per_second=$(getconf CLK_TCK)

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
"$xprobe" quiet "$game_window" "$quiet_seconds" 60 >/dev/null ||
  fail "the menu went on presenting frames for 60 s after the last input"
ticks0=$(cpu_ticks)
ns0=$(date +%s%N)
idle_frames=$("$xprobe" count "$game_window" "$idle_seconds")
ticks1=$(cpu_ticks)
ns1=$(date +%s%N)
# Percent of one core: ticks x 100 / ticks per second / seconds.
percent=$(((ticks1 - ticks0) * 100 * 1000000000 / ticks_per_second / (ns1 - ns0)))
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

step="a click on the idle menu"
# CREDITS is the eighth row; its page writes its first line where the main menu has nothing.
menu_point "$screen_cx" $((screen_h * 75 / 100))
"$xprobe" quiet "$game_window" "$quiet_seconds" 60 >/dev/null ||
  fail "the menu went on presenting frames for 60 s after the pointer came to CREDITS"
seen=$out/credits-seen.txt
"$xprobe" shows "$game_window" 474 60 400 60 500 30 >"$seen" &
probe=$!
t0=$(date +%s%N)
xdotool click 1
wait "$probe" || fail "waited 30 s for the credits after a click on CREDITS"
say "the credits came $((($(cat "$seen") - t0) / 1000000)) ms after the click on the idle menu"
shot "credits"

quit_by_close_button
say "PASS"
