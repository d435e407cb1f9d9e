#!/usr/bin/env bash
# scripts/check-format --changed in a scratch repository: a file deleted since
# the commit passes, a new file that differs from the format fails.
set -uo pipefail
root="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts" "$tmp/engine"
cp "$root/scripts/check-format" "$tmp/scripts/" && cp "$root/.clang-format" "$tmp/"
cd "$tmp" || exit 1
printf 'int a;\n' > engine/a.cpp
printf 'int b;\n' > engine/b.cpp
git init -q . && git add -A &&
  git -c user.name=t -c user.email=t@t commit -qm start || exit 1
rm engine/b.cpp
scripts/check-format --changed || { echo "a deleted file failed the check"; exit 1; }
printf 'int  c;\n' > engine/c.cpp
if scripts/check-format --changed 2>/dev/null; then echo "a badly formatted new file passed"; exit 1; fi
exit 0
