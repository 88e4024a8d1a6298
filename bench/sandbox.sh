# Sourced by startup.sh and memory.sh: the private sandbox every measured run of the reader
# gets, so that no run reads or changes the user's settings, sockets or bases, and a reader
# already running for the user cannot take the runs over.
#
# make_sandbox: makes the folder $work (removed when the script exits) with a private runtime
# folder, a configuration folder and empty base folders of the user and of the system, and
# exports them with the offscreen platform. Sets `isolate` to the command that gives each run
# a network namespace of its own (the reader lets one instance run per user; a private
# namespace gives each run its own), or to nothing where there is none.
make_sandbox() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/runtime"
  mkdir "$work/data-home" "$work/data-dirs"
  export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    XDG_DATA_HOME="$work/data-home" XDG_DATA_DIRS="$work/data-dirs"
  isolate=()
  if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
  else
    echo "note: no private network namespace; a reader running already would end the runs" >&2
  fi
}
