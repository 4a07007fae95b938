#!/bin/bash
# Checks the release packages that `make package` made: the Windows zip's files and their stripping, the
# Debian package's files, the program in it, and that its manual page and completion know every command
# and option the program's own help names.
#
#   check-packages.sh PACKAGE_DIR VERSION
#
# One PASS or FAIL line per check; exit status 0 when every check passed.
set -u
[ $# -eq 2 ] || { echo "usage: $0 PACKAGE_DIR VERSION" >&2; exit 2; }
DIR=$(realpath "$1") VERSION=$2
ZIP_NAME=MT6402Utility-$VERSION-win64
DEB_NAME=mt6402util_${VERSION}_amd64.deb
LARGEST_EXE=$((4 * 1024 * 1024)) # with debugging information the program is more than twice that
failures=0

pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# expect DESCRIPTION COMMAND...: PASS when the command succeeds.
expect() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
# same_lists DESCRIPTION EXPECTED ACTUAL: both newline-separated, order ignored.
same_lists() {
    if [ "$(sort <<<"$2")" = "$(sort <<<"$3")" ]; then
        pass "$1"
    else
        fail "$1"
        diff <(sort <<<"$2") <(sort <<<"$3") | sed -n 's/^</  missing:/p; s/^>/  unexpected:/p'
    fi
}
# no_debug_sections OBJDUMP FILE: no .debug_* section is left (stripping removes them with the symbols).
no_debug_sections() { ! "$1" -h "$2" | grep -q ' \.debug_'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows zip: exactly its five files in one folder, both programs stripped.
zip=$DIR/$ZIP_NAME.zip
if [ -f "$zip" ]; then
    pass "zip $ZIP_NAME.zip is there ($(stat -c %s "$zip") bytes)"
    expected=$(printf "$ZIP_NAME/%s\n" MT6402Utility.exe MT6402Utility.chm mt6402util.exe License.txt ReadMe.txt)
    same_lists "zip holds the program, its help, the tool, the licence and the read-me" \
        "$expected" "$(cmake -E tar tf "$zip" | grep -v '/$')"
    mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip")
    for exe in MT6402Utility.exe mt6402util.exe; do
        file=$work/zip/$ZIP_NAME/$exe
        size=$(stat -c %s "$file" 2>/dev/null || echo "$LARGEST_EXE")
        expect "$exe is under 4 MB ($size bytes)" test "$size" -lt "$LARGEST_EXE"
        expect "$exe has no debugging information" no_debug_sections x86_64-w64-mingw32-objdump "$file"
    done
    chm=$work/zip/$ZIP_NAME/MT6402Utility.chm
    expect "MT6402Utility.chm is a compiled help file" test "$(head -c 4 "$chm" 2>/dev/null)" = ITSF
    expect "License.txt has Windows line ends" grep -q $'\r$' "$work/zip/$ZIP_NAME/License.txt"
else
    fail "zip $ZIP_NAME.zip is there"
fi

# The Debian package: its files, its fields, and the program in it.
deb=$DIR/$DEB_NAME
if [ -f "$deb" ]; then
    pass "Debian package $DEB_NAME is there ($(stat -c %s "$deb") bytes)"
    expected=$(printf '%s\n' ./usr/bin/mt6402util ./usr/share/man/man1/mt6402util.1.gz \
        ./usr/share/bash-completion/completions/mt6402util ./usr/share/doc/mt6402util/copyright)
    same_lists "package holds the program, its manual page, its completion and the copyright file" \
        "$expected" "$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}')"
    expect "package is mt6402util $VERSION for amd64" \
        test "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = \
        "Package: mt6402util Version: $VERSION Architecture: amd64 "
    expect "package depends on the C library (found by dpkg-shlibdeps)" \
        grep -Eq '(^|, )libc6( |,|$)' <<<"$(dpkg-deb -f "$deb" Depends)"

    dpkg-deb -x "$deb" "$work/deb"
    tool=$work/deb/usr/bin/mt6402util
    output=$("$tool" --version 2>&1)
    status=$?
    expect "mt6402util --version from the package says \"mt6402util (Norvanta MT6402 Utility) $VERSION\"" \
        test "$status:$output" = "0:mt6402util (Norvanta MT6402 Utility) $VERSION"
    expect "mt6402util in the package has no debugging information" no_debug_sections objdump "$tool"

    page=$work/mt6402util.1
    gzip -dc "$work/deb/usr/share/man/man1/mt6402util.1.gz" >"$page"
    expect "the manual page renders without a warning" \
        test -z "$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    expect "the manual page is of version $VERSION" grep -q "^\.TH MT6402UTIL 1 .*\"mt6402util $VERSION\"" "$page"

    completion=$work/deb/usr/share/bash-completion/completions/mt6402util
    # offered WORD...: what the completion offers for the last word of the command line "mt6402util WORD...".
    offered() {
        bash -c 'source "$1"; shift; COMP_WORDS=(mt6402util "$@"); COMP_CWORD=$#; _mt6402util
                 printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" 2>/dev/null
    }
    # Every command of the program's help, and every option of each command's own help, is in the
    # manual page and offered by the completion.
    # section COMMAND: the manual page's sections on COMMAND ("settings" has two); "" for the global options.
    section() {
        awk -v command="$1" '/^\.S[HS] / { inside = command == "" ? $0 ~ /^\.SH "?GLOBAL OPTIONS/ \
                                                       : index($0, ".SS \"" command " ") == 1 ||
                                                         index($0, ".SS \"" command "\"") == 1 } inside' "$page"
    }
    # described COMMAND OPTION: the command's section has a paragraph headed by the option (".B \-\-trace").
    described() { section "$1" | grep -qE "^\.B[IR]? ${2//-/\\\\-}( |$)"; }
    options_of() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
    commands=$("$tool" --help | sed -nE 's/^  ([a-z]+)( .*)?$/\1/p' | sort -u)
    missing="" checked=0
    for option in $("$tool" --help | sed -n '/^Options:/,$p' | options_of); do
        checked=$((checked + 1))
        described "" "$option" || missing+=" $option (manual page)"
        grep -qx -- "$option" <<<"$(offered --)" || missing+=" $option (completion)"
    done
    for command in $commands; do
        [ -n "$(section "$command")" ] || missing+=" $command (manual page)"
        grep -qx "$command" <<<"$(offered "")" || missing+=" $command (completion)"
        for option in $("$tool" "$command" --help | options_of); do
            checked=$((checked + 1))
            described "$command" "$option" || missing+=" $command $option (manual page)"
            grep -qx -- "$option" <<<"$(offered "$command" --)" || missing+=" $command $option (completion)"
        done
    done
    expect "manual page and completion know the $(wc -w <<<"$commands") commands and $checked options of the help${missing:+; missing:$missing}" \
        test -n "$commands" -a -z "$missing"
else
    fail "Debian package $DEB_NAME is there"
fi

if [ "$failures" -ne 0 ]; then
    echo "Packages: $failures check(s) FAILED"
    exit 1
fi
echo "Packages: every check passed"
