#!/usr/bin/env bash
# scan's inputs in WORK/scan: COUNT (10,000) certificates that one SM2 CA
# issued, each with its own serial number, signed by `openssl x509 -req` on
# every core, in certs/; the same certificates and the CA's own in with-ca/,
# where every signature is checked.
# Usage: bench/make_scan_inputs.sh WORK [COUNT]
set -euo pipefail
work=$1
count=${2:-10000}
d=$work/scan
mkdir -p "$d/certs" "$d/with-ca"
cd "$d"
id=(-sigopt distid:1234567812345678)
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out ca.key
openssl req -x509 -new -key ca.key -sm3 "${id[@]}" -subj "/C=CN/O=Tavrik Bench/CN=Tavrik Bench SM2 CA" \
  -days 3650 -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -out ca.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out client.key
openssl req -new -key client.key -sm3 "${id[@]}" -subj "/C=CN/O=Tavrik Bench/CN=client.tavrik.bench" -out client.csr
# shellcheck disable=SC2016
seq 1 "$count" | xargs -P "$(nproc)" -n 100 sh -c '
  for i; do
    openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -set_serial "$i" -days 3650 -sm3 \
      -sigopt distid:1234567812345678 -vfyopt distid:1234567812345678 \
      -out "certs/$(printf %05d "$i").pem" 2>/dev/null
  done' sh
cp certs/*.pem with-ca/
cp ca.pem with-ca/00000-ca.pem
