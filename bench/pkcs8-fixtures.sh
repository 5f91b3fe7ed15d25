#!/usr/bin/env bash
# Writes three encrypted PKCS#8 SM2 keys whose key derivation is costly, for
# timing decryption, and prints their paths (one a line) and the password:
#   pbkdf2-sha256-1m.der    PBKDF2-HMAC-SHA256, 1,000,000 iterations, AES-256-CBC
#   scrypt-n14-r8-p1.der    scrypt N = 2^14, r = 8, p = 1, AES-256-CBC
#   scrypt-n20-r8-p1.der    scrypt N = 2^20, r = 8, p = 1, AES-256-CBC (1 GiB)
# The last one is assembled by hand (openssl kdf, enc and asn1parse -genconf)
# because `openssl pkcs8` caps scrypt at 32 MiB and cannot write it; for the
# same reason `openssl pkey` cannot read it.
#
# Usage: bench/pkcs8-fixtures.sh [directory]   (default: a new temporary one)
# Builds nothing; needs only the openssl command (OpenSSL 3).
set -euo pipefail

dir=${1:-$(mktemp -d)}
mkdir -p "$dir"
export OPENSSL_CONF=/dev/null
password='bench-password'

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$dir/key.pem"
openssl pkcs8 -topk8 -nocrypt -in "$dir/key.pem" -outform DER -out "$dir/plain.der"

openssl pkcs8 -topk8 -inform DER -in "$dir/plain.der" -outform DER -out "$dir/pbkdf2-sha256-1m.der" \
  -passout "pass:$password" -v2 aes-256-cbc -v2prf hmacWithSHA256 -iter 1000000
openssl pkcs8 -topk8 -inform DER -in "$dir/plain.der" -outform DER -out "$dir/scrypt-n14-r8-p1.der" \
  -passout "pass:$password" -v2 aes-256-cbc -scrypt -scrypt_N 16384 -scrypt_r 8 -scrypt_p 1

# scrypt N = 2^20 by hand: derive, encrypt with PKCS#7 padding, then wrap.
salt=$(openssl rand -hex 16)
iv=$(openssl rand -hex 16)
key=$(openssl kdf -keylen 32 -kdfopt "pass:$password" -kdfopt "hexsalt:$salt" -kdfopt n:1048576 \
  -kdfopt r:8 -kdfopt p:1 -kdfopt maxmem_bytes:2147483648 SCRYPT | tr -d ':\n')
data=$(openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$dir/plain.der" | od -An -v -tx1 | tr -d ' \n')
cat > "$dir/scrypt-n20.cnf" <<CNF
asn1 = SEQUENCE:epki
[epki]
algorithm = SEQUENCE:pbes2
data = FORMAT:HEX,OCTETSTRING:$data
[pbes2]
oid = OID:1.2.840.113549.1.5.13
params = SEQUENCE:pbes2params
[pbes2params]
kdf = SEQUENCE:kdf
cipher = SEQUENCE:cipher
[kdf]
oid = OID:1.3.6.1.4.1.11591.4.11
params = SEQUENCE:scrypt
[scrypt]
salt = FORMAT:HEX,OCTETSTRING:$salt
n = INTEGER:1048576
r = INTEGER:8
p = INTEGER:1
[cipher]
oid = OID:2.16.840.1.101.3.4.1.42
iv = FORMAT:HEX,OCTETSTRING:$iv
CNF
openssl asn1parse -genconf "$dir/scrypt-n20.cnf" -out "$dir/scrypt-n20-r8-p1.der" >/dev/null
rm -f "$dir/scrypt-n20.cnf"

echo "$dir/pbkdf2-sha256-1m.der"
echo "$dir/scrypt-n14-r8-p1.der"
echo "$dir/scrypt-n20-r8-p1.der"
echo "password: $password"
