# What the scripts that run mt6402util.exe under Wine share: the tool run with its output in files, and
# the checks of what it printed. The caller sets WINE_RUN, TOOL, SETTINGS and STATE before it sources this,
# and may define fail_details to show more (a folder, say) when a check fails; it ends with report_checks.
failures=0

# run_tool ARGS...: runs the tool; its output (without CRs) lands in $STATE/out and $STATE/err, its status in
# $status. Files rather than pipes: a Wine server started on the way must not hold our output open. Its
# standard input is $STATE/in when `typed` has written one (for that run only), else empty.
run_tool() {
    input=/dev/null
    [ -f "$STATE/in" ] && input="$STATE/in"
    "$WINE_RUN" "$TOOL" --settings "$SETTINGS" "$@" <"$input" >"$STATE/out.raw" 2>"$STATE/err.raw"
    status=$?
    rm -f "$STATE/in"
    tr -d '\r' <"$STATE/out.raw" >"$STATE/out"
    tr -d '\r' <"$STATE/err.raw" >"$STATE/err"
}

# typed TEXT: the next run of the tool reads TEXT (printf escapes) on its standard input.
typed() { printf "$1" >"$STATE/in"; }

fail() {
    echo "FAILED: $1" >&2
    echo "--- output:" >&2
    cat "$STATE/out" >&2
    echo "--- errors:" >&2
    cat "$STATE/err" >&2
    if command -v fail_details >/dev/null 2>&1; then
        fail_details >&2
    fi
    failures=$((failures + 1))
}

# expect_... CASE [STREAM] ...: STREAM is out or err; a pattern is an extended regular expression for a whole line.
expect_status() { [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2"; }
expect_line() { grep -Eq "^$3\$" "$STATE/$2" || fail "$1: no line matching '$3' in standard $2"; }
expect_no_line() { ! grep -Eq "^$3\$" "$STATE/$2" || fail "$1: a line matching '$3' in standard $2"; }
expect_count() { [ "$(grep -Ec "^$3\$" "$STATE/$2")" -eq "$4" ] || fail "$1: not $4 lines matching '$3' in standard $2"; }
expect_last_line() { tail -n 1 "$STATE/out" | grep -Eq "^$2\$" || fail "$1: the last line does not match '$2'"; }
expect_output() { [ "$(cat "$STATE/out")" = "$2" ] || fail "$1: standard output is not '$2'"; }

# The script's end: its exit status says whether every check passed.
report_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
