#!/usr/bin/env bash
# --help, -h and --version as the only argument; every other command line
# that holds these words is a run as before.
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

begin "--help and -h alone print the usage text that no argument prints"
run_labelist
expect_status 0
USAGE=$E2E_ROOT/usage
cp .stdout "$USAGE"
head -1 "$USAGE" | grep -qx 'LABELIST selects and extracts file descriptions from text files' ||
  fail "no usage text without arguments: $(cat "$USAGE")"
for word in --help -h; do
  run_labelist "$word"
  expect_status 0
  expect_stdout < "$USAGE"
  [ ! -s .stderr ] || fail "$word: stderr $(cat .stderr)"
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
  expect_stdout < "$USAGE"
done
run_labelist --version
expect_stdout <<< "labelist $VERSION"

begin "words that are no request are a DIRN as before"
for word in '/?' --HELP -H --Version -v -V --version=1 --usage -help; do
  run_labelist "$word"
  expect_status 1
  expect_stdout <<< "No such file"
  expect_stderr_has "$word: No such file or directory"
done

begin "with more words, --help and -h are a missing DIRN as before"
for args in "--help x" "--help dl/ -t" "-h dl/" "--version dl/ -t" "--help --version"; do
  run_labelist $args
  expect_status 1
  expect_stdout <<< "No such file"
  expect_stderr_has "${args%% *}: No such file or directory"
done
expect_absent dir

begin "with more words, a list named --help, -h or --version is read as the list"
for word in --help -h --version; do
  rm -f dir
  make_area "$word"
  run_labelist "$word" '*.ZIP' -t
  expect_status 0
  expect_stdout <<'EOT'
Working on...
FOO.ZIP
EOT
  expect_lines dir "$foo_line"
  run_labelist "$word" '*.ZIP'
  expect_stdout <<< "Nothing to do"
done

begin "as FILEMASK or option words, --help, -h and --version are words as any other"
make_area LIST
run_labelist LIST --help
expect_stdout <<< "Nothing to do"
run_labelist LIST -h -t
expect_status 0
expect_stdout <<< "Working on..."
expect_stderr_has 'no file matches "-h"'
expect_absent dir
run_labelist LIST '*.ZIP' --help -h --version -t
expect_status 0
expect_stdout <<'EOT'
Working on...
FOO.ZIP
EOT
for word in --help -h --version; do expect_stderr_has "ignored \"$word\": not an option"; done
expect_lines dir "$foo_line"

finish
