#!/usr/bin/env bash
# Files that a Windows client hides through Samba: a real smbd, started here
# on 127.0.0.1 only, on a free high port, with its own smb.conf and state in
# the case's temporary directory, shares the file area; smbclient sets the
# DOS attributes, which Samba keeps in its binary user.DOSATTRIB record.
source "$(dirname "$0")/lib.sh"

skip_suite() {
  echo "skip - $1"
  finish
  exit 0
}

have() { command -v "$1" > /dev/null; }
SMBD=$(PATH=$PATH:/usr/sbin:/sbin command -v smbd)
[ -n "$SMBD" ] && have smbclient ||
  skip_suite "the Samba cases need smbd and smbclient (Debian packages samba and smbclient)"
[ "$(id -u)" -eq 0 ] || skip_suite "the Samba cases start smbd, which needs root"
have getfattr || skip_suite "the Samba cases need getfattr (Debian package attr)"

SMB_PID=
SMB_PORT=
SMB_DIR=

stop_samba() {
  [ -n "$SMB_PID" ] || return 0
  kill "$SMB_PID" 2> /dev/null
  local tries
  for tries in $(seq 50); do kill -0 "$SMB_PID" 2> /dev/null || break; sleep 0.1; done
  kill -KILL "$SMB_PID" 2> /dev/null
  wait "$SMB_PID" 2> /dev/null
  SMB_PID=
}
trap 'stop_samba; rm -rf "$E2E_ROOT"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM

# port_in_use PORT: something listens on the TCP port (IPv4 or IPv6).
port_in_use() {
  local hex; hex=$(printf ':%04X ' "$1")
  cat /proc/net/tcp /proc/net/tcp6 2> /dev/null | awk '$4 == "0A" { print $2 " " }' | grep -q -- "$hex"
}

# listeners PORT: the local addresses listening on the port, one a line.
listeners() {
  local hex; hex=$(printf '%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 2> /dev/null | awk -v port="$hex" '$4 == "0A" && $2 ~ (":" port "$") { print $2 }'
}

write_smb_conf() {
  cat > "$SMB_DIR/smb.conf" << EOF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $SMB_PORT
  disable netbios = yes
  server min protocol = SMB2
  private dir = $SMB_DIR/private
  lock directory = $SMB_DIR/lock
  state directory = $SMB_DIR/state
  cache directory = $SMB_DIR/cache
  pid directory = $SMB_DIR/pid
  ncalrpc dir = $SMB_DIR/ncalrpc
  binddns dir = $SMB_DIR/binddns
  log file = $SMB_DIR/log
  log level = 1
  map to guest = Bad User
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  rpc start on demand helpers = no
[area]
  path = $1
  read only = no
  guest ok = yes
  force user = root
  store dos attributes = yes
EOF
}

# start_samba DIR: shares DIR as //127.0.0.1/area; false when no server came up.
start_samba() {
  SMB_DIR=$E2E_ROOT/samba
  mkdir -p "$SMB_DIR"/{private,lock,state,cache,pid,ncalrpc,binddns}
  local attempt tries
  for attempt in $(seq 20); do
    SMB_PORT=$((20000 + RANDOM % 40000))
    port_in_use "$SMB_PORT" && continue
    write_smb_conf "$1"
    "$SMBD" --foreground --debug-stdout -s "$SMB_DIR/smb.conf" \
      > "$SMB_DIR/smbd.out" 2>&1 < /dev/null &
    SMB_PID=$!
    for tries in $(seq 100); do
      if ! kill -0 "$SMB_PID" 2> /dev/null; then break; fi
      if [ -n "$(listeners "$SMB_PORT")" ]; then return 0; fi
      sleep 0.1
    done
    stop_samba  # did not come up on this port (taken meanwhile): another one
  done
  echo "    smbd did not start: $(tail -5 "$SMB_DIR/smbd.out")" >&2
  return 1
}

smb() { smbclient //127.0.0.1/area -p "$SMB_PORT" -N -m SMB3 -c "$1" > "$AREA/.smb" 2>&1; }

LIST_TEXT='HIDDEN.ZIP 10 03-15-91 Hidden from the callers
SYSTEM.ZIP 10 03-15-91 A system file
PLAIN.ZIP 10 03-15-91 An ordinary archive
RONLY.ZIP 10 03-15-91 A read-only archive
SHOWN.ZIP 10 03-15-91 Hidden once, shown again
'

# The shared area outlives the cases that use it.
SHARE=$E2E_ROOT/share
mkdir -p "$SHARE/dl"
for name in HIDDEN SYSTEM PLAIN RONLY SHOWN; do put "$SHARE/dl/$name.ZIP" x; done
put "$SHARE/LIST" "$LIST_TEXT"

begin "a real smbd on loopback shares the area"
if start_samba "$SHARE/dl"; then
  smb 'ls' || fail "smbclient cannot list the share: $(cat .smb)"
  [ "$(listeners "$SMB_PORT")" = "$(printf '0100007F:%04X' "$SMB_PORT")" ] ||
    fail "smbd listens on $(listeners "$SMB_PORT" | tr '\n' ' '), not on 127.0.0.1 alone"

  begin "files hidden or made system by a Windows client are not processed; read-only ones are"
  smb 'setmode HIDDEN.ZIP +h; setmode SYSTEM.ZIP +s; setmode RONLY.ZIP +r; setmode SHOWN.ZIP +h; setmode SHOWN.ZIP -h' ||
    fail "setmode failed: $(cat .smb)"
  smb 'allinfo HIDDEN.ZIP'
  grep -q '^attributes: .*H' .smb || fail "Samba does not report HIDDEN.ZIP hidden: $(cat .smb)"
  # The binary record, not the text "0x2" that this program writes.
  value=$(getfattr -e hex -n user.DOSATTRIB "$SHARE/dl/HIDDEN.ZIP" 2> /dev/null | sed -n 's/^user.DOSATTRIB=0x//p')
  [ "${#value}" -gt 16 ] || fail "no binary user.DOSATTRIB record on HIDDEN.ZIP: '$value'"
  run_labelist "$SHARE/LIST" "$SHARE/dl/" -t
  expect_status 0
  expect_stdout << 'EOT'
Working on...
PLAIN.ZIP
RONLY.ZIP
SHOWN.ZIP
EOT
  line() { printf '%-14s%7s  %-8s  %s' "$1" 10 03-15-91 "$2"; }
  expect_lines dir "$(line PLAIN.ZIP 'An ordinary archive')" "$(line RONLY.ZIP 'A read-only archive')" \
    "$(line SHOWN.ZIP 'Hidden once, shown again')"

  begin "an archive made read-only by a Windows client is refused by -c and logged, either way"
  for name in SMBRO SMBRW; do
    (cd "$SHARE/dl" && printf 'hello\n' > hello.txt && zip -q "$name.ZIP" hello.txt && rm hello.txt)
  done
  smb 'setmode SMBRO.ZIP +r' || fail "setmode failed: $(cat .smb)"
  # Samba keeps the attribute in user.DOSATTRIB; the mode stays writable.
  [ "$(stat -c %a "$SHARE/dl/SMBRO.ZIP")" = 644 ] || fail "mode $(stat -c %a "$SHARE/dl/SMBRO.ZIP")"
  cp -p "$SHARE/dl/SMBRO.ZIP" kept.zip
  crlf 'SMBRO.ZIP 10 03-15-91 Read-only from Windows' 'SMBRW.ZIP 10 03-15-91 Writable' > LIST
  for way in own path; do
    [ "$way" = path ] && use_standins
    run_labelist "$AREA/LIST" "$SHARE/dl/SMB*.ZIP" -c -n
    expect_status 1
    grep -qxF '    not run: SMBRO.ZIP is read-only (its DOS attribute, or no write permission); left unchanged' .stdout ||
      fail "$way: the dry run does not refuse SMBRO.ZIP: $(cat .stdout)"
    run_labelist "$AREA/LIST" "$SHARE/dl/SMB*.ZIP" -c
    expect_status 1
    expect_lines LABELIST.err 'Compression program reports errors in following files' SMBRO.ZIP
    expect_stderr_has 'labelist: SMBRO.ZIP: not run: SMBRO.ZIP is read-only'
    cmp -s "$SHARE/dl/SMBRO.ZIP" kept.zip || fail "$way: SMBRO.ZIP was changed"
    unzip -z "$SHARE/dl/SMBRW.ZIP" | grep -q 'Writable' || fail "$way: SMBRW.ZIP got no comment"
    rm -f LABELIST.err
  done
  smb 'allinfo SMBRO.ZIP'
  grep -q '^attributes: .*R' .smb || fail "Samba no longer reports SMBRO.ZIP read-only: $(cat .smb)"

  begin "the server is stopped and leaves nothing behind in the area"
  port=$SMB_PORT
  stop_samba
  [ -z "$(listeners "$port")" ] || fail "port $port still listened on"
  # smbd's helpers end soon after it.
  for tries in $(seq 30); do
    running=$(ps -eo stat=,args= | awk '$1 !~ /^Z/' | grep -F -- "$SMB_DIR/smb.conf" | grep -v grep)
    [ -z "$running" ] && break
    sleep 0.1
  done
  [ -z "$running" ] || fail "smbd processes still running: $running"
  leftovers=$(ls -A "$SHARE/dl" | grep -v -x -E '(HIDDEN|SYSTEM|PLAIN|RONLY|SHOWN|SMBRO|SMBRW)[.]ZIP')
  [ -z "$leftovers" ] || fail "the share holds more than its files: $leftovers"
else
  fail "smbd is installed but did not start"
fi

finish
