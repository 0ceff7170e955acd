#!/bin/sh
# The Debian package as a user meets it, on this machine (as root):
#   test-package.sh PACKAGE.deb BUILD
# lintian (no errors), the menu entry and metainfo validated, apt-get install,
# --version, the sample flight through /usr/bin/quindle-cli (photo log equal to
# the build folder's), then as "nobody" with a fresh home on a virtual display:
# the desktop entry's Exec line starts the window, which reads the trigger log,
# takes the photo and writes the photo log (keys typed with xdotool, as a user
# would), and is closed as a window manager closes it. Nothing may be written
# under /usr; the untranslated-text log must be in that user's data folder.
# Last, apt-get remove must leave no /usr/lib/quindle.
set -eu

deb=$1
build=$2
user=nobody
say() { printf 'test-package: %s\n' "$*"; }
fail() {
    printf 'test-package: FAILED: %s\n' "$*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root (it installs the package)"
[ -f "$deb" ] || fail "no package $deb"
id "$user" >/dev/null 2>&1 || fail "no user $user to run the installed programs as"
deb=$(realpath "$deb")
version=$(dpkg-deb --field "$deb" Version)
started=$(date +%s)

# Below /tmp, not TMPDIR: the other user must be let in.
top=$(mktemp -d /tmp/quindle-package.XXXXXX)
chmod 755 "$top"
# The machine is left without the package, also when a check failed.
cleanup() {
    if dpkg-query -W quindle >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quindle >/dev/null || true
    fi
    rm -rf "$top"
}
trap cleanup EXIT

say "lintian $(basename "$deb")"
lintian --fail-on error "$deb" ||
    fail "lintian found errors"

say "menu entry and metainfo"
contents="$top/contents"
dpkg-deb -x "$deb" "$contents"
desktop=$(find "$contents/usr/share/applications" -name '*.desktop')
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo is not valid"

say "apt-get install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >"$top/apt.log" 2>&1 || {
    cat "$top/apt.log"
    fail "apt-get install"
}
# Whatever the programs write from here on must not be under /usr.
stamp="$top/installed"
touch "$stamp"
sleep 1

for program in quindle quindle-cli; do
    [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
    answer=$($program --version)
    [ "$answer" = "$program $version" ] || fail "$program --version says \"$answer\""
done

say "the sample flight through /usr/bin/quindle-cli, as $user"
"$build/bin/quindle-sample-flight" "$top/reference" >/dev/null
cp -a "$top/reference" "$top/flight"
chown -R "$user" "$top/flight"
"$build/bin/quindle-cli" --quiet --log "$top/reference/trigger.txt" \
    --photo "$top/reference/photos/IMG_0001.JPG"
as_user() {
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$top/home" LANG=C.UTF-8 "$@"
}
mkdir "$top/home"
chown "$user" "$top/home"
as_user /usr/bin/quindle-cli --quiet --log "$top/flight/trigger.txt" \
    --photo "$top/flight/photos/IMG_0001.JPG"
cmp "$top/reference/photos/photolog.txt" "$top/flight/photos/photolog.txt" ||
    fail "the installed quindle-cli wrote another photo log than the build's"
rm "$top/flight/photos/photolog.txt"

say "the window from its desktop entry, as $user with a fresh home"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$(basename "$desktop")")
# The user may not be let into this clone's folder.
cp "$(dirname "$0")/drive-window.sh" "$top/"
as_user xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    sh "$top/drive-window.sh" "$exec_line" "$top/flight" >"$top/window.log" 2>&1 || {
    cat "$top/window.log"
    fail "the window's session"
}
cmp "$top/reference/photos/photolog.txt" "$top/flight/photos/photolog.txt" ||
    fail "the installed window wrote another photo log than the build's quindle-cli"
data="$top/home/.local/share/Quindle/Quindle"
[ -f "$data/Language_unknown_EN.log" ] || fail "no untranslated-text log in $data"
grep -q '^FMain::TabReadFile\.Caption  *:Read Logfile = ' "$data/Language_unknown_EN.log" ||
    fail "the untranslated-text log lacks the window's texts"
[ -f "$data/Language_EN.dat" ] || fail "no empty language file made in $data"
settings="$top/home/.config/Quindle.conf"
grep -qxF "User\\OpenPictureDialog.InitialDir=$top/flight/photos/" "$settings" ||
    fail "the settings ($settings) do not hold the photo dialog's folder"

written=$(find /usr -xdev -newer "$stamp" -print)
[ -z "$written" ] || fail "written under /usr: $written"

# What the window leaves beside itself when root runs it goes with the package.
: >/usr/lib/quindle/Language_EN.dat
echo "log" >/usr/lib/quindle/Language_unknown_EN.log

say "apt-get remove"
apt-get remove -y -q quindle >"$top/apt.log" 2>&1 || {
    cat "$top/apt.log"
    fail "apt-get remove"
}
for path in /usr/lib/quindle /usr/bin/quindle /usr/bin/quindle-cli; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is still there after apt-get remove"
    fi
done
say "passed in $(($(date +%s) - started)) s"
