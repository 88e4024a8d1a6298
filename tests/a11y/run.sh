#!/usr/bin/env bash
# Runs the accessibility walk (walk.py) over the reader on a virtual screen with its own
# session bus and accessibility bus. Usage: run.sh PESTREL_BINARY
# Exits 77 (ctest's skip) only when the virtual screen, the accessibility bus or the Python
# bindings are not installed.
set -u
program=${1:?usage: run.sh PESTREL_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, which has the bindings (a Python of its own first on PATH may not).
python=${PESTREL_A11Y_PYTHON:-/usr/bin/python3}
launcher=/usr/libexec/at-spi-bus-launcher

missing=()
command -v Xvfb >/dev/null || missing+=("Xvfb (xvfb)")
command -v dbus-run-session >/dev/null || missing+=("dbus-run-session (dbus-daemon)")
[ -x "$launcher" ] || missing+=("$launcher (at-spi2-core)")
"$python" -c 'import pyatspi' 2>/dev/null || missing+=("pyatspi for $python (python3-pyatspi)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the accessibility test needs: ${missing[*]}" >&2
  exit 77
fi

# Everything below runs inside a session bus of its own, torn down with it.
if [ -z "${PESTREL_A11Y_IN_SESSION:-}" ]; then
  export PESTREL_A11Y_IN_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: the first number without a lock file.
display=90
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display}" ] && break
  sleep 0.1
done

mkdir -p "$work/runtime" "$work/config" "$work/data" "$work/home"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export HOME=$work/home
"$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
export NO_AT_BRIDGE=0
"$python" "${PESTREL_A11Y_SCRIPT:-$here/walk.py}" "$program"
