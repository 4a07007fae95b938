#!/bin/sh
# Runs the copy dialog's window tests (a Windows test program) under Wine against the copy tests' FTP
# server on the host, one server for each way a server behaves:
#   plain     serves its folder as it is
#   slow      sends 20 000 bytes a second, so that a transfer lasts long enough to be cancelled
#   refusing  refuses every login
#   dropping  cuts both connections after 40 000 bytes of a transfer
#   vanishing lists qmcu0113.hex but answers 550 when it is fetched, as for a file removed since the listing
#   closed    nothing listens on its port
# Each serves STATE/NAME (the program writes MT6402/firmware there); the program learns the state folder
# from MT_FTP_STATE (a Windows path) and each port from MT_FTP_PORT_NAME. The servers stop on exit.
#
#   ftp-dialog-under-wine.sh WINE_RUN TEST_PROGRAM STATE_DIR [gtest arguments...]
set -u
[ $# -ge 3 ] || { echo "usage: $0 WINE_RUN TEST_PROGRAM STATE_DIR [gtest arguments...]" >&2; exit 2; }
WINE_RUN=$1 PROGRAM=$2 STATE=$3
shift 3

. "$(dirname "$0")/../ftp-server.sh"

# The servers run side by side: each one's process is kept here, not left to the next start to stop.
SERVER_PIDS=
stop_servers() {
    for pid in $SERVER_PIDS; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    SERVER_PIDS=
}

# start_server NAME [SERVER OPTIONS]: the server over $STATE/NAME; its port in $FTP_PORT.
start_server() {
    name=$1
    shift
    rm -rf "$STATE/$name"
    mkdir -p "$STATE/$name/MT6402/firmware"
    start_ftp_server "$STATE/$name" "$@" || return 1
    SERVER_PIDS="$SERVER_PIDS $FTP_PID"
    FTP_PID=
}

mkdir -p "$STATE"
trap stop_servers EXIT
start_server plain || exit 1
MT_FTP_PORT_PLAIN=$FTP_PORT
start_server slow --slow 20000 || exit 1
MT_FTP_PORT_SLOW=$FTP_PORT
start_server refusing --refuse-login || exit 1
MT_FTP_PORT_REFUSING=$FTP_PORT
start_server dropping --drop-after 40000 || exit 1
MT_FTP_PORT_DROPPING=$FTP_PORT
start_server vanishing --vanishing qmcu0113.hex || exit 1
MT_FTP_PORT_VANISHING=$FTP_PORT
# A port that was free a moment ago: nothing answers there.
MT_FTP_PORT_CLOSED=$("$FTP_PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MT_FTP_PORT_PLAIN MT_FTP_PORT_SLOW MT_FTP_PORT_REFUSING MT_FTP_PORT_DROPPING MT_FTP_PORT_VANISHING \
    MT_FTP_PORT_CLOSED
"$WINE_RUN" true || exit 1

# Files rather than pipes for the program's output: a Wine server started on the way must not hold
# our output open.
MT_FTP_STATE="Z:$(echo "$STATE" | tr / '\\')" "$WINE_RUN" "$PROGRAM" "$@" </dev/null >"$STATE/program.out" 2>&1
status=$?
tr -d '\r' <"$STATE/program.out"
exit $status
