#!/usr/bin/env bash
# The command line, the file loop, time stamps and the -m mark.
source "$(dirname "$0")/lib.sh"

LIST_TEXT='FOO.ZIP 1200 03-15-91 The foo archive
BAR.ARJ 300 03-16-91 The bar archive
README 10 03-17-91 Read me first
'

make_area() {
  put LIST "$LIST_TEXT"
  mkdir -p dl
  put dl/FOO.ZIP foo
  put dl/BAR.ARJ bar
  put dl/README readme
}

foo_line='FOO.ZIP          1200  03-15-91  The foo archive'
bar_line='BAR.ARJ           300  03-16-91  The bar archive'
readme_line='README             10  03-17-91  Read me first'

begin "no argument prints the usage text"
run_labelist
expect_status 0
expect_stdout <<'EOT'
LABELIST selects and extracts file descriptions from text files
and installs them as comments in zip/arj/pak/zoo files or
into 4dos or text files

LABELIST Vers 1.1     11/30/91
Maintained by the LABELIST developers

LABELIST DIRN FILEMASK [-c] [-4] [-t]
     -c :Installs file description as zip/arj/pak/zoo comment
     -4 :Installs short description in 4dos descript.ion
     -t :Installs file description in dir file
     -g :Installs comment from compress file into dirn
     -m :Mark file to suppress processing on second pass

eg. LABELIST dir4 j:\dl\  -4          install 4dos comments to all files in sd
    LABELIST dir4 j:\dl\filename -t   copy file description to textfile 'dir'
    LABELIST dir4 j:\dl\t*.zip -c -4  install file comments and 4dos comments
                                          to all files starting with 't'
EOT

begin "a missing list is \"No such file\", before the options are looked at"
make_area
for args in "MISSING dl/ -t" "MISSING" "MISSING dl/"; do
  run_labelist $args
  expect_status 1
  expect_stdout <<< "No such file"
  [ "$(cat .stderr)" = "labelist: MISSING: No such file or directory" ] || fail "stderr: $(cat .stderr)"
done
expect_absent dir

begin "no action option is \"Nothing to do\""
make_area
for args in "LIST" "LIST dl/" "LIST dl/ -m" "LIST -c dl/" "LIST dl/ -4x -cx -x"; do
  run_labelist $args
  expect_status 0
  expect_stdout <<< "Nothing to do"
done
expect_absent dir dl/descript.ion

begin "-g does not need the list to exist"
mkdir dl
run_labelist MISSING dl/ -g
expect_status 0
expect_stdout <<'EOT'
Working on...
EOT

begin "the loop prints every ordinary file in sorted order and appends records to dir"
make_area
mkdir dl/SUBDIR
put dl/.hidden x
ln -s FOO.ZIP dl/LINK.ZIP
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
expect_stdout <<'EOT'
Working on...
BAR.ARJ
FOO.ZIP
README
EOT
expect_lines dir "$bar_line" "$foo_line" "$readme_line"

begin "upper-case options act as lower-case ones; the last -t word counts"
make_area
run_labelist "$AREA/LIST" 'dl/*.ZIP' -T
expect_lines dir "$foo_line"
run_labelist "$AREA/LIST" 'dl/*.ZIP' -tother -t
expect_lines dir "$foo_line" "$foo_line"
expect_absent other dl/other

begin "-tNAME appends to NAME, relative to the work directory"
make_area
run_labelist "$AREA/LIST" 'dl/F*.*' -tout.txt
expect_status 0
expect_lines dl/out.txt "$foo_line"
expect_absent dir

begin "-tNAME takes either separator between its names"
for word in 'sub\o' 'sub/o'; do
  make_area
  rm -rf dl/sub
  mkdir dl/sub
  for recursive in "" -r; do
    rm -f dl/sub/o
    (cd dl && run_labelist "$AREA/LIST" 'F*.*' "-t$word" $recursive)
    expect_status 0
    expect_lines dl/sub/o "$foo_line"
    expect_absent "dl/sub\o" "dl/sub\o"
  done
done

begin "the run's own files are no files of the area: the list, descript.ion in any case, the -t file, LABELIST.err"
make_area
mv LIST dl/LIST
crlf 'OLD.ZIP old entry' > dl/DESCRIPT.ION
put dl/LABELIST.err ''
put dl/OUT.TXT ''
stamp dl/FOO.ZIP '2001-02-03 04:05:06'
export LABELIST=10:20:15
(cd dl && run_labelist LIST '*.*' -tOUT.TXT -4 -m)
expect_status 0
expect_stdout <<'EOT'
Working on...
BAR.ARJ
FOO.ZIP
README
EOT
expect_stderr <<EOT
labelist: $AREA/dl/DESCRIPT.ION holds 1 entry of files that are not in $AREA/dl/: OLD.ZIP
labelist: files taken 3, skipped as marked 0, with a record 3, without 0
labelist: descript.ion entries set 3, refused 0; records appended 3
EOT
for name in LIST DESCRIPT.ION LABELIST.err OUT.TXT; do
  [ "$(date -r "dl/$name" '+%T')" != "10:20:30" ] || fail "$name was marked"
done
[ "$(date -r dl/FOO.ZIP '+%F %T')" == "2001-02-03 10:20:30" ] || fail "FOO.ZIP is not marked"

begin "a relative DIRN is the list of the start directory for the whole run"
make_area
# A list of the same name in the work directory is not the one meant.
put dl/LIST 'FOO.ZIP 1 01-01-80 The wrong list'
mkdir lists
cp LIST lists/FILES.LST
for list in LIST lists/FILES.LST ./lists/../LIST; do
  rm -f dir
  run_labelist "$list" 'dl/*.ZIP' -t
  expect_status 0
  expect_lines dir "$foo_line"
done
# Under -g the records are appended to that file as well.
put dl/lists/NEW 'kept'
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
crlf 'Listing of FOO.ZIP' "$foo_line" 'End of listing' > listing
export FAKE_LISTING=$AREA/listing
run_labelist lists/NEW dl/FOO.ZIP -g
expect_status 0
expect_lines lists/NEW "$foo_line"
expect_file dl/lists/NEW 'kept'
unset FAKE_LISTING

begin "wildcards match as DOS matches them"
make_area
put dl/foo.txt x
run_labelist "$AREA/LIST" 'dl/*' -tnames
expect_stdout <<'EOT'
Working on...
README
EOT
run_labelist "$AREA/LIST" 'dl/?OO.*' -tnames
expect_stdout <<'EOT'
Working on...
FOO.ZIP
foo.txt
EOT
run_labelist "$AREA/LIST" 'dl/*.zip' -tnames
expect_stdout <<'EOT'
Working on...
FOO.ZIP
EOT

begin "a FILEMASK without a directory takes the files of the start directory"
make_area
cd dl
cp ../LIST .
run_labelist LIST '*.ZIP' -t
expect_status 0
expect_lines dir "$foo_line"

begin "a FILEMASK naming no directory stops the run before any file"
make_area
run_labelist "$AREA/LIST" nosuch/ -t
expect_status 1
expect_stderr_has "nosuch"
expect_stdout < /dev/null
expect_absent dir
run_labelist "$AREA/LIST" 'J:\DL\*.ZIP' -t
expect_status 1
expect_absent dir

begin "every file keeps its exact modification time"
make_area
stamp dl/FOO.ZIP '2001-02-03 04:05:06.123456789'
stamp dl/BAR.ARJ '1985-07-08 09:10:11.5'
before_foo=$(mtime dl/FOO.ZIP)
before_bar=$(mtime dl/BAR.ARJ)
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
expect_mtime dl/FOO.ZIP "$before_foo"
expect_mtime dl/BAR.ARJ "$before_bar"

begin "-m stamps the mark on the first run and skips marked files on the second"
make_area
stamp dl/FOO.ZIP '2001-02-03 04:05:06'
stamp dl/BAR.ARJ '2001-02-04 23:59:58'
export LABELIST=10:20:15
run_labelist "$AREA/LIST" 'dl/*.*' -t -m
expect_status 0
expect_lines dir "$bar_line" "$foo_line" "$readme_line"
[ "$(date -r dl/FOO.ZIP '+%F %T')" == "2001-02-03 10:20:30" ] || fail "FOO.ZIP: $(date -r dl/FOO.ZIP '+%F %T')"
[ "$(date -r dl/BAR.ARJ '+%F %T')" == "2001-02-04 10:20:30" ] || fail "BAR.ARJ: $(date -r dl/BAR.ARJ '+%F %T')"
marked=$(mtime dl/FOO.ZIP)
run_labelist "$AREA/LIST" 'dl/*.*' -t -m
expect_status 0
expect_stdout <<'EOT'
Working on...
BAR.ARJ
FOO.ZIP
README
EOT
expect_lines dir "$bar_line" "$foo_line" "$readme_line"
expect_mtime dl/FOO.ZIP "$marked"

begin "-m: a file whose archiver step failed, or that has no record, keeps its old stamp and is taken again"
make_area
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
# "-X.ZIP" cannot be passed to an archiver safely: its step fails.
put dl/-X.ZIP x
put dl/NOREC.ZIP x
put dl/DONE.ZIP x
printf '%s\n' '-X.ZIP 5 03-18-91 Refused' 'DONE.ZIP 6 03-19-91 Already marked' >> LIST
for name in -X.ZIP FOO.ZIP NOREC.ZIP; do stamp "dl/$name" '2001-02-03 04:05:06'; done
stamp dl/DONE.ZIP '2001-02-03 10:20:30'
export LABELIST=10:20:15
for option in -c -g; do
  run_labelist "$AREA/LIST" 'dl/*.ZIP' "$option" -m
  expect_status 1
  # No work was done for a file without a record: a mark would hide it from
  # the run after its record is added.
  for name in -X.ZIP NOREC.ZIP; do
    [ "$(date -r "dl/$name" '+%F %T')" == "2001-02-03 04:05:06" ] || fail "$option: $name was marked"
  done
  for name in FOO.ZIP DONE.ZIP; do
    [ "$(date -r "dl/$name" '+%F %T')" == "2001-02-03 10:20:30" ] || fail "$option: $name is not marked"
  done
done
expect_lines LABELIST.err 'Compression program reports errors in following files' -X.ZIP \
  'Compression program reports errors in following files' -X.ZIP
# The next pass takes the failed file again, and only it.
rm "$FAKE_LOG"/*
run_labelist "$AREA/LIST" 'dl/*.ZIP' -c -m
expect_status 1
expect_absent "$FAKE_LOG/count"
[ "$(grep -c . LABELIST.err)" -eq 6 ] || fail "the failed file was not taken again: $(cat LABELIST.err)"

begin "-m without LABELIST in the environment marks nothing, and says so once, under -q and -n too"
for extra in "" -q -n; do
  make_area
  rm -f dir
  stamp dl/FOO.ZIP '2001-02-03 04:05:06.25'
  before=$(mtime dl/FOO.ZIP)
  run_labelist "$AREA/LIST" 'dl/*.*' -t -m $extra
  expect_status 0
  expect_mtime dl/FOO.ZIP "$before"
  [ "$(grep -c . .stderr)" -ge 1 ] && [ "$(head -n 1 .stderr)" == "labelist: -m: LABELIST is not set, so no file is marked" ] ||
    fail "$extra: $(cat .stderr)"
  [ "$(grep -c 'LABELIST is not set' .stderr)" -eq 1 ] || fail "$extra: said more than once"
  [ -n "$extra" ] || expect_lines dir "$bar_line" "$foo_line" "$readme_line"
done

begin "a LABELIST value that is no usable mark is refused with one line"
make_area
stamp dl/FOO.ZIP '2001-02-03 04:05:06'
before=$(mtime dl/FOO.ZIP)
for value in 10:20 25:00:00 10:20:30 x:y:z; do
  export LABELIST=$value
  run_labelist "$AREA/LIST" 'dl/*.ZIP' -t -m
  expect_status 0
  expect_stderr_has "LABELIST=$value"
  expect_mtime dl/FOO.ZIP "$before"
done
expect_lines dir "$foo_line" "$foo_line" "$foo_line" "$foo_line"

begin "a mark whose numbers pass the fields of a time word is refused with how to write it"
make_area
stamp dl/FOO.ZIP '2001-02-03 04:05:06'
before=$(mtime dl/FOO.ZIP)
for value in 23:59:58 12:34:56 24:00:00 23:60:00; do
  export LABELIST=$value
  run_labelist "$AREA/LIST" 'dl/*.ZIP' -t -m
  expect_status 0
  expect_stderr_has "LABELIST=$value is no mark"
  expect_stderr_has "23:59:29 stamps 23:59:58"
  expect_mtime dl/FOO.ZIP "$before"
done

begin "the last mark of the day stamps 23:59:58, and the second run skips every file"
make_area
stamp dl/FOO.ZIP '2001-02-03 04:05:06'
export LABELIST=23:59:29
run_labelist "$AREA/LIST" 'dl/*.ZIP' -t -m -n
expect_stdout <<EOT
mark: the files taken are stamped 23:59:58
Working on...
FOO.ZIP
    $foo_line
    append to: $AREA/dir
EOT
run_labelist "$AREA/LIST" 'dl/*.ZIP' -t -m
expect_status 0
[ "$(date -r dl/FOO.ZIP '+%F %T')" == "2001-02-03 23:59:58" ] || fail "FOO.ZIP: $(date -r dl/FOO.ZIP '+%F %T')"
run_labelist "$AREA/LIST" 'dl/*.ZIP' -t -m
expect_stderr_has "files taken 1, skipped as marked 1"
expect_lines dir "$foo_line"

begin "-g with -c or -4 ignores the options that need the list"
mkdir dl
put dl/NOTES.TXT x
run_labelist MISSING dl/ -g -c -4
expect_status 0
expect_stderr_has "ignored together with -g"
expect_absent dl/descript.ion

finish
