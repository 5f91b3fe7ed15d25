#!/usr/bin/python3
"""Everything `tavrik export` writes, read back by OpenSSL 3 (openssl pkey,
ec, pkcs12 and x509), and the key OpenSSL reads is the key tavrik read in
(as `tavrik show -o json` gives it). The one form OpenSSL 3.0 cannot read,
PKCS#8 under PBKDF2 with HMAC-SM3, is opened here with Python's own
hashlib.pbkdf2_hmac('sm3', ...) and `openssl enc -d -sm4-cbc`.

Usage: check_export.py TAVRIK SOURCE_DIR"""
import base64, hashlib, json, os, re, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from der_walk import children, tlv  # noqa: E402

tool, root = sys.argv[1], sys.argv[2]
failures = []
checked = 0
OUT_PASS = '导出-secret'

# (arguments naming the input, what OpenSSL calls its password if it reads the input itself)
INPUTS = [
    ['-f', 'cert/890000001.sm2'],
    ['-f', 'cert/890000002.key'],
    ['-f', 'cert/890000001.p12', '-p', '739058'],
    ['-f', 'tests/fixtures/pkcs12/default-p256.p12', '-p', 'tavrik-test'],
    ['-f', 'tests/fixtures/pkcs12/chain.p12', '-p', 'tavrik-test'],
    ['-f', 'tests/fixtures/pkcs12/legacy.p12', '-p', 'tavrik-test'],
    ['-f', 'tests/fixtures/sec1/sm2-with-parameters.pem'],
    ['-f', 'tests/fixtures/sec1/p256.der'],
    ['-f', 'tests/fixtures/keys/sm2-plain.der'],
    ['-f', 'tests/fixtures/envelope/envelope.der', '--key', 'tests/fixtures/envelope/signing-key.pem'],
    ['-k', 'ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9'],
    ['-k', '00000000000000000000000000000000000000000000000000000000000000ab'],  # leading zero bytes
    ['-k', '00ff'],
]


def run(args, data=None):
    return subprocess.run(args, cwd=root, input=data, capture_output=True)


def tavrik(args):
    return run([tool] + args)


def openssl_key(data, *args):
    """(d, point) as `openssl pkey|ec ... -noout -text` prints them; d is None for a public key."""
    r = run(['openssl', *args, '-noout', '-text'], data)
    if r.returncode != 0:
        return ('openssl failed', r.stderr.decode(errors='replace')[:200])
    text = r.stdout.decode()
    def block(name):
        m = re.search(name + r':\s*\n((?:\s+[0-9a-f:]+\n)+)', text)
        return int(''.join(m.group(1).split()).replace(':', ''), 16) if m else None
    return (block('priv'), block('pub'))


def open_sm4_pkcs8(pem, password):
    """The PrivateKeyInfo of PBES2 / PBKDF2-HMAC-SM3 / SM4-CBC, opened without tavrik."""
    der = base64.b64decode(''.join(pem.decode().strip().splitlines()[1:-1]))
    (_, algorithm), (_, ciphertext) = children(tlv(der)[1])
    _, params = children(algorithm)
    (_, kdf), (_, scheme) = children(params[1])
    kdf_oid, kdf_params = children(kdf)
    salt, iterations, prf = children(kdf_params[1])
    if kdf_oid[1] != bytes.fromhex('2a864886f70d01050c') or children(prf[1])[0][1] != bytes.fromhex('2a811ccf5501831102'):
        return None
    cipher_oid, iv = children(scheme)
    if cipher_oid[1] != bytes.fromhex('2a811ccf55016802'):
        return None
    key = hashlib.pbkdf2_hmac('sm3', password.encode(), salt[1], int.from_bytes(iterations[1], 'big'), 16)
    r = run(['openssl', 'enc', '-d', '-sm4-cbc', '-K', key.hex(), '-iv', iv[1].hex()], ciphertext)
    return r.stdout if r.returncode == 0 else None


def pem_blocks(data, label):
    return re.findall(rb'-----BEGIN ' + label + rb'-----\n.*?-----END ' + label + rb'-----\n', data, re.S)


def sha256_of_pem(block):
    return hashlib.sha256(base64.b64decode(b''.join(block.split(b'\n')[1:-2]))).hexdigest()


for source in INPUTS:
    r = tavrik(['show'] + source + ['-o', 'json'])
    doc = json.loads(r.stdout)
    if r.returncode != 0:
        failures.append(f'{source}: show failed: {doc.get("error")}')
        continue
    key, public = doc.get('privateKey'), doc.get('publicKey') or doc.get('envelope', {}).get('publicKey')
    if doc.get('kind') == 'pkcs12':
        first = next(k for k in doc['pkcs12']['keys'] if k['privateKey'])
        key, public = first['privateKey'], first['publicKey']
        certs = sorted(c['certificate']['fingerprints']['sha256'] for c in doc['pkcs12']['certificates'])
    else:
        certs = [doc['certificate']['fingerprints']['sha256']] if 'certificate' in doc else []
    d = int(key['d'], 16)
    point = int(public['point'], 16)
    expected = (d, point)

    def check(form, got):
        global checked
        checked += 1
        if got != expected:
            failures.append(f'{source} --to {form}: openssl reads {got}, tavrik read {expected}')

    def export(form, *extra):
        r = tavrik(['export'] + source + ['--to', form, *extra])
        if r.returncode != 0:
            failures.append(f'{source} --to {form} {extra}: {r.stdout[:200]!r}')
        return r.stdout

    check('pkcs8', openssl_key(export('pkcs8'), 'pkey'))
    check('pkcs8-der', openssl_key(export('pkcs8-der'), 'pkey', '-inform', 'DER'))
    check('sec1', openssl_key(export('sec1'), 'ec'))
    check('pkcs8-encrypted aes',
          openssl_key(export('pkcs8-encrypted', '--out-pass', OUT_PASS, '--iter', '2048'), 'pkey', '-passin', 'pass:' + OUT_PASS))
    plain = open_sm4_pkcs8(export('pkcs8-encrypted', '--scheme', 'sm4', '--out-pass', OUT_PASS, '--iter', '2048'), OUT_PASS)
    check('pkcs8-encrypted sm4', openssl_key(plain, 'pkey', '-inform', 'DER') if plain else 'not PBES2/HMAC-SM3/SM4-CBC')
    pub = openssl_key(export('pubkey'), 'pkey', '-pubin')
    checked += 1
    if pub[1] != point:
        failures.append(f'{source} --to pubkey: openssl reads {pub}')
    pub = openssl_key(export('pubkey-der'), 'pkey', '-pubin', '-inform', 'DER')
    if pub[1] != point:
        failures.append(f'{source} --to pubkey-der: openssl reads {pub}')
    for scheme in ('aes', 'sm4'):
        pfx = export('pfx', '--scheme', scheme, '--out-pass', OUT_PASS, '--iter', '2048')
        r = run(['openssl', 'pkcs12', '-passin', 'pass:' + OUT_PASS, '-nodes', '-info'], pfx)
        if r.returncode != 0:
            failures.append(f'{source} --to pfx {scheme}: openssl pkcs12 fails: {r.stderr[:200]!r}')
            continue
        keys = pem_blocks(r.stdout, b'PRIVATE KEY')
        check('pfx ' + scheme, openssl_key(keys[0], 'pkey') if len(keys) == 1 else f'{len(keys)} keys')
        if sorted(sha256_of_pem(b) for b in pem_blocks(r.stdout, b'CERTIFICATE')) != sorted(certs):
            failures.append(f'{source} --to pfx {scheme}: the certificates differ')
    if certs:
        pem = export('cert')
        got = sorted(sha256_of_pem(b) for b in pem_blocks(pem, b'CERTIFICATE'))
        for b in pem_blocks(pem, b'CERTIFICATE'):
            if run(['openssl', 'x509', '-noout'], b).returncode != 0:
                failures.append(f'{source} --to cert: openssl x509 refuses a certificate')
        if got != sorted(certs):
            failures.append(f'{source} --to cert: the certificates differ')
        if len(certs) == 1:
            r = run(['openssl', 'x509', '-inform', 'DER', '-noout', '-fingerprint', '-sha256'], export('cert-der'))
            if r.stdout.decode().strip().split('=')[-1].replace(':', '').lower() != certs[0]:
                failures.append(f'{source} --to cert-der: openssl x509 reads another certificate')
        checked += 1

# The default iteration count, once: OpenSSL reads it too.
r = tavrik(['export', '-f', 'cert/890000001.sm2', '--to', 'pfx', '--out-pass', OUT_PASS])
info = run(['openssl', 'pkcs12', '-passin', 'pass:' + OUT_PASS, '-nodes', '-info'], r.stdout)
if info.returncode != 0 or b'Iteration 600000' not in info.stderr + info.stdout:
    failures.append('the default PFX: openssl pkcs12 does not read it with 600000 iterations')

for f in failures:
    print(f)
print(f'{len(INPUTS)} inputs, {checked} forms read back by openssl, {len(failures)} failures')
sys.exit(1 if failures else 0)
