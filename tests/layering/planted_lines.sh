# Shared by the tests of the source checks: a fixture tree that the caller's
# reset_tree fills with clean files, and cases read from standard input, one
# a line: file | planted line | why it is wrong. The clean tree must pass the
# check; each planted line must make it fail and be named in what it prints.
# The caller defines reset_tree and run_check (the check on "$tree").
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" >"$tree/$1"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_planted_lines() {
    reset_tree
    out=$(run_check 2>&1) || fail "clean tree refused: $out"
    while IFS='|' read -r file line why; do
        reset_tree
        mkdir -p "$(dirname "$tree/$file")"
        echo "$line" >>"$tree/$file"
        if out=$(run_check 2>&1); then
            fail "$why: passed"
        elif ! grep -qF "$file:" <<<"$out" || ! grep -qF "$line" <<<"$out"; then
            fail "$why: the offending line is not named: $out"
        fi
    done
    if ((failures)); then
        echo "$failures case(s) failed"
        exit 1
    fi
    echo "all cases passed"
}
