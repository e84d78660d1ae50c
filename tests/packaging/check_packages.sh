#!/usr/bin/env bash
# Checks the release packages in dist/ as their users get them, with nothing
# but what they ship: what the Windows archives and the Debian package hold,
# lintian's verdict, and consumers of the library built against an install
# prefix, the unpacked package and the archives' sdk folders (CMake's
# find_package, pkg-config with a plain compiler, MinGW-w64, and clang with
# lld-link the way Microsoft's tools link), each comparing every result with
# the conversion written out in the consumer.
# Run by scripts/test.sh once the packages are built, inside its session
# (display and Wine prefix). WIN32_UNAVAILABLE, when set, says why 32-bit
# programs cannot run here: the 32-bit consumers are then built and checked
# but not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/packaging
WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WIN32_UNAVAILABLE=${WIN32_UNAVAILABLE:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
skipped=0
# check <what> <command...>: runs the command, reports the outcome and counts a failure.
check() {
    local what=$1
    shift
    # In a subshell of its own, not tested by `if`, so that the first failing command ends the check.
    set +e
    (
        set -e
        "$@"
    ) >"$work/output" 2>&1
    local status=$?
    set -e
    if ((status == 0)); then
        echo "   ok       $what"
    else
        echo "   FAILED   $what"
        sed 's/^/            /' "$work/output"
        failed=$((failed + 1))
    fi
}
skip() {
    echo "   SKIPPED  $1: $WIN32_UNAVAILABLE"
    skipped=$((skipped + 1))
}

# The release's version is the one the 32-bit library's version record carries.
version=$(i686-w64-mingw32-windres -i "$root/build/win32/bin/Grayscale.dll" -O rc |
          sed -n 's/^ FILEVERSION //p' | sed 's/, /./g')
multiarch=$(gcc -print-multiarch)

same_list() {
    diff <(printf '%s\n' "${@:2}" | LC_ALL=C sort) <(LC_ALL=C sort "$1")
}

# --- Windows archives ------------------------------------------------------

archive() { echo "$root/dist/Velmora-$version-win$1.zip"; }

archive_holds_exactly_the_release() {
    unzip -Z1 "$(archive "$1")" | grep -v '/$' >"$work/listing"
    same_list "$work/listing" sorvel.exe grayscale.exe Grayscale.dll README.txt sdk/include/Grayscale.h \
        sdk/lib/Grayscale.def sdk/lib/libGrayscale.dll.a sdk/lib/Grayscale.lib
}

# The programs and the library are the very files the suites ran.
archive_files_are_the_tested_ones() {
    local unpacked=$work/win$1 file tree
    unzip -q -o "$(archive "$1")" -d "$unpacked"
    for file in sorvel.exe grayscale.exe Grayscale.dll; do
        for tree in "win$1" win32-tests; do
            if [[ $tree == win32-tests && ($1 != 32 || ! -d $root/build/win32-tests/bin) ]]; then continue; fi
            cmp "$unpacked/$file" "$root/build/$tree/bin/$file"
        done
    done
    cmp "$unpacked/sdk/include/Grayscale.h" "$root/library/include/Grayscale.h"
    local format=pei-i386
    if [[ $1 == 64 ]]; then format=pei-x86-64; fi
    objdump -f "$unpacked/Grayscale.dll" | grep -q "file format $format"
}

readme_is_for_windows_users() {
    local readme=$work/win$1/README.txt
    if grep -n -v $'\r$' "$readme"; then
        echo "lines above end without CR"
        return 1
    fi
    local topic
    for topic in "Windows Vista" "Ctrl+Alt+Q" "Grayscale.dll must stay in the same folder as sorvel.exe" \
                 "Primary screen only" "empties" "clipboard" "Alt+C" "sdk\\lib\\Grayscale.lib"; do
        grep -qF "$topic" "$readme" || { echo "README.txt does not mention: $topic"; return 1; }
    done
}

mingw_triplet() { if [[ $1 == 32 ]]; then echo i686-w64-mingw32; else echo x86_64-w64-mingw32; fi; }
wine_loader() { if [[ $1 == 32 ]]; then echo "$WINE32"; else echo "$WINE64"; fi; }

# gcc -I sdk/include ... -L sdk/lib -lGrayscale, as the read-me says.
build_mingw_consumer() {
    local sdk=$work/win$1/sdk dir=$work/mingw$1 options=()
    mkdir -p "$dir"
    if [[ $1 == 32 ]]; then options=(-msse2 -mfpmath=sse); fi
    "$(mingw_triplet "$1")-gcc" -std=c99 -O2 -Wall -Wextra -Werror -ffp-contract=off "${options[@]}" \
        -I "$sdk/include" "$here/consumer/consumer.c" -L "$sdk/lib" -lGrayscale -o "$dir/consumer.exe"
    cp "$work/win$1/Grayscale.dll" "$dir"
    imports_convert_to_gray "$dir/consumer.exe"
}

# Bound at load time through the import table, by the undecorated name the DLL exports.
imports_convert_to_gray() {
    objdump -p "$1" | grep -A3 'DLL Name: Grayscale.dll' | grep -qE '[0-9]+ +ConvertToGray$' ||
        { echo "$1 does not import ConvertToGray from Grayscale.dll"; return 1; }
}

run_under_wine() {
    local dir=$1 program=$2 bits=$3
    (cd "$dir" && "$(wine_loader "$bits")" "$program")
}

# Grayscale.lib as Microsoft's linker takes it: no C runtime, nothing but the
# archive's import library and one for kernel32 made the same way.
build_msvc_consumer() {
    local sdk=$work/win$1/sdk dir=$work/msvc$1 target=i686-pc-windows-msvc machine=i386 options=(-msse2 -mfpmath=sse)
    mkdir -p "$dir"
    if [[ $1 == 64 ]]; then target=x86_64-pc-windows-msvc machine=i386:x86-64 options=(); fi
    if [[ $1 == 32 ]]; then
        # Header callers refer to the stdcall symbol; it imports the undecorated name.
        llvm-nm "$sdk/lib/Grayscale.lib" | grep -q ' T __imp__ConvertToGray@12$' ||
            { echo "Grayscale.lib does not define __imp__ConvertToGray@12"; return 1; }
    fi
    # kernel32's stdcall symbols carry their argument bytes on 32-bit x86 only.
    if [[ $1 == 32 ]]; then
        cp "$here/kernel32.def" "$dir"
    else
        sed 's/@[0-9]*$//' "$here/kernel32.def" >"$dir/kernel32.def"
    fi
    llvm-dlltool -m "$machine" -k -d "$dir/kernel32.def" -l "$dir/kernel32.lib"
    clang --target="$target" -ffreestanding -O2 -Wall -Wextra -Werror -ffp-contract=off "${options[@]}" \
        -I "$sdk/include" -c "$here/msvc_consumer.c" -o "$dir/consumer.obj"
    lld-link /nologo /nodefaultlib /entry:start /subsystem:console "$dir/consumer.obj" "$sdk/lib/Grayscale.lib" \
        "$dir/kernel32.lib" /out:"$dir/consumer.exe"
    cp "$work/win$1/Grayscale.dll" "$dir"
    imports_convert_to_gray "$dir/consumer.exe"
}

for bits in 32 64; do
    echo "== Windows archive $(basename "$(archive $bits)")"
    check "holds the programs, the library, README.txt and the sdk, nothing else" \
        archive_holds_exactly_the_release $bits
    check "its programs and library are the files the suites ran" archive_files_are_the_tested_ones $bits
    check "README.txt has CRLF line ends and says what users need" readme_is_for_windows_users $bits
    check "MinGW-w64 consumer builds against sdk/ alone" build_mingw_consumer $bits
    check "clang/lld-link consumer links against Grayscale.lib alone" build_msvc_consumer $bits
    if [[ $bits == 32 && -n $WIN32_UNAVAILABLE ]]; then
        skip "running the 32-bit consumers"
    else
        check "MinGW-w64 consumer: all colours exact with the archive's DLL" \
            run_under_wine "$work/mingw$bits" consumer.exe $bits
        check "clang/lld-link consumer: exact with the archive's DLL" \
            run_under_wine "$work/msvc$bits" consumer.exe $bits
    fi
done

# --- Install prefix and Debian package -------------------------------------

installed_files() {
    local man=$1 usr=${2:-}
    printf "$usr%s\n" bin/sorvel include/Grayscale.h \
        "lib/$multiarch/cmake/Grayscale/GrayscaleConfig.cmake" \
        "lib/$multiarch/cmake/Grayscale/GrayscaleConfigVersion.cmake" \
        "lib/$multiarch/cmake/Grayscale/GrayscaleTargets.cmake" \
        "lib/$multiarch/cmake/Grayscale/GrayscaleTargets-release.cmake" \
        "lib/$multiarch/libGrayscale.so" "lib/$multiarch/libGrayscale.so.1" "lib/$multiarch/libGrayscale.so.$version" \
        "lib/$multiarch/pkgconfig/grayscale.pc" share/applications/sorvel.desktop share/doc/velmora/copyright \
        "share/man/man1/$man"
}

# Installed, then moved elsewhere: everything must be found relative to where it lies.
install_and_move() {
    cmake --install "$root/build/native" --prefix "$work/staged"
    mv "$work/staged" "$work/installed"
    (cd "$work/installed" && find . ! -type d | sed 's|^\./||') >"$work/listing"
    local -a expected
    mapfile -t expected < <(installed_files sorvel.1)
    same_list "$work/listing" "${expected[@]}"
}

library_is_versioned() {
    local lib=$1/lib/$multiarch
    readelf -d "$lib/libGrayscale.so.1" | grep -qF 'Library soname: [libGrayscale.so.1]' ||
        { echo "libGrayscale.so.1 lacks its SONAME"; return 1; }
    [[ $(readlink -f "$lib/libGrayscale.so") == $(readlink -f "$lib/libGrayscale.so.1") ]] ||
        { echo "libGrayscale.so does not lead to libGrayscale.so.1"; return 1; }
    local exports
    exports=$(nm -D --defined-only "$lib/libGrayscale.so.1" | awk '{ print $3 }')
    [[ $exports == ConvertToGray ]] || { echo "exports: $exports"; return 1; }
}

menu_entry_and_man_page_are_clean() {
    desktop-file-validate "$1/share/applications/sorvel.desktop"
    grep -qx 'Exec=sorvel' "$1/share/applications/sorvel.desktop"
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1/share/man/man1/$2" 2>&1 >/dev/null)
    [[ -z $warnings ]] || { echo "$warnings"; return 1; }
}

# The consumer's executable names libGrayscale.so.1 and loads it from the prefix.
loads_library_from() {
    local program=$1 prefix=$2
    readelf -d "$program" | grep -qF 'Shared library: [libGrayscale.so.1]'
    local loaded
    loaded=$(ldd "$program" | awk '$1 == "libGrayscale.so.1" { print $3 }')
    if [[ $(readlink -f "$loaded") != $(readlink -f "$prefix/lib/$multiarch/libGrayscale.so.1") ]]; then
        echo "$program loads libGrayscale.so.1 from '$loaded', not from $prefix"
        return 1
    fi
}

cmake_consumer() {
    local prefix=$1 build=$work/cmake-consumer-$2
    cmake -S "$here/consumer" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
    grep -qx "Grayscale_DIR:PATH=$prefix/lib/$multiarch/cmake/Grayscale" "$build/CMakeCache.txt"
    cmake --build "$build"
    loads_library_from "$build/consumer" "$prefix"
    "$build/consumer"
}

pkg_config_consumer() {
    local prefix=$1 program=$work/pkg-config-consumer-$2
    export PKG_CONFIG_LIBDIR=$prefix/lib/$multiarch/pkgconfig
    [[ $(pkg-config --modversion grayscale) == "$version" ]]
    # shellcheck disable=SC2046 # pkg-config's output is a list of words
    cc -std=c99 -O2 -Wall -Wextra -Werror -ffp-contract=off $(pkg-config --cflags grayscale) \
        "$here/consumer/consumer.c" $(pkg-config --libs grayscale) -o "$program"
    export LD_LIBRARY_PATH
    LD_LIBRARY_PATH=$(pkg-config --variable=libdir grayscale)
    loads_library_from "$program" "$prefix"
    "$program"
}

deb=$root/dist/velmora_${version}_amd64.deb

package_holds_the_install() {
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' >"$work/listing"
    local -a expected
    mapfile -t expected < <(installed_files sorvel.1.gz usr/; echo usr/share/doc/velmora/changelog.gz)
    same_list "$work/listing" "${expected[@]}"
}

package_control_is_complete() {
    local depends description
    depends=$(dpkg-deb -f "$deb" Depends)
    description=$(dpkg-deb -f "$deb" Description)
    # Worked out by dpkg-shlibdeps from what sorvel and libGrayscale link.
    local needed
    for needed in 'libc6 (>= ' libx11-6 libstdc++6; do
        grep -qF "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends"; return 1; }
    done
    (($(wc -l <<<"$description") >= 5)) || { echo "Description: $description"; return 1; }
    local identity=$'Package: velmora\nVersion: '"$version"$'\nArchitecture: amd64'
    [[ $(dpkg-deb -f "$deb" Package Version Architecture) == "$identity" ]]
}

lintian_finds_no_errors() {
    local report
    report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
    [[ -n $report ]] && echo "$report"
    ! grep -q '^E:' <<<"$report"
}

unpack_package() { dpkg-deb -x "$deb" "$work/unpacked"; }

echo "== cmake --install build/native (into a prefix, then moved)"
check "installs sorvel, its man page and menu entry, libGrayscale with header, CMake and pkg-config files" \
    install_and_move
check "libGrayscale.so.1: SONAME, development link, ConvertToGray its only export" \
    library_is_versioned "$work/installed"
check "desktop entry valid, man page without warnings" menu_entry_and_man_page_are_clean "$work/installed" sorvel.1
check "find_package(Grayscale) consumer: all colours exact" cmake_consumer "$work/installed" prefix
check "pkg-config consumer with a plain compiler: all colours exact" pkg_config_consumer "$work/installed" prefix

echo "== Debian package $(basename "$deb")"
check "holds the install, with the man page and changelog compressed" package_holds_the_install
check "dependencies from dpkg-shlibdeps, a real description" package_control_is_complete
check "lintian reports no errors" lintian_finds_no_errors
check "unpacks with dpkg -x" unpack_package
check "find_package(Grayscale) consumer on the unpacked package: all colours exact" \
    cmake_consumer "$work/unpacked/usr" package
check "pkg-config consumer on the unpacked package: all colours exact" \
    pkg_config_consumer "$work/unpacked/usr" package

echo "== Packages: $failed failed, $skipped skipped"
((failed == 0))
