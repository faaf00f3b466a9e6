#!/usr/bin/env bash
# The layering check on a small fixture tree: the clean tree passes, and
# each planted bad include fails the check, which names the offending line.
set -uo pipefail
check=${1:?path of check-layering.sh}
source "$(dirname "$0")/planted_lines.sh"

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
run_check() { bash "$check" "$tree"; }

check_planted_lines <<'CASES'
platform/db/Db.h|#include "core/FormKit.h"|platform includes an area
core/FormKit.h|#include "masterdata/SubjectData.h"|core includes a later area
ledger/Sums.cpp|  #  include "plan/ReportData.h"|ledger includes a later area, spaced out
plan/ReportData.cpp|#include "masterdata/SubjectsWindow.h"|a data file includes a window header
plan/ReportData.h|#include "plan/ReportWindow.h"|a data header includes its own area's window
masterdata/SubjectData.cpp|#include "masterdata/PickerDialog.h"|a data file includes a dialog header
funds/FundData.cpp|#include "admin/MaintenanceOpener.h"|an area includes the admin tool
platform/db/Db.cpp|  #include "admin/AdminCommands.h"|platform includes the admin tool
budget/BudgetWindows.cpp|#include "app/AllWindows.h"|the last area includes the desktop program
CASES
