#!/usr/bin/env bash
# Records of the list and descript.ion entries of files that are gone from
# the area: named after the area, taken out by --prune into a file outside
# it with every other byte kept; --no-description's placeholder records for
# files without one, left unmarked until a real description replaces them.
source "$(dirname "$0")/lib.sh"

expect_stdout_has() { grep -qxF -- "$1" "$AREA/.stdout" || fail "stdout lacks '$1': $(cat "$AREA/.stdout")"; }
expect_stderr_line() { grep -qxF -- "$1" "$AREA/.stderr" || fail "stderr lacks the line '$1': $(cat "$AREA/.stderr")"; }
expect_stderr_lacks() { ! grep -qF -- "$1" "$AREA/.stderr" || fail "stderr has '$1': $(cat "$AREA/.stderr")"; }

# The area: files in their own letter case, a hidden one and a directory;
# the records of the list and the entries of descript.ion of files that
# are gone are GONE.ZIP (with a continuation line), "OLD FILE.ZIP" and
# LOST.ARJ, and lost.zip and "gone two.zip".
make_area() {
  mkdir -p dl/SUB
  put dl/KEEP.ZIP k
  put dl/other.arj o
  put dl/.hidden.zip h
  put dl/ZZZ.ZIP z
}
# list_lines: the list as the sysop wrote it, the records of files that
# are gone among the others (a record in other letter case, one of a
# hidden file and one of a directory are no records of files that are gone).
kept_head=('KEEP.ZIP 1234 01-01-91 Kept: it is there')
gone_one=('GONE.ZIP 4321 01-01-91 Deleted upload' '                               | its second line')
kept_mid=('OTHER.ARJ found in other letter case' '.hidden.zip a hidden file is there too')
gone_two=('"OLD FILE.ZIP" renamed away' 'LOST.ARJ 10 02-02-92 Lost')
kept_tail=('SUB a directory of that name' 'ZZZ.ZIP the last record')
entries_kept=('keep.zip Kept: it is there' 'other.arj found')
entries_gone=('lost.zip Deleted' '"gone two.zip" Renamed'$'\x04''tail')

# joined EOL LAST-EOL LINE...: the lines, each ended by EOL but the last,
# ended by LAST-EOL.
joined() {
  local eol=$1 last=$2 i; shift 2
  for ((i = 1; i <= $#; i++)); do
    printf '%s' "${!i}"
    if ((i < $#)); then printf '%b' "$eol"; else printf '%b' "$last"; fi
  done
}

# The same list in each of these forms: line ends, the end of the last
# line, and what follows a Ctrl-Z (which the list's reader never sees).
form_rows=(
  # eol    last     after Ctrl-Z
  '\r\n    \r\n     -'
  '\n      -        -'
  '\r\n    \r\n     \x1aGONE.ZIP behind the end'
)
for row in "${form_rows[@]}"; do
  read -r eol last after <<< "$row"
  [ "$last" = - ] && last=''
  [ "$after" = - ] && after=''
  begin "files that are gone (line ends '$eol', last '$last', tail '$after'): named, the dry run's plan, then pruned with every other byte kept"
  make_area
  joined "$eol" "$last" "${kept_head[@]}" "${gone_one[@]}" "${kept_mid[@]}" "${gone_two[@]}" \
    "${kept_tail[@]}" > LIST
  printf '%b' "$after" >> LIST
  crlf "${entries_kept[0]}" "${entries_gone[0]}" "${entries_kept[1]}" "${entries_gone[1]}" > dl/descript.ion
  cp LIST list.before
  cp dl/descript.ion ion.before
  mkdir out
  run_labelist "$AREA/LIST" dl/ -t"$AREA/out/dir"
  expect_status 0
  expect_stderr_line "labelist: dl/descript.ion holds 2 entries of files that are not in dl/: lost.zip, gone two.zip"
  expect_stderr_line "labelist: $AREA/LIST holds 3 records of files that are not in dl/: GONE.ZIP, OLD FILE.ZIP, LOST.ARJ"
  expect_same LIST list.before
  run_labelist "$AREA/LIST" dl/ --prune="$AREA/out/Gone.Txt" -n
  expect_status 0
  expect_stdout_has "prune from $AREA/LIST: ${gone_one[0]}"
  expect_stdout_has "prune from $AREA/LIST: ${gone_two[1]}"
  expect_stdout_has "prune from dl/descript.ion: ${entries_gone[1]}"
  expect_same LIST list.before
  expect_same dl/descript.ion ion.before
  expect_absent out/Gone.Txt
  run_labelist "$AREA/LIST" dl/ --prune="$AREA/out/Gone.Txt" -q
  expect_status 0
  expect_stderr < /dev/null
  expect_output LIST eval 'joined "$eol" "$last" "${kept_head[@]}" "${kept_mid[@]}" "${kept_tail[@]}"; printf "%b" "$after"'
  expect_lines dl/descript.ion "${entries_kept[@]}"
  expect_lines out/Gone.Txt "${entries_gone[@]}" "${gone_one[@]}" "${gone_two[@]}"
  # Nothing is left to name or take out.
  run_labelist "$AREA/LIST" dl/ --prune="$AREA/out/Gone.Txt"
  expect_status 0
  expect_stderr_lacks "not in dl/"
  expect_lines out/Gone.Txt "${entries_gone[@]}" "${gone_one[@]}" "${gone_two[@]}"
done

# Headings and banners of the list are no records of files, though the
# FILEMASK (dl/, every name) takes their first words: they stay in place,
# byte for byte, while the records of files that are gone are taken out.
banner_rows=(
  # fate  line
  'keep   Welcome to the file area'
  'keep   === Utilities ==='
  'keep      the tools of the month, a banner'\''s own line'
  'gone   GONE.ZIP 4321 01-01-91 Deleted upload'
  'gone                                  | its second line'
  'keep   *** New uploads ***'
  'keep   Updated 01-02-93 12:00 by the sysop'
  'keep   e.g. a line that explains'
  'keep   1. Games'
  'keep   ...and more to come'
  'keep   http://bbs.example.org/files.html for the web'
  'keep   README a line of the FILES.BBS form, but no file'\''s name'
  'gone   OLD.ARJ an old upload'
  'gone   ARC.001 the first part of a split archive'
  'gone   NOTES 120 01-01-91 a name without an extension, with a size and a date'
  'keep   KEEP.ZIP 1234 01-01-91 Kept: it is there'
  'keep   ------------------------------------------------'
)
begin "banners and headings of the list stay in place byte for byte; the records of files that are gone are pruned"
mkdir dl
put dl/KEEP.ZIP k
kept_lines=()
gone_lines=()
all_lines=()
for row in "${banner_rows[@]}"; do
  # The line begins in the eighth column, its own blanks kept.
  fate=${row:0:4}
  line=${row:7}
  all_lines+=("$line")
  if [ "$fate" = keep ]; then kept_lines+=("$line"); else gone_lines+=("$line"); fi
done
crlf "${all_lines[@]}" > LIST
run_labelist "$AREA/LIST" dl/ -4 -n
expect_status 0
expect_stderr_line "labelist: $AREA/LIST holds 4 records of files that are not in dl/: GONE.ZIP, OLD.ARJ, ARC.001, NOTES"
run_labelist "$AREA/LIST" dl/ --prune="$AREA/gone.txt" -q
expect_status 0
expect_stderr < /dev/null
expect_lines LIST "${kept_lines[@]}"
expect_lines gone.txt "${gone_lines[@]}"

begin "a descript.ion left without entries stays, empty; a list in capitals over a lower-case area prunes nothing"
mkdir dl
put dl/tool.zip t
put dl/game.arj g
crlf 'TOOL.ZIP 10 01-01-91 A tool' 'GAME.ARJ 20 01-01-91 A game' > LIST
cp LIST list.before
crlf 'gone.zip Gone' 'Lost.Arj Lost' > dl/descript.ion
run_labelist "$AREA/LIST" dl/ --prune=pruned.txt
expect_status 0
expect_stderr_lacks "records of files"
expect_stderr_line "labelist: dl/descript.ion: 2 entries taken out, appended to pruned.txt"
expect_same LIST list.before
expect_file dl/descript.ion ''
expect_lines pruned.txt 'gone.zip Gone' 'Lost.Arj Lost'

begin "-r with one list: only what no area holds is pruned"
mkdir -p dl/a dl/b/c
put dl/a/X.ZIP x
put dl/b/c/Y.ZIP y
crlf 'X.ZIP in a' 'Y.ZIP in c, below b' 'Z.ZIP in no area' 'B the directory b' > LIST
run_labelist "$AREA/LIST" dl/ -r --prune=gone.txt
expect_status 0
expect_stderr_line "labelist: $AREA/LIST holds 1 record of files that are not in any area of dl/: Z.ZIP"
expect_lines LIST 'X.ZIP in a' 'Y.ZIP in c, below b' 'B the directory b'
expect_lines gone.txt 'Z.ZIP in no area'

begin "-u and --prune in one run: the list rewritten once, sizes and dates refreshed and the records of files that are gone taken out"
mkdir dl
put dl/A.ZIP aaaa
put dl/B.ZIP bb
stamp dl/A.ZIP '2020-02-02 10:00:00'
stamp dl/B.ZIP '2020-02-02 10:00:00'
crlf 'A.ZIP 99 01-01-91 stale size' 'GONE.ZIP 5 01-01-91 gone' '  more' 'B.ZIP 1 01-01-91 also stale' > LIST
run_labelist LIST dl/ -u --prune=gone.txt -q
expect_status 0
expect_lines LIST 'A.ZIP  4 02-02-20 stale size' 'B.ZIP 2 02-02-20 also stale'
expect_lines gone.txt 'GONE.ZIP 5 01-01-91 gone' '  more'

# A --prune file that cannot be taken stops the run before anything is
# touched.
refuse_rows=(
  # --prune=        the line on standard error
  "dl/gone.txt      --prune=dl/gone.txt_lies_in_the_file_area;_it_must_lie_outside_it;_no_file_processed"
  "LIST             --prune=LIST_is_the_list_itself;_no_file_processed"
  "-                --prune=_names_no_file_to_append_the_records_taken_out_to;_see_labelist_--help"
)
for row in "${refuse_rows[@]}"; do
  read -r file line <<< "$row"
  [ "$file" = - ] && file=''
  begin "--prune=$file: status 2, nothing touched"
  mkdir dl
  put dl/A.ZIP a
  crlf 'A.ZIP here' 'GONE.ZIP gone' > LIST
  cp LIST list.before
  run_labelist LIST dl/ --prune="$file" -4
  expect_status 2
  expect_stderr <<< "labelist: ${line//_/ }"
  expect_same LIST list.before
  expect_absent dl/descript.ion dl/gone.txt
done

begin "--no-description: a placeholder record made and the file left unmarked; the real record installed once written"
mkdir dl
put dl/A.ZIP a
put dl/NEW.ZIP new
stamp dl/A.ZIP '2020-01-01 10:00:00'
stamp dl/NEW.ZIP '2020-01-01 10:00:00'
crlf 'A.ZIP 1 01-01-20 Has its record' > LIST
export LABELIST=23:59:29
run_labelist LIST dl/ -4 -m '--no-description=No description yet'
expect_status 0
expect_lines LIST 'A.ZIP 1 01-01-20 Has its record' 'NEW.ZIP 3 01-01-20 No description yet'
expect_lines dl/descript.ion 'A.ZIP Has its record' 'NEW.ZIP No description yet'
expect_mtime dl/A.ZIP "$(TZ=UTC date -d '2020-01-01 23:59:58' +%s).000000000"
expect_mtime dl/NEW.ZIP "$(TZ=UTC date -d '2020-01-01 10:00:00' +%s).000000000"
# The placeholder found again is no record to mark the file for either.
run_labelist LIST dl/ -4 -m '--no-description=No description yet'
expect_lines LIST 'A.ZIP 1 01-01-20 Has its record' 'NEW.ZIP 3 01-01-20 No description yet'
expect_mtime dl/NEW.ZIP "$(TZ=UTC date -d '2020-01-01 10:00:00' +%s).000000000"
crlf 'A.ZIP 1 01-01-20 Has its record' 'NEW.ZIP 3 01-01-20 A new game' > LIST
run_labelist LIST dl/ -4 -m '--no-description=No description yet'
expect_status 0
expect_lines dl/descript.ion 'A.ZIP Has its record' 'NEW.ZIP A new game'
expect_mtime dl/NEW.ZIP "$(TZ=UTC date -d '2020-01-01 23:59:58' +%s).000000000"

finish
