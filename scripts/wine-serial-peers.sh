#!/bin/sh
# Starts and stops the serial peers of the tests under Wine: COM ports of the Wine prefix that are
# symbolic links in its dosdevices folder to pseudo-terminals.
#
#   wine-serial-peers.sh start STATE_DIR PREFIX WINE_RUN SIMULATOR
#   wine-serial-peers.sh stop  STATE_DIR PREFIX
#
# The peers:
#   COM7, COM8  the two ends of a socat pseudo-terminal pair: a test holds both ends
#   COM9        the module simulator, firmware revision 1.12, staying until stopped
#   COM10       the module simulator, silent, hanging up 300 ms after a program first opens it (once)
# STATE_DIR keeps the peers' process ids, links and logs; only the processes recorded there are stopped.
set -u

usage() {
    echo "usage: $0 start STATE_DIR PREFIX WINE_RUN SIMULATOR | stop STATE_DIR PREFIX" >&2
    exit 2
}

PEER_PORTS="com7 com8 com9 com10"

# The peers' start and stop, shared with the Wine test scripts.
. "$(dirname "$0")/../tests/win32/simulator-ports.sh"

stop_peers() {
    state=$1 prefix=$2
    for name in socat sim hangup; do
        stop_peer "$state" "$name"
    done
    for port in $PEER_PORTS; do
        unlink_port "$prefix" "$port"
    done
}

start_peers() {
    state=$1 prefix=$2 winerun=$3 simulator=$4
    command -v socat >/dev/null || { echo "$0: socat is not installed" >&2; return 1; }
    [ -x "$simulator" ] || { echo "$0: no simulator at $simulator" >&2; return 1; }
    mkdir -p "$state"
    stop_peers "$state" "$prefix" # what an interrupted run left behind
    "$winerun" true || return 1   # creates the prefix on first use
    # A port override in the prefix's registry (HKLM\Software\Wine\Ports) would relink a port to
    # its own device whenever the Wine server starts: drop any for the peers' ports. (From the state
    # folder, so that no regedit.exe of the current folder runs instead.)
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n"COM7"=-\n"COM8"=-\n"COM9"=-\n"COM10"=-\n' \
        >"$state/ports.reg"
    (cd "$state" && "$winerun" wine regedit /S ports.reg) </dev/null >/dev/null 2>&1

    start_peer "$state" socat socat pty,raw,echo=0,link="$state/pair-a" pty,raw,echo=0,link="$state/pair-b"
    start_peer "$state" sim "$simulator" --linger-ms 0 --link "$state/sim"
    start_peer "$state" hangup "$simulator" --silent --hangup-after-ms 300 --linger-ms 0 --link "$state/hangup"

    for link in pair-a pair-b sim hangup; do
        wait_for_link "$state/$link" || return 1
    done
    link_port "$prefix" com7 "$state/pair-a" &&
        link_port "$prefix" com8 "$state/pair-b" &&
        link_port "$prefix" com9 "$state/sim" &&
        link_port "$prefix" com10 "$state/hangup"
}

case "${1:-}" in
    start)
        [ $# -eq 5 ] || usage
        if ! start_peers "$2" "$3" "$4" "$5"; then
            stop_peers "$2" "$3"
            exit 1
        fi
        ;;
    stop)
        [ $# -eq 3 ] || usage
        stop_peers "$2" "$3"
        ;;
    *) usage ;;
esac
