# Helpers the benchmark scripts share (sourced, not run). They expect $work (a temporary folder,
# mode 755) and the array pids (processes to kill at exit) to exist.

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

measure() {  # command...: prints seconds and peak memory (KiB) of the command; fails with it
  local log; log=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>"$log.err" || { cat "$log.err" >&2; rm -f "$log" "$log.err"; return 1; }
  read -r seconds kib <"$log"; rm -f "$log" "$log.err"
  echo "$seconds $kib"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf (n / (s > 0 ? s : 0.001) >= 100 ? "%.0f" : "%.1f"), n / (s > 0 ? s : 0.001) }'; }
same_tree() { diff -r "$1" "$2" >/dev/null || { echo "   $3: the tree arrived different"; exit 1; }; }

# Starts pyftpdlib with a full-rights user on its own root; sets port, user, pass, root, folder.
start_pyftpdlib() {
  root=$work/pyftpdlib; folder=incoming; user=bench; pass=bench
  mkdir -p "$root/$folder" "$work/pyftpdlib-state"
  /usr/bin/python3 tools/ftpserver.py "$root" "$user" "$pass" "$work/pyftpdlib-state/status" >/dev/null 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/pyftpdlib-state/status" ] && break; sleep 0.1; done
  port=$(sed -n 's/^port //p' "$work/pyftpdlib-state/status")
  [ -n "$port" ]
}

# Starts vsftpd with anonymous upload into a folder of its own root (the root itself must not be
# writable); sets the same variables. With "tls", it requires TLS for the login and the data
# (RFC 4217) with a self-signed certificate made here ($root/../cert.pem), and sets fingerprint to
# its SHA-256.
start_vsftpd() {
  local tls=${1:-}
  [ "$(id -u)" -eq 0 ] && command -v vsftpd >/dev/null && getent passwd ftp >/dev/null || return 1
  local state=$work/vsftpd${tls:+-tls}
  root=$state/root; folder=incoming; user=anonymous; pass=bench
  mkdir -p "$root/$folder" "$state/empty"
  chown ftp "$root/$folder"; chmod 555 "$root"
  port=$(free_port)
  cat >"$state/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_root=$root
anon_umask=022
pasv_enable=YES
pasv_address=127.0.0.1
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir=$state/empty
xferlog_enable=NO
dirmessage_enable=NO
EOF
  local curl_tls=()
  if [ -n "$tls" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$state/key.pem" -out "$state/cert.pem" -days 2 \
      -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null || return 1
    fingerprint=$(openssl x509 -in "$state/cert.pem" -noout -fingerprint -sha256 | sed 's/.*=//')
    cat >>"$state/vsftpd.conf" <<EOF
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
rsa_cert_file=$state/cert.pem
rsa_private_key_file=$state/key.pem
EOF
    curl_tls=(--ssl-reqd --cacert "$state/cert.pem")
  fi
  vsftpd "$state/vsftpd.conf" >/dev/null 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 50); do curl -s "${curl_tls[@]}" "ftp://$user:$pass@127.0.0.1:$port/" >/dev/null && return 0; sleep 0.1; done
  return 1
}

fresh_folder() {  # a new, empty, writable remote folder below the upload folder
  mkdir -p "$root/$folder/$1"; [ "$user" != anonymous ] || chown ftp "$root/$folder/$1"
}
