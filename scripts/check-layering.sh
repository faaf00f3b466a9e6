#!/usr/bin/env bash
# Checks the include layering of the source tree (default: src/ of this
# repository; a test passes a fixture tree) and fails with each offending line:
#  - an area includes only headers of platform, of itself and of the areas
#    before it in the order below (platform includes nothing of the areas);
#  - a data or calculation file includes no window header. Window files are
#    named *Window.h/.cpp or *Dialog.h/.cpp; the *Windows.cpp files that
#    register an area's windows are glue like them;
#  - no area (platform included) includes a header of a program: the desktop
#    program (src/app) and the admin tool (src/admin), whose maintenance no
#    workstation's code may open.
# The programs themselves stand above every area and are not checked.
set -uo pipefail
root=${1:-"$(dirname "$0")/../src"}
order=(platform core masterdata ledger plan funds reimbursement contracts budget)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

is_glue() {  # a window, a dialog or a window registration file
    local stem=${1%.*}
    [[ $stem == *Window || $stem == *Dialog || $stem == *Windows ]]
}
is_window_header() {
    local stem=${1%.*}
    [[ $1 == *.h && ( $stem == *Window || $stem == *Dialog ) ]]
}

failed=0
report() { echo "$1: $2"; failed=1; }

while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    area=${rel%%/*}
    [[ -n ${rank[$area]+x} ]] || continue
    name=${file##*/}
    while IFS=: read -r line text; do
        [[ $text =~ \"([^\"]*)\" ]] || continue
        included=${BASH_REMATCH[1]}
        to=${included%%/*}
        where="$rel:$line: $text"
        if [[ $included == */* && ( $to == admin || $to == app ) ]]; then
            report "$where" "$area includes the program $to"
            continue
        fi
        [[ $included == */* && -n ${rank[$to]+x} ]] || continue
        if (( rank[$to] > rank[$area] )); then
            report "$where" "$area includes $to, which comes after it"
        elif ! is_glue "$name" && is_window_header "${included##*/}"; then
            report "$where" "a data or calculation file includes a window header"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if (( failed )); then
    echo "layering check failed" >&2
    exit 1
fi
echo "layering check passed"
