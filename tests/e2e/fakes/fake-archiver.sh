# Shared part of the fake archivers (sourced, not run). Each call records,
# under the folder $FAKE_LOG, as call number N:
#   N.argv   the program's name and its arguments, one a line
#   N.cwd    the working directory
#   N.mode   the working directory's permissions, in octal
#   N.dir    the names in the working directory when it started
#   N.stdin  its standard input, byte for byte
#   N.file   the comment file it was pointed to (arj -z, pak @), if any
#   N.text   the file $FAKE_TEXT as it found it, when that is set
# A comment command rewrites the archive as "FAKE <kind>" and the comment; a
# listing command prints a listing that holds the stored comment, or the
# file $FAKE_LISTING when that is set.

fake_log=${FAKE_LOG:?FAKE_LOG must name the log folder}
LC_ALL=C
export LC_ALL

fake_begin() {
  count=$(cat "$fake_log/count" 2>/dev/null || echo 0)
  count=$((count + 1))
  echo "$count" > "$fake_log/count"
  call=$fake_log/$count
  printf '%s\n' "$@" > "$call.argv"
  pwd -P > "$call.cwd"
  stat -c %a . > "$call.mode"
  ls -A > "$call.dir"
  cat > "$call.stdin"
  if [ -n "${FAKE_TEXT:-}" ]; then cat "$FAKE_TEXT" > "$call.text" 2> /dev/null; fi
}

lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }

# The file in the working directory named BASE.EXT in any letter case.
fake_find_archive() {
  wanted=$(lower "$1.$2")
  for file in * .[!.]* ..?*; do
    [ -f "$file" ] || continue
    if [ "$(lower "$file")" = "$wanted" ]; then printf '%s' "$file"; return 0; fi
  done
  echo "$fake_name: can't find $1.$2" >&2
  return 1
}

# fake_store KIND BASE COMMENT-FILE
fake_store() {
  archive=$(fake_find_archive "$2" "$1") || exit 1
  [ "$3" = "$call.stdin" ] || cp "$3" "$call.file" 2>/dev/null
  { printf 'FAKE %s\r\n' "$1"; cat "$3"; } > "$call.new"
  cat "$call.new" > "$archive"
  rm -f "$call.new"
  echo "$fake_name: comment stored in $archive"
}

# fake_list KIND BASE HEADER TRAILER [PREFIX]
fake_list() {
  if [ -n "${FAKE_LISTING:-}" ]; then cat "$FAKE_LISTING"; return; fi
  archive=$(fake_find_archive "$2" "$1") || exit 1
  printf '%s %s\r\n' "$3" "$archive"
  sed 1d "$archive" | sed "s/^/${5:-}/"
  printf '%s\r\n' "${5:-}$4"
}
