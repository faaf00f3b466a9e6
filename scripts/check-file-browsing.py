#!/usr/bin/env python3
"""Checks that nothing in the source tree (default: src/ of this repository;
a test passes a fixture tree) reaches a file behind the backs of the two
doors that keep the SQLite database's files SQLite's own, and fails with
each offending line.

The locks SQLite holds on its files belong to the process: a close() of any
other descriptor of the file drops them, and another workstation then
deletes this one's log (see platform/db/DatabaseFiles.h). So:

- Every dialog, list of files and sniff of a file's type stays inside the
  dialogs door (platform/ui/dialogs), which lists files by their names alone
  and refuses a file of the open database.
- Every file opened by name (QFile, QSaveFile, streams, fopen and open,
  libzip, the workbook writer, PDF output, pictures, settings files, the
  desktop's opener) takes the name from a path that passed the file door
  (platform/util/CheckedPath.h): the statement that opens it reads the name
  through `.openable()`, which only a checked path has. Files the program
  owns itself that cannot go through the door are on the short ALLOWED list
  below, each with its reason.

Names in comments and in string literals do not count.
"""
import pathlib
import re
import sys

DOOR = pathlib.PurePosixPath("platform/ui/dialogs")
NAMES = re.compile(
    r"\b(QFileDialog|QFileSystemModel|QFileIconProvider|QAbstractFileIconProvider|QMimeDatabase|"
    r"QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|QDesktopServices)\b")


def made_with_a_name(classes):
    """An object of the classes made with a name as its first argument:
    `QFile f(name)`, `QFile(name)`, `new QFile{name}`."""
    return rf"\b(?:{classes})\b\s*(?:<[^>;]*>\s*)?(?:\w+\s*)?[({{]\s*[^\s)}}]"


# What opens a file by its name, each under the name an offence is told by.
OPENERS = [
    *((name, made_with_a_name(name))
      for name in ("QFile", "QSaveFile", "QLockFile", "QPdfWriter", "QImageReader", "QImageWriter", "QMovie")),
    ("QFile", r"\bQFile::(?:copy|rename)\s*\("),
    ("setFileName", r"(?:\.|->)\s*setFileName\s*\("),
    ("fstream", made_with_a_name(r"std::(?:basic_)?[io]?fstream")),
    ("fopen", r"\b(?:fopen|fopen64|freopen|open64|openat|openat2|creat|creat64)\s*\("),
    # A call of the system's open(): ::open, or open with its O_ flags; not
    # a function of that name of a class or namespace (windows::open,
    # Db::open), a member's call or a declaration.
    ("open", r"(?:^|[=(,!;{}?&|]|\breturn)\s*(?P<at>::\s*open\s*\(|open\s*\((?=[^;]*\bO_[A-Z]+))"),
    ("zip_open", r"\bzip_(?:open|fdopen|source_file\w*)\s*\("),
    ("workbook_new", r"\b(?:workbook_new\w*|new_workbook)\s*\("),
    ("setOutputFileName", r"\bsetOutputFileName\s*\("),
    ("QDesktopServices", r"\bQDesktopServices::open\w*\s*\("),
    ("QSettings", r"\bQSettings\s*(?:\w+\s*)?[({][^;]*\w*Format\b"),
]
# Variables of these types read or write a file through load() and save()
# with a name (save(&buffer) writes into memory).
PICTURES = r"(?:QImage|QPixmap|QBitmap|QPicture)"
STREAMS = r"std::(?:basic_)?[io]?fstream"
# The name read through a checked path, on the statement that opens.
THROUGH_DOOR = re.compile(r"(?:\.|->)\s*openable\s*\(\s*\)")

# (file under the tree, offence): why that file may open what it opens.
ALLOWED = {
    ("platform/db/Schema.cpp", "QFile"): "the schema's files, shipped with the program",
    ("platform/db/SchemaChanges.cpp", "QFile"): "the schema's files, shipped with the program",
    ("platform/db/SchemaModel.cpp", "QFile"): "the schema's files, shipped with the program",
    ("platform/util/Memory.cpp", "QFile"): "the kernel's files of this process under /proc",
    ("platform/db/GuardedWrite.cpp", "QFile"): "the write guard's report, in the folder a test run names",
    ("admin/AdminCommands.cpp", "QFile"): "the admin tool making a new database file, before anything opens it",
}

# A string or character literal (raw strings included), or a comment.
NOT_CODE = re.compile(r'R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/',
                      re.S)


def blank(match):
    """The match with everything but its line breaks blanked, so that line
    numbers stay where they were."""
    return re.sub(r"[^\n]", " ", match.group(0))


def openers_of(code):
    """The patterns of what opens a file in this file's code: the fixed ones,
    and load(), save() and open() on the variables it declares of a picture
    or stream type."""
    found = list(OPENERS)
    for kind, pattern, call in (("picture", PICTURES, r"(?:load|save)\s*\(\s*[^\s&)]"),
                                ("fstream", STREAMS, r"open\s*\(")):
        names = set(re.findall(rf"\b{pattern}\s*(?:<[^>;]*>\s*)?[&*]?\s*(\w+)\s*[;({{=,)]", code))
        if names:
            found.append((kind, rf"\b(?:{'|'.join(sorted(names))})\s*(?:\.|->)\s*{call}"))
    return [(kind, re.compile(p, re.M)) for kind, p in found]


def opened_outside_the_door(rel, code):
    """(line number, offence) of each file this code opens from a name that
    did not come through the file door."""
    for kind, pattern in openers_of(code):
        for m in pattern.finditer(code):
            end = code.find(";", m.end())
            statement = code[m.start():end if end >= 0 else len(code)]
            if THROUGH_DOOR.search(statement) or (str(rel), kind) in ALLOWED:
                continue
            at = m.start("at") if "at" in pattern.groupindex else m.start()
            yield code.count("\n", 0, at) + 1, kind


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    failed = False
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        original = path.read_text(encoding="utf-8", errors="replace").split("\n")
        joined = NOT_CODE.sub(blank, "\n".join(original))
        code = joined.split("\n")
        if not rel.is_relative_to(DOOR):
            for number, line in enumerate(code, 1):
                found = NAMES.search(line)
                if found:
                    print(f"{rel}:{number}: {original[number - 1].strip()}: {found.group(1)} outside the dialogs door "
                          f"({DOOR}), which lists files without reading them")
                    failed = True
        for number, kind in sorted(set(opened_outside_the_door(rel, joined))):
            print(f"{rel}:{number}: {original[number - 1].strip()}: {kind} opens a file whose name did not pass the "
                  f"file door (files::admit, platform/util/CheckedPath.h)")
            failed = True
    if failed:
        print("file browsing check failed", file=sys.stderr)
        return 1
    print("file browsing check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
