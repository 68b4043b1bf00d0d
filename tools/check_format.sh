#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it with the
# project's .clang-format. Usage: check_format.sh <source root>. To mend: run the same
# clang-format with -i on the files it names.
set -euo pipefail
cd "${1:-.}"
if [ -e .git ]; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find src tools tests bench \( -name '*.cpp' -o -name '*.h' \))
fi
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
