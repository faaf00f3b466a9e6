#!/usr/bin/env bash
# Writes the schema files of earlier builds, as the project's history holds
# them, into one folder each: the databases those builds made are made again
# from them by the upgrade tests. Run it from a clone with the full history.
set -euo pipefail
cd "$(dirname "$0")"
top=$(git rev-parse --show-toplevel)
points=(
  # Budget system IDs still 32-bit; no mark in 系统设置 yet.
  "before-the-mark 7544da3"
  # The first build that marked its databases.
  "first-with-the-mark a865acd"
  # The last build before the contract register's columns of 合同信息.
  "before-register-columns c719e32"
  # The last build before the numbered changes were recorded.
  "before-the-record acefafe"
)
for point in "${points[@]}"; do
  read -r name commit <<<"$point"
  rm -rf "$name"
  mkdir "$name"
  git -C "$top" archive "$commit" db/schema | tar -x --strip-components=2 -C "$name"
done
