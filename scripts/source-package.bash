# The Debian source package of the committed tree, for the scripts that build it
# (check-source-package on this machine, check-chroot-build in a chroot). Sourced from the top of
# the repository; sets version, upstream, arch and deb, the name of the binary package's file.
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
deb=ruva_${version}_$arch.deb

# Writes the upstream tarball, a clean export of the committed tree, into folder $1.
export_source() {
    git archive --format=tar --prefix="ruva-$upstream/" HEAD | xz -T1 > "$1/ruva_$upstream.orig.tar.xz"
}

# Unpacks the tarball of folder $1 in folder $2, beside a copy of it, with packaging/debian in
# place as debian/.
unpack_source() {
    mkdir -p "$2"
    cp "$1/ruva_$upstream.orig.tar.xz" "$2/"
    tar -xJf "$2/ruva_$upstream.orig.tar.xz" -C "$2"
    cp -r packaging/debian "$2/ruva-$upstream/debian"
}

# Shows what failed in the build log $1 of the build named $2, and fails.
build_failed() {
    grep -A 12 ": Failure$" "$1" | head -n 80 || true
    tail -n 40 "$1"
    echo "dpkg-buildpackage failed in $2"
    exit 1
}

# The test suite's summary in build log $1; a build that ran no tests fails here.
tests_passed() {
    grep -Eo "100% tests passed, 0 tests failed out of [0-9]+" "$1" || {
        echo "dpkg-buildpackage -us -uc built $deb without running the test suite" >&2
        exit 1
    }
}
