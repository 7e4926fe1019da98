# The benchmarks' file area: make_area DIR SIZE makes DIR/dl with SIZE empty
# archives and DIR/LIST with a three-line record for each, in reverse order
# of the files, so that a search from the top of the list would read most
# of it for most files.
make_area() {
  local dir=$1 count=$2 i
  mkdir -p "$dir/dl"
  (cd "$dir/dl" && for ((i = 1; i <= count; i++)); do printf -v name 'F%07d.ZIP' "$i"; : > "$name"; done)
  for ((i = count; i >= 1; i--)); do
    printf 'F%07d.ZIP %d 03-15-91 Description of file number %d, a handy tool\r\n' "$i" "$((i * 37))" "$i"
    printf '     that does what its name says, and a little more:\r\n'
    printf '     | it is the benchmark record of file %d.\r\n' "$i"
  done > "$dir/LIST"
}
