#!/usr/bin/env bash
# Files larger than the program reads whole: a description list or a
# descript.ion above 1 GiB (sparse here, so that they cost no disk) is
# refused, its area skipped and counted, and the run goes on to its other
# areas and its summary.
source "$(dirname "$0")/lib.sh"

record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }

# run_measured OPTION...: the program on LIST and dl/ with OPTION..., as
# run_labelist runs it, its time in $elapsed_ms and its peak memory in KB
# in $peak_kb.
run_measured() {
  local started; started=$(date +%s%N)
  /usr/bin/time -f %M -o peak "$LABELIST_BIN" "$AREA/LIST" dl/ "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  peak_kb=$(tail -n 1 peak)
}
# The last run_measured took less than 20 seconds; less than 40 MB.
expect_quick() { [ "$elapsed_ms" -lt 20000 ] || fail "took ${elapsed_ms} ms"; }
expect_small() { [ "$peak_kb" -lt 40000 ] || fail "the run took $peak_kb KB"; }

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

begin "64 GB of nothing as ZIP, PAK, ZOO and ARJ under -c -4: refused with their reason and logged, in small memory; the run goes on to the other archive, descript.ion and its summary"
mkdir dl src
printf 'hello\n' > src/hello.txt
(cd src && zip -q -X ../dl/A.ZIP hello.txt) || fail "zip failed"
truncate -s 64G dl/B.ZIP dl/C.ARJ dl/D.PAK dl/E.ZOO
{ record A.ZIP; record B.ZIP; record C.ARJ; record D.PAK; record E.ZOO; } > LIST
run_measured -c -4
expect_status 1
expect_small
expect_stderr_has "B.ZIP: not a ZIP archive, or truncated: no end of central directory record"
expect_stderr_has "C.ARJ is not an ARJ archive"
expect_stderr_has "D.PAK: not an ARC/PAK archive"
expect_stderr_has "E.ZOO: not a ZOO archive"
expect_stderr_has "labelist: descript.ion entries set 5, refused 0; archive comments installed 1, failed 4"
expect_lines LABELIST.err 'Compression program reports errors in following files' B.ZIP C.ARJ D.PAK E.ZOO
expect_lines dl/descript.ion 'A.ZIP Description of A.ZIP' 'B.ZIP Description of B.ZIP' 'C.ARJ Description of C.ARJ' \
  'D.PAK Description of D.PAK' 'E.ZOO Description of E.ZOO'
unzip -z dl/A.ZIP | grep -q '^A.ZIP ' || fail "A.ZIP got no comment"
for name in B.ZIP C.ARJ D.PAK E.ZOO; do
  [ "$(stat -c %s "dl/$name")" -eq $((64 << 30)) ] || fail "$name was changed"
done

begin "a PAK of 64 GB and a ZOO of almost 4 GiB whose headers lie in them, under -c: commented in seconds and small memory, holes kept, read back by -g; a ZOO of 64 GB refused, as its comment could lie nowhere"
mkdir dl
# Seventeen members of almost 4 GiB each, only their headers written.
perl -e '
  open(my $f, "+>", "dl/BIG.PAK") or die;
  my $packed = 0xF0000000;
  for my $i (0 .. 16) {
    seek($f, $i * (29 + $packed), 0);
    print $f pack("CCa13VvvvV", 0x1A, 2, "PART$i", $packed, 0x1663, 0x6000, 0, $packed);
  }
  seek($f, 17 * (29 + $packed), 0);
  print $f pack("CC", 0x1A, 0);'
cp "$E2E_DIR/fixtures/standins/TOOLBOX.ZOO" dl/BIG.ZOO
cp "$E2E_DIR/fixtures/standins/TOOLBOX.ZOO" dl/HUGE.ZOO
truncate -s $((0xF0000000)) dl/BIG.ZOO
truncate -s 64G dl/HUGE.ZOO
pak_size=$(stat -c %s dl/BIG.PAK)
{ record BIG.PAK; record BIG.ZOO; record HUGE.ZOO; } > LIST
run_measured -c
expect_status 1
expect_quick
expect_small
expect_stderr_has "HUGE.ZOO: archive too large for a comment"
expect_stderr_has "labelist: archive comments installed 2, failed 1"
expect_lines LABELIST.err 'Compression program reports errors in following files' HUGE.ZOO
# The remark record and the closing record behind the end marker.
{ printf '\r\n'; record BIG.PAK; } > remark
length=$(stat -c %s remark)
[ "$(stat -c %s dl/BIG.PAK)" -eq $((pak_size + 8 + length + 2)) ] || fail "BIG.PAK has the wrong size"
tail -c $((8 + length + 2)) dl/BIG.PAK | cmp -s - <(printf '\xfe\x01\x00\x00'; le "$length" 4; cat remark; printf '\xfe\x00') ||
  fail "BIG.PAK has the wrong remark"
for name in BIG.PAK BIG.ZOO; do
  [ "$(du -k "dl/$name" | cut -f1)" -lt 1024 ] || fail "$name lost its holes"
done
[ "$(stat -c %s dl/HUGE.ZOO)" -eq $((64 << 30)) ] || fail "HUGE.ZOO was changed"
run_labelist "$AREA/BACK" dl/ -g
expect_status 0
{ record BIG.PAK; record BIG.ZOO; } > want
expect_same BACK want

begin "-d on archives of 64 GB: a ZIP64 whose FILE_ID.DIZ lies at its start gets its record; a PAK whose FILE_ID.DIZ is 4 GiB of nothing and ZIP, ARJ and PAK of nothing get none; in seconds and small memory"
mkdir dl
# FILE_ID.DIZ stored at the start, 64 GB of nothing, then the central
# directory and the ZIP64 end records that name it.
perl -MCompress::Zlib -e '
  my ($name, $text) = ("FILE_ID.DIZ", "A tool for big areas\r\n");
  my $crc = crc32($text);
  open(my $f, "+>", "dl/BIG.ZIP") or die;
  print $f pack("VvvvvvVVVvv", 0x04034b50, 20, 0, 0, 0, 0, $crc, length $text, length $text,
                length $name, 0), $name, $text;
  my $central = pack("VvvvvvvVVVvvvvvVV", 0x02014b50, 20, 20, 0, 0, 0, 0, $crc, length $text,
                     length $text, length $name, 0, 0, 0, 0, 0, 0) . $name;
  my $at = 64 << 30;
  seek($f, $at, 0);
  my $zip64End = $at + length $central;
  print $f $central,
    pack("VQ<vvVVQ<Q<Q<Q<", 0x06064b50, 44, 45, 45, 0, 0, 1, 1, length $central, $at),
    pack("VVQ<V", 0x07064b50, 0, $zip64End, 1),
    pack("VvvvvVVv", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0);'
perl -e '
  open(my $f, "+>", "dl/BIG.PAK") or die;
  print $f pack("CCa13VvvvV", 0x1A, 2, "FILE_ID.DIZ", 0xF0000000, 0x1663, 0x6000, 0, 0xF0000000);
  seek($f, 29 + 0xF0000000, 0);
  print $f pack("CC", 0x1A, 0);'
truncate -s 64G dl/C.ZIP dl/D.ARJ dl/E.PAK
: > LIST
run_measured -d
expect_status 0
expect_quick
expect_small
expect_stderr_has "labelist: files taken 5, skipped as marked 0, with a record 1, without 4"
[ "$(grep -c . LIST)" -eq 1 ] && grep -q '^BIG.ZIP .* A tool for big areas' LIST ||
  fail "BIG.ZIP alone should have a record: $(cat LIST)"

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
