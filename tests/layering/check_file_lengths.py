#!/usr/bin/env python3
"""Fails when a source file holds 500 lines or more and does not say at its top why it is kept
whole: a comment among its first five lines that begins "Kept whole:" and gives the reason.
Usage: check_file_lengths.py [--most <lines>] <folder>...

Source files are those ending .cpp, .h, .c, .py or .sh, anywhere under the folders; --most sets
another bound (the check's own tests use a small one)."""

import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".cpp", ".h", ".c", ".py", ".sh"}
MOST_LINES = 500
REASON = re.compile(r"^\s*(//|#)\s*Kept whole:\s*\S")
REASON_WITHIN = 5


def says_why(lines):
    return any(REASON.match(line) for line in lines[:REASON_WITHIN])


def long_files(folder, most):
    for path in sorted(Path(folder).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        lines = path.read_text(encoding="latin-1").splitlines()
        if len(lines) >= most and not says_why(lines):
            yield path, len(lines)


def main(arguments):
    most = MOST_LINES
    if arguments[:1] == ["--most"]:
        most = int(arguments[1])
        arguments = arguments[2:]
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    found = [(path, count) for folder in arguments for path, count in long_files(folder, most)]
    for path, count in found:
        print(f"{path}: {count} lines, {most} or more: split it by responsibility, or say why "
              f"it stays whole in a comment beginning \"Kept whole:\" in its first "
              f"{REASON_WITHIN} lines")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
