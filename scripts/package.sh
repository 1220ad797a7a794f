#!/usr/bin/env bash
# Installs what is missing, makes a Release build in ./build-package (or
# $PRUVEX_PACKAGE_DIR) for the prefix /usr and turns it into the Debian
# packages pruvex and pruvex-server (cpack, dependencies from
# dpkg-shlibdeps). Prints the paths of the .deb files; tests/package checks
# them (ctest --test-dir build-package).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2

package_dir=${PRUVEX_PACKAGE_DIR:-build-package}
# The programs live in /usr/lib/pruvex, not in the multiarch library folder.
cmake -S . -B "$package_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib \
    -DPRUVEX_BUILD_TESTS=OFF -DPRUVEX_PACKAGE_TEST=ON >&2
cmake --build "$package_dir" -j2 >&2
rm -f "$package_dir"/*.deb
(cd "$package_dir" && cpack -G DEB >&2)
ls -1 "$(realpath "$package_dir")"/*.deb
