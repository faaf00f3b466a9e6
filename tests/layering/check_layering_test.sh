#!/usr/bin/env bash
# The layering check on a small fixture tree: the clean tree passes, and
# each planted bad include fails the check, which names the offending line.
set -uo pipefail
check=${1:?path of check-layering.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" >"$tree/$1"; }
reset_tree() {
    rm -rf "${tree:?}"/*
    plant platform/db/Db.h '#pragma once' '#include <QString>'
    plant core/FormKit.h '#pragma once' '#include "platform/db/Db.h"'
    plant masterdata/SubjectsWindow.h '#pragma once' '#include "core/FormKit.h"'
    plant masterdata/MasterdataWindows.cpp '#include "masterdata/SubjectsWindow.h"'
    plant plan/ReportData.cpp '#include "masterdata/SubjectData.h"' '#include "ledger/Sums.h"'
    plant plan/ReportWindow.cpp '#include "masterdata/SubjectsWindow.h"' '#include "plan/ReportData.h"'
    plant app/main.cpp '#include "budget/BudgetWindows.h"'
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

reset_tree
out=$(bash "$check" "$tree" 2>&1) || fail "clean tree refused: $out"

# file | planted line | why it is wrong
while IFS='|' read -r file line why; do
    reset_tree
    mkdir -p "$(dirname "$tree/$file")"
    echo "$line" >>"$tree/$file"
    if out=$(bash "$check" "$tree" 2>&1); then
        fail "$why: passed"
    elif ! grep -qF "$file:" <<<"$out" || ! grep -qF "$line" <<<"$out"; then
        fail "$why: the offending line is not named: $out"
    fi
done <<'CASES'
platform/db/Db.h|#include "core/FormKit.h"|platform includes an area
core/FormKit.h|#include "masterdata/SubjectData.h"|core includes a later area
ledger/Sums.cpp|  #  include "plan/ReportData.h"|ledger includes a later area, spaced out
plan/ReportData.cpp|#include "masterdata/SubjectsWindow.h"|a data file includes a window header
plan/ReportData.h|#include "plan/ReportWindow.h"|a data header includes its own area's window
masterdata/SubjectData.cpp|#include "masterdata/PickerDialog.h"|a data file includes a dialog header
CASES

if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
