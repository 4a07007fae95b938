#!/usr/bin/env python3
"""Turns the licence agreement's RTF into plain text for the packages: SOURCE DESTINATION [--crlf].

Reads the small part of RTF the agreement uses (paragraphs, bold and size changes, indents, tabs,
quotes, bullets, dashes, code-page 1252 escapes) and refuses any other control word or
destination, so a later edit of the agreement cannot lose text here without the build saying so.
Paragraphs are wrapped at 76 columns; a bullet paragraph is indented under its bullet.
"""
import re
import sys
import textwrap
from pathlib import Path

WIDTH = 76

# Control words that only format: they are let be.
FORMATTING = {
    "ansi", "ansicpg", "b", "deff", "deflang", "f", "fi", "fs", "keepn", "li", "pard", "qc", "rtf",
    "sa", "sb", "tx", "uc", "viewkind",
}
# Control words that stand for characters: plain-text equivalents that read the same anywhere.
CHARACTERS = {"ldblquote": '"', "rdblquote": '"', "lquote": "'", "rquote": "'", "bullet": "*",
              "endash": "-", "emdash": "--", "tab": "\t"}
# Groups whose text is not part of the document.
SKIPPED_DESTINATIONS = {"fonttbl", "colortbl", "stylesheet", "info"}

TOKEN = re.compile(r"\\([a-z]+)(-?\d+)? ?|\\'([0-9a-fA-F]{2})|\\([{}\\])|\\(.)|([{}])|([^\\{}\r\n]+)|[\r\n]+", re.S)


def paragraphs(rtf, source):
    """The document's paragraphs as (text, centred, bullet)."""
    result = []
    text, centred = [], False
    depth, skip_depth = 0, None
    for match in TOKEN.finditer(rtf):
        word, _, hex_code, escaped, other, brace, plain = match.groups()
        if brace == "{":
            depth += 1
            continue
        if brace == "}":
            if skip_depth == depth:
                skip_depth = None
            depth -= 1
            continue
        if skip_depth is not None:
            continue
        if word in SKIPPED_DESTINATIONS:
            skip_depth = depth
        elif word == "par":
            joined = "".join(text).strip()
            result.append((joined, centred))
            text, centred = [], False
        elif word == "qc":
            centred = True
        elif word in CHARACTERS:
            text.append(CHARACTERS[word])
        elif word in FORMATTING:
            pass
        elif word is not None:
            sys.exit(f"{source}: the control word \\{word} is not understood; extend {Path(__file__).name}")
        elif hex_code is not None:
            text.append(bytes([int(hex_code, 16)]).decode("cp1252"))
        elif escaped is not None:
            text.append(escaped)
        elif other is not None:
            sys.exit(f"{source}: the control symbol \\{other} is not understood; extend {Path(__file__).name}")
        elif plain is not None:
            text.append(plain)
    if depth != 0:
        sys.exit(f"{source}: the braces do not balance")
    if "".join(text).strip():
        result.append(("".join(text).strip(), centred))
    return result


def layout(paragraphs_):
    lines = []
    for text, centred in paragraphs_:
        if not text:
            continue
        if centred:
            lines.append(text.center(WIDTH).rstrip())
        elif text.startswith("*\t"):
            lines += textwrap.wrap(text[2:], WIDTH, initial_indent="  * ", subsequent_indent="    ")
        else:
            lines += textwrap.wrap(text.replace("\t", " "), WIDTH)
        lines.append("")
    return lines[:-1] if lines and lines[-1] == "" else lines


def main(source, destination, *options):
    if options not in ((), ("--crlf",)):
        sys.exit(__doc__.splitlines()[0])
    lines = layout(paragraphs(Path(source).read_text(encoding="cp1252"), source))
    newline = "\r\n" if options else "\n"
    Path(destination).parent.mkdir(parents=True, exist_ok=True)
    Path(destination).write_bytes((newline.join(lines) + newline).encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.splitlines()[0])
    main(*sys.argv[1:])
