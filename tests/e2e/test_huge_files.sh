#!/usr/bin/env bash
# Files larger than the program reads whole: a description list or a
# descript.ion above 1 GiB (sparse here, so that they cost no disk) is
# refused, its area skipped and counted, and the run goes on to its other
# areas and its summary.
source "$(dirname "$0")/lib.sh"

record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }

# Areas a, b and c, each with a file and its list.
make_areas() {
  local area
  for area in a b c; do
    mkdir -p "bbs/$area"
    put "bbs/$area/$area.TXT" "file $area"
    record "$area.TXT" > "bbs/$area/FILES.BBS"
  done
}

begin "a 2 GiB list in one area of -r: refused with its reason, the area skipped and counted, the others done"
make_areas
truncate -s 2G bbs/b/FILES.BBS
run_labelist FILES.BBS bbs -r -4
expect_status 1
expect_stderr_has "labelist: bbs/b/FILES.BBS cannot be read: it is larger than 1 GiB, more than is read; area skipped"
expect_stderr_has "labelist: areas taken 2, without their list 1, unreadable 0"
expect_lines bbs/a/descript.ion 'a.TXT Description of a.TXT'
expect_lines bbs/c/descript.ion 'c.TXT Description of c.TXT'
expect_absent bbs/b/descript.ion

begin "a 2 GiB descript.ion under -4: refused with its reason, left as it is, the area skipped and counted, the others done"
make_areas
truncate -s 2G bbs/b/descript.ion
run_labelist FILES.BBS bbs -r -4
expect_status 1
expect_stderr_has "labelist: the work directory's descript.ion is larger than 1 GiB, more than is read; area skipped"
expect_stderr_has "labelist: areas taken 2, without their list 0, unreadable 0, refused 1"
[ "$(stat -c %s bbs/b/descript.ion)" -eq $((2 << 30)) ] || fail "descript.ion was changed"
expect_lines bbs/c/descript.ion 'c.TXT Description of c.TXT'

begin "a 64 GB ZIP of nothing and an ARJ under -c -4: refused with their reason and logged; the run goes on to the other archive, descript.ion and its summary"
mkdir dl src
printf 'hello\n' > src/hello.txt
(cd src && zip -q -X ../dl/A.ZIP hello.txt) || fail "zip failed"
truncate -s 64G dl/B.ZIP dl/C.ARJ
{ record A.ZIP; record B.ZIP; record C.ARJ; } > LIST
run_labelist "$AREA/LIST" dl/ -c -4
expect_status 1
expect_stderr_has "B.ZIP: not a ZIP archive, or truncated: no end of central directory record"
expect_stderr_has "C.ARJ is not an ARJ archive"
expect_stderr_has "labelist: descript.ion entries set 3, refused 0; archive comments installed 1, failed 2"
expect_lines LABELIST.err 'Compression program reports errors in following files' B.ZIP C.ARJ
expect_lines dl/descript.ion 'A.ZIP Description of A.ZIP' 'B.ZIP Description of B.ZIP' 'C.ARJ Description of C.ARJ'
unzip -z dl/A.ZIP | grep -q '^A.ZIP ' || fail "A.ZIP got no comment"
[ "$(stat -c %s dl/B.ZIP)" -eq $((64 << 30)) ] || fail "B.ZIP was changed"

begin "a 64 GB ZIP whose end record ends it, under -c: commented in seconds, its holes kept, everything before the comment as it was"
mkdir dl
# An empty directory named at the start of 64 GB of nothing.
truncate -s $(((64 << 30) - 22)) dl/BIG.ZIP
perl -e 'print pack("VvvvvVVv", 0x06054b50, 0, 0, 0, 0, 0, 0, 0)' >> dl/BIG.ZIP
record BIG.ZIP > LIST
started=$(date +%s%N)
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
[ "$elapsed_ms" -lt 20000 ] || fail "took ${elapsed_ms} ms"
# The comment is a blank line and the file's record.
{ printf '\r\n'; record BIG.ZIP; } > comment
length=$(stat -c %s comment)
[ "$(stat -c %s dl/BIG.ZIP)" -eq $(((64 << 30) + length)) ] || fail "BIG.ZIP has the wrong size"
[ "$(du -k dl/BIG.ZIP | cut -f1)" -lt 1024 ] || fail "BIG.ZIP lost its holes"
tail -c $((22 + length)) dl/BIG.ZIP | head -c 20 | cmp -s - <(perl -e 'print pack("VvvvvVV", 0x06054b50, 0, 0, 0, 0, 0, 0)') ||
  fail "the end record changed before its comment length"
tail -c "$length" dl/BIG.ZIP | cmp -s - comment || fail "BIG.ZIP has the wrong comment"

begin "a 200 MB ZIP under -c: commented in small memory, everything before its comment as it was"
mkdir dl src
truncate -s 200M src/big.bin
(cd src && zip -q -0 -X ../dl/BIG.ZIP big.bin) || fail "zip failed"
cp dl/BIG.ZIP before.zip
record BIG.ZIP > LIST
/usr/bin/time -f %M -o peak "$LABELIST_BIN" "$AREA/LIST" dl/ -c > /dev/null 2>&1 || fail "the run failed"
[ "$(cat peak)" -lt 40000 ] || fail "the run took $(cat peak) KB"
cmp -s -n $(($(stat -c %s before.zip) - 2)) before.zip dl/BIG.ZIP ||
  fail "BIG.ZIP changed before its comment"
unzip -z dl/BIG.ZIP | grep -q '^BIG.ZIP ' || fail "BIG.ZIP got no comment"

begin "a ZIP whose last 64 KB hold 2,978 end records, none right behind its directory of 20,000 members: read once, within a second"
mkdir dl
# Each end record's comment reaches the end of the file; each names the
# whole directory.
perl -e '
  my ($local, $central) = ("", "");
  for my $i (0 .. 19999) {
    my $name = sprintf "f%06d", $i;
    my $at = length $local;
    $local .= pack("VvvvvvVVVvv", 0x04034b50, 10, 0, 0, 0, 0, 0, 0, 0, length $name, 0) . $name;
    $central .= pack("VvvvvvvVVVvvvvvVV", 0x02014b50, 20, 10, 0, 0, 0, 0, 0, 0, 0, length $name,
                     0, 0, 0, 0, 0, $at) . $name;
  }
  my $body = $local . $central . "JUNK";
  my $count = int(65535 / 22);
  my $total = length($body) + 22 * $count;
  print $body;
  for my $k (0 .. $count - 1) {
    print pack("VvvvvVVv", 0x06054b50, 0, 0, 20000, 20000, length $central, length $local,
               $total - length($body) - 22 * $k - 22);
  }' > dl/ENDS.ZIP
record ENDS.ZIP > LIST
started=$(date +%s%N)
run_labelist "$AREA/LIST" dl/ -c
elapsed=$((($(date +%s%N) - started) / 1000000))
expect_status 0
[ "$elapsed" -lt 1000 ] || fail "the run took $elapsed ms"

finish
