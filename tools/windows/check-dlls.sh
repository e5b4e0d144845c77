#!/usr/bin/env bash
# Checks that every program and DLL in a folder imports only DLLs that are in the folder too or are part
# of Windows itself, so the folder runs wherever it is unpacked:
#   check-dlls.sh FOLDER
# Prints each file with what it imports; exit status 1, naming what is missing, if anything is.
set -euo pipefail
folder="${1:?usage: $0 FOLDER}"
objdump="${KORVANDEL_OBJDUMP:-x86_64-w64-mingw32-objdump}"
# The DLLs every Windows since 7 has in System32 that these programs use (compared without case).
system=(kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 imm32 setupapi version winmm msvcrt shlwapi
    opengl32 dwmapi uxtheme cfgmgr32 hid)

declare -A present=()
for file in "$folder"/*.dll; do
    [ -e "$file" ] && present["$(basename "${file,,}")"]=1
done
missing=0
for file in "$folder"/*.exe "$folder"/*.dll; do
    [ -e "$file" ] || continue
    imports="$("$objdump" -p "$file" | awk '/DLL Name:/ {print $3}')"
    echo "$(basename "$file"): $(echo "$imports" | tr '\n' ' ')"
    for dll in $imports; do
        name="${dll,,}"
        if [ -z "${present[$name]:-}" ] && [[ ! " ${system[*]} " == *" ${name%.dll} "* ]]; then
            echo "!! $(basename "$file") imports $dll, which is neither in $folder nor part of Windows" >&2
            missing=1
        fi
    done
done
exit "$missing"
