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

# One line a file for the installer, and the same files for the uninstaller.
files="$out/files.nsh"
{
    echo '!macro InstallFiles'
    (cd "$folder" && find . -type d | sort) | sed -e 's|^\./\?||' -e '/^$/d' -e 's|/|\\|g' |
        while read -r dir; do echo "  CreateDirectory \"\$INSTDIR\\$dir\""; done
    (cd "$folder" && find . -type f | sort) | sed -e 's|^\./||' |
        while read -r file; do
            dir=$(dirname "$file" | sed -e 's|^\.$||' -e 's|/|\\|g')
            echo "  SetOutPath \"\$INSTDIR\\$dir\""
            echo "  File \"/oname=$(basename "$file")\" \"$folder/$file\""
        done
    echo '  SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$folder" && find . -type f | sort) | sed -e 's|^\./||' -e 's|/|\\|g' |
        while read -r file; do echo "  Delete \"\$INSTDIR\\$file\""; done
    echo '!macroend'
} > "$files"
makensis -V2 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$out/$name-setup.exe" \
    "$root/pkg/windows/quindle.nsi"
rm -f "$files"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
