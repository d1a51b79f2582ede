#!/usr/bin/env bash
# The idle main menu shows no more frames than the display: Xvfb refuses the swap interval
# and names no refresh rate, so the game keeps its frames to 60 a second by itself. The
# frames are counted by the X server's DAMAGE reports as they are presented; a busy machine
# only makes them fewer.
#
#   menurate.sh GAME XPROBE OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh" "$@"

frames_counted=120
most_per_second=62
launch
log_has "Failed to set swap interval" || fail "the swap interval was accepted: nothing to test here"
step="idle menu"
ms=$("$xprobe" frames "$game_window" "$frames_counted" 120) || fail "waited 120 s for $frames_counted frames"
rate=$((frames_counted * 1000 / ms))
say "$frames_counted frames of the idle menu in $ms ms: $rate a second"
[ $((frames_counted * 1000)) -le $((most_per_second * ms)) ] ||
  fail "the idle menu showed $rate frames a second, more than the display's 60"
quit_by_close_button
say "PASS"
