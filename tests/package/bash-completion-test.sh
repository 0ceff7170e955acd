#!/bin/bash
# bash-completion-test.sh QUINDLE-CLI COMPLETION: what the completion proposes
# for a table of command lines typed so far, asking the program at QUINDLE-CLI.
set -eu
cli=$1
# shellcheck source=/dev/null
source "$2"
[ "$(complete -p quindle-cli)" = "complete -F _quindle_cli quindle-cli" ]

failures=0
# proposals_for EXPECTED WORD...: the last word is the one being completed;
# EXPECTED lists the proposals in order, each followed by "|".
proposals_for() {
    local expected=$1
    shift
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _quindle_cli || true # its status tells nothing
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|')
    if [ "$got" != "$expected" ]; then
        echo "after \"$*\": got \"$got\", expected \"$expected\""
        failures=$((failures + 1))
    fi
}

proposals_for "--file-time|--format|" --f
proposals_for "--separator|--start|" --s
proposals_for "agisoft|odm|pix4d|user|" --format ""
proposals_for "pix4d|" --format p
proposals_for "comma|semicolon|space|tab|" --format user --separator ""
proposals_for "semicolon|space|" --separator s
proposals_for "|" --lang ""
proposals_for "|" --start ""
proposals_for "|" --format x
options=$("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' '|')
proposals_for "$options" --log l.txt ""

# File names after --log, folders only after --geotag.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/geotagged"
touch "$folder/trigger.txt" "$folder/my log.txt"
proposals_for "$folder/geotagged|$folder/my log.txt|$folder/trigger.txt|" --log "$folder/"
proposals_for "$folder/geotagged|" --geotag "$folder/"

[ "$failures" -eq 0 ] || exit 1
echo "all proposals as expected"
