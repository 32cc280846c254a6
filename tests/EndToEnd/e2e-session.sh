# Sourced by the end-to-end scripts that run the program on a real desktop: they run as a user of
# their own (the desktops refuse root, or behave otherwise for it), each in a folder of its own
# with private buses, a private PulseAudio with two outputs, and screenshots on failure.
#
# A script calls `e2eBegin NAME "$@"` first. Its arguments are PROGRAM ARTIFACTS [HELPER...];
# it then has `program`, `helpers` (an array), `work` and `artifacts`, and runs as that user,
# with the program and helpers copied where the user can surely reach them.

testUser=echomesh-e2e
pids=()

e2eBegin() {
    local name=$1
    shift
    if [[ ${1:-} == --inner ]]; then
        inner=true
        work=$2
        program=$3
        helpers=("${@:4}")
        artifacts=$work
    else
        inner=false
        program=$(realpath "$1")
        artifacts=$2
        helpers=()
        local helper
        for helper in "${@:3}"; do
            helpers+=("$(realpath "$helper")")
        done
    fi
    if ! $inner && [[ $(id -u) -eq 0 ]]; then
        e2eRunAsTestUser "$name"
    fi
    if ! $inner; then
        work=$(mktemp -d "/tmp/echomesh-$name.XXXXXX")
        mkdir -p "$artifacts"
    fi
    trap e2eCleanup EXIT

    # In English, whatever the machine speaks: the checks read the program's words.
    export LANGUAGE=en LC_ALL=C.UTF-8
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
    export XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/echomesh" "$XDG_STATE_HOME" "$XDG_DATA_HOME" \
        "$XDG_CACHE_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM QT_IM_MODULE ECHOMESH_PANEL \
        XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XAUTHORITY
}

# Runs the calling script again as the test user, on copies in a folder of its own, brings its
# screenshots and logs back, and exits with its status.
e2eRunAsTestUser() {
    local name=$1
    local here
    here=$(dirname "$(realpath "$0")")
    id "$testUser" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$testUser"
    work=$(mktemp -d "/tmp/echomesh-$name.XXXXXX")
    chmod 755 "$work"
    cp "$program" "${helpers[@]}" "$(realpath "$0")" "$work/"
    cp "${BASH_SOURCE[0]}" "$work/"
    local copies=()
    local helper
    for helper in "${helpers[@]}"; do
        copies+=("$work/$(basename "$helper")")
    done
    # The sanitizer's suppressions too, named by their copy.
    local lsanOptions=${LSAN_OPTIONS:-}
    if [[ $lsanOptions =~ suppressions=([^:]+) ]]; then
        cp "${BASH_REMATCH[1]}" "$work/leaks.supp"
        lsanOptions=${lsanOptions/${BASH_REMATCH[1]}/$work/leaks.supp}
    fi
    chown -R "$testUser:" "$work"
    # XWayland makes its socket there, as whichever user runs it.
    mkdir -p /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
    mkdir -p "$artifacts"
    local status=0
    runuser -u "$testUser" -- env -i PATH="$PATH" LSAN_OPTIONS="$lsanOptions" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        "$work/$(basename "$0")" --inner "$work" "$work/$(basename "$program")" "${copies[@]}" ||
        status=$?
    # The user is the tests' own: whatever the desktop started and left behind goes with it.
    pkill -KILL -u "$testUser" 2>/dev/null || true
    cp "$work"/*.png "$work"/*.log "$artifacts/" 2>/dev/null || true
    rm -rf "$work"
    exit $status
}

e2eCleanup() {
    local index
    for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
        kill "${pids[index]}" 2>/dev/null || true
    done
    # What has not ended five seconds later (a shell busy shutting down) is killed.
    local _
    for _ in $(seq 50); do
        e2eAnyAlive || break
        sleep 0.1
    done
    for index in "${!pids[@]}"; do
        if kill -0 "${pids[index]}" 2>/dev/null; then
            echo "still running five seconds after it was asked to end, killed:" \
                "$(ps -o args= -p "${pids[index]}")" >&2
            kill -KILL "${pids[index]}" 2>/dev/null || true
        fi
    done
    wait 2>/dev/null || true
    if ! $inner; then
        cp "$work"/*.png "$work"/*.log "$artifacts/" 2>/dev/null || true
        rm -rf "$work"
    fi
}

e2eAnyAlive() {
    local pid
    for pid in "${pids[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            return 0
        fi
    done
    return 1
}

# Says what failed, with a screenshot where the script defines `screenshot FILE`, and the end of
# every log.
fail() {
    echo "FAILED: $*" >&2
    if declare -F screenshot >/dev/null; then
        screenshot "$work/failure.png" 2>/dev/null || true
    fi
    local log
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

# Polls a condition for up to SECONDS.
waitUpTo() {
    local seconds=$1
    shift
    local _
    for _ in $(seq $((seconds * 10))); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

waitFor() { waitUpTo 10 "$@"; }

# A private session bus.
e2eSessionBus() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        >"$work/dbus.log" 2>&1 &
    pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    waitFor test -S "$XDG_RUNTIME_DIR/bus" || fail "the session bus did not start"
}

# A private system bus with a stand-in for logind, which the desktops' shells need.
e2eSystemBusWithLogind() {
    dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile \
        --address="unix:path=$XDG_RUNTIME_DIR/system_bus_socket" >"$work/system-bus.log" 2>&1 &
    pids+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus_socket"
    waitFor test -S "$XDG_RUNTIME_DIR/system_bus_socket" || fail "the system bus did not start"
    /usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
    pids+=($!)
    waitFor busHas --system org.freedesktop.login1 || fail "the logind stand-in did not start"
}

# Whether a name is owned on the bus: busHas --session|--system NAME.
busHas() {
    dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q "boolean true"
}

# A private PulseAudio with two outputs, both ticked, and the program's settings: SETTINGS, or
# by default those of a first start, with the welcome still to be confirmed.
e2eSoundServer() {
    local settings=${1:-'{"selectedUIDs": ["speakers", "headphones"]}'}
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=stderr --log-level=warning \
        -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
        -L "module-null-sink sink_name=headphones sink_properties=device.description=Headphones" \
        >"$work/pulseaudio.log" 2>&1 &
    pids+=($!)
    waitFor timeout 2 pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
    echo "$settings" >"$XDG_CONFIG_HOME/echomesh/settings.json"
}

# Whether the bar's watcher lists the item of the program whose pid is $1.
registered() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -q "StatusNotifierItem-$1-"
}

# The program's panel on XWayland: "X Y WIDTH HEIGHT", or nothing while none shows.
x11Panel() {
    xdotool search --onlyvisible --name '^Echomesh$' getwindowgeometry --shell 2>/dev/null |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2}
                 END{if (w) print x, y, w, h}'
}
x11PanelShown() { [[ -n $(x11Panel) ]]; }
# Out of task lists and window switchers: every window of the panel's is one the window manager
# does not manage.
x11PanelUnmanaged() {
    local window
    for window in $(xdotool search --onlyvisible --name '^Echomesh'); do
        xwininfo -id "$window" | grep -q "Override Redirect State: yes" || return 1
    done
}
x11PanelHidden() { [[ -z $(x11Panel) ]]; }

mixed() { pactl list short modules | grep -q module-combine-sink; }
mixIsDefault() { pactl get-default-sink | grep -q '^com\.echomesh\.multioutput\.'; }
sharing() { "$program" --status | grep -q '^Sharing: on$'; }
notSharing() { "$program" --status | grep -q '^Sharing: off$'; }

# Where the welcome's "Allow" button is in a screenshot of the panel at X Y WIDTH HEIGHT: the
# middle of the button's blue, "X Y", or nothing where it is not inside the panel.
allowButtonIn() {
    /usr/bin/python3 - "$@" <<'PYTHON'
import sys
from PIL import Image
path, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
image = Image.open(path).convert("RGB").crop((x, y, x + width, y + height))
blue = [(px, py) for py in range(image.height) for px in range(image.width)
        for r, g, b in [image.getpixel((px, py))] if b > 200 and r < 60 and 90 < g < 160]
# Below the welcome's blue tile (the upper third): the button.
button = [(px, py) for px, py in blue if py > height / 2]
if len(button) > 400:
    xs = sorted(px for px, _ in button)
    ys = sorted(py for _, py in button)
    print(x + xs[len(xs) // 2], y + ys[len(ys) // 2])
PYTHON
}

# The middle of the leftmost thing that changed between two screenshots within X0 Y0 X1 Y1 (a
# bar's tray, where an icon came and those right of it may have moved), or nothing.
leftmostChange() {
    /usr/bin/python3 - "$@" <<'PYTHON'
import sys
from PIL import Image, ImageChops
before, after = (Image.open(path).convert("RGB") for path in sys.argv[1:3])
left, top, right, bottom = map(int, sys.argv[3:7])
change = ImageChops.difference(before, after).crop((left, top, right, bottom)).convert("L")
columns = [x for x in range(change.width)
           if any(change.getpixel((x, y)) > 40 for y in range(change.height))]
if columns:
    end = columns[0]
    while end + 1 in columns or end + 2 in columns:
        end += 1 if end + 1 in columns else 2
    print(left + (columns[0] + end) // 2)
PYTHON
}
