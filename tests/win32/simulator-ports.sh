# Sourced by the Wine test scripts and by scripts/wine-serial-peers.sh: serial peers (module
# simulators built for the host, socat pairs) behind COM ports of a Wine prefix, each port a link in
# the prefix's dosdevices folder to its peer's pseudo-terminal. A peer's process id is recorded in a
# state folder: only recorded processes are stopped, and only links to pseudo-terminals removed.

# start_peer STATE NAME COMMAND...: runs COMMAND in the background with its output in STATE/NAME.out
# and STATE/NAME.log (files, so that no peer keeps the caller's output open), its id in STATE/NAME.pid.
start_peer() {
    peer_state=$1 peer_name=$2
    shift 2
    "$@" </dev/null >"$peer_state/$peer_name.out" 2>"$peer_state/$peer_name.log" &
    echo $! >"$peer_state/$peer_name.pid"
}

# stop_peer STATE NAME: ends the process recorded as NAME, if there is one.
stop_peer() {
    if [ -f "$1/$2.pid" ]; then
        kill "$(cat "$1/$2.pid")" 2>/dev/null
        rm -f "$1/$2.pid"
    fi
}

# wait_for_link LINK: waits up to 5 s for the link that a peer makes to its pseudo-terminal.
wait_for_link() {
    tries=0
    while [ ! -L "$1" ] || [ ! -e "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "no pseudo-terminal appeared at $1" >&2
            return 1
        fi
        sleep 0.05
    done
}

# link_port PREFIX PORT LINK: PORT (com7 ...) of the prefix leads to the pseudo-terminal behind LINK.
link_port() {
    mkdir -p "$1/dosdevices" && ln -sfn "$(readlink -f "$3")" "$1/dosdevices/$2"
}

# unlink_port PREFIX PORT: removes the port's link if it leads to a pseudo-terminal (only those are ours).
unlink_port() {
    case "$(readlink "$1/dosdevices/$2" 2>/dev/null)" in
        /dev/pts/*) rm -f "$1/dosdevices/$2" ;;
    esac
}

# The test scripts' simulators, one per port and named after it. The scripts set STATE (their state
# folder), PREFIX and SIMULATOR, and PORTS (com41 ...) for the stop.

# stop_simulators: ends the simulators recorded in $STATE and removes their links.
stop_simulators() {
    for port in $PORTS; do
        stop_peer "$STATE" "$port"
        unlink_port "$PREFIX" "$port"
    done
}

# start_simulator PORT [SIMULATOR OPTIONS]: the simulator behind PORT, its output in $STATE/PORT.out
# and $STATE/PORT.log; returns once the port is linked.
start_simulator() {
    port=$1
    shift
    start_peer "$STATE" "$port" "$SIMULATOR" --linger-ms 0 --link "$STATE/$port" "$@"
    wait_for_link "$STATE/$port" && link_port "$PREFIX" "$port" "$STATE/$port"
}
