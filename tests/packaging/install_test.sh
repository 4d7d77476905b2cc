#!/usr/bin/env bash
# `cmake --install` produces the layout the Debian package ships: the
# program, the gzipped manual page and the documentation with every example
# file; the manual page renders without warnings and agrees with the
# program and the README.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR
BUILD=$1
SOURCE=$2
. "$(dirname "$0")/lib.sh"

prefix=$scratch/usr
cmake --install "$BUILD" --prefix "$prefix" >"$scratch/install.log"
doc=$prefix/share/doc/logweed
man=$prefix/share/man/man1/logweed.1.gz

# 1. The layout.
check "bin/logweed is installed and executable" test -x "$prefix/bin/logweed"
check "share/man/man1/logweed.1.gz is installed" test -s "$man"
check "the manual page is gzipped from doc/logweed.1" cmp -s <(gzip -dc "$man") "$SOURCE/doc/logweed.1"
for f in README.md RELIABILITY.md PERFORMANCE.md CHANGELOG.md DEVELOPING.md doc/status-screen.svg; do
  check "$f is installed unchanged" cmp -s "$doc/$f" "$SOURCE/$f"
done
# The README's links to the documents beside it find them where it is installed.
for f in $(grep -o -E '\]\([A-Za-z/._-]+\)' "$SOURCE/README.md" | sed 's/^](\(.*\))$/\1/' | sort -u); do
  check "the README's link $f leads to an installed file" test -f "$doc/$f"
done
check_eq "every example file is installed, and nothing else" \
  "$(cd "$SOURCE/examples" && find . -type f | LC_ALL=C sort)" \
  "$(cd "$doc/examples" && find . -type f | LC_ALL=C sort)"
for f in $(cd "$SOURCE/examples" && find . -type f); do
  check "examples/$f installed unchanged" cmp -s "$SOURCE/examples/$f" "$doc/examples/$f"
done
check_eq "the installed program is this version" "LOGWEED 1.3" "$("$prefix/bin/logweed" --version)"
# A run that finds no LOGWEED.CFG names the examples where they were
# installed beside the program, wherever the prefix put them.
mkdir "$scratch/unconfigured"
set +e
missing=$(cd "$scratch/unconfigured" && env -i PATH="$scratch/unconfigured" "$prefix/bin/logweed" XX 2>&1)
missing_rc=$?
set -e
check_eq "a run without LOGWEED.CFG exits with code 5" 5 "$missing_rc"
check_eq "it names where it looked and the installed examples" \
  "Error: Could not find configuration file LOGWEED.CFG!
logweed: LOGWEED.CFG not found in the current directory $scratch/unconfigured; the examples, to copy into the current directory, are $doc/examples/ARCHIVER/LOGWEED.CFG for ARCHIVER zip, 7z, arj, gzip or xz" \
  "$missing"
for folder in zip 7z arj gzip xz; do
  check "the examples it names are there: $folder/LOGWEED.CFG" test -f "$doc/examples/$folder/LOGWEED.CFG"
done

# 2. and 3. need groff (package groff-base, which man-db pulls in).
if ! command -v groff >/dev/null; then
  echo "note: groff is not installed; the manual page was not rendered"
  finish
  exit 0
fi

# 2. The manual page renders without a warning.
page=$SOURCE/doc/logweed.1
check_eq "groff -man -ww -z reports nothing" "" "$(groff -man -ww -z "$page" 2>&1)"
text=$scratch/logweed.txt
LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" >"$text" 2>/dev/null
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  check "the manual page has the section $section" grep -qx "$section" "$text"
done
if command -v man >/dev/null; then
  check_eq "man -l renders it without warnings" "" "$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
fi

# 3. It tells what the program does.
check_eq "the page's version is the program's" "$("$prefix/bin/logweed" --version)" \
  "$(sed -n 's/^\.TH [^"]* "[^"]*" "\([^"]*\)".*/\1/p' "$page")"
for option in --dry-run --help -h /? --version /a -a; do
  check "the page names the option $option" grep -q -F -- " $option" "$text"
done
# --help and --version count after --dry-run too, as the page says.
installed=$prefix/bin/logweed
check_eq "--dry-run --help shows the usage as --help does" "$("$installed" --help)" "$("$installed" --dry-run --help)"
check_eq "--dry-run --version prints the version" "LOGWEED 1.3" "$("$installed" --dry-run --version)"
check "the page says that --help counts after --dry-run" grep -q -F -- 'logweed \-\-dry\-run \-\-help' "$page"
for type in DB FD RA TS FM TI EZ BK; do
  check "the page describes the log type $type" grep -q "^       $type\b\|, $type\b" "$text"
done
for key in ARCHIVER NOMASK MEMORY EXPLODING COUNTER DRIVE; do
  check "the page describes the key $key" grep -q "^       $key\b" "$text"
done
check "the page names the archive file of 22 Dec 2026" grep -q "2212126\.BK" "$text"

# The exit codes: the same set in the page's EXIT STATUS and in the
# README's table.
page_codes=$(sed -n '/^EXIT STATUS$/,/^ENVIRONMENT$/p' "$text" | grep -o -E '^       [0-9]+(\+n)?' | tr -d ' ' | sort)
readme_codes=$(grep -o -E '^\| *[0-9]+(\+n)? *\|' "$SOURCE/README.md" | tr -d '| ' | sort)
check_eq "EXIT STATUS lists the codes of the README's table" "$readme_codes" "$page_codes"
check "EXIT STATUS has the archiver failure 11 and the work file failure 12" \
  bash -c 'grep -q "^       11 .*archiver failed" "$1" && grep -q "^       12 .*work file" "$1"' _ "$text"

finish
