# The copy tests' FTP server for the Wine test scripts (sourced). The server runs on the host; a
# program under Wine reaches it at 127.0.0.1:$FTP_PORT.
#   start_ftp_server ROOT [OPTIONS...]   starts it over ROOT and sets FTP_PORT; status 1 when it does not come up
#   stop_ftp_server                      stops the one started last (safe when none runs)
# Debian's own python3: it is the one with the FTP library.
FTP_PYTHON=/usr/bin/python3
FTP_SERVER_SCRIPT="$(cd "$(dirname "$0")/../../support" 2>/dev/null && pwd)/ftp_server.py"
FTP_PID=
FTP_PORT=

start_ftp_server() {
    stop_ftp_server
    ftp_out=$(mktemp)
    "$FTP_PYTHON" "$FTP_SERVER_SCRIPT" "$@" >"$ftp_out" 2>&1 &
    FTP_PID=$!
    # Its first line, once it listens, is the port.
    for _ in $(seq 100); do
        FTP_PORT=$(head -n 1 "$ftp_out" | grep -E '^[0-9]+$')
        [ -n "$FTP_PORT" ] && break
        kill -0 "$FTP_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$FTP_PORT" ]; then
        echo "the FTP server did not start:" >&2
        cat "$ftp_out" >&2
        rm -f "$ftp_out"
        return 1
    fi
    rm -f "$ftp_out"
    return 0
}

stop_ftp_server() {
    if [ -n "$FTP_PID" ]; then
        kill "$FTP_PID" 2>/dev/null
        wait "$FTP_PID" 2>/dev/null
    fi
    FTP_PID=
}
