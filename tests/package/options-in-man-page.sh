#!/bin/sh
# options-in-man-page.sh QUINDLE-CLI MAN-PAGE: every option that the program's
# --help names has an entry of its own in the man page's OPTIONS, and the man
# page names no option the program lacks.
set -eu
cli=$1
page=$2
help_options=$("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
# Entries are ".B \-\-name" or ".BI \-\-name ARG" lines right after ".TP".
page_options=$(sed -n '/^\.TP$/{n;s/^\.BI\{0,1\} \(\\-\\-[a-z\\-]*\).*/\1/p}' "$page" |
    sed 's/\\-/-/g' | sort -u)
if [ "$help_options" != "$page_options" ]; then
    echo "options in --help and in $page differ:"
    printf '%s\n' "$help_options" >/tmp/help.$$
    printf '%s\n' "$page_options" | diff /tmp/help.$$ - || true
    rm -f /tmp/help.$$
    exit 1
fi
echo "$(echo "$help_options" | wc -l) options, each in the man page"
