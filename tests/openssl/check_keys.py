#!/usr/bin/python3
"""Checks tavrik's key readers against OpenSSL run on the same files:
- pfx-info on every PKCS#12 fixture made by `openssl pkcs12 -export` (every
  scheme it writes, BER, PBMAC1, no MAC, empty and Chinese passwords) gives the
  certificates and keys `openssl pkcs12 -info -nodes` gives; a wrong password
  is one error of code wrong-password;
- show on every SEC 1 file that `openssl ec` reads gives OpenSSL's scalar and
  point, and on every public key file and hex text the point OpenSSL derived
  (tests/fixtures/public/expected.txt, written from OpenSSL's own output).

Usage: check_keys.py TAVRIK SOURCE_DIR"""
import base64, glob, hashlib, json, os, re, subprocess, sys

tool, root = sys.argv[1], sys.argv[2]
failures = []
checked = 0


def run(args, **kw):
    return subprocess.run(args, cwd=root, capture_output=True, **kw)


def tavrik_json(args):
    r = run([tool] + args + ['-o', 'json'])
    return r.returncode, json.loads(r.stdout)


def openssl_key_values(pem, password=None):
    """(d, point) of a private key PEM, as `openssl pkey -text` prints them."""
    args = ['openssl', 'pkey', '-noout', '-text']
    if password is not None:
        args += ['-passin', 'pass:' + password]
    r = subprocess.run(args, input=pem, capture_output=True)
    if r.returncode != 0:
        return None
    text = r.stdout.decode()
    def block(name):
        m = re.search(name + r':\s*\n((?:\s+[0-9a-f:]+\n)+)', text)
        return ''.join(m.group(1).split()).replace(':', '') if m else None
    return block('priv'), block('pub')


def number(h):
    return int(h, 16) if h else None


# ---- PKCS#12 ----
P12 = 'tests/fixtures/pkcs12/'
for path in sorted(glob.glob(os.path.join(root, P12, '*.p12'))):
    name = os.path.basename(path)
    if name.startswith('hostile'):
        continue
    password = '口令测试' if name.startswith('chinese') else '' if name.startswith('empty') else 'tavrik-test'
    r = run(['openssl', 'pkcs12', '-in', path, '-passin', 'pass:' + password, '-nodes', '-info', '-legacy'])
    if r.returncode != 0:
        if name != 'pbmac1.p12':  # OpenSSL reads PBMAC1 from 3.4 on; the reader's unit test checks it
            failures.append(f'{name}: openssl cannot read it: {r.stderr[:200]!r}')
        continue
    text = r.stdout
    certs = re.findall(rb'-----BEGIN CERTIFICATE-----\n.*?-----END CERTIFICATE-----\n', text, re.S)
    keys = re.findall(rb'-----BEGIN PRIVATE KEY-----\n.*?-----END PRIVATE KEY-----\n', text, re.S)
    theirs_certs = sorted(hashlib.sha256(base64.b64decode(b''.join(c.split(b'\n')[1:-2]))).hexdigest() for c in certs)
    status, doc = tavrik_json(['pfx-info', '-f', path, '-p', password])
    if status != 0:
        failures.append(f'{name}: pfx-info failed: {doc.get("error")}')
        continue
    ours_certs = sorted(c['certificate']['fingerprints']['sha256'] for c in doc['pkcs12']['certificates'])
    if ours_certs != theirs_certs:
        failures.append(f'{name}: certificates differ from openssl\'s')
    theirs_keys = sorted(kv for kv in (openssl_key_values(k) for k in keys) if kv and kv[0])  # EC keys: RSA ones are not shown
    ours_keys = sorted((k['privateKey']['d'], k['publicKey']['point']) for k in doc['pkcs12']['keys'] if k['privateKey'])
    if [(number(d), number(p)) for d, p in ours_keys] != [(number(d), number(p)) for d, p in theirs_keys]:
        failures.append(f'{name}: keys differ from openssl\'s: {ours_keys} vs {theirs_keys}')
    if password and not name.startswith(('nomac', 'empty-password-nomac')):
        status, doc = tavrik_json(['pfx-info', '-f', path, '-p', password + 'x'])
        if status != 1 or doc.get('error', {}).get('code') != 'wrong-password':
            failures.append(f'{name}: a wrong password gives {doc.get("error")}')
    checked += 1

# ---- SEC 1 ----
# Files OpenSSL reads that tavrik refuses on purpose, with its reason.
REFUSED = {
    'p256-explicit.pem': 'explicit curve parameters',
    'parameters-disagree.pem': 'an EC PARAMETERS block naming another curve than the key',
    'public-key-mismatch.pem': 'a stored public key that is not the scalar\'s',
    'secp256k1.pem': 'a curve tavrik does not support',
    'sm2-aes-128-ofb.pem': 'PEM encryption in OFB mode',
}
for path in sorted(glob.glob(os.path.join(root, 'tests/fixtures/sec1/*'))):
    if path.endswith('expected.txt') or os.path.basename(path) in REFUSED:
        continue
    theirs = openssl_key_values(open(path, 'rb').read(), '739058')
    if theirs is None:
        continue  # files OpenSSL refuses: their refusal is the readers' unit tests' to check
    status, doc = tavrik_json(['show', '-f', path, '-p', '739058'])
    if status != 0:
        failures.append(f'{path}: show failed: {doc.get("error")}')
        continue
    point = doc['publicKey']['point']
    if theirs[1].startswith(('02', '03')):  # OpenSSL shows the point as stored, compressed: compare X
        point, theirs = point[:2 + (len(point) - 2) // 2], (theirs[0], '04' + theirs[1][2:])
    if (number(doc['privateKey']['d']), number(point)) != (number(theirs[0]), number(theirs[1])):
        failures.append(f'{path}: the key differs from openssl\'s')
    checked += 1

# ---- public keys: files, and the hex forms ----
expected = {}
for line in open(os.path.join(root, 'tests/fixtures/public/expected.txt')):
    if line.strip() and not line.startswith('#'):
        name, point = line.split()
        expected[name] = point
for name, point in sorted(expected.items()):
    path = os.path.join(root, 'tests/fixtures/public', name)
    args = ['show', '-k', open(path).read()] if name.endswith('.hex') else ['show', '-f', path]
    status, doc = tavrik_json(args)
    if status != 0 or doc['publicKey']['point'] != point:
        failures.append(f'{name}: {doc.get("error") or doc["publicKey"]["point"]} vs openssl {point}')
    checked += 1

for f in failures:
    print(f)
print(f'{checked} files checked against openssl, {len(failures)} failures')
sys.exit(1 if failures else 0)
