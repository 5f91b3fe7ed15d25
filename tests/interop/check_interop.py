#!/usr/bin/python3
"""tavrik against implementations that are not ours: each peer reads what
`tavrik export` writes, and tavrik reads what the peer writes, and the values
must agree (the private scalar D, the public point, the SHA-256 of each
certificate's DER), not only the exit statuses.

Usage: check_interop.py TAVRIK SOURCE_DIR INTEROP_DIR PEER
PEER is botan, gnutls, java (Java 17 and Bouncy Castle), sm-crypto, or
encoding (tavrik's own encodings where no peer here reads the form).
INTEROP_DIR is where scripts/setup-interop left build/interop/peers and
node_modules.

One line a row: "interop: PASS|FAIL|KNOWN FAIL|REFUSED ID: ...". A row is a
peer, a direction and a form, on an SM2 key or a P-256 one:
  PEER.read.FORM.CURVE    tavrik wrote it, the peer read it;
  PEER.write.FORM.CURVE   the peer wrote it, tavrik read it;
and for sm-crypto's SM2 signatures and ciphertexts (the verdict, the reading
and the layout compared):
  sm-crypto.sign|encrypt.FORM...   sm-crypto made it, an SM2 command read it;
  tavrik.sm2-sign|sm2-encrypt...   tavrik made it, sm-crypto verified or decrypted it.
A REFUSED row is a form the peer does not take at all (the reason is in
PEER_LIMITS); it passes while the peer refuses it, and fails if the peer
reads other values than tavrik's. A peer whose packages could not be
installed is skipped as a whole (status 77) with one line naming what
could not be had."""
import base64, hashlib, json, os, re, shutil, subprocess, sys, tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from der_walk import children, encode, tlv  # noqa: E402

# ---------------------------------------------------------------------------
# Known to fail until fixed. Each row here has its sound expectation below;
# the fixes are being made. A listed row that fails is shown as KNOWN FAIL and
# does not fail the check; a listed row that passes does, so that its entry
# is deleted here when its fix lands.
KNOWN_TO_FAIL = {}
# ---------------------------------------------------------------------------

# Forms a peer does not take at all, with the peer's reason.
HMAC_SM3 = 'has no PBKDF2 PRF HMAC-SM3 (1.2.156.10197.1.401.2)'
PEER_LIMITS = {
    'botan.read.pkcs8-encrypted-sm4.sm2': 'Botan 2 ' + HMAC_SM3,
    'botan.read.sec1.sm2': 'Botan 2 reads no SEC 1 ECPrivateKey',
    'gnutls.read.pkcs8-encrypted-sm4.p256': 'GnuTLS 3.7 ' + HMAC_SM3,
    'gnutls.read.pfx-sm4.p256': 'GnuTLS 3.7 has neither the SM3 MAC nor SM4-CBC',
    'java.read.jdk-pkcs8-der.sm2': 'Java 17 has no SM2 curve',
    'java.read.jdk-cert.sm2': 'Java 17 has no SM2 curve, so no certificate of an SM2 key',
    'java.read.jdk-pkcs8-encrypted-sm4.p256': 'Java 17 ' + HMAC_SM3,
    'java.read.jdk-pfx-aes.sm2': 'Java 17 has no SM2 curve (its KeyStore calls it a wrong password)',
    'java.read.jdk-pfx-sm4.p256': 'Java 17 has neither the SM3 MAC nor SM4-CBC',
    'java.read.bc-pkcs8-encrypted-sm4.sm2': 'Bouncy Castle 1.72 ' + HMAC_SM3,
    'java.read.bc-pfx-sm4.sm2': 'Bouncy Castle 1.72 has no SM3 MAC for PKCS#12',
}

SKIP = 77
tool, root, interop_dir, peer = sys.argv[1:5]
interop_dir = os.path.abspath(interop_dir)
OUT_PASS = 'interop-secret'
ITER = '2048'

# The two keys exported, with the values they hold: the sample container's
# SM2 key and certificate, and a P-256 key and certificate in a PKCS#12 file
# made by OpenSSL (tests/fixtures/pkcs12, password tavrik-test).
SM2 = {
    'source': ['-f', 'cert/890000001.sm2'],
    'd': 'ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9',
    'point': '04e7d5e8e81f50dbf16de42e3714833152f269a0851720e0ad7c2788d8bb52bd07'
             '057c8da7857bbc0b8463c9a80096040a804bf5c25c93776f33120d6288c6523c',
    'cert': '032a0cc56dd275834a394da192559ea4263fad0a0bfadc87b26c9355020d1c37',
}
P256 = {
    'source': ['-f', 'tests/fixtures/pkcs12/default-p256.p12', '-p', 'tavrik-test'],
    'd': '28e2919d2fc3959e2d549ed69e46a5a44cb8ee177fb13d0223b8611e115f3693',
    'point': '044b6b72c5881cf0fc5f6e4b988d663f19396b2708ed42252470114ffe550b7e5f'
             '6764323cf033a95b1b3007a2668f325b7c0d6a7fdbabc7b188356cdda2263f0d',
    'cert': '1be2b08d33eae8b34f4643d0238ae14cebe6cc3d12eae397cac6a419c874dbe7',
}
CURVES = {'sm2': SM2, 'p256': P256}
# The SM2 curve's order less one: its point is -G.
SM2_N_MINUS_1 = 'fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54122'

work = tempfile.mkdtemp(prefix=f'tavrik-interop-{peer}-')


class Fail(Exception):
    pass


def run(args, data=None, check=True):
    r = subprocess.run(args, cwd=root, input=data, capture_output=True)
    if check and r.returncode != 0:
        raise Fail(f'{os.path.basename(args[0])} {" ".join(args[1:3])}... failed: '
                   f'{(r.stderr or r.stdout).decode(errors="replace").strip()[-300:]}')
    return r


def path(name):
    return os.path.join(work, name)


def write(name, data):
    with open(path(name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    return path(name)


# ---- values

def key(d, point):
    return {'keys': [(d.lower(), point.lower())]}


def want_key(c):
    return key(c['d'], c['point'])


def want_pub(c):
    return {'points': [c['point']]}


def want_cert(c):
    return {'certs': [c['cert']], 'points': [c['point']]}


def want_pfx(c):
    return {'keys': [(c['d'], c['point'])], 'certs': [c['cert']]}


def same(got, want):
    if got != want:
        raise Fail(f'read {got}, expected {want}')


def hex32(n):
    return format(n, '064x')


def sha256_der_of_pem(text):
    body = re.search(r'-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----', text, re.S).group(1)
    return hashlib.sha256(base64.b64decode(''.join(body.split()))).hexdigest()


def pem_blocks(text, label):
    return re.findall(r'-----BEGIN ' + label + r'-----\n.*?-----END ' + label + r'-----\n', text, re.S)


# ---- tavrik

def tavrik_json(args):
    r = run([tool] + args + ['-o', 'json'], check=False)
    doc = json.loads(r.stdout)
    if r.returncode != 0:
        raise Fail(f'tavrik {args[0]}: {doc.get("error", {}).get("message")}')
    return doc


def tavrik_reads(file, password=None):
    """What `tavrik show` reads in FILE: keys (d, point), public points, certificate SHA-256s."""
    doc = tavrik_json(['show', '-f', file] + (['-p', password] if password is not None else []))
    return material(doc)


def material(doc):
    out = {}
    if 'pkcs12' in doc:
        out['keys'] = [(k['privateKey']['d'], k['publicKey']['point']) for k in doc['pkcs12']['keys'] if k.get('privateKey')]
        out['certs'] = [c['certificate']['fingerprints']['sha256'] for c in doc['pkcs12']['certificates']]
    elif 'privateKey' in doc:
        out['keys'] = [(doc['privateKey']['d'], doc['publicKey']['point'])]
    elif 'publicKey' in doc:
        out['points'] = [doc['publicKey']['point']]
    if doc.get('certificates'):
        out['certs'] = [c['fingerprints']['sha256'] for c in doc['certificates']]
        out['points'] = [c['publicKey'].get('point') for c in doc['certificates']]
    return out


exports = {}


def export(curve, form, scheme=None):
    """The file `tavrik export` writes of CURVE's input in FORM (sealed forms under OUT_PASS)."""
    name = f'tavrik-{curve}.{form}' + (f'-{scheme}' if scheme else '')
    if name not in exports:
        extra = ['--scheme', scheme, '--out-pass', OUT_PASS, '--iter', ITER] if scheme else []
        r = run([tool, 'export'] + CURVES[curve]['source'] + ['--to', form] + extra)
        exports[name] = write(name, r.stdout)
    return exports[name]


def tavrik_verifies(cert):
    """cert-verify of a self-signed certificate against itself (default SM2 identifier)."""
    doc = tavrik_json(['cert-verify', '-f', cert, '--issuer', cert])
    if not doc['verification']['verified']:
        raise Fail(f'tavrik cert-verify: not verified: {doc["verification"]["links"]}')


# ---- DER, for the encoding rows and the PRF variants

def pem_der(file):
    text = open(file).read()
    return base64.b64decode(''.join(l for l in text.splitlines() if not l.startswith('-----')))


def pbes2_prf(der):
    """The PRF AlgorithmIdentifier's elements (tag, contents) of a PBES2 EncryptedPrivateKeyInfo."""
    (_, algorithm), _ = children(tlv(der)[1])
    _, (_, params) = children(algorithm)
    (_, kdf), _ = children(params)
    _, (_, kdf_params) = children(kdf)
    return children(children(kdf_params)[-1][1])


def with_prf(der, prf_elements):
    """DER with the PRF AlgorithmIdentifier made of PRF_ELEMENTS (the lengths around it follow)."""
    (t_alg, algorithm), (t_data, data) = children(tlv(der)[1])
    (t_oid, oid), (t_params, params) = children(algorithm)
    (t_kdf, kdf), scheme = children(params)
    (t_koid, koid), (t_kp, kdf_params) = children(kdf)
    kp = children(kdf_params)
    prf = encode(0x30, b''.join(encode(t, c) for t, c in prf_elements))
    kdf_params = b''.join(encode(t, c) for t, c in kp[:-1]) + prf
    kdf = encode(t_koid, koid) + encode(t_kp, kdf_params)
    params = encode(t_kdf, kdf) + encode(*scheme)
    algorithm = encode(t_oid, oid) + encode(t_params, params)
    return encode(0x30, encode(t_alg, algorithm) + encode(t_data, data))


def sm4_pkcs8_forms(curve, read):
    """How a peer reads tavrik's PKCS#8 under HMAC-SM3 as it is written (the PRF with
    NULL parameters), and the same file with the PRF's parameters absent."""
    written = export(curve, 'pkcs8-encrypted', 'sm4')
    der = pem_der(written)
    absent = write(f'tavrik-{curve}.pkcs8-encrypted-sm4-prf-absent.pem',
                   '-----BEGIN ENCRYPTED PRIVATE KEY-----\n' + base64.encodebytes(with_prf(der, pbes2_prf(der)[:1])).decode() +
                   '-----END ENCRYPTED PRIVATE KEY-----\n')
    return {'PRF with NULL (as written)': lambda: read(written), 'PRF parameters absent': lambda: read(absent)}


# ---- rows

rows = []


def row(row_id):
    def add(f):
        rows.append((row_id, f))
        return f
    return add


# ---- Botan 2: the Python binding and the CLI

def botan_rows():
    import botan2

    def botan_key(data, password=None):
        k = botan2.PrivateKey.load(data, password)
        return key(hex32(k.get_field('x')), '04' + hex32(k.get_field('public_x')) + hex32(k.get_field('public_y')))

    def botan_pub(k):
        return '04' + hex32(k.get_field('public_x')) + hex32(k.get_field('public_y'))

    def read_file(f):
        return open(f, 'rb').read()

    @row('botan.read.pkcs8.sm2')
    def _():
        same(botan_key(read_file(export('sm2', 'pkcs8'))), want_key(SM2))

    @row('botan.read.pkcs8-der.p256')
    def _():
        same(botan_key(read_file(export('p256', 'pkcs8-der'))), want_key(P256))

    @row('botan.read.pkcs8-encrypted-aes.sm2')
    def _():
        same(botan_key(read_file(export('sm2', 'pkcs8-encrypted', 'aes')), OUT_PASS), want_key(SM2))

    @row('botan.read.pkcs8-encrypted-sm4.sm2')
    def _():
        return sm4_pkcs8_forms('sm2', lambda f: botan_key(read_file(f), OUT_PASS)), want_key(SM2)

    @row('botan.read.sec1.sm2')
    def _():
        return {'as written': lambda: botan_key(read_file(export('sm2', 'sec1')))}, want_key(SM2)

    @row('botan.read.pubkey.sm2')
    def _():
        same({'points': [botan_pub(botan2.PublicKey.load(read_file(export('sm2', 'pubkey'))))]}, want_pub(SM2))

    @row('botan.read.pubkey-der.p256')
    def _():
        same({'points': [botan_pub(botan2.PublicKey.load(read_file(export('p256', 'pubkey-der'))))]}, want_pub(P256))

    @row('botan.read.cert.sm2')
    def _():
        c = botan2.X509Cert(filename=export('sm2', 'cert'))
        same({'certs': [c.fingerprint('SHA-256').replace(':', '').lower()], 'points': [botan_pub(c.subject_public_key())]},
             want_cert(SM2))

    def botan_pem(name, k):
        return write(name, k.to_pem())

    def botan_pbes2(name, plain, pbe):
        r = run(['botan', 'pkcs8', '--pass-out=' + OUT_PASS, '--pbe=' + pbe, '--pbe-millis=10', plain])
        return write(name, r.stdout)

    d_sm2, d_p256 = int(SM2['d'], 16), int(P256['d'], 16)

    @row('botan.write.pkcs8-sm2-oid.sm2')
    def _():
        same(tavrik_reads(botan_pem('botan-sm2.pem', botan2.PrivateKey.load_sm2('sm2p256v1', d_sm2))), want_key(SM2))

    @row('botan.write.pubkey-sm2-oid.sm2')
    def _():
        k = botan2.PrivateKey.load_sm2('sm2p256v1', d_sm2).get_public_key()
        same(tavrik_reads(write('botan-sm2-pub.pem', k.to_pem())), want_pub(SM2))

    @row('botan.write.pkcs8.p256')
    def _():
        same(tavrik_reads(botan_pem('botan-p256.pem', botan2.PrivateKey.load_ecdsa('secp256r1', d_p256))), want_key(P256))

    @row('botan.write.pubkey.p256')
    def _():
        k = botan2.PrivateKey.load_ecdsa('secp256r1', d_p256).get_public_key()
        same(tavrik_reads(write('botan-p256-pub.pem', k.to_pem())), want_pub(P256))

    # Botan's ECDSA key on the SM2 curve: id-ecPublicKey with the SM2 curve, as
    # tavrik and OpenSSL write SM2 keys.
    @row('botan.write.pkcs8-pbes2-sm4-sha256.sm2')
    def _():
        plain = botan_pem('botan-ecdsa-sm2.pem', botan2.PrivateKey.load_ecdsa('sm2p256v1', d_sm2))
        sealed = botan_pbes2('botan-sm2-sm4.pem', plain, 'PBES2(SM4/CBC,SHA-256)')
        same(tavrik_reads(sealed, OUT_PASS), want_key(SM2))

    @row('botan.write.pkcs8-pbes2-scrypt.p256')
    def _():
        plain = botan_pem('botan-p256.pem', botan2.PrivateKey.load_ecdsa('secp256r1', d_p256))
        sealed = botan_pbes2('botan-p256-scrypt.pem', plain, 'PBES2(AES-256/CBC,Scrypt)')
        same(tavrik_reads(sealed, OUT_PASS), want_key(P256))

    # Botan writes PBES2 GCM with the nonce alone as the cipher's parameters
    # (not RFC 5084's GCMParameters): the newer commands read it so.
    @row('botan.write.pkcs8-pbes2-aes-gcm.p256')
    def _():
        plain = botan_pem('botan-p256.pem', botan2.PrivateKey.load_ecdsa('secp256r1', d_p256))
        sealed = botan_pbes2('botan-p256-gcm.pem', plain, 'PBES2(AES-256/GCM,SHA-256)')
        same(tavrik_reads(sealed, OUT_PASS), want_key(P256))

    @row('botan.write.pkcs8-pbes2-sm4-gcm.sm2')
    def _():
        plain = botan_pem('botan-ecdsa-sm2.pem', botan2.PrivateKey.load_ecdsa('sm2p256v1', d_sm2))
        sealed = botan_pbes2('botan-sm2-sm4-gcm.pem', plain, 'PBES2(SM4/GCM,SHA-256)')
        same(tavrik_reads(sealed, OUT_PASS), want_key(SM2))

    @row('botan.write.cert.p256')
    def _():
        plain = botan_pem('botan-p256.pem', botan2.PrivateKey.load_ecdsa('secp256r1', d_p256))
        cert = write('botan-p256-cert.pem', run(['botan', 'gen_self_signed', '--hash=SHA-256', plain, 'botan p256']).stdout)
        tavrik_verifies(cert)
        theirs = botan2.X509Cert(filename=cert).fingerprint('SHA-256').replace(':', '').lower()
        same(tavrik_reads(cert), {'certs': [theirs], 'points': [P256['point']]})


# ---- GnuTLS certtool (no SM2 curve: P-256 only)

def gnutls_rows():
    def blocks(text, name):
        """The hex block after 'NAME:' in certtool's text, as an integer."""
        m = re.search(r'^\s*' + name + r':\s*\n((?:[ \t]+[0-9a-f:]+\n)+)', text, re.M)
        if not m:
            raise Fail(f'certtool printed no {name}')
        return int(''.join(m.group(1).split()).replace(':', ''), 16)

    def certtool_key(file, password=None):
        r = run(['certtool', '-k', '--infile', file] + (['--password', password] if password is not None else []))
        text = r.stdout.decode()
        return key(hex32(blocks(text, 'private key')), '04' + hex32(blocks(text, 'x')) + hex32(blocks(text, 'y')))

    def certtool_point(text):
        return '04' + hex32(blocks(text, 'X')) + hex32(blocks(text, 'Y'))

    def certtool_pfx(file, password):
        r = run(['certtool', '--p12-info', '--inder', '--password', password, '--infile', file])
        text = r.stdout.decode()
        if 'There were errors' in text + r.stderr.decode():
            raise Fail(f'certtool --p12-info: {r.stderr.decode().strip()}')
        keys = []
        for block in pem_blocks(text, 'ENCRYPTED PRIVATE KEY') + pem_blocks(text, 'PRIVATE KEY'):
            keys += certtool_key(write('gnutls-bag-key.pem', block), password)['keys']
        return {'keys': keys, 'certs': [sha256_der_of_pem(b) for b in pem_blocks(text, 'CERTIFICATE')]}

    @row('gnutls.read.pkcs8.p256')
    def _():
        same(certtool_key(export('p256', 'pkcs8')), want_key(P256))

    @row('gnutls.read.sec1.p256')
    def _():
        same(certtool_key(export('p256', 'sec1')), want_key(P256))

    @row('gnutls.read.pkcs8-encrypted-aes.p256')
    def _():
        same(certtool_key(export('p256', 'pkcs8-encrypted', 'aes'), OUT_PASS), want_key(P256))

    @row('gnutls.read.pkcs8-encrypted-sm4.p256')
    def _():
        return sm4_pkcs8_forms('p256', lambda f: certtool_key(f, OUT_PASS)), want_key(P256)

    @row('gnutls.read.pfx-aes.p256')
    def _():
        same(certtool_pfx(export('p256', 'pfx', 'aes'), OUT_PASS), want_pfx(P256))

    @row('gnutls.read.pfx-sm4.p256')
    def _():
        return {'as written': lambda: certtool_pfx(export('p256', 'pfx', 'sm4'), OUT_PASS)}, want_pfx(P256)

    @row('gnutls.read.pubkey-der.p256')
    def _():
        r = run(['certtool', '--pubkey-info', '--inder', '--infile', export('p256', 'pubkey-der')])
        same({'points': [certtool_point(r.stdout.decode())]}, want_pub(P256))

    @row('gnutls.read.cert.p256')
    def _():
        cert = export('p256', 'cert')
        der = run(['certtool', '-i', '--infile', cert, '--outder']).stdout
        text = run(['certtool', '-i', '--infile', cert]).stdout.decode()
        same({'certs': [hashlib.sha256(der).hexdigest()], 'points': [certtool_point(text)]}, want_cert(P256))

    # GnuTLS's writers, from the P-256 key and certificate as OpenSSL takes them
    # out of the PKCS#12 file.
    source = os.path.join(root, P256['source'][1])
    openssl_in = ['-in', source, '-passin', 'pass:' + P256['source'][3]]
    plain = write('p256-in.pem', run(['openssl', 'pkcs12', *openssl_in, '-nocerts', '-nodes']).stdout)
    plain = write('p256-in.pem', run(['openssl', 'pkey', '-in', plain]).stdout)
    cert = write('p256-in.crt', run(['openssl', 'pkcs12', *openssl_in, '-nokeys', '-clcerts']).stdout)

    def to_p8(cipher):
        return write(f'gnutls-{cipher}.p8', run(['certtool', '--to-p8', '--load-privkey', plain, '--pkcs-cipher', cipher,
                                                 '--password', OUT_PASS]).stdout)

    for cipher, form in (('aes-128', 'pkcs8-pbes2-aes-128'), ('3des', 'pkcs8-pbes2-3des'),
                         ('3des-pkcs12', 'pkcs8-pbe-sha1-3des'), ('rc2-40', 'pkcs8-pbe-sha1-rc2-40'),
                         ('arcfour', 'pkcs8-pbe-sha1-rc4-128')):
        @row(f'gnutls.write.{form}.p256')
        def _(cipher=cipher):
            same(tavrik_reads(to_p8(cipher), OUT_PASS), want_key(P256))

    # A key certtool makes (given a PKCS#8 file, certtool -k writes its inner
    # ECPrivateKey without the curve), against certtool's own reading of it.
    @row('gnutls.write.sec1.p256')
    def _():
        made = write('gnutls-sec1.pem', run(['certtool', '--generate-privkey', '--key-type', 'ecdsa', '--curve', 'secp256r1',
                                             '--no-text']).stdout)
        same(tavrik_reads(made), certtool_key(made))

    for cipher, form in (('aes-256', 'pfx-aes-256'), ('3des-pkcs12', 'pfx-pbe-sha1-3des')):
        @row(f'gnutls.write.{form}.p256')
        def _(cipher=cipher):
            out = path(f'gnutls-{cipher}.p12')
            run(['certtool', '--to-p12', '--load-privkey', plain, '--load-certificate', cert, '--pkcs-cipher', cipher,
                 '--password', OUT_PASS, '--p12-name', 'gnutls', '--outder', '--outfile', out])
            same(tavrik_reads(out, OUT_PASS), want_pfx(P256))

    @row('gnutls.write.cert.p256')
    def _():
        template = write('gnutls.tmpl', 'cn = "gnutls p256"\nserial = 7\nexpiration_days = 3650\nca\ncert_signing_key\n')
        out = path('gnutls-cert.pem')
        run(['certtool', '--generate-self-signed', '--load-privkey', plain, '--template', template, '--outfile', out])
        tavrik_verifies(out)
        der = run(['certtool', '-i', '--infile', out, '--outder']).stdout
        same(tavrik_reads(out), {'certs': [hashlib.sha256(der).hexdigest()], 'points': [P256['point']]})


    # Certificate bundles: certtool's PKCS#7 of three certificates (PEM and
    # DER, which it writes as a sorted SET), and a message it signs with the
    # key, its certificate included; read to the certificates in certtool's
    # own order (--p7-info) and, for the signed one, to its one signer.
    others = [os.path.join(root, 'tests/fixtures/verify', f) for f in ('p256-inter.pem', 'rsa-root.pem')]
    chain = write('gnutls-chain.pem', ''.join(open(f).read() for f in [cert] + others))

    def certtool_bundle(file, der):
        text = run(['certtool', '--p7-info', '--infile', file] + (['--inder'] if der else [])).stdout.decode()
        return [sha256_der_of_pem(b) for b in pem_blocks(text, 'CERTIFICATE')]

    for form, der in (('p7b', False), ('p7b-der', True)):
        @row(f'gnutls.write.{form}.p256')
        def _(form=form, der=der):
            out = path(f'gnutls.{form}')
            run(['certtool', '--p7-generate', '--load-certificate', chain, '--outfile', out] + (['--outder'] if der else []))
            theirs = certtool_bundle(out, der)
            if len(theirs) != 3:
                raise Fail(f'certtool wrote {len(theirs)} certificates, not 3')
            same(tavrik_reads(out).get('certs'), theirs)

    @row('gnutls.write.p7-signed.p256')
    def _():
        data = write('gnutls-message.txt', 'a message certtool signs\n')
        out = path('gnutls-signed.p7')
        run(['certtool', '--p7-sign', '--p7-include-cert', '--load-privkey', plain, '--load-certificate', cert,
             '--infile', data, '--outfile', out])
        doc = tavrik_json(['show', '-f', out])
        same({'certs': material(doc).get('certs'), 'signers': doc['bundle']['signers']},
             {'certs': certtool_bundle(out, False), 'signers': 1})

    # Requests: certtool checks the self-signature of tavrik's (P-256: it has
    # no SM2) and reads its subject and names; tavrik reads certtool's. certtool
    # writes names as RFC 4514 does, the last RDN first: tavrik writes the
    # attributes in the order typed.
    @row('gnutls.read.csr.p256')
    def _():
        made = write('tavrik-p256.csr', run([tool, 'csr', '-f', plain, '--subject', 'CN=www.example.com,O=某公司,C=CN',
                                                '--san', 'DNS:www.example.com,IP:10.0.0.1']).stdout)
        text = run(['certtool', '--crq-info', '--infile', made]).stdout.decode()
        read = {'verified': 'Self signature: verified' in text,
                'subject': re.search(r'Subject: (.*)', text).group(1),
                'names': re.findall(r'(?:DNSname|IPAddress): (.*)', text), 'points': [certtool_point(text)]}
        same(read, {'verified': True, 'subject': 'C=CN,O=某公司,CN=www.example.com',
                    'names': ['www.example.com', '10.0.0.1'], 'points': [P256['point']]})

    @row('gnutls.write.csr.p256')
    def _():
        template = write('gnutls-csr.tmpl', 'cn = "certtool 请求"\norganization = "Example"\ncountry = CN\n'
                                            'dns_name = "gnutls.example.com"\nip_address = "192.0.2.1"\n')
        made = write('gnutls.csr', run(['certtool', '--generate-request', '--load-privkey', plain, '--template', template,
                                        '--no-text']).stdout)
        request = tavrik_json(['show', '-f', made])['request']
        read = {'signature': request['signature'], 'subject': request['subject'],
                'names': [n['value'] for e in request['extensions'] for n in e.get('names', [])],
                'points': [request['publicKey']['point']]}
        same(read, {'signature': 'valid', 'subject': 'CN=certtool 请求,O=Example,C=CN',
                    'names': ['gnutls.example.com', '192.0.2.1'], 'points': [P256['point']]})

# ---- Java 17 (KeyStore, KeyFactory, EncryptedPrivateKeyInfo, CertificateFactory, keytool) and Bouncy Castle

JAVA_HOME = '/usr/lib/jvm/java-17-openjdk-amd64'
BC_JARS = ['/usr/share/java/bcprov.jar', '/usr/share/java/bcpkix.jar', '/usr/share/java/bcutil.jar']


class LinePeer:
    """A peer program that answers one JSON line for each request line."""

    def __init__(self, args):
        self.p = subprocess.Popen(args, cwd=root, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)

    def ask(self, *words):
        try:
            self.p.stdin.write('\t'.join(words) + '\n')
            self.p.stdin.flush()
        except OSError:
            pass  # it ended; its words are read below
        line = self.p.stdout.readline()
        if not line:
            raise Fail(f'{self.p.args[0]} ended: {self.p.stderr.read()[-500:]}')
        answer = json.loads(line)
        if 'error' in answer:
            raise Fail(answer['error'])
        return answer

    def close(self):
        try:
            self.p.stdin.close()
        except OSError:
            pass
        self.p.wait()


def java_answer(a):
    out = {}
    if 'keys' in a:
        out['keys'] = [(k['d'], k['point']) for k in a['keys']]
    if 'point' in a:
        out['points'] = [a['point']]
    if a.get('certs'):
        out['certs'] = a['certs']
    return out


def java_rows():
    java = LinePeer([JAVA_HOME + '/bin/java', '-cp', ':'.join(BC_JARS), os.path.join(root, 'tests/interop/JavaPeer.java')])
    cleanups.append(java.close)

    def ask(*words):
        return java_answer(java.ask(*words))

    # Java's own classes.
    @row('java.read.jdk-pkcs8-der.p256')
    def _():
        same(ask('jdk-pkcs8-der', export('p256', 'pkcs8-der')), want_key(P256))

    @row('java.read.jdk-pkcs8-der.sm2')
    def _():
        return {'as written': lambda: ask('jdk-pkcs8-der', export('sm2', 'pkcs8-der'))}, want_key(SM2)

    @row('java.read.jdk-pkcs8-encrypted-aes.p256')
    def _():
        same(ask('jdk-pkcs8-encrypted', export('p256', 'pkcs8-encrypted', 'aes'), OUT_PASS), want_key(P256))

    @row('java.read.jdk-pkcs8-encrypted-sm4.p256')
    def _():
        return sm4_pkcs8_forms('p256', lambda f: ask('jdk-pkcs8-encrypted', f, OUT_PASS)), want_key(P256)

    @row('java.read.jdk-pubkey-der.p256')
    def _():
        same(ask('jdk-pubkey-der', export('p256', 'pubkey-der')), want_pub(P256))

    @row('java.read.jdk-cert.p256')
    def _():
        same(ask('jdk-cert', export('p256', 'cert')), {'certs': [P256['cert']]})

    @row('java.read.jdk-cert.sm2')
    def _():
        return {'as written': lambda: ask('jdk-cert', export('sm2', 'cert'))}, {'certs': [SM2['cert']]}

    @row('java.read.jdk-pfx-aes.p256')
    def _():
        same(ask('jdk-pkcs12', export('p256', 'pfx', 'aes'), OUT_PASS), want_pfx(P256))

    @row('java.read.jdk-pfx-aes.sm2')
    def _():
        return {'as written': lambda: ask('jdk-pkcs12', export('sm2', 'pfx', 'aes'), OUT_PASS)}, want_pfx(SM2)

    @row('java.read.jdk-pfx-sm4.p256')
    def _():
        return {'as written': lambda: ask('jdk-pkcs12', export('p256', 'pfx', 'sm4'), OUT_PASS)}, want_pfx(P256)

    # Bouncy Castle's.
    @row('java.read.bc-pkcs8.sm2')
    def _():
        same(ask('bc-pem', export('sm2', 'pkcs8')), want_key(SM2))

    @row('java.read.bc-sec1.sm2')
    def _():
        same(ask('bc-pem', export('sm2', 'sec1')), want_key(SM2))

    @row('java.read.bc-pkcs8-encrypted-aes.sm2')
    def _():
        same(ask('bc-pem', export('sm2', 'pkcs8-encrypted', 'aes'), OUT_PASS), want_key(SM2))

    @row('java.read.bc-pkcs8-encrypted-sm4.sm2')
    def _():
        return sm4_pkcs8_forms('sm2', lambda f: ask('bc-pem', f, OUT_PASS)), want_key(SM2)

    @row('java.read.bc-pubkey.sm2')
    def _():
        same(ask('bc-pem', export('sm2', 'pubkey')), want_pub(SM2))

    @row('java.read.bc-cert.sm2')
    def _():
        same(ask('bc-pem', export('sm2', 'cert')), {'certs': [SM2['cert']]})

    @row('java.read.bc-pfx-aes.sm2')
    def _():
        same(ask('bc-pkcs12', export('sm2', 'pfx', 'aes'), OUT_PASS), want_pfx(SM2))

    @row('java.read.bc-pfx-sm4.sm2')
    def _():
        return {'as written': lambda: ask('bc-pkcs12', export('sm2', 'pfx', 'sm4'), OUT_PASS)}, want_pfx(SM2)

    # Java's writers: keytool's PKCS#12 (Java 17's defaults: AES-256 bags under
    # PBKDF2-HMAC-SHA256, an HMAC-SHA256 MAC) of the P-256 key, and PBES2 PKCS#8
    # as Java encodes its parameters.
    @row('java.write.jdk-pfx.p256')
    def _():
        out = path('keytool.p12')
        run([JAVA_HOME + '/bin/keytool', '-importkeystore', '-noprompt', '-srckeystore', os.path.join(root, P256['source'][1]),
             '-srcstoretype', 'pkcs12', '-srcstorepass', P256['source'][3], '-destkeystore', out,
             '-deststoretype', 'pkcs12', '-deststorepass', OUT_PASS])
        same(tavrik_reads(out, OUT_PASS), want_pfx(P256))

    @row('java.write.jdk-pkcs8-encrypted.p256')
    def _():
        out = path('jdk-pkcs8.der')
        ask('jdk-write-pkcs8-encrypted', export('p256', 'pkcs8-der'), out, OUT_PASS)
        same(tavrik_reads(out, OUT_PASS), want_key(P256))

    # Bouncy Castle's writers, all of one SM2 key made from its scalar.
    bc = path('bc')
    os.mkdir(bc)
    written = {}

    def bc_files():
        if not written:
            written.update(java.ask('bc-write', bc, 'sm2p256v1', SM2['d'], OUT_PASS))
        return written

    @row('java.write.bc-pkcs8.sm2')
    def _():
        bc_files()
        same(tavrik_reads(os.path.join(bc, 'bc-key.der')), want_key(SM2))

    @row('java.write.bc-sec1.sm2')
    def _():
        bc_files()
        same(tavrik_reads(os.path.join(bc, 'bc-sec1.pem')), want_key(SM2))

    @row('java.write.bc-pubkey-der.sm2')
    def _():
        bc_files()
        same(tavrik_reads(os.path.join(bc, 'bc-pubkey.der')), want_pub(SM2))

    @row('java.write.bc-cert.sm2')
    def _():
        theirs = bc_files()['certs']
        cert = os.path.join(bc, 'bc-cert.pem')
        tavrik_verifies(cert)
        same(tavrik_reads(cert), {'certs': theirs, 'points': [SM2['point']]})

    @row('java.write.bc-pfx.sm2')
    def _():
        theirs = bc_files()['certs']
        same(tavrik_reads(os.path.join(bc, 'bc.p12'), OUT_PASS), {'keys': want_key(SM2)['keys'], 'certs': theirs})

    # Certificate bundles: Java's CertPath as PKCS#7 (P-256: the SUN provider has
    # no SM2) and Bouncy Castle's certs-only CMS SignedData of SM2 certificates,
    # each read to the certificates the writer reads back, in its order.
    @row('java.write.jdk-p7b.p256')
    def _():
        others = [os.path.join(root, 'tests/fixtures/verify', f) for f in ('p256-inter.pem', 'rsa-root.pem')]
        chain = write('jdk-chain.pem', ''.join(open(f).read() for f in [export('p256', 'cert')] + others))
        theirs = java.ask('jdk-write-p7b', chain, path('jdk.p7b'))['certs']
        if len(theirs) != 3:
            raise Fail(f'Java wrote {len(theirs)} certificates, not 3')
        same(tavrik_reads(path('jdk.p7b')).get('certs'), theirs)

    @row('java.write.bc-p7b.sm2')
    def _():
        bc_files()
        chain = write('bc-chain.pem', open(os.path.join(bc, 'bc-cert.pem')).read() + open(export('sm2', 'cert')).read())
        theirs = java.ask('bc-write-p7b', chain, path('bc.p7b'))['certs']
        if len(theirs) != 2:
            raise Fail(f'Bouncy Castle wrote {len(theirs)} certificates, not 2')
        same(tavrik_reads(path('bc.p7b')).get('certs'), theirs)

    @row('java.write.bc-pkcs8-pbe-sha1-3des.sm2')
    def _():
        bc_files()
        same(tavrik_reads(os.path.join(bc, 'bc-key-3des.pem'), OUT_PASS), want_key(SM2))


    # Requests: Bouncy Castle checks the signature of tavrik's SM2 request
    # (SM3withSM2 under the default identifier, the only one it takes here)
    # and reads its subject; tavrik reads Bouncy Castle's request of the key.
    @row('java.read.bc-csr.sm2')
    def _():
        def made(*extra):
            return write('tavrik-sm2.csr', run([tool, 'csr'] + SM2['source'] + ['--subject', 'CN=张三,O=某公司,C=CN',
                                                                             '--san', 'DNS:www.example.cn'] + list(extra)).stdout)
        default = java.ask('bc-csr', made())
        other = java.ask('bc-csr', made('--sm2-id', 'alice@example.cn'))
        same({'default': default, 'other id': other['valid']},
             {'default': {'valid': True, 'subject': 'CN=张三,O=某公司,C=CN', 'point': SM2['point'], 'dns': ['www.example.cn']},
              'other id': False})

    @row('java.write.bc-csr.sm2')
    def _():
        out = path('bc.csr')
        java.ask('bc-write-csr', out, 'sm2p256v1', SM2['d'])
        request = tavrik_json(['show', '-f', out])['request']
        same({'signature': request['signature'], 'subject': request['subject'], 'point': request['publicKey']['point']},
             {'signature': 'valid', 'subject': 'CN=bouncy castle 请求,O=某公司,C=CN', 'point': SM2['point']})

# ---- sm-crypto (npm)

def sm_crypto_rows():
    smc = LinePeer(['node', os.path.join(root, 'tests/interop/sm_crypto_peer.js'), os.path.join(interop_dir, 'node_modules')])
    cleanups.append(smc.close)

    def tavrik_point(text):
        return material(tavrik_json(['show', '-k', text]))

    # The public key of a scalar: sm-crypto's against tavrik's.
    for name, d in (('sample', SM2['d']), ('n-minus-1', SM2_N_MINUS_1), ('short', 'ab')):
        @row(f'sm-crypto.derive-public.{name}')
        def _(d=d):
            ours = tavrik_point(d)['keys'][0][1]
            same(smc.ask('public-of', d)['point'], ours)

    @row('sm-crypto.key-pair')
    def _():
        pair = smc.ask('generate')
        same(tavrik_point(pair['d']), key(pair['d'].rjust(64, '0'), pair['point']))

    # Both parities of Y: the sample key's is even (02), -G's odd (03).
    @row('sm-crypto.compressed-public')
    def _():
        for point in (SM2['point'], tavrik_point(SM2_N_MINUS_1)['keys'][0][1]):
            compressed = smc.ask('compress', point)['compressed']
            same(tavrik_point(compressed), {'points': [point]})

    sm2_value_rows(smc)


# SM2 signatures and ciphertexts with sm-crypto, live, each way round: its
# doSignature (raw and DER, with and without its hash option, the default, an
# empty and another userId) verified by sm2-verify with the verdict and the
# reading each must give; sm2-sign's signatures verified by its
# doVerifySignature; its doEncrypt in both cipher modes (C1 without 04)
# decrypted by sm2-decrypt, which must find the layout; sm2-encrypt's
# C1C3C2 and C1C2C3 without 04 decrypted by its doDecrypt. (The values it made
# once are also committed, tests/fixtures/sm2ops/sm-crypto, and checked by
# tests/openssl/check_sm2_ops.py where node is missing.)
SM2_MESSAGES = {'utf8': '对方发来的消息: a message from the other side\n'.encode(), 'short': b'hi', 'digest-sized': bytes(range(32)),
                'long': bytes((i * 13) & 0xff for i in range(5000))}
SM2_SAMPLE = ['-f', 'cert/890000001.sm2']
ALICE = 'alice@example.com'


def sm3(data):
    return hashlib.new('sm3', data).digest()


def sm2_value_rows(smc):
    point, d = SM2['point'], SM2['d']

    def verdict(args, message):
        data = [] if message is None else ['--data-hex', message.hex()]
        r = run([tool, 'sm2-verify', '-k', point] + data + args + ['-o', 'json'], check=False)
        v = json.loads(r.stdout).get('sm2Verify')
        if v is None:
            raise Fail(f'sm2-verify: {r.stdout.decode()[-300:]}')
        got = 'verified' if v['verified'] else v['verifiesAs'] or 'none'
        if r.returncode != (0 if got == 'verified' else 1):
            raise Fail(f'sm2-verify: status {r.returncode} with verdict {got}')
        return got, v['form']

    # (form, hash option, userId as given to sm-crypto, tavrik's --sm2-id) -> the verdict
    cases = []
    for form in ('rs', 'der'):
        cases += [(form, 'hash', None, [], 'verified'),
                  (form, 'hash', ALICE, ['--sm2-id', ALICE], 'verified'),
                  (form, 'hash', ALICE, [], 'none'),
                  (form, 'hash', '', [], 'empty-id'),
                  (form, 'hash', '', ['--sm2-id', ''], 'verified'),
                  (form, 'hash', None, ['--sm2-id', ''], 'default-id'),
                  (form, 'nohash', None, [], 'data-as-digest')]
    for form, hash_option, identifier, args, want in cases:
        label = {None: 'default', '': 'empty', ALICE: 'alice'}[identifier]
        for name, message in SM2_MESSAGES.items():
            @row(f'sm-crypto.sign.{form}.{hash_option}.{label}.{name}.sm2-verify{"".join(args) or ""}')
            def _(form=form, hash_option=hash_option, identifier=identifier, args=args, want=want, message=message):
                extra = [] if identifier is None else [identifier]
                sig = smc.ask('sign', message.hex(), d, form, hash_option, *extra)['signature']
                same(verdict(args + ['--sig', sig], message), (want, form))

    # A digest made elsewhere and signed without the hash option: SM3(M) is
    # the reading without Z; SM3(Z || M) is the signature as asked, by --data
    # and by --digest.
    @row('sm-crypto.sign.rs.nohash.sm3-of-message.sm2-verify')
    def _():
        message = SM2_MESSAGES['utf8']
        sig = smc.ask('sign', sm3(message).hex(), d, 'rs', 'nohash')['signature']
        same(verdict(['--sig', sig], message), ('without-z', 'rs'))

    @row('sm-crypto.sign.rs.nohash.e-made-elsewhere.sm2-verify')
    def _():
        message = SM2_MESSAGES['utf8']
        e = tavrik_json(['sm2-digest', '-k', point, '--data-hex', message.hex()])['sm2Digest']['e']
        sig = smc.ask('sign', e, d, 'rs', 'nohash')['signature']
        same(verdict(['--sig', sig], message), ('verified', 'rs'))
        same(verdict(['--sig', sig, '--digest', e], None)[0], 'verified')

    @row('sm-crypto.sign.rs.hash.hex-text.sm2-verify')
    def _():
        message = SM2_MESSAGES['utf8']
        sig = smc.ask('sign', message.hex().encode().hex(), d, 'rs', 'hash')['signature']
        same(verdict(['--sig', sig], message), ('hex-text', 'rs'))

    # tavrik signs, sm-crypto verifies (and refuses under another userId).
    for form in ('der', 'rs'):
        for label, args, extra in (('default', [], []), ('alice', ['--sm2-id', ALICE], [ALICE]), ('empty', ['--sm2-id', ''], [''])):
            for name, message in SM2_MESSAGES.items():
                @row(f'tavrik.sm2-sign.{form}.{label}.{name}.sm-crypto-verify')
                def _(form=form, args=args, extra=extra, message=message):
                    sig = tavrik_json(['sm2-sign'] + SM2_SAMPLE + ['--data-hex', message.hex(), '--sig-form', form] + args)
                    sig = sig['sm2Sign']['signature']
                    same(smc.ask('verify', message.hex(), sig, point, form, 'hash', *extra)['valid'], True)
                    other = [] if extra == [ALICE] else [ALICE]
                    same(smc.ask('verify', message.hex(), sig, point, form, 'hash', *other)['valid'], False)

    # sm-crypto encrypts in both orders, tavrik decrypts and finds the layout.
    for mode, layout in (('1', 'c1c3c2'), ('0', 'c1c2c3')):
        for name, message in SM2_MESSAGES.items():
            for args in ([], ['--layout', layout]):
                @row(f'sm-crypto.encrypt.{layout}.bare.{name}.sm2-decrypt{"".join(args)}')
                def _(mode=mode, layout=layout, message=message, args=args):
                    c = smc.ask('encrypt', message.hex(), point, mode)['ciphertext']
                    got = tavrik_json(['sm2-decrypt'] + SM2_SAMPLE + ['--cipher', c] + args)['sm2Decrypt']
                    same((got['layout'], got['c1Form'], bytes.fromhex(got['plaintext'])), (layout, 'bare', message))

            @row(f'tavrik.sm2-encrypt.{layout}.bare.{name}.sm-crypto-decrypt')
            def _(mode=mode, layout=layout, message=message):
                c = tavrik_json(['sm2-encrypt', '-k', point, '--data-hex', message.hex(), '--layout', layout,
                                 '--no-prefix'])['sm2Encrypt']['ciphertext']
                same(smc.ask('decrypt', c, d, mode)['plaintext'], message.hex())


# ---- tavrik's own encodings, where no peer here reads the form

def encoding_rows():
    HMAC_SM3_OID = bytes.fromhex('2a811ccf5501831102')
    HMAC_SHA256_OID = bytes.fromhex('2a864886f70d0209')

    def readable(items):
        return ' '.join({0x06: 'OID', 0x05: 'NULL'}.get(t, hex(t)) + (':' + c.hex() if c else '') for t, c in items)

    # RFC 8018 gives the HMAC-SHA PRFs NULL parameters; HMAC-SM3 has none.
    @row('encoding.pkcs8-encrypted-sm4.prf')
    def _():
        same(readable(pbes2_prf(pem_der(export('sm2', 'pkcs8-encrypted', 'sm4')))), readable([(0x06, HMAC_SM3_OID)]))

    @row('encoding.pkcs8-encrypted-aes.prf')
    def _():
        same(readable(pbes2_prf(pem_der(export('sm2', 'pkcs8-encrypted', 'aes')))),
             readable([(0x06, HMAC_SHA256_OID), (0x05, b'')]))


# ---- running

def peer_status():
    """build/interop/peers: why scripts/setup-interop could not install a peer."""
    try:
        with open(os.path.join(interop_dir, 'peers')) as f:
            return dict(line.rstrip('\n').split('\t', 1) for line in f if '\t' in line)
    except OSError:
        return {}


def missing_parts():
    if peer == 'botan':
        try:
            import botan2  # noqa: F401
        except ImportError:
            return 'the Python module botan2'
        return None if run(['sh', '-c', 'command -v botan'], check=False).returncode == 0 else 'the botan command'
    if peer == 'gnutls':
        return None if run(['sh', '-c', 'command -v certtool'], check=False).returncode == 0 else 'certtool'
    if peer == 'java':
        for f in [JAVA_HOME + '/bin/java', JAVA_HOME + '/bin/javac'] + BC_JARS:
            if not os.path.exists(f):
                return f
        return None
    if peer == 'sm-crypto':
        if run(['sh', '-c', 'command -v node'], check=False).returncode != 0:
            return 'node'
        if not os.path.exists(os.path.join(interop_dir, 'node_modules/sm-crypto/package.json')):
            return os.path.join(interop_dir, 'node_modules/sm-crypto')
        return None
    return None


GROUPS = {'botan': botan_rows, 'gnutls': gnutls_rows, 'java': java_rows, 'sm-crypto': sm_crypto_rows,
          'encoding': encoding_rows}
if peer not in GROUPS:
    sys.exit(f'unknown peer {peer}; one of {", ".join(GROUPS)}')
missing = missing_parts()
if missing:
    why = peer_status().get(peer)
    if why and why != 'ok':
        print(f'interop: SKIPPED {peer}: {why}')
        sys.exit(SKIP)
    print(f'interop: {peer}: {missing} is missing, and scripts/setup-interop did not say that it could not be '
          'installed: run scripts/setup tests')
    sys.exit(1)

cleanups = []
GROUPS[peer]()
for row_id, _ in rows:
    if row_id in KNOWN_TO_FAIL and row_id in PEER_LIMITS:
        sys.exit(f'{row_id} is both known to fail and a peer limit')
counts = {'PASS': 0, 'FAIL': 0, 'KNOWN FAIL': 0, 'REFUSED': 0}


def limit_outcome(row_id, forms, want):
    """A peer limit: each form (a name and how the peer reads it) must be refused."""
    refusals = []
    for name, read in forms.items():
        try:
            got = read()
        except Exception as e:  # the peer's refusal, in its own words
            refusals.append(f'{name}: {e}' if len(forms) > 1 else str(e))
            continue
        if got != want:
            return 'FAIL', f'{name}: read {got}, expected {want}'
        return 'FAIL', f'{name}: now read, with the right values: no longer a peer limit, update PEER_LIMITS'
    return 'REFUSED', f'{PEER_LIMITS[row_id]}: ' + '; '.join(refusals)


for row_id, f in rows:
    try:
        result = f()
        if row_id in PEER_LIMITS:
            outcome, detail = limit_outcome(row_id, *result)
        else:
            outcome, detail = 'PASS', ''
    except Fail as e:
        outcome, detail = 'FAIL', str(e)
    except Exception as e:  # a peer's own exception (Botan's BotanException and the like)
        outcome, detail = 'FAIL', f'{type(e).__name__}: {e}'
    if row_id in KNOWN_TO_FAIL:
        if outcome == 'FAIL':
            outcome, detail = 'KNOWN FAIL', f'{KNOWN_TO_FAIL[row_id]} ({detail})'
        else:
            outcome, detail = 'FAIL', 'passes now: delete it from KNOWN_TO_FAIL in tests/interop/check_interop.py'
    counts[outcome] += 1
    detail = ' | '.join(line.strip() for line in detail.splitlines() if line.strip())
    print(f'interop: {outcome} {row_id}' + (f': {detail}' if detail else ''), flush=True)
for c in cleanups:
    c()
print(f'interop {peer}: {len(rows)} rows: {counts["PASS"]} passed, {counts["FAIL"]} failed, '
      f'{counts["KNOWN FAIL"]} known to fail, {counts["REFUSED"]} refused by the peer')
if counts['FAIL']:
    print(f'interop {peer}: the files are kept in {work}')
    sys.exit(1)
shutil.rmtree(work)
