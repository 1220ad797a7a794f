#!/usr/bin/env bash
# The Debian packages that cpack made in BUILD_DIR (scripts/package.sh),
# unpacked with dpkg -x into a fresh folder and run from there: their
# contents, their control data, pruvex-cli exporting the installed example
# and pruvex-server answering with its version and its (empty) results.
# Usage: test_package.sh BUILD_DIR
set -euo pipefail
build_dir=${1:?Aufruf: test_package.sh BUILD_DIR}

shopt -s nullglob
editor_debs=("$build_dir"/pruvex_*.deb)
server_debs=("$build_dir"/pruvex-server_*.deb)
if [[ ${#editor_debs[@]} -ne 1 || ${#server_debs[@]} -ne 1 ]]; then
    echo "test_package: expected one pruvex_*.deb and one pruvex-server_*.deb in $build_dir (scripts/package.sh makes them)" >&2
    exit 1
fi
editor_deb=${editor_debs[0]}
server_deb=${server_debs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg -x "$editor_deb" "$root"
dpkg -x "$server_deb" "$root"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What each package holds, and nothing of the other's.
contents() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|; /\/$/d' | sort; }
expect_files() {
    local deb=$1
    shift
    local listing
    listing=$(contents "$deb")
    for f in "$@"; do
        grep -qxF "$f" <<<"$listing" || fail "$(basename "$deb") lacks $f"
    done
}
expect_files "$editor_deb" /usr/bin/pruvex /usr/bin/pruvex-cli /usr/lib/pruvex/pruvex /usr/lib/pruvex/pruvex-cli \
    /usr/lib/pruvex/template.htm /usr/lib/pruvex/default.pvx /usr/lib/pruvex/formmailers.xml /usr/lib/pruvex/beispiel.pvx \
    /usr/lib/pruvex/pruvex-hilfe.html /usr/share/applications/pruvex.desktop /usr/share/mime/packages/pruvex.xml \
    /usr/share/icons/hicolor/scalable/apps/pruvex.svg /usr/share/doc/pruvex/handoff.md
expect_files "$server_deb" /usr/bin/pruvex-server /usr/lib/pruvex/pruvex-server /usr/lib/pruvex/pruvex-server.ini \
    /usr/lib/pruvex/nginx-pruvex.conf /usr/lib/systemd/system/pruvex-server.service \
    /usr/share/doc/pruvex-server/server.md /usr/share/doc/pruvex-server/handoff.md
if contents "$editor_deb" | grep -q 'pruvex-server'; then
    fail "pruvex holds files of the server: $(contents "$editor_deb" | grep pruvex-server | tr '\n' ' ')"
fi
# The desktop's caches belong to the system's triggers, not to the package.
if contents "$editor_deb" | grep -E '^/usr/share/(mime/[^p]|applications/mimeinfo.cache|icons/hicolor/icon-theme.cache)'; then
    fail "pruvex holds generated desktop caches"
fi

# Control data: the dependencies dpkg-shlibdeps found, and the server's own.
depends_editor=$(dpkg-deb -f "$editor_deb" Depends)
depends_server=$(dpkg-deb -f "$server_deb" Depends)
grep -q 'libqt6core6' <<<"$depends_editor" || fail "pruvex: no Qt in Depends: $depends_editor"
grep -q 'libqt6webenginewidgets6' <<<"$depends_editor" || fail "pruvex: no Qt WebEngine in Depends: $depends_editor"
for d in libqt6sql6 libcurl libmicrohttpd libsodium adduser libqt6sql6-sqlite; do
    grep -q "$d" <<<"$depends_server" || fail "pruvex-server: no $d in Depends: $depends_server"
done
control=$work/control
dpkg-deb -e "$server_deb" "$control"
[[ -x $control/postinst ]] || fail "pruvex-server has no executable postinst"
grep -q 'adduser --system --group' "$control/postinst" || fail "postinst does not make the user pruvex"
grep -q '/usr/lib/pruvex/pruvex-server.ini' "$control/postinst" || fail "postinst does not copy the installed sample configuration"
sh -n "$control/postinst" "$control/prerm" "$control/postrm" || fail "a maintainer script is no valid sh"
unit=$root/usr/lib/systemd/system/pruvex-server.service
grep -qx 'ExecStart=/usr/bin/pruvex-server --config /etc/pruvex-server/pruvex-server.ini --data /var/lib/pruvex' "$unit" ||
    fail "unexpected ExecStart: $(grep ExecStart "$unit")"
if grep -qE '@[A-Z_]+@' "$unit"; then fail "the unit has an unfilled placeholder: $(grep -E '@[A-Z_]+@' "$unit")"; fi

# The programs, started through bin as a user would, find their data beside
# themselves under the unpacked root.
export QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$work/xdg
page=$work/beispiel.htm
if "$root/usr/bin/pruvex-cli" export "$root/usr/lib/pruvex/beispiel.pvx" -o "$page" --form-id 4711 >"$work/cli.out" 2>&1; then
    grep -q '<form' "$page" || fail "the exported page has no form"
    grep -q '4711' "$page" || fail "the exported page lacks its form id"
else
    fail "pruvex-cli export failed: $(cat "$work/cli.out")"
fi
version=$("$root/usr/bin/pruvex-server" --version 2>"$work/server.err") || fail "pruvex-server --version failed: $(cat "$work/server.err")"
package_version=$(dpkg-deb -f "$server_deb" Version)
[[ $version == "pruvex-server ${package_version%-*}" ]] || fail "pruvex-server --version says \"$version\", the package is $package_version"
results=$("$root/usr/bin/pruvex-server" results --data "$work/data" --format json 2>"$work/server.err") ||
    fail "pruvex-server results failed: $(cat "$work/server.err")"
[[ $(tr -d ' \n' <<<"$results") == "[]" ]] || fail "pruvex-server results on a new database: $results"

if [[ $failures -gt 0 ]]; then
    echo "test_package: $failures failure(s)" >&2
    exit 1
fi
echo "test_package: $(basename "$editor_deb") and $(basename "$server_deb") install and run."
