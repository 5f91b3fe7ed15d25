#!/usr/bin/python3
"""The SM2 commands against implementations that are not ours: one table of
(producer, layout or form, identifier, hashing) x (tavrik command), each row
with the verdict it must give and the layout or form it must detect.

- Live rows with OpenSSL 3 each way round: `openssl pkeyutl -sign -rawin
  -digest sm3 -pkeyopt distid:...` signs and tavrik verifies, tavrik signs and
  `pkeyutl -verify` verifies; `pkeyutl -encrypt` (SM2Cipher) and tavrik
  decrypts, tavrik encrypts in every layout (a raw one turned into SM2Cipher
  by sm2-convert) and `pkeyutl -decrypt` decrypts; messages of 1 to 100,000
  bytes, and a stream of 3 MiB.
- Rows on the committed values of tests/fixtures/sm2ops/ that OpenSSL
  (scripts/make-sm2ops-fixtures) and sm-crypto (scripts/make-sm-crypto-fixtures)
  made: so that sm-crypto's values are checked where node is missing (the live
  round trip with sm-crypto is tests/interop/check_interop.py sm-crypto).
- The hostile values: one line, status 1, the reader's words.
Each row prints "sm2-ops: PASS|FAIL ROW"; the verdicts are read from -o json.

Usage: check_sm2_ops.py TAVRIK SOURCE_DIR"""
import base64, hashlib, json, os, shutil, subprocess, sys, tempfile

tool, root = sys.argv[1], sys.argv[2]
F = 'tests/fixtures/sm2ops/'
KEY = ['-f', 'cert/890000001.sm2']          # the sample key
PUB = ['--cert', 'cert/890000001.cer']      # its certificate
MESSAGE = F + 'message.txt'
ALICE = 'alice@example.com'
work = tempfile.mkdtemp(prefix='tavrik-sm2-ops-')
env = dict(os.environ, OPENSSL_CONF='/dev/null')
rows, failures = [], []


class Fail(Exception):
    pass


def row(name):
    def add(f):
        rows.append((name, f))
        return f
    return add


def run(args, data=None):
    return subprocess.run(args, cwd=root, input=data, capture_output=True, env=env)


def tavrik_json(args, status=None):
    r = run([tool] + args + ['-o', 'json'])
    doc = json.loads(r.stdout)
    if status is not None and r.returncode != status:
        raise Fail(f'status {r.returncode}, expected {status}: {doc.get("error")}')
    return doc


def tavrik_raw(args):
    r = run([tool] + args + ['--raw'])
    if r.returncode != 0:
        raise Fail(f'tavrik {" ".join(args[:3])}... failed: {r.stderr.decode()}')
    return r.stdout


def openssl(args, data=None):
    r = run(['openssl'] + args, data)
    if r.returncode != 0:
        raise Fail(f'openssl {" ".join(args[:2])} failed: {r.stderr.decode(errors="replace")[-200:]}')
    return r.stdout


def path(name, data=None):
    p = os.path.join(work, name)
    if data is not None:
        with open(p, 'wb') as f:
            f.write(data)
    return p


def same(got, want, what):
    if got != want:
        raise Fail(f'{what}: {got!r}, expected {want!r}')


# ---- what a verdict is

def verify_verdict(args, want, form=None):
    """sm2-verify's verdict: 'verified', the reading that verifies, or 'none'."""
    doc = tavrik_json(['sm2-verify'] + args, 0 if want == 'verified' else 1)
    v = doc.get('sm2Verify')
    if v is None:
        raise Fail(f'no verdict: {doc.get("error")}')
    got = 'verified' if v['verified'] else v['verifiesAs'] or 'none'
    same(got, want, 'verdict')
    if form:
        same(v['form'], form, 'signature form')


def decrypt_layout(args, layout, c1_form=None, encodings=None):
    """sm2-decrypt opens the message, in the layout (and C1 form) it finds."""
    doc = tavrik_json(['sm2-decrypt'] + args, 0)
    d = doc['sm2Decrypt']
    same(bytes.fromhex(d['plaintext']), open(os.path.join(root, MESSAGE), 'rb').read(), 'plaintext')
    same((d['layout'], d['c1Form']), (layout, c1_form), 'layout')
    if encodings:
        same((d['xEncoding'], d['yEncoding']), encodings, 'SM2Cipher INTEGERs')
    same(d['sharedSecrets'], 1, 'd·C1 computed')


def refused(args, code, words):
    doc = tavrik_json(args, 1)
    error = doc.get('error', {})
    same(error.get('code'), code, 'error code')
    if words not in error.get('message', '') + error.get('detail', ''):
        raise Fail(f'error {error}, expected the words {words!r}')


# ---- the table: committed values (producer, layout or form, ID, hashing) x command

def verify_rows(producer, cases):
    for file, form, identifier, hashing, args, want in cases:
        name = f'{producer}.{form}.{identifier}.{hashing}.sm2-verify{"".join(args)}'
        @row(name)
        def _(file=file, args=args, want=want, form=form):
            verify_verdict(PUB + ['--in', MESSAGE, '--sig', '@' + F + file] + args, want, form if form in ('der', 'rs') else None)


def decrypt_rows(producer, cases):
    for file, layout, c1_form, args, encodings in cases:
        @row(f'{producer}.{layout}.{c1_form or "-"}.{os.path.basename(file)}.sm2-decrypt{"".join(args)}')
        def _(file=file, layout=layout, c1_form=c1_form, args=args, encodings=encodings):
            decrypt_layout(KEY + ['--cipher', '@' + F + file] + args, layout, c1_form, encodings)


O = 'openssl/'
verify_rows('openssl', [
    (O + 'sig-default-id.der', 'der', 'default', 'sm3-z', [], 'verified'),
    (O + 'sig-default-id-rs.hex', 'rs', 'default', 'sm3-z', [], 'verified'),
    (O + 'sig-default-id.b64', 'der', 'default', 'sm3-z', [], 'verified'),
    (O + 'sig-empty-id.der', 'der', 'empty', 'sm3-z', [], 'empty-id'),
    (O + 'sig-empty-id.der', 'der', 'empty', 'sm3-z', ['--sm2-id', ''], 'verified'),
    (O + 'sig-default-id.der', 'der', 'default', 'sm3-z', ['--sm2-id', ALICE], 'default-id'),
    (O + 'sig-alice-id.der', 'der', 'alice', 'sm3-z', ['--sm2-id', ALICE], 'verified'),
    (O + 'sig-alice-id.der', 'der', 'alice', 'sm3-z', [], 'none'),
    (O + 'sig-without-z.der', 'der', 'none', 'sm3', [], 'without-z'),
    (O + 'sig-hex-text.der', 'der', 'default', 'sm3-z-hex-text', [], 'hex-text'),
])
decrypt_rows('openssl', [
    (O + 'cipher-asn1.der', 'asn1', None, [], ('none', 'none')),
    (O + 'cipher-asn1.der', 'asn1', None, ['--layout', 'asn1'], ('none', 'none')),
    (O + 'cipher-asn1.b64', 'asn1', None, [], ('none', 'none')),
    (O + 'cipher-asn1-unpadded.der', 'asn1', None, [], ('unpadded', 'none')),
    (O + 'cipher-asn1-nonminimal.der', 'asn1', None, [], ('none', 'non-minimal')),
    (O + 'cipher-c1c3c2.bin', 'c1c3c2', 'uncompressed', [], None),
    (O + 'cipher-c1c3c2.bin', 'c1c3c2', 'uncompressed', ['--layout', 'c1c3c2'], None),
    (O + 'cipher-c1c3c2-bare.hex', 'c1c3c2', 'bare', [], None),
    (O + 'cipher-c1c2c3.b64', 'c1c2c3', 'uncompressed', [], None),
    (O + 'cipher-c1c2c3-bare.bin', 'c1c2c3', 'bare', [], None),
    (O + 'cipher-c1c2c3-bare.bin', 'c1c2c3', 'bare', ['--layout', 'c1c2c3'], None),
    (O + 'cipher-c1c3c2-compressed.hex', 'c1c3c2', 'compressed', [], None),
])
S = 'sm-crypto/'
verify_rows('sm-crypto', [
    (S + 'sig-rs-hash.hex', 'rs', 'default', 'sm3-z', [], 'verified'),
    (S + 'sig-der-hash.hex', 'der', 'default', 'sm3-z', [], 'verified'),
    (S + 'sig-rs-hash-alice.hex', 'rs', 'alice', 'sm3-z', ['--sm2-id', ALICE], 'verified'),
    (S + 'sig-der-hash-alice.hex', 'der', 'alice', 'sm3-z', ['--sm2-id', ALICE], 'verified'),
    (S + 'sig-rs-hash-alice.hex', 'rs', 'alice', 'sm3-z', [], 'none'),
    (S + 'sig-rs-hash-empty-id.hex', 'rs', 'empty', 'sm3-z', [], 'empty-id'),
    (S + 'sig-rs-nohash.hex', 'rs', '-', 'none', [], 'data-as-digest'),
    (S + 'sig-der-nohash.hex', 'der', '-', 'none', [], 'data-as-digest'),
    (S + 'sig-rs-nohash-sm3.hex', 'rs', '-', 'sm3', [], 'without-z'),
    (S + 'sig-rs-nohash-e.hex', 'rs', 'default', 'sm3-z-elsewhere', [], 'verified'),
    (S + 'sig-rs-hash-hex-text.hex', 'rs', 'default', 'sm3-z-hex-text', [], 'hex-text'),
])
decrypt_rows('sm-crypto', [
    (S + 'cipher-c1c3c2.hex', 'c1c3c2', 'bare', [], None),
    (S + 'cipher-c1c3c2.hex', 'c1c3c2', 'bare', ['--layout', 'c1c3c2'], None),
    (S + 'cipher-c1c2c3.hex', 'c1c2c3', 'bare', [], None),
    (S + 'cipher-c1c2c3.hex', 'c1c2c3', 'bare', ['--layout', 'c1c2c3'], None),
])


@row('sm-crypto.rs.default.sm3-z-elsewhere.sm2-verify--digest')
def _():
    e = open(os.path.join(root, F + S + 'e.hex')).read().strip()
    verify_verdict(PUB + ['--digest', e, '--sig', '@' + F + S + 'sig-rs-nohash-e.hex'], 'verified', 'rs')


@row('sm-crypto.c1c3c2.bare.sm2-decrypt--layout-c1c2c3')
def _():
    refused(['sm2-decrypt'] + KEY + ['--cipher', '@' + F + S + 'cipher-c1c3c2.hex', '--layout', 'c1c2c3'],
            'decryption-failed', 'C3 校验不通过')


# sm2-convert without the key: every layout into every other, and back to
# OpenSSL's own bytes.
@row('openssl.convert.cipher.every-layout')
def _():
    asn1 = open(os.path.join(root, F + O + 'cipher-asn1.der'), 'rb').read()
    sources = [('cipher-asn1.der', []), ('cipher-asn1-unpadded.der', []), ('cipher-asn1-nonminimal.der', []),
               ('cipher-c1c3c2.bin', ['--from', 'c1c3c2']), ('cipher-c1c3c2-bare.hex', ['--from', 'c1c3c2']),
               ('cipher-c1c3c2-compressed.hex', ['--from', 'c1c3c2']), ('cipher-c1c2c3.b64', ['--from', 'c1c2c3']),
               ('cipher-c1c2c3-bare.bin', ['--from', 'c1c2c3'])]
    for source, frm in sources:
        for to, expected in (('asn1', O + 'cipher-asn1.der'), ('c1c3c2', O + 'cipher-c1c3c2.bin'),
                             ('c1c2c3', None)):
            out = tavrik_raw(['sm2-convert', '--cipher', '@' + F + O + source, '--to', to] + frm)
            if expected:
                same(out, open(os.path.join(root, F + expected), 'rb').read(), f'{source} to {to}')
            back = tavrik_raw(['sm2-convert', '--cipher', base64.b64encode(out).decode(), '--to', 'asn1'] +
                              ([] if to == 'asn1' else ['--from', to]))
            same(back, asn1, f'{source} to {to} and back')
    # OpenSSL decrypts what sm2-convert made of a raw layout.
    out = tavrik_raw(['sm2-convert', '--cipher', '@' + F + O + 'cipher-c1c2c3-bare.bin', '--from', 'c1c2c3', '--to', 'asn1'])
    same(openssl(['pkeyutl', '-decrypt', '-inkey', F + 'key.pem', '-in', path('converted.der', out)]),
         open(os.path.join(root, MESSAGE), 'rb').read(), 'openssl decrypts the converted value')


@row('openssl.convert.signature.der-rs')
def _():
    der = open(os.path.join(root, F + O + 'sig-default-id.der'), 'rb').read()
    rs = bytes.fromhex(open(os.path.join(root, F + O + 'sig-default-id-rs.hex')).read())
    same(tavrik_raw(['sm2-convert', '--sig', '@' + F + O + 'sig-default-id.der']), rs, 'DER to r||s')
    same(tavrik_raw(['sm2-convert', '--sig', rs.hex()]), der, 'r||s to DER')
    same(tavrik_raw(['sm2-convert', '--sig', base64.b64encode(der).decode(), '--to', 'der']), der, 'DER to DER')


# ---- the hostile values: status 1, one line with the reader's words

H = F + 'hostile/'
for args, code, words in (
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-short.hex'], 'malformed-input', '短于 C1 和 C3'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-c2-empty.hex'], 'malformed-input', 'C2 为空'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-c1-off-curve.hex'], 'malformed-input', 'C1 不是 SM2 曲线上的点'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-asn1-c3-31.der'], 'malformed-input', 'C3 (hash) 是 31 字节'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-asn1-c2-empty.der'], 'malformed-input', 'C2 (cipherText) 为空'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-asn1-trailing.der'], 'malformed-input', 'trailing data'),
        (['sm2-decrypt'] + KEY + ['--cipher', '@' + H + 'cipher-not-text.txt'], 'malformed-input', '既不是十六进制或 base64 文本'),
        (['sm2-convert', '--cipher', '@' + H + 'cipher-c1-off-curve.hex', '--from', 'c1c3c2', '--to', 'asn1'],
         'malformed-input', 'C1 不是 SM2 曲线上的点'),
        (['sm2-convert', '--cipher', '@' + F + O + 'cipher-c1c3c2.bin', '--to', 'asn1'], 'invalid-argument', '--from'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '@' + H + 'sig-r-zero.hex'], 'malformed-input', 'r = 0'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '@' + H + 'sig-s-n.der'], 'malformed-input', 's ≥ n'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '@' + H + 'sig-r-negative.der'], 'malformed-input', 'r 为负数'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '@' + H + 'sig-63-bytes.hex'], 'malformed-input', '63 字节'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '@' + H + 'sig-trailing.der'], 'malformed-input', 'trailing data'),
        (['sm2-verify'] + PUB + ['--in', MESSAGE, '--sig', '不是签名'], 'invalid-argument', '既不是十六进制也不是 base64'),
        (['sm2-convert', '--sig', '@' + H + 'sig-s-n.der'], 'malformed-input', 's ≥ n')):
    @row('hostile.' + args[0] + '.' + os.path.basename(args[-1] if args[-1][0] == '@' else args[-3]))
    def _(args=args, code=code, words=words):
        refused(args, code, words)
        r = run([tool] + args)
        lines = r.stdout.decode().splitlines()
        if r.returncode != 1 or not lines[-1].startswith('错误: ') or sum(l.startswith('错误') for l in lines) != 1:
            raise Fail(f'text form: status {r.returncode}, {lines[-1:]}')


# ---- live: OpenSSL each way round

LENGTHS = (1, 31, 32, 33, 1000, 100000)


def message_of(length):
    return bytes((i * 7 + 3) & 0xff for i in range(length))


def openssl_verifies(sig_der, message, identifier):
    r = run(['openssl', 'pkeyutl', '-verify', '-pubin', '-inkey', F + 'public.pem', '-rawin', '-digest', 'sm3',
             '-pkeyopt', 'distid:' + identifier, '-in', message, '-sigfile', path('sig.der', sig_der)])
    if r.returncode != 0:
        raise Fail(f'openssl pkeyutl -verify: {r.stdout.decode()} {r.stderr.decode()[-200:]}')


def openssl_signs(message, identifier):
    return openssl(['pkeyutl', '-sign', '-inkey', F + 'key.pem', '-rawin', '-digest', 'sm3', '-pkeyopt',
                    'distid:' + identifier, '-in', message])


for identifier, args in (('1234567812345678', []), (ALICE, ['--sm2-id', ALICE]), ('', ['--sm2-id', ''])):
    label = {'': 'empty', ALICE: 'alice'}.get(identifier, 'default')

    @row(f'tavrik.der.{label}.sm3-z.openssl-verify')
    def _(identifier=identifier, args=args):
        for n in LENGTHS:
            m = path(f'm{n}', message_of(n))
            openssl_verifies(tavrik_raw(['sm2-sign'] + KEY + ['--in', m] + args), m, identifier)

    @row(f'tavrik.rs.{label}.sm3-z.openssl-verify')
    def _(identifier=identifier, args=args):
        m = path('m', message_of(100))
        rs = tavrik_raw(['sm2-sign'] + KEY + ['--in', m, '--sig-form', 'rs'] + args)
        same(len(rs), 64, 'r||s length')
        openssl_verifies(tavrik_raw(['sm2-convert', '--sig', rs.hex()]), m, identifier)

    @row(f'openssl.der.{label}.sm3-z.sm2-verify')
    def _(identifier=identifier, args=args):
        for n in LENGTHS:
            m = path(f'm{n}', message_of(n))
            sig = path('osig.der', openssl_signs(m, identifier))
            verify_verdict(['--pub', F + 'public.pem', '--in', m, '--sig', '@' + sig] + args, 'verified', 'der')


@row('tavrik.der.default.sm3-z.stream-3MiB.openssl-verify')
def _():
    m = path('big', message_of(3 << 20))
    openssl_verifies(tavrik_raw(['sm2-sign'] + KEY + ['--in', m]), m, '1234567812345678')


@row('tavrik.data-forms.same-e')
def _():
    # --data, --data-hex and --in of the same bytes sign the same e.
    m = '你好, SM2'.encode()
    es = {tavrik_json(['sm2-sign'] + KEY + a, 0)['sm2Sign']['e']
          for a in (['--data', m.decode()], ['--data-hex', m.hex()], ['--in', path('m.txt', m)])}
    same(len(es), 1, 'distinct e')


@row('tavrik.asn1.openssl-decrypt')
def _():
    for n in LENGTHS:
        m = message_of(n)
        c = tavrik_raw(['sm2-encrypt'] + PUB + ['--in', path(f'p{n}', m)])
        same(openssl(['pkeyutl', '-decrypt', '-inkey', F + 'key.pem', '-in', path('c.der', c)]), m, f'{n} bytes')


for layout, extra in (('c1c3c2', []), ('c1c3c2', ['--no-prefix']), ('c1c2c3', []), ('c1c2c3', ['--no-prefix'])):
    @row(f'tavrik.{layout}{"".join(extra)}.convert.openssl-decrypt')
    def _(layout=layout, extra=extra):
        m = message_of(77)
        c = tavrik_raw(['sm2-encrypt', '--pub', F + 'public.pem', '--in', path('p', m), '--layout', layout] + extra)
        same(len(c), (65 if not extra else 64) + 32 + 77, 'ciphertext length')
        asn1 = tavrik_raw(['sm2-convert', '--cipher', c.hex(), '--from', layout, '--to', 'asn1'])
        same(openssl(['pkeyutl', '-decrypt', '-inkey', F + 'key.pem', '-in', path('c.der', asn1)]), m, 'plaintext')
        d = tavrik_json(['sm2-decrypt'] + KEY + ['--cipher', c.hex()], 0)['sm2Decrypt']
        same((d['layout'], d['c1Form']), (layout, 'bare' if extra else 'uncompressed'), 'layout found')


@row('openssl.asn1.sm2-decrypt')
def _():
    for n in LENGTHS:
        m = message_of(n)
        c = openssl(['pkeyutl', '-encrypt', '-pubin', '-inkey', F + 'public.pem', '-in', path(f'p{n}', m)])
        for args in ([], ['--layout', 'asn1']):
            d = tavrik_json(['sm2-decrypt'] + KEY + ['--cipher', '@' + path('oc.der', c)] + args, 0)['sm2Decrypt']
            same(bytes.fromhex(d['plaintext']), m, f'{n} bytes')
            same(d['layout'], 'asn1', 'layout')


@row('tavrik.sm2-digest.e')
def _():
    # e as hashlib computes it from the steps sm2-digest shows.
    d = tavrik_json(['sm2-digest'] + PUB + ['--in', MESSAGE, '--sm2-id', ALICE], 0)['sm2Digest']
    z = hashlib.new('sm3', bytes.fromhex(d['entlHex'] + d['sm2IdHex'] + d['a'] + d['b'] + d['xG'] + d['yG'] +
                                         d['xA'] + d['yA'])).hexdigest()
    same(z, d['z'], 'Z')
    message = open(os.path.join(root, MESSAGE), 'rb').read()
    same(hashlib.new('sm3', bytes.fromhex(z) + message).hexdigest(), d['e'], 'e')
    same(hashlib.new('sm3', message).hexdigest(), d['sm3OfData'], 'SM3(M)')


for name, f in rows:
    try:
        f()
        print(f'sm2-ops: PASS {name}', flush=True)
    except Fail as e:
        failures.append(name)
        print(f'sm2-ops: FAIL {name}: {e}', flush=True)
print(f'sm2-ops: {len(rows)} rows, {len(failures)} failed')
if failures:
    print(f'sm2-ops: the files are kept in {work}')
    sys.exit(1)
shutil.rmtree(work)
