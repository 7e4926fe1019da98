#!/usr/bin/env bash
# --help and --version anywhere on the command line, in any letter case;
# -h only as the only argument. Without arguments the program prints its
# usage text of old; --help tells today's options.
source "$(dirname "$0")/lib.sh"

ROOT=$E2E_DIR/../..
VERSION=$(sed -n 's/^project(labelist VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$VERSION" ] || { echo "no project version in CMakeLists.txt" >&2; exit 2; }

foo_line='FOO.ZIP          1200  03-15-91  The foo archive'

# A list named LIST_NAME and FOO.ZIP in the current directory, so that a
# relative list is found both where it is checked and where it is searched.
make_area() {
  put "./$1" 'FOO.ZIP 1200 03-15-91 The foo archive
'
  put FOO.ZIP foo
}

begin "no argument prints the usage text of old; --help and -h alone print today's options"
run_labelist
expect_status 0
head -1 .stdout | grep -qx 'LABELIST selects and extracts file descriptions from text files' ||
  fail "no usage text without arguments: $(cat .stdout)"
[ "$(wc -l < .stdout)" -eq 18 ] || fail "the usage text has $(wc -l < .stdout) lines"
HELP=$E2E_ROOT/help
run_labelist --help
expect_status 0
cp .stdout "$HELP"
[ ! -s .stderr ] || fail "--help: stderr $(cat .stderr)"
for option in -c -4 -t -tNAME -g -d -m -r -n --dry-run -q --quiet --help --version LABELIST LABELIST_ARCHIVERS LABELIST_TIMEOUT COMSPEC; do
  grep -qF -- "$option" "$HELP" || fail "--help does not tell $option"
done
grep -q '/srv/bbs/' "$HELP" || fail "--help gives no POSIX example"
! grep -qF 'j:\' "$HELP" || fail "--help gives DOS paths on this host"
[ -z "$(awk 'length > 79' "$HELP")" ] || fail "--help has lines over 79 columns"
for word in -h --HELP --Help; do
  run_labelist "$word"
  expect_status 0
  expect_stdout < "$HELP"
done

begin "--version alone prints the name and the version set in CMake"
run_labelist --version
expect_status 0
expect_stdout <<< "labelist $VERSION"
[ ! -s .stderr ] || fail "stderr $(cat .stderr)"

begin "a request word alone wins over a file of that name"
for word in --help -h --version; do
  make_area "$word"
done
for word in --help -h; do
  run_labelist "$word"
  expect_status 0
  expect_stdout < "$HELP"
done
run_labelist --version
expect_stdout <<< "labelist $VERSION"

begin "words that are no request are a DIRN as before"
for word in '/?' -H -v -V --version=1 --usage -help; do
  run_labelist "$word"
  expect_status 1
  expect_stdout <<< "No such file"
  expect_stderr_has "$word: No such file or directory"
done

begin "with more words, --help and --version anywhere still answer, and nothing is run"
make_area LIST
for args in "--help x" "--help dl/ -t" "LIST *.ZIP -t --help" "LIST *.ZIP --HELP -h --version -t"; do
  run_labelist $args
  expect_status 0
  expect_stdout < "$HELP"
done
for args in "--version dl/ -t" "LIST *.ZIP -t --Version" "LIST *.ZIP --version --help"; do
  run_labelist $args
  expect_status 0
  expect_stdout <<< "labelist $VERSION"
done
expect_absent dir

begin "with more words, -h is a word as any other: a DIRN, a FILEMASK, an ignored option"
run_labelist -h dl/
expect_status 1
expect_stdout <<< "No such file"
expect_stderr_has "-h: No such file or directory"
make_area -h
run_labelist -h '*.ZIP' -t
expect_status 0
expect_stdout <<'EOT'
Working on...
FOO.ZIP
EOT
expect_lines dir "$foo_line"
rm dir ./-h
make_area LIST
run_labelist LIST -h -t
expect_status 0
expect_stdout <<< "Working on..."
expect_stderr_has 'no file matches "-h"'
expect_absent dir
run_labelist LIST '*.ZIP' -h -t
expect_status 0
expect_stderr_has 'ignored "-h": not an option'
expect_lines dir "$foo_line"

finish
