#!/usr/bin/env python3
"""Checks that every dialog, list of files and sniff of a file's type stays
inside the dialogs door (platform/ui/dialogs) of the source tree (default:
src/ of this repository; a test passes a fixture tree), and fails with each
offending line.

The door shows the toolkit's own dialogs with lists that name files by their
names alone and refuses a file of the open database: a file dialog, a file
system model or a type sniff made anywhere else would open the files it
lists, the SQLite database's among them, and a close() of any descriptor of
that file drops the locks SQLite holds on it (see platform/db/DatabaseFiles.h).
Names in comments and in string literals do not count.
"""
import pathlib
import re
import sys

DOOR = pathlib.PurePosixPath("platform/ui/dialogs")
NAMES = re.compile(
    r"\b(QFileDialog|QFileSystemModel|QFileIconProvider|QAbstractFileIconProvider|QMimeDatabase|"
    r"QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|QDesktopServices)\b")
# A string or character literal (raw strings included), or a comment.
NOT_CODE = re.compile(r'R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/',
                      re.S)


def blank(match):
    """The match with everything but its line breaks blanked, so that line
    numbers stay where they were."""
    return re.sub(r"[^\n]", " ", match.group(0))


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    failed = False
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        if rel.is_relative_to(DOOR):
            continue
        original = path.read_text(encoding="utf-8", errors="replace").split("\n")
        code = NOT_CODE.sub(blank, "\n".join(original)).split("\n")
        for number, line in enumerate(code, 1):
            found = NAMES.search(line)
            if found:
                print(f"{rel}:{number}: {original[number - 1].strip()}: {found.group(1)} outside the dialogs door "
                      f"({DOOR}), which lists files without reading them")
                failed = True
    if failed:
        print("file browsing check failed", file=sys.stderr)
        return 1
    print("file browsing check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
