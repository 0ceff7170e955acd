#!/bin/sh
# The Windows folder as it ships, packed: Quindle-VERSION-win64.zip, and the
# per-user installer Quindle-VERSION-win64-setup.exe built with NSIS.
#
# Usage: windows-package.sh WINDOWS_FOLDER VERSION OUTPUT_FOLDER
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "$1" && pwd)
version=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
name="Quindle-$version-win64"

rm -f "$out/$name.zip"
(cd "$(dirname "$folder")" && cmake -E tar cf "$out/$name.zip" --format=zip "$(basename "$folder")")

# One line a file for the installer, and the same files for the uninstaller
# (printf: sh's echo would take the backslashes of Windows paths for escapes).
files="$out/files.nsh"
{
    echo '!macro InstallFiles'
    (cd "$folder" && find . -type d | sort) | sed -e 's|^\./\?||' -e '/^$/d' -e 's|/|\\|g' |
        while read -r dir; do printf '  CreateDirectory "$INSTDIR\\%s"\n' "$dir"; done
    (cd "$folder" && find . -type f | sort) | sed -e 's|^\./||' |
        while read -r file; do
            dir=$(dirname "$file" | sed -e 's|^\.$||' -e 's|/|\\|g')
            printf '  SetOutPath "$INSTDIR\\%s"\n' "$dir"
            printf '  File "/oname=%s" "%s"\n' "$(basename "$file")" "$folder/$file"
        done
    echo '  SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$folder" && find . -type f | sort) | sed -e 's|^\./||' -e 's|/|\\|g' |
        while read -r file; do printf '  Delete "$INSTDIR\\%s"\n' "$file"; done
    echo '!macroend'
} > "$files"
makensis -V2 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$out/$name-setup.exe" \
    "$root/pkg/windows/quindle.nsi"
rm -f "$files"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
