#!/usr/bin/python3
"""Checks tavrik's certificate commands against OpenSSL and an independent
computation, on the same files:
- cert-verify's verdict (status 0 or not) agrees with `openssl verify` on the
  same path, at the present time and at each time of TIMES (--at, and
  -attime with the same instant), and is the one each case expects now; with
  --signatures-only it is the verdict of the signatures alone;
- cert-info's SM3 fingerprint equals `openssl x509 -fingerprint -sm3` for every
  certificate of the fixtures, the samples and the path fixtures;
- cert-info's Z value of each SM2 key equals Z_A computed here with Python's
  hashlib (GB/T 32918.2: SM3 of ENTL, the identifier, a, b, G and the key).

OpenSSL is given the path as tavrik builds it. For a path of other keys than
SM2, in one run: `openssl verify -partial_chain -CAfile ANCHORS -untrusted
ISSUER CERT`, where ANCHORS are the certificates of the issuer file at which a
path ends (self-signed, or whose issuer the file does not hold; with none,
`-no-CAfile`). (`-CAfile ISSUER` alone makes every certificate of the file an
anchor, and OpenSSL stops at the first one: it would not see a fault above the
certificate's issuer, nor ever a path length constraint, which needs three
certificates, and it would take a path that loops for a partial one.)
OpenSSL 3.0 checks an SM2 signature only on the certificate it verifies, under
the -vfyopt distid given (another certificate's, without one, fails), so an
SM2 path is verified link by link: the certificate against the issuer file
(`-partial_chain -CAfile ISSUER -vfyopt distid:ID`: its signature under the
identifier given, its issuer a CA, the validity of both), then each
certificate above it on tavrik's path (found by its SHA-256 fingerprint)
against its issuer alone under the default identifier. (A self-signed SM2
certificate is checked against itself for its validity only: OpenSSL takes the
anchor's copy from the CA file, without the identifier, and by default does
not check an anchor's own signature.) The SM2 paths hold no path length
constraint; the ECDSA ones do.

Usage: check_certificates.py TAVRIK SOURCE_DIR"""
import datetime, glob, hashlib, json, os, re, shutil, subprocess, sys, tempfile

tool, root = sys.argv[1], sys.argv[2]
V = 'tests/fixtures/verify/'
DEFAULT_ID = '1234567812345678'
failures = []

# (certificate, issuer file, SM2 identifier or None for the default, expected to verify now)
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
    ('../info/bidi.pem', '../info/bidi.pem', None, True),   # one self-signed certificate, not a CA
    ('../info/idn-san.pem', 'sm2-chain.pem', None, False),
    # One fault of path validation each, on fixed dates (scripts/make-verify-fixtures).
    ('check-leaf.pem', 'check-chain.pem', None, True),
    ('check-expired-leaf.pem', 'check-chain.pem', None, False),
    ('check-future-leaf.pem', 'check-chain.pem', None, False),
    ('check-expired-leaf.pem', 'check-root.pem', None, False),  # no issuer of that name, and expired
    ('check-leaf.pem', 'check-renewed-chain.pem', None, True),  # the expired copy of the intermediate first
    ('check-under-expired-inter.pem', 'check-expired-inter-chain.pem', None, False),
    ('check-under-expired-inter.pem', 'check-expired-inter.pem', None, False),  # partial, ending at it
    ('check-under-not-ca.pem', 'check-not-ca-chain.pem', None, False),
    ('check-under-no-bc.pem', 'check-no-bc-chain.pem', None, False),
    ('check-under-no-certsign.pem', 'check-no-certsign-chain.pem', None, False),
    ('check-under-pathlen0-inter.pem', 'check-pathlen0-chain.pem', None, False),
    ('check-under-pathlen0-root.pem', 'check-pathlen0-root.pem', None, True),
    ('check-under-rollover.pem', 'check-rollover-chain.pem', None, True),  # a self-issued intermediate is not counted
    ('check-under-loop.pem', 'check-loop-chain.pem', None, False),  # two CAs that certify each other
]

# The times of the check besides the present one, in each form --at takes:
# before every fixture, inside the check-* certificates' validity, inside the
# others', after the check-* ones', after all, and inside the not-yet-valid
# leaf's only.
TIMES = ['2019-06-01', '2020-06-01T00:00:00Z', '2027-06-01 08:00:00+08:00', '2045-01-01t00:00:00z', '2047-01-01',
         '2095-01-01T00:00:00-05:00']


def epoch(text):
    t = datetime.datetime.fromisoformat(text.upper().replace('Z', '+00:00'))
    if t.tzinfo is None:
        t = t.replace(tzinfo=datetime.timezone.utc)
    return int(t.timestamp())


def run(args, **kw):
    return subprocess.run(args, cwd=root, capture_output=True, **kw)


def is_sm2_path(cert):
    text = run(['openssl', 'x509', '-in', V + cert, '-noout', '-text']).stdout.decode()
    return 'SM2-with-SM3' in text or 'sm2sign-with-sm3' in text or '1.2.156.10197.1.501' in text


PEM = re.compile(rb'-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----\n', re.S)


def facts(pem):
    """Subject, issuer, subject key id, authority key id of a certificate."""
    out = run(['openssl', 'x509', '-noout', '-subject', '-issuer', '-nameopt', 'RFC2253', '-ext',
               'subjectKeyIdentifier,authorityKeyIdentifier'], input=pem).stdout.decode()
    subject = re.search(r'^subject=(.*)$', out, re.M).group(1)
    issuer = re.search(r'^issuer=(.*)$', out, re.M).group(1)
    ski = re.search(r'Subject Key Identifier: *\n *([0-9A-F:]+)', out)
    aki = re.search(r'Authority Key Identifier: *\n *(?:keyid:)?([0-9A-F:]+)', out)
    return subject, issuer, ski and ski.group(1), aki and aki.group(1)


anchor_files = {}


def anchors(issuer):
    """A file of the certificates of the issuer file at which a path ends;
    None when there is none (every issuer is in the file: a loop)."""
    if issuer not in anchor_files:
        blocks = PEM.findall(open(os.path.join(root, V + issuer), 'rb').read())
        all_facts = [facts(b) for b in blocks]
        subjects = {f[0] for f in all_facts}
        chosen = [b for b, (subject, iss, ski, aki) in zip(blocks, all_facts)
                  if (subject == iss and (not ski or not aki or ski == aki)) or iss not in subjects]
        path = None
        if chosen:
            fd, path = tempfile.mkstemp(suffix='.pem')
            with os.fdopen(fd, 'wb') as f:
                f.write(b''.join(chosen))
        anchor_files[issuer] = path
    return anchor_files[issuer]


def der_of(data):
    """The DER of the first certificate in data (PEM or DER)."""
    if b'-----BEGIN' in data:
        return run(['openssl', 'x509', '-outform', 'DER'], input=data).stdout
    return data


scratch = tempfile.mkdtemp()


def certificate_file(data):
    """A PEM file of one certificate, by its SHA-256 fingerprint."""
    der = der_of(data)
    path = os.path.join(scratch, hashlib.sha256(der).hexdigest() + '.pem')
    if not os.path.exists(path):
        with open(path, 'wb') as f:
            f.write(run(['openssl', 'x509', '-inform', 'DER'], input=der).stdout)
    return path


def by_fingerprint(cert, issuer):
    """The certificates of the two files, by their SHA-256 fingerprints."""
    out = {}
    blocks = PEM.findall(open(os.path.join(root, V + issuer), 'rb').read())
    for data in blocks + [open(os.path.join(root, V + cert), 'rb').read()]:
        out[hashlib.sha256(der_of(data)).hexdigest()] = certificate_file(data)
    return out


def openssl_run(args, at):
    """Whether openssl verify (args, the certificate last) says OK."""
    if at is not None:
        args = args[:-1] + ['-attime', str(epoch(at)), args[-1]]
    return run(args).returncode == 0


def openssl_verdict(cert, issuer, ident, at, tavrik_doc):
    if not is_sm2_path(cert):
        found = anchors(issuer)
        trusted = ['-CAfile', found] if found else ['-no-CAfile', '-no-CApath']
        return openssl_run(['openssl', 'verify', '-partial_chain', *trusted, '-untrusted', V + issuer, V + cert], at)
    distid = ['-vfyopt', 'distid:' + (ident if ident is not None else DEFAULT_ID)]
    if not openssl_run(['openssl', 'verify', '-partial_chain', '-CAfile', V + issuer, *distid, V + cert], at):
        return False
    # The links above, on tavrik's path (OpenSSL agreed on the first one).
    certificates = by_fingerprint(cert, issuer)
    v = tavrik_doc['verification']
    for link in v['links'][1:]:
        child = certificates[v['path'][link['subject']]['fingerprints']['sha256']]
        parent = certificates[v['path'][link['issuer']]['fingerprints']['sha256']]
        if not openssl_run(['openssl', 'verify', '-partial_chain', '-CAfile', parent, '-vfyopt',
                            'distid:' + DEFAULT_ID, child], at):
            return False
    return True


def tavrik_verdict(cert, issuer, ident, at, extra=()):
    """The status (0: True) and the JSON document of cert-verify."""
    args = [tool, 'cert-verify', '-f', V + cert, '--issuer', V + issuer, *extra]
    if ident is not None:
        args += ['--sm2-id', ident]
    if at is not None:
        args += ['--at', at]
    r = run(args + ['-o', 'json'])
    return r.returncode == 0, json.loads(r.stdout)


compared = passed = 0
for cert, issuer, ident, expected in CASES:
    for at in [None] + TIMES:
        ours, doc = tavrik_verdict(cert, issuer, ident, at)
        theirs = openssl_verdict(cert, issuer, ident, at, doc)
        compared += 1
        passed += ours
        if ours != theirs:
            failures.append(f'{cert} / {issuer} / id {ident!r} / at {at or "now"}: tavrik {ours}, openssl {theirs}')
        if at is None and ours != expected:
            failures.append(f'{cert} / {issuer} / id {ident!r}: verified {ours}, expected {expected}')
        # The signatures alone: what the path's signatures give, whatever the time.
        if at in (None, TIMES[0]):
            alone, _ = tavrik_verdict(cert, issuer, ident, at, ['--signatures-only'])
            if alone != doc['verification']['signaturesVerified']:
                failures.append(f'{cert} / {issuer} / id {ident!r} / at {at or "now"}: --signatures-only gives {alone}, '
                                f'signaturesVerified {doc["verification"]["signaturesVerified"]}')
for path in anchor_files.values():
    if path:
        os.remove(path)
shutil.rmtree(scratch)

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
print(f'{len(CASES)} verification cases at {len(TIMES) + 1} times: {compared} verdicts compared with openssl verify '
      f'({passed} verified), {checked} certificate files checked, {len(failures)} failures')
sys.exit(1 if failures else 0)
