#!/usr/bin/env python3
"""Compiles guards.cpp once for each case with the flags the build gives the
test support library: case 0 must compile, every other case must not, and
each failure must be the compiler's refusal (not a missing header)."""
import concurrent.futures, json, os, shlex, subprocess, sys

build, source, cases = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
commands = json.load(open(os.path.join(build, "compile_commands.json")))
model = next(e for e in commands if e["file"].endswith("tests/support/LogIn.cpp"))
args = model["arguments"] if "arguments" in model else shlex.split(model["command"])
flags, skip = [], False
for a in args[1:]:
    if skip:
        skip = False
        continue
    if a in ("-o", "-c", "-include"):
        skip = True
        continue
    if a.endswith("LogIn.cpp") or a == "-Winvalid-pch":
        continue
    flags.append(a)

def first_error_is_here(stderr):
    """The compiler's first error stands in the snippet itself: the case's
    own line was refused, not a header or a flag."""
    errors = [l for l in stderr.splitlines() if " error: " in l]
    return bool(errors) and errors[0].startswith(source + ":")


def compile_case(case):
    return case, subprocess.run([args[0], *flags, "-fsyntax-only", f"-DCASE={case}", source],
                                cwd=model["directory"], capture_output=True, text=True)


failures = []
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
    results = sorted(pool.map(compile_case, range(cases + 1)), key=lambda r: r[0])
for case, run in results:
    if case == 0 and run.returncode != 0:
        failures.append(f"case 0 (the readers' way) does not compile:\n{run.stderr[-3000:]}")
    elif case > 0 and run.returncode == 0:
        failures.append(f"case {case} compiles: a way around a guard is open")
    elif case > 0 and not first_error_is_here(run.stderr):
        failures.append(f"case {case} fails for another reason:\n{run.stderr[-2000:]}")
    else:
        print(f"case {case}: {'compiles' if case == 0 else 'refused by the compiler'}")
if failures:
    print("\n".join(failures))
    sys.exit(1)
