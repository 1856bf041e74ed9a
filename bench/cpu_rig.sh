# Shared by the editor CPU scripts (sourced, not run): a scratch folder
# cleaned on exit, a fresh home per case, the case's patch seeded into it,
# and a JACK dummy server and a virtual screen of the case's own.
#
# The sourcing script sets `display` and `driver` first and appends the
# processes it starts to `pids`.

work=$(mktemp -d "${TMPDIR:-/tmp}/velunk-cpu.XXXXXX")
pids=()
rig_cleanup()
{
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap rig_cleanup EXIT
trap 'echo "stopped by a signal" >&2; exit 1' HUP INT TERM

# One line per thread of PID: id, ticks (utime + stime), voluntary and
# involuntary context switches, name (spaces as _).
rig_threads()
{
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s %s %s %s\n' "${task##*/}" \
      "$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat")" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")" \
      "$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status")" \
      "$(tr ' ' _ <"$task/comm")"
  done 2>/dev/null
}

# From two rig_threads snapshots S seconds apart: CASE, the main thread's
# share of one core, the process's, the app's own threads' (the main thread
# and the framework's named threads but its audio device's; the audio
# library's threads keep the process's name), the framework timer thread's
# wake-ups per second and the own threads'.
rig_thread_report()
{
  local case=$1 pid=$2 seconds=$3
  join <(sort "$4") <(sort "$5") | awk -v c="$case" -v pid="$pid" -v s="$seconds" -v hz="$(getconf CLK_TCK)" '
    {
      cpu = ($6 - $2) / hz / s * 100; wakes = ($7 - $3) / s
      total += cpu
      own = ($1 == pid) || ($5 ~ /^JUCE_/ && $5 != "JUCE_ALSA")
      if ($1 == pid) main = cpu
      if (own) { ownCpu += cpu; ownWakes += wakes }
      if ($5 == "JUCE_Timer") timerWakes += wakes
    }
    END { printf "%s main %.1f %% process %.1f %% own %.1f %% timer %.0f/s own %.0f/s\n", c, main, total, ownCpu, timerWakes, ownWakes }'
}

# Minimises window WID (on DISPLAY) as a window manager does: WM_STATE
# iconic, then the window unmapped.
rig_minimise()
{
  DISPLAY=":$display" python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
state = x.XInternAtom(display, b"WM_STATE", 0)
iconic = (ctypes.c_long * 2)(3, 0)
x.XChangeProperty(display, window, state, state, 32, 0, iconic, 2)
x.XUnmapWindow(display, window)
x.XSync(display, 0)
EOF
}

# A fresh home for CASE, its JACK server named after the display.
rig_home()
{
  export HOME=$work/$1
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$HOME/run
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export JACK_DEFAULT_SERVER=velunk$display
}

# The case's patch, FLOW on or off as its name ends (before an -anim, which
# saves it with ANIMATE on), saved where the app reads it: p0-*, p50-*
# (factory program 0 or 50), first-* (the random patch of a first start, a
# new roll each time) or roll-* (the same 24-slot roll every time). Extra
# arguments go to the driver.
rig_seed()
{
  local case=$1 animate=()
  shift
  if [ "${case%-anim}" != "$case" ]; then
    case=${case%-anim}
    animate=(--animate on)
  fi
  local flow=${case#*-}
  set -- "${animate[@]}" "$@"
  case $case in
    p0-*) "$driver" seed --preset 0 --flow "$flow" "$@" ;;
    p50-*) "$driver" seed --preset 50 --flow "$flow" "$@" ;;
    first-*) "$driver" seed --preset 0 --flow "$flow" --first-open "$@" ;;
    roll-*) "$driver" seed --preset 0 --flow "$flow" --roll-24 "$@" ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
  esac
}

# `jackd -d dummy -r 48000 -p 512` and Xvfb at 1920 x 1200 on :display,
# each waited for. The X server keeps what its clients set up when the last
# of them goes (-noreset), as a real display does, rather than starting over.
rig_servers()
{
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$HOME/jackd.log" 2>&1 &
  jack=$!
  Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$HOME/xvfb.log" 2>&1 &
  xvfb=$!
  pids=("$jack" "$xvfb")
  jack_wait -w -t 60 >/dev/null 2>&1 \
    || { cat "$HOME/jackd.log" >&2; echo "the JACK server $JACK_DEFAULT_SERVER did not start" >&2; exit 1; }
  for _ in $(seq 600); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb :$display did not start" >&2; exit 1; }
    sleep 0.1
  done
}

# Gives the virtual screen on :display a refresh rate of HZ, as a real screen
# tells its own: a RandR mode of that rate on its one output, and the work
# area a window manager puts on the root window (the framework asks RandR
# about screens only where it finds one). Without it the framework hears of
# no rate and runs its frame timer at its fallback of 100 Hz. The mode is
# checked from a fresh connection, and made again if the server dropped it.
rig_refresh()
{
  local try
  for try in 1 2 3; do
    rig_randr set "$1"
    [ "$(rig_randr rate)" = "$1" ] && return 0
  done
  echo "could not give :$display a refresh rate of $1 Hz" >&2
  exit 1
}

# `rig_randr set HZ` makes the mode and the work area (on a connection whose
# resources the server keeps after it closes); `rig_randr rate` prints the
# rate of the screen's current mode, rounded, as the framework works it out
# (0 when it tells none).
rig_randr()
{
  DISPLAY=":$display" python3 - "$@" <<'EOF_PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
r = ctypes.CDLL("libXrandr.so.2")
c_ulong, c_uint, c_int, c_void_p = ctypes.c_ulong, ctypes.c_uint, ctypes.c_int, ctypes.c_void_p

class ModeInfo(ctypes.Structure):
    _fields_ = [("id", c_ulong), ("width", c_uint), ("height", c_uint), ("dotClock", c_ulong),
                ("hSyncStart", c_uint), ("hSyncEnd", c_uint), ("hTotal", c_uint), ("hSkew", c_uint),
                ("vSyncStart", c_uint), ("vSyncEnd", c_uint), ("vTotal", c_uint),
                ("name", ctypes.c_char_p), ("nameLength", c_uint), ("modeFlags", c_ulong)]

class Resources(ctypes.Structure):
    _fields_ = [("timestamp", c_ulong), ("configTimestamp", c_ulong),
                ("ncrtc", c_int), ("crtcs", ctypes.POINTER(c_ulong)),
                ("noutput", c_int), ("outputs", ctypes.POINTER(c_ulong)),
                ("nmode", c_int), ("modes", ctypes.POINTER(ModeInfo))]

class Crtc(ctypes.Structure):
    _fields_ = [("timestamp", c_ulong), ("x", c_int), ("y", c_int), ("width", c_uint), ("height", c_uint),
                ("mode", c_ulong)]

x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = c_ulong
x.XDefaultRootWindow.argtypes = [c_void_p]
x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [c_void_p, c_int]
x.XSetCloseDownMode.argtypes = [c_void_p, c_int]
x.XInternAtom.restype = c_ulong
x.XInternAtom.argtypes = [c_void_p, ctypes.c_char_p, c_int]
x.XChangeProperty.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong, c_int, c_int, c_void_p, c_int]
x.XSync.argtypes = [c_void_p, c_int]
r.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
r.XRRGetScreenResources.argtypes = [c_void_p, c_ulong]
r.XRRGetCrtcInfo.restype = ctypes.POINTER(Crtc)
r.XRRGetCrtcInfo.argtypes = [c_void_p, ctypes.POINTER(Resources), c_ulong]
r.XRRCreateMode.restype = c_ulong
r.XRRCreateMode.argtypes = [c_void_p, c_ulong, ctypes.POINTER(ModeInfo)]
r.XRRAddOutputMode.argtypes = [c_void_p, c_ulong, c_ulong]
r.XRRSetCrtcConfig.argtypes = [c_void_p, ctypes.POINTER(Resources), c_ulong, c_ulong, c_int, c_int,
                               c_ulong, ctypes.c_ushort, ctypes.POINTER(c_ulong), c_int]

display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
resources = r.XRRGetScreenResources(display, root).contents

if sys.argv[1] == "rate":
    crtc = r.XRRGetCrtcInfo(display, ctypes.byref(resources), resources.crtcs[0]).contents
    modes = [resources.modes[i] for i in range(resources.nmode)]
    print(next((round(m.dotClock / (m.hTotal * m.vTotal)) for m in modes
                if m.id == crtc.mode and m.hTotal and m.vTotal), 0))
    sys.exit(0)

hz = float(sys.argv[2])
width, height = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
# Reduced blanking around the screen's size; the clock gives the rate.
hTotal, vTotal = width + 160, height + 35
name = b"%dx%d_%g" % (width, height, hz)
info = ModeInfo(0, width, height, int(round(hz * hTotal * vTotal)), width + 48, width + 80, hTotal, 0,
                height + 3, height + 9, vTotal, name, len(name), 0)
x.XSetCloseDownMode(display, 1)  # RetainPermanent
mode = r.XRRCreateMode(display, root, ctypes.byref(info))
output = resources.outputs[0]
r.XRRAddOutputMode(display, output, mode)
outputs = (c_ulong * 1)(output)
r.XRRSetCrtcConfig(display, ctypes.byref(resources), resources.crtcs[0], 0, 0, 0, mode, 1, outputs, 1)
area = (ctypes.c_long * 4)(0, 0, width, height)
workArea = x.XInternAtom(display, b"_NET_WORKAREA", 0)
x.XChangeProperty(display, root, workArea, 6, 32, 0, area, 4)  # XA_CARDINAL, PropModeReplace
x.XSync(display, 0)
EOF_PY
}
