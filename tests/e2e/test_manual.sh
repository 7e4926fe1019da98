#!/usr/bin/env bash
# The manual page renders without a warning, and names the version and the
# options of the program.
source "$(dirname "$0")/lib.sh"

ROOT=$(cd "$E2E_DIR/../.." && pwd)
PAGE=$ROOT/doc/labelist.1

begin "groff renders the manual page without a warning"
if command -v groff > /dev/null; then
  groff -ww -z -man "$PAGE" > .out 2>&1 || fail "groff fails"
  [ ! -s .out ] || fail "groff: $(cat .out)"
else
  fail "groff is not installed (scripts/deps.sh)"
fi

begin "mandoc finds nothing to note in the manual page"
if command -v mandoc > /dev/null; then
  mandoc -Tlint "$PAGE" > .out 2>&1 || fail "mandoc: $(cat .out)"
  [ ! -s .out ] || fail "mandoc: $(cat .out)"
else
  echo "    (mandoc is not installed; not checked)"
fi

begin "the page's header bears the version that --version prints"
run_labelist --version
header=$(sed -n 's/^\.TH LABELIST 1 [^ ]* "\([^"]*\)".*/\1/p' "$PAGE")
expect_stdout <<< "$header"

begin "the page describes every option of the usage text, the dry run and the requests"
run_labelist
options=$(grep -o '^ *-[a-z0-9] ' .stdout | tr -d ' ')
[ -n "$options" ] || fail "no options in the usage text"
text=$(groff -man -Tascii -P-cbou "$PAGE" 2> /dev/null)
for option in $options -d -n --dry-run -q --quiet -r --help -h --version; do
  grep -qE -- "^ {7}(-[^ ]*, )*$option(,|\[| |$)" <<< "$text" || fail "OPTIONS has no entry for $option"
done

finish
