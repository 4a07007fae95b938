#!/bin/sh
# mt6402util.exe's `fetch` under Wine, through the WinINet client, against the copy tests' FTP server on
# the host: what is copied and checked, what each fault gives, and that the folder then holds exactly
# what it should (names and bytes, no temporary file).
#
#   fetch-under-wine.sh WINE_RUN TOOL STATE_DIR
set -u
[ $# -eq 3 ] || { echo "usage: $0 WINE_RUN TOOL STATE_DIR" >&2; exit 2; }
WINE_RUN=$1 TOOL=$2 STATE=$3
SETTINGS='Software\MT6402 Utility Tests\fetch'
STAMP='[0-9][0-9]:[0-9][0-9]:[0-9][0-9] '
GOOD_HEX=':020800001234B0\r\n:00000001FF\r\n'
DAMAGED_HEX=':0208000012\r\n'

. "$(dirname "$0")/../ftp-server.sh"

SERVED="$STATE/server/MT6402/firmware"
LOCAL="$STATE/firmware"
# The folder as the Windows tool names it: the host's root is drive Z:.
LOCAL_WINDOWS="Z:$(echo "$LOCAL" | tr / '\\')"

. "$(dirname "$0")/../tool-checks.sh"
fail_details() {
    echo "--- folder:"
    ls -la "$LOCAL"
}

# fresh: empty server and local folders.
fresh() {
    rm -rf "$STATE/server" "$LOCAL"
    mkdir -p "$SERVED" "$LOCAL"
}

# fetch [SERVER]: the tool against the running server (or SERVER); output in $STATE/out, $STATE/err.
fetch() {
    run_tool fetch --folder "$LOCAL_WINDOWS" --server "${1:-127.0.0.1:$FTP_PORT}"
}

# expect_folder CASE NAME...: the local folder holds exactly these names.
expect_folder() {
    case_name=$1
    shift
    want=$(printf '%s\n' "$@" | sort)
    have=$(ls -A "$LOCAL" | sort)
    [ "$want" = "$have" ] || fail "$case_name: the folder holds '$(echo $have)', expected '$(echo $want)'"
}
# expect_bytes CASE NAME FORMAT: the local file holds the bytes of printf FORMAT.
expect_bytes() {
    printf "$3" | cmp -s - "$LOCAL/$2" || fail "$1: $2 does not hold what the server has"
}

mkdir -p "$STATE"
trap stop_ftp_server EXIT
"$WINE_RUN" true || exit 1

case="the notes and the newer firmware"
fresh
printf "$GOOD_HEX" >"$SERVED/qmcu0111.hex"
printf "$GOOD_HEX" >"$SERVED/qmcu0113.hex"
printf '{\\rtf1 notes}' >"$SERVED/mt6402fwnotes.rtf"
printf 'local' >"$LOCAL/qmcu0112.hex"
start_ftp_server "$STATE/server" || exit 1
fetch
expect_status "$case" 0
expect_line "$case" out "${STAMP}Opening connection to 127\.0\.0\.1"
expect_line "$case" out "${STAMP}.*qmcu0113\.hex verification succeeded"
expect_line "$case" out "${STAMP}Copied 2 files from Norvanta to .*"
expect_folder "$case" qmcu0112.hex qmcu0113.hex mt6402fwnotes.rtf
expect_bytes "$case" qmcu0113.hex "$GOOD_HEX"
expect_bytes "$case" mt6402fwnotes.rtf '{\\rtf1 notes}'
expect_bytes "$case" qmcu0112.hex 'local'

case="nothing newer"
fetch
expect_status "$case" 0
expect_no_line "$case" out "${STAMP}Copied .*"
expect_folder "$case" qmcu0112.hex qmcu0113.hex mt6402fwnotes.rtf

case="a damaged firmware file"
fresh
printf "$DAMAGED_HEX" >"$SERVED/qmcu0113.hex"
printf 'old notes' >"$LOCAL/mt6402fwnotes.rtf"
start_ftp_server "$STATE/server" || exit 1
fetch
expect_status "$case" 1
[ "$(grep -c 'Verification of firmware file .*qmcu0113\.hex failed' "$STATE/out")" -eq 3 ] ||
    fail "$case: not three failed checks"
expect_line "$case" out "${STAMP}Unable to copy file qmcu0113\.hex"
expect_folder "$case" mt6402fwnotes.rtf

case="the login refused"
fresh
printf "$GOOD_HEX" >"$SERVED/qmcu0113.hex"
start_ftp_server "$STATE/server" --refuse-login || exit 1
fetch
expect_status "$case" 1
expect_line "$case" out "${STAMP}InternetConnect completed with error 0x[0-9A-F]{8}: .*"
expect_folder "$case"

case="the server folder missing"
rm -rf "$STATE/server/MT6402"
start_ftp_server "$STATE/server" || exit 1
fetch
expect_status "$case" 1
expect_line "$case" out "${STAMP}FtpSetCurrentDirectory completed with error 0x00002EE3: .*"
expect_folder "$case"

case="the connection dropped mid-transfer"
fresh
head -c 200000 /dev/zero | tr '\0' 'x' >"$SERVED/mt6402fwnotes.rtf"
start_ftp_server "$STATE/server" --drop-after 50000 || exit 1
fetch
expect_status "$case" 1
expect_line "$case" out "${STAMP}FtpGetFile completed with error 0x[0-9A-F]{8}: .*"
expect_folder "$case"

case="a listed file that is gone"
fresh
printf "$GOOD_HEX" >"$SERVED/qmcu0113.hex"
start_ftp_server "$STATE/server" --vanishing qmcu0113.hex || exit 1
fetch
expect_status "$case" 1
expect_line "$case" out "${STAMP}FtpGetFile completed with error 0x00002EE3: .*"
# The server's own answer follows the error's text.
expect_line "$case" out "InternetGetLastResponseInfo returns 0x[0-9A-F]{8} 550 .*"
expect_folder "$case"

case="the server down"
stop_ftp_server
fetch "127.0.0.1:$FTP_PORT"
expect_status "$case" 1
expect_line "$case" out "${STAMP}InternetConnect completed with error 0x[0-9A-F]{8}: .*"
expect_folder "$case"

report_checks
