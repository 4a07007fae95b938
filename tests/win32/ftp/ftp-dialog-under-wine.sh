#!/bin/sh
# Runs the copy dialog's window tests (a Windows test program) under Wine against the copy tests' FTP
# server, run by the host's Python, one server for each way a server behaves:
#   plain     serves its folder as it is
#   slow      sends 20 000 bytes a second, so that a transfer lasts long enough to be cancelled
#   refusing  refuses every login
#   dropping  cuts both connections after 40 000 bytes of a transfer
#   closed    nothing listens on its port
# Each serves STATE/NAME (the program writes MT6402/firmware there); the program learns the folder from
# MT_FTP_STATE (a Windows path) and each port from MT_FTP_PORT_NAME. The servers stop on exit.
#
#   ftp-dialog-under-wine.sh WINE_RUN PYTHON FTP_SERVER TEST_PROGRAM STATE_DIR [gtest arguments...]
set -u
[ $# -ge 5 ] || { echo "usage: $0 WINE_RUN PYTHON FTP_SERVER TEST_PROGRAM STATE_DIR [gtest arguments...]" >&2; exit 2; }
WINE_RUN=$1 PYTHON=$2 SERVER=$3 PROGRAM=$4 STATE=$5
shift 5
SERVERS="plain slow refusing dropping"

stop_servers() {
    for name in $SERVERS; do
        [ -f "$STATE/$name.pid" ] && kill "$(cat "$STATE/$name.pid")" 2>/dev/null
        rm -f "$STATE/$name.pid"
    done
}

# start_server NAME [SERVER OPTIONS]: the server over $STATE/NAME; sets PORT once it listens.
start_server() {
    name=$1
    shift
    mkdir -p "$STATE/$name/MT6402/firmware"
    "$PYTHON" "$SERVER" "$STATE/$name" "$@" </dev/null >"$STATE/$name.out" 2>"$STATE/$name.err" &
    echo $! >"$STATE/$name.pid"
    tries=0
    PORT=
    while [ -z "$PORT" ]; do
        tries=$((tries + 1))
        [ "$tries" -gt 200 ] && { echo "the $name server did not start:" >&2; cat "$STATE/$name.err" >&2; return 1; }
        sleep 0.05
        PORT=$(head -n 1 "$STATE/$name.out")
    done
}

mkdir -p "$STATE"
trap stop_servers EXIT
stop_servers
start_server plain || exit 1
MT_FTP_PORT_PLAIN=$PORT
start_server slow --slow 20000 || exit 1
MT_FTP_PORT_SLOW=$PORT
start_server refusing --refuse-login || exit 1
MT_FTP_PORT_REFUSING=$PORT
start_server dropping --drop-after 40000 || exit 1
MT_FTP_PORT_DROPPING=$PORT
# A port that was free a moment ago: nothing answers there.
MT_FTP_PORT_CLOSED=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MT_FTP_PORT_PLAIN MT_FTP_PORT_SLOW MT_FTP_PORT_REFUSING MT_FTP_PORT_DROPPING MT_FTP_PORT_CLOSED
"$WINE_RUN" true || exit 1

# Files rather than pipes for the program's output: a Wine server started on the way must not hold
# our output open.
MT_FTP_STATE="Z:$(echo "$STATE" | tr / '\\')" "$WINE_RUN" "$PROGRAM" "$@" </dev/null >"$STATE/program.out" 2>&1
status=$?
tr -d '\r' <"$STATE/program.out"
exit $status
