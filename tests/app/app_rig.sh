# shellcheck shell=bash
# Real-app test rig, sourced by tests/app/test_*.sh (each one a CTest test,
# app.<script name>). A test starts the built Standalone with a fresh home on
# a virtual X server of its own, so tests that move the pointer can run side
# by side, drives it with xdotool and checks the state it saved on quit
# through velunk_app_driver.
#
#   source "$(dirname "$0")/app_rig.sh"
#   rig_begin                                  # fresh home; cleans up on exit
#   rig_seed --preset 5 --window-x 120 --window-y 90
#   rig_start_app                              # own X server; waits for the first painted frame
#   rig_click 300 40                           # window coordinates
#   rig_click_editor 1118 19                   # editor coordinates
#   rig_drag_editor 375 222 121 280            # press, move, release
#   rig_capture; rig_editor_brightness 101 100 # pixel probes, 0 to 100
#   rig_host_reset_to_default                  # the host's own Options menu
#   rig_close_app                              # through the title bar's close button
#   rig_expect_seeded_patch                    # or rig_expect_other_patch
#   rig_expect_fact windowX=120
#   rig_pass
#
# Every wait is for the thing the test goes on to use (the window, its first
# painted frame, a pop-up, a new geometry, a file), polled without sending the
# app anything: the app must answer what it was sent without a second event.
# Each is bounded only to catch a hang (VELUNK_APP_HANG_LIMIT seconds, 120 by
# default, for a machine busy with others); the failure names what never
# came. Nothing is timed. VELUNK_APP_DISPLAYS gives the display numbers to try
# (default 40-59). A failed test keeps its folder (app log, screenshot,
# settings) and prints where it is.

set -euo pipefail

rig_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VELUNK_APP=${VELUNK_APP:-$rig_repo/build/Velunk_artefacts/Release/Standalone/VELUNK}
VELUNK_APP_DRIVER=${VELUNK_APP_DRIVER:-$rig_repo/build/tests/velunk_app_driver}
rig_hang_limit=${VELUNK_APP_HANG_LIMIT:-120}

RIG_DIR=""
RIG_APP_PID=""
RIG_XVFB_PID=""
RIG_WID=""
rig_passed=0

# Failures go to the test's own error output even from inside a wait, which
# silences the command it polls.
exec 9>&2

rig_fail()
{
  echo "FAIL: $*" >&9
  exit 1
}

rig_note()
{
  echo "-- $*"
}

# Polls a command until it succeeds, sending the app nothing meanwhile; fails
# the test, naming what never came, after the hang limit. The clock is read
# only for that bound.
rig_wait_for()
{
  local what=$1
  shift
  local give_up=$((SECONDS + rig_hang_limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$give_up" ] || rig_fail "never came within ${rig_hang_limit} s: $what"
    sleep 0.1
  done
}

rig_begin()
{
  local tool
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || rig_fail "$tool is missing: run scripts/setup-debian.sh"
  done
  [ -x "$VELUNK_APP" ] || rig_fail "no app at $VELUNK_APP: build first"
  [ -x "$VELUNK_APP_DRIVER" ] || rig_fail "no driver at $VELUNK_APP_DRIVER: build first"

  RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/velunk-app.XXXXXX")
  trap rig_end EXIT

  export HOME=$RIG_DIR/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$RIG_DIR/run
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY
}

# Starts a virtual X server on the first free display number of the range.
# Two tests may race for a number: the server that loses exits at once, and
# only the one whose pid the lock file holds counts as started.
rig_start_display()
{
  local range=${VELUNK_APP_DISPLAYS:-40-59}
  local n
  for n in $(seq "${range%-*}" "${range#*-}"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >"$RIG_DIR/xvfb.log" 2>&1 &
    RIG_XVFB_PID=$!

    local give_up=$((SECONDS + rig_hang_limit))
    while kill -0 "$RIG_XVFB_PID" 2>/dev/null && [ "$SECONDS" -lt "$give_up" ]; do
      if [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" = "$RIG_XVFB_PID" ] \
        && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        rig_note "X server on $DISPLAY"
        return 0
      fi
      sleep 0.1
    done
    kill "$RIG_XVFB_PID" 2>/dev/null || true
    wait "$RIG_XVFB_PID" 2>/dev/null || true
    RIG_XVFB_PID=""
  done
  rig_fail "no free display in $range"
}

# Writes the host's settings file (see velunk_app_driver seed) and keeps the
# seeded state as the reference for rig_expect_seeded_patch.
rig_seed()
{
  "$VELUNK_APP_DRIVER" seed --reference "$RIG_DIR/seeded.xml" "$@" || rig_fail "seeding failed"
  RIG_SETTINGS=$("$VELUNK_APP_DRIVER" settings-path)
  rig_note "seeded $RIG_SETTINGS"
}

# Starts the app and waits for its first painted frame: a window of the app
# on the screen, with the plate of the case's first slot lit in it. Sets
# RIG_WID and the geometry. The host places and sizes its window before it
# shows it, and paints it only once shown, so the frame shows the window at
# rest.
rig_start_app()
{
  [ -n "$RIG_XVFB_PID" ] || rig_start_display
  local plate
  plate=$("$VELUNK_APP_DRIVER" plate-point) || rig_fail "no plate point"
  "$VELUNK_APP" >"$RIG_DIR/app.log" 2>&1 &
  RIG_APP_PID=$!

  rig_wait_for "a window of the app" rig_find_window
  # shellcheck disable=SC2086
  rig_wait_for "the first painted frame (the first slot's plate lit at $plate of the editor)" \
    rig_painted_with_lit $plate
  rig_note "window $RIG_WID at $RIG_WIN_X,$RIG_WIN_Y size ${RIG_WIN_W}x$RIG_WIN_H"
}

rig_find_window()
{
  kill -0 "$RIG_APP_PID" 2>/dev/null || rig_fail "the app ended before it showed a window"
  RIG_WID=$(xdotool search --onlyvisible --pid "$RIG_APP_PID" 2>/dev/null | head -n 1)
  [ -n "$RIG_WID" ]
}

# A capture of the screen in which the window kept its geometry throughout
# and the pixel at the editor's coordinates X Y is lit (a plate).
rig_painted_with_lit()
{
  rig_capture_at_rest || return 1
  [ "$(rig_editor_brightness "$1" "$2")" -ge 45 ]
}

# Takes a picture of the screen (rig_capture) and succeeds when the window's
# geometry was the same before and after it.
rig_capture_at_rest()
{
  rig_window_geometry
  local before="$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H"
  rig_capture capture
  [ "$before" = "$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H" ]
}

# The window at rest after a change the test waited for: its geometry held
# across a picture of the screen in which the app has painted its title bar
# at both ends (an unpainted window is black).
rig_window_at_rest()
{
  rig_capture_at_rest || return 1
  local x y b
  for x in $(( RIG_WIN_W / 4 )) $(( RIG_WIN_W - 120 )); do
    y=12
    b=$(convert "$RIG_CAPTURE" -crop "1x1+$(( RIG_WIN_X + x ))+$(( RIG_WIN_Y + y ))" +repage \
      -format '%[fx:int(100*intensity)]' info:) || return 1
    [ "$b" -ge 5 ] || return 1
  done
}

# RIG_WIN_X, RIG_WIN_Y (on the screen), RIG_WIN_W, RIG_WIN_H of the window.
rig_window_geometry()
{
  # shellcheck disable=SC2034 # the window and screen numbers go unused
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$RIG_WID")"
  RIG_WIN_X=$X RIG_WIN_Y=$Y RIG_WIN_W=$WIDTH RIG_WIN_H=$HEIGHT
}

# Keeps the window's geometry as it stands and the screen's size, so that
# rig_is_windowed and rig_is_full_screen can be waited for after a key that
# takes the window to full screen or back.
rig_remember_windowed()
{
  RIG_WINDOWED="$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H"
  RIG_SCREEN=$(xdotool getdisplaygeometry)
}

rig_is_full_screen()
{
  rig_window_geometry
  [ "$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H" = "0 0 $RIG_SCREEN" ]
}

rig_is_windowed()
{
  rig_window_geometry
  [ "$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H" = "$RIG_WINDOWED" ]
}

# Pointer actions at window coordinates. The button defaults to the left (1);
# 3 is the right.
rig_move()
{
  xdotool mousemove --window "$RIG_WID" "$1" "$2"
}

rig_click()
{
  xdotool mousemove --window "$RIG_WID" "$1" "$2" click "${3:-1}"
}

# A click at the editor's own coordinates (its case surface at zoom 1, as
# seeded): where the top bar's controls are given.
rig_click_editor()
{
  local origin
  origin=$("$VELUNK_APP_DRIVER" editor-origin) || rig_fail "no editor origin"
  rig_click $(( ${origin% *} + $1 )) $(( ${origin#* } + $2 )) "${3:-1}"
}

rig_ctrl_click()
{
  xdotool mousemove --window "$RIG_WID" "$1" "$2" keydown ctrl click 1 keyup ctrl
}

rig_drag()
{
  xdotool mousemove --window "$RIG_WID" "$1" "$2" mousedown 1 \
    mousemove --window "$RIG_WID" $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) \
    mousemove --window "$RIG_WID" "$3" "$4" mouseup 1
}

# Keys go where the X focus is: with no window manager, to the window under
# the pointer or the one the app gave the focus to. (Keys sent to a named
# window arrive marked as synthetic, and the framework may ignore them.)
rig_key()
{
  xdotool key "$@"
}

# Waits for a window of the app besides the main one (a menu, a call-out,
# an alert); sets RIG_POPUP_WID.
rig_wait_for_popup()
{
  rig_wait_for "pop-up window of the app" rig_find_popup
}

rig_find_popup()
{
  RIG_POPUP_WID=$(xdotool search --onlyvisible --pid "$RIG_APP_PID" 2>/dev/null | grep -vxF "$RIG_WID" | head -n 1)
  [ -n "$RIG_POPUP_WID" ]
}

rig_wait_popup_gone()
{
  rig_wait_for "pop-up window to close" rig_no_popup
}

rig_no_popup()
{
  ! rig_find_popup
}

# Pointer action at the pop-up's own coordinates.
rig_click_popup()
{
  xdotool mousemove --window "$RIG_POPUP_WID" "$1" "$2" click "${3:-1}"
}

# The host's Options menu, opened from its button in the title bar.
rig_open_host_menu()
{
  local at
  at=$("$VELUNK_APP_DRIVER" options-button) || rig_fail "no Options button"
  # shellcheck disable=SC2086
  rig_click $at
  rig_wait_for_popup
}

# The host's "Reset to default state": the last item of its Options menu,
# reached from the keyboard (up from no selection lands on the last item).
# Returns once the window has its new size: the fresh editor fits its window
# to the screen, which resizes it (the seeded state must not be fitted).
rig_host_reset_to_default()
{
  rig_window_geometry
  RIG_SIZE_BEFORE="$RIG_WIN_W $RIG_WIN_H"
  rig_open_host_menu
  rig_key Up Return
  rig_wait_popup_gone
  rig_wait_for "a new window size after the reset" rig_window_resized
  rig_wait_for "the window at rest after the reset" rig_window_at_rest
}

rig_window_resized()
{
  rig_window_geometry
  [ "$RIG_WIN_W $RIG_WIN_H" != "$RIG_SIZE_BEFORE" ]
}

# Saves the whole screen as $RIG_DIR/NAME.png, to look at.
rig_screenshot()
{
  if command -v import >/dev/null; then
    import -window root "$RIG_DIR/$1.png" 2>/dev/null || true
  elif command -v xwd >/dev/null; then
    xwd -root -silent -out "$RIG_DIR/$1.xwd" 2>/dev/null || true
  fi
}

# Takes a picture of the whole screen, for rig_editor_brightness. The app
# must have painted what is probed: rig_start_app waits for that.
rig_capture()
{
  RIG_CAPTURE=$RIG_DIR/${1:-capture}.png
  import -window root "$RIG_CAPTURE" 2>/dev/null || rig_fail "no picture of the screen"
  rig_window_geometry
}

# Brightness (0 to 100) of the captured pixel at the editor's coordinates X Y.
rig_editor_brightness()
{
  local origin
  origin=$("$VELUNK_APP_DRIVER" editor-origin) || rig_fail "no editor origin"
  convert "$RIG_CAPTURE" -crop "1x1+$(( RIG_WIN_X + ${origin% *} + $1 ))+$(( RIG_WIN_Y + ${origin#* } + $2 ))" +repage \
    -format '%[fx:int(100*intensity)]' info: || rig_fail "no pixel at $1,$2"
}

# A drag at the editor's coordinates, from X1 Y1 to X2 Y2.
rig_drag_editor()
{
  local origin ox oy
  origin=$("$VELUNK_APP_DRIVER" editor-origin) || rig_fail "no editor origin"
  ox=${origin% *} oy=${origin#* }
  rig_drag $(( ox + $1 )) $(( oy + $2 )) $(( ox + $3 )) $(( oy + $4 ))
}

# Closes the app as a user does, through the close button in the title bar
# the app draws itself, and waits for it to quit; the app saves its state on
# the way out. Fails when it does not end, or ends with an error.
rig_close_app()
{
  rig_window_geometry
  local at
  at=$("$VELUNK_APP_DRIVER" close-button "$RIG_WIN_W" "$RIG_WIN_H") || rig_fail "no close button"
  # shellcheck disable=SC2086
  rig_click $at
  rig_wait_for "end of the app after its close button" rig_app_ended

  local status=0
  wait "$RIG_APP_PID" || status=$?
  RIG_APP_PID=""
  [ "$status" -eq 0 ] || rig_fail "the app quit with status $status"
  # The app writes its settings on the way out, so they are whole once it has
  # ended; the driver finds them in the same place.
  [ -s "$("$VELUNK_APP_DRIVER" settings-path)" ] || rig_fail "the app quit without writing its settings"
  rig_note "the app quit"
}

rig_app_ended()
{
  ! kill -0 "$RIG_APP_PID" 2>/dev/null
}

# What the app saved (see velunk_app_driver facts), one fact a line.
rig_facts()
{
  "$VELUNK_APP_DRIVER" facts
}

rig_expect_fact()
{
  local facts
  facts=$(rig_facts) || rig_fail "the saved state does not decode"
  grep -qxF -- "$1" <<<"$facts" || { echo "$facts" | grep -v '^cable=' >&2; rig_fail "saved state lacks $1"; }
}

rig_expect_seeded_patch()
{
  "$VELUNK_APP_DRIVER" compare "$RIG_DIR/seeded.xml" || rig_fail "the saved patch is not the seeded one"
}

rig_expect_other_patch()
{
  local status=0
  "$VELUNK_APP_DRIVER" compare "$RIG_DIR/seeded.xml" >"$RIG_DIR/compare.txt" || status=$?
  [ "$status" -eq 1 ] || rig_fail "the saved patch is still the seeded one (or unreadable)"
}

# Every test ends with this: a script that stops early without it fails.
rig_pass()
{
  rig_passed=1
  rig_note "passed"
}

rig_end()
{
  local status=$?
  [ "$rig_passed" = 1 ] || [ "$status" -ne 0 ] || status=1

  if [ -n "$RIG_APP_PID" ] && kill -0 "$RIG_APP_PID" 2>/dev/null; then
    [ -n "${DISPLAY:-}" ] && rig_screenshot failure
    kill "$RIG_APP_PID" 2>/dev/null || true
    wait "$RIG_APP_PID" 2>/dev/null || true
  fi
  if [ -n "$RIG_XVFB_PID" ]; then
    kill "$RIG_XVFB_PID" 2>/dev/null || true
    wait "$RIG_XVFB_PID" 2>/dev/null || true
  fi

  if [ "$status" -eq 0 ]; then
    rm -rf "$RIG_DIR"
  else
    echo "kept $RIG_DIR for a look" >&2
    [ -f "$RIG_DIR/app.log" ] && tail -n 20 "$RIG_DIR/app.log" >&2
  fi
  exit "$status"
}
