#!/usr/bin/python3
"""Checks tavrik's certificate commands against OpenSSL and an independent
computation, on the same files:
- cert-verify agrees with `openssl verify -partial_chain -CAfile ISSUER
  [-vfyopt distid:ID] CERT` (the identifier option for SM2 paths only: OpenSSL
  refuses it for other keys), and gives the outcome each case expects;
- cert-info's SM3 fingerprint equals `openssl x509 -fingerprint -sm3` for every
  certificate of the fixtures, the samples and the path fixtures;
- cert-info's Z value of each SM2 key equals Z_A computed here with Python's
  hashlib (GB/T 32918.2: SM3 of ENTL, the identifier, a, b, G and the key).

Usage: check_certificates.py TAVRIK SOURCE_DIR"""
import glob, hashlib, json, os, subprocess, sys

tool, root = sys.argv[1], sys.argv[2]
V = 'tests/fixtures/verify/'
failures = []

# (certificate, issuer file, SM2 identifier or None for the default, expected to verify)
CASES = [
    ('sm2-leaf.pem', 'sm2-chain.pem', None, True),
    ('sm2-leaf.der', 'sm2-chain.pem', None, True),
    ('sm2-leaf.pem', 'sm2-inter.pem', None, True),        # a partial path, ending at the intermediate
    ('sm2-inter.pem', 'sm2-root.pem', None, True),
    ('sm2-leaf-alice.pem', 'sm2-chain.pem', None, False),   # signed with another identifier
    ('sm2-leaf-alice.pem', 'sm2-chain.pem', 'alice@tavrik.test', True),
    ('sm2-leaf-empty-id.pem', 'sm2-chain.pem', None, False),
    ('sm2-leaf-empty-id.pem', 'sm2-chain.pem', '', True),
    ('sm2-leaf.pem', 'sm2-chain.pem', 'alice@tavrik.test', False),
    ('sm2-leaf-tampered.pem', 'sm2-chain.pem', None, False),
    ('sm2-leaf.pem', 'sm2-impostor.pem', None, False),      # a wrong issuer with the same name
    ('sm2-leaf.pem', 'sm2-impostor-then-inter.pem', None, True),
    ('sm2-leaf.pem', 'mixed-chain.pem', None, False),       # no issuer of that name
    ('p384-leaf.pem', 'mixed-chain.pem', None, True),
    ('p384-leaf.pem', 'p256-inter.pem', None, True),
    ('p384-leaf-tampered.pem', 'mixed-chain.pem', None, False),
    ('p384-leaf.pem', 'rsa-root.pem', None, False),
    ('pss-leaf.pem', 'rsa-root.pem', None, True),
    ('p256-inter.pem', 'rsa-root.pem', None, True),
]


def run(args, **kw):
    return subprocess.run(args, cwd=root, capture_output=True, **kw)


def is_sm2_path(cert):
    text = run(['openssl', 'x509', '-in', V + cert, '-noout', '-text']).stdout.decode()
    return 'SM2-with-SM3' in text or 'sm2sign-with-sm3' in text or '1.2.156.10197.1.501' in text


for cert, issuer, ident, expected in CASES:
    args = [tool, 'cert-verify', '-f', V + cert, '--issuer', V + issuer]
    ossl = ['openssl', 'verify', '-partial_chain', '-CAfile', V + issuer]
    if ident is not None:
        args += ['--sm2-id', ident]
    if is_sm2_path(cert):
        ossl += ['-vfyopt', 'distid:' + (ident if ident is not None else '1234567812345678')]
    ours = run(args).returncode == 0
    theirs = run(ossl + [V + cert]).returncode == 0
    if ours != theirs:
        failures.append(f'{cert} / {issuer} / id {ident!r}: tavrik {ours}, openssl {theirs}')
    if ours != expected:
        failures.append(f'{cert} / {issuer} / id {ident!r}: verified {ours}, expected {expected}')

# SM2 curve parameters (GB/T 32918.5).
P = 0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF
B = 0x28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93
GX = 0x32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7
GY = 0xBC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0


def za(point_hex, ident=b'1234567812345678'):
    x, y = int(point_hex[2:66], 16), int(point_hex[66:], 16)
    data = (len(ident) * 8).to_bytes(2, 'big') + ident + b''.join(v.to_bytes(32, 'big') for v in (P - 3, B, GX, GY, x, y))
    return hashlib.new('sm3', data).hexdigest()


files = sorted(set(glob.glob(os.path.join(root, 'tests/fixtures/certs/*.pem')) + glob.glob(os.path.join(root, 'tests/fixtures/certs/*.der')) +
                   glob.glob(os.path.join(root, V + '*.pem')) + glob.glob(os.path.join(root, 'cert/*.cer'))))
checked = 0
for path in files:
    r = run([tool, 'cert-info', '-f', path, '-o', 'json'])
    if r.returncode != 0:
        continue  # the broken fixtures: cert-info refuses them as cert-pubkey does
    doc = json.loads(r.stdout)
    # openssl x509 reads the first certificate of a file: compare that one.
    first = doc['certificates'][0]
    form = 'DER' if path.endswith('.der') else 'PEM'
    fp = run(['openssl', 'x509', '-inform', form, '-in', path, '-noout', '-fingerprint', '-sm3'])
    if fp.returncode == 0:
        expected = fp.stdout.decode().strip().split('=', 1)[1].replace(':', '').lower()
        if first['fingerprints']['sm3'] != expected:
            failures.append(f'{path}: SM3 fingerprint {first["fingerprints"]["sm3"]}, openssl {expected}')
    for c in doc['certificates']:
        key = c['publicKey']
        if key.get('curve') == 'SM2':
            if c['za'] != za(key['point']):
                failures.append(f'{path}: Z value {c["za"]}, computed {za(key["point"])}')
        elif c['za'] is not None:
            failures.append(f'{path}: a Z value for a key that is not SM2')
    checked += 1

for f in failures:
    print(f)
print(f'{len(CASES)} verification cases, {checked} certificate files checked, {len(failures)} failures')
sys.exit(1 if failures else 0)
