#!/usr/bin/python3
"""Requests, bundles, new keys and containers against OpenSSL 3:

- every request `tavrik csr` makes is accepted by `openssl req -verify` with
  the identifier it was signed with (SM2 under the default, the empty and
  another identifier; P-256 and P-384 with ECDSA) and refused with another;
  `openssl req -text -nameopt utf8` shows the subject as typed, Chinese
  included, with the string types CAs take, and the names asked for;
- requests `openssl req -new` makes (-sigopt distid:) are read by
  `tavrik show` with the same subject, key, names and verdict;
- `openssl pkcs7 -print_certs` and `tavrik cert-info` give the same
  certificates in the same order for every bundle; those under the GM/T 0010
  types, in which OpenSSL finds no certificates, give the certificates of the
  bundle they were made from;
- every key `tavrik keygen` writes is read by OpenSSL as the key tavrik
  reads, and 1,000 keys have distinct scalars, each in [1, n-1];
- a container from `tavrik export --to sm2` (of a container, a PFX, a key
  with --cert, an envelope opened with --key) opens with `tavrik sm2-info` to
  the scalar and certificate of its source, and opens here without tavrik
  (SM3 of the password, `openssl enc -d -sm4-cbc`) to the same scalar, for
  scalars with leading zero bytes too.

Usage: check_requests.py TAVRIK SOURCE_DIR"""
import base64, hashlib, json, os, re, shutil, subprocess, sys, tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from der_walk import tlv  # noqa: E402

tool, root = sys.argv[1], sys.argv[2]
failures = []
checked = 0
R = 'tests/fixtures/requests/'
SM2_N = int('fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54123', 16)
tmp = tempfile.mkdtemp()


def run(args, data=None):
    return subprocess.run(args, cwd=root, input=data, capture_output=True)


def tavrik(args):
    return run([tool] + args)


def tavrik_json(args):
    r = tavrik(args + ['-o', 'json'])
    return r.returncode, json.loads(r.stdout)


def openssl_ok(args, data=None):
    return run(['openssl', *args], data).returncode == 0


def fail(what):
    failures.append(what)


def scratch(name, data):
    path = os.path.join(tmp, name)
    with open(path, 'wb') as f:
        f.write(data)
    return path


def verifies(request, distid):
    """openssl req -verify with the identifier (None: an ECDSA request)."""
    args = ['req', '-in', request, '-verify', '-noout']
    if distid is not None:
        args += ['-vfyopt', 'distid:' + distid]
    r = run(['openssl', *args])
    return r.returncode == 0 and b'verify OK' in r.stdout + r.stderr


def openssl_request_text(request):
    return run(['openssl', 'req', '-in', request, '-noout', '-text', '-nameopt', 'utf8']).stdout.decode()


def string_types(request):
    """The string type of each subject attribute, in order, as openssl asn1parse names them."""
    r = run(['openssl', 'asn1parse', '-in', request])
    out, in_subject = [], False
    for line in r.stdout.decode().splitlines():
        m = re.search(r'prim: (OBJECT|UTF8STRING|PRINTABLESTRING|IA5STRING)\s*:(.*)', line)
        if m and m.group(1) == 'OBJECT' and m.group(2) in ('commonName', 'organizationName', 'countryName',
                                                          'organizationalUnitName', 'localityName',
                                                          'stateOrProvinceName', 'serialNumber'):
            in_subject = True
        elif m and in_subject:
            out.append(m.group(1))
            in_subject = False
    return out


def openssl_point(request):
    pub = run(['openssl', 'req', '-in', request, '-noout', '-pubkey']).stdout
    text = run(['openssl', 'pkey', '-pubin', '-noout', '-text'], pub).stdout.decode()
    m = re.search(r'pub:\s*\n((?:\s+[0-9a-f:]+\n)+)', text)
    return int(''.join(m.group(1).split()).replace(':', ''), 16) if m else None


# ---- requests tavrik makes, read by openssl ----

keys = {
    'sm2': ['-f', 'cert/890000001.sm2'],
    'sm2-hex': ['-k', '00000000000000000000000000000000000000000000000000000000000000ab'],
    'p256': ['-f', R + 'p256-key.pem'],
}
p384 = tavrik(['keygen', '--curve', 'p384', '--to', 'pkcs8'])
keys['p384'] = ['-f', scratch('p384.pem', p384.stdout)]

# (key, subject as typed, what openssl shows, string types in order, --san, --sm2-id)
REQUESTS = [
    ('sm2', 'CN=张三,O=某公司,C=CN', 'CN=张三, O=某公司, C=CN', ['UTF8STRING', 'UTF8STRING', 'PRINTABLESTRING'], None, None),
    ('sm2', 'CN=张三,OU=技术部,O=某公司,L=北京,ST=北京,C=CN', 'CN=张三, OU=技术部, O=某公司, L=北京, ST=北京, C=CN',
     ['UTF8STRING'] * 5 + ['PRINTABLESTRING'], 'DNS:www.example.cn,IP:10.0.0.1,email:zs@example.cn', None),
    ('sm2', 'C=CN,O=Example Ltd,CN=alice', 'C=CN, O=Example Ltd, CN=alice', ['PRINTABLESTRING'] * 3, None, ''),
    ('sm2', 'CN=李四,O=某公司,C=CN', 'CN=李四, O=某公司, C=CN', ['UTF8STRING', 'UTF8STRING', 'PRINTABLESTRING'],
     'DNS:li.example.cn', 'lisi@example.cn'),
    ('sm2-hex', 'CN=x@example.cn', 'CN=x@example.cn', ['UTF8STRING'], None, None),
    ('p256', 'CN=www.example.com,O=Example,C=US', 'CN=www.example.com, O=Example, C=US', ['PRINTABLESTRING'] * 3,
     'DNS:www.example.com,IP:2001:db8::1', None),
    ('p384', 'CN=p384.example.com', 'CN=p384.example.com', ['PRINTABLESTRING'], None, None),
]
for key, subject, shown, types, san, sm2_id in REQUESTS:
    checked += 1
    args = ['csr'] + keys[key] + ['--subject', subject]
    if san:
        args += ['--san', san]
    if sm2_id is not None:
        args += ['--sm2-id', sm2_id]
    made = tavrik(args)
    name = f'{key} {subject!r} id {sm2_id!r}'
    if made.returncode != 0:
        fail(f'{name}: csr failed: {made.stderr.decode()}')
        continue
    request = scratch('request.csr', made.stdout)
    sm2 = key.startswith('sm2')
    distid = (sm2_id if sm2_id is not None else '1234567812345678') if sm2 else None
    if not verifies(request, distid):
        fail(f'{name}: openssl req -verify refuses it')
    if sm2 and verifies(request, 'another-id'):
        fail(f'{name}: openssl req -verify takes it with another identifier')
    text = openssl_request_text(request)
    if f'Subject: {shown}\n' not in text:
        fail(f'{name}: openssl shows the subject as {re.search(r"Subject: (.*)", text).group(1)!r}')
    if string_types(request) != types:
        fail(f'{name}: string types {string_types(request)}, not {types}')
    if san:
        want = ', '.join(n.replace('IP:', 'IP Address:').replace('2001:db8::1', '2001:DB8:0:0:0:0:0:1') for n in san.split(','))
        if want not in text:
            fail(f'{name}: openssl shows other names than {want}')
    der = tavrik(args + ['--der'])
    if not openssl_ok(['req', '-inform', 'DER', '-in', scratch('request.der', der.stdout), '-verify', '-noout'] +
                      (['-vfyopt', 'distid:' + distid] if sm2 else [])):
        fail(f'{name}: openssl refuses the --der request')

# ---- requests openssl makes, read by tavrik ----

sm2_key = scratch('sm2-key.pem', run(['openssl', 'genpkey', '-algorithm', 'EC', '-pkeyopt', 'ec_paramgen_curve:SM2']).stdout)
MADE = [(R + f, i) for f, i in (('sm2-default.csr', '1234567812345678'), ('sm2-alice-id.csr', 'alice@example.cn'),
                                 ('sm2-empty-id.csr', ''), ('sm2-default.der', '1234567812345678'), ('p256.csr', None),
                                 ('rsa.csr', None))]
for distid in ('1234567812345678', '', 'bob@example.cn'):
    path = os.path.join(tmp, f'openssl-{len(MADE)}.csr')
    r = run(['openssl', 'req', '-new', '-key', sm2_key, '-utf8', '-subj', '/CN=王五/OU=测试/O=某公司/C=CN', '-sm3',
             '-sigopt', 'distid:' + distid, '-addext', 'subjectAltName=DNS:a.example.cn,DNS:b.example.cn', '-out', path])
    if r.returncode != 0:
        fail(f'openssl req -new with distid {distid!r}: {r.stderr.decode()}')
    MADE.append((path, distid))
for path, distid in MADE:
    checked += 1
    inform = ['-inform', 'DER'] if path.endswith('.der') else []
    args = ['show', '-f', path] + (['--sm2-id', distid] if distid is not None else [])
    status, doc = tavrik_json(args)
    request = doc.get('request')
    if status != 0 or doc.get('kind') != 'certificate-request' or not request:
        fail(f'{path}: show does not read it as a request: {doc.get("error")}')
        continue
    subject = run(['openssl', 'req', '-in', path, *inform, '-noout', '-subject', '-nameopt', 'utf8']).stdout.decode()
    # openssl lists the attributes in request order, as tavrik does for these.
    if subject.strip().removeprefix('subject=').replace(', ', ',') != request['subject']:
        fail(f'{path}: openssl {subject.strip()!r}, tavrik {request["subject"]!r}')
    pem_in = run(['openssl', 'req', '-in', path, *inform]).stdout
    point = openssl_point(scratch('in.csr', pem_in))
    key = request['publicKey']
    if 'point' in key and int(key['point'], 16) != point:
        fail(f'{path}: the public key differs')
    openssl_verdict = verifies(scratch('in.csr', pem_in), distid)
    if openssl_verdict != (request['signature'] == 'valid'):
        fail(f'{path}: openssl says {openssl_verdict}, tavrik {request["signature"]}')
    text = openssl_request_text(scratch('in.csr', pem_in))
    names = [n['value'] for e in request['extensions'] for n in e.get('names', [])]
    m = re.search(r'Subject Alternative Name: \n\s+(.*)\n', text)
    theirs = [n.split(':', 1)[1] for n in m.group(1).split(', ')] if m else []
    if names != [n.replace('IP Address', 'IP') for n in theirs]:
        fail(f'{path}: names {names}, openssl {theirs}')

# ---- bundles ----


def fingerprints_of_pem(text):
    out = []
    for block in re.findall(r'-----BEGIN CERTIFICATE-----\n.*?-----END CERTIFICATE-----\n', text, re.S):
        der = base64.b64decode(''.join(block.splitlines()[1:-1]))
        out.append(hashlib.sha256(der).hexdigest())
    return out


def tavrik_fingerprints(path):
    status, doc = tavrik_json(['cert-info', '-f', path])
    return [c['fingerprints']['sha256'] for c in doc.get('certificates', [])] if status == 0 else None


BUNDLES = [R + f for f in ('chain.p7b', 'chain-der.p7b', 'chain-ber.p7b', 'chain-certificate-label.pem', 'with-crl.p7b',
                            'signed-message.p7b')]
for chain in ('sm2-chain.pem', 'mixed-chain.pem', 'check-chain.pem', 'check-rollover-chain.pem'):
    for outform in ('PEM', 'DER'):
        path = os.path.join(tmp, f'{chain}.{outform}.p7b')
        if not openssl_ok(['crl2pkcs7', '-nocrl', '-certfile', 'tests/fixtures/verify/' + chain, '-outform', outform,
                           '-out', path]):
            fail(f'openssl crl2pkcs7 {chain}')
        BUNDLES.append(path)
for path in BUNDLES:
    checked += 1
    with open(os.path.join(root, path), 'rb') as f:
        der = f.read(1) == b'\x30'
    printed = run(['openssl', 'pkcs7', '-in', path, '-print_certs'] + (['-inform', 'DER'] if der else []))
    if printed.returncode != 0:
        fail(f'{path}: openssl pkcs7 -print_certs refuses it: {printed.stderr[:200]!r}')
        continue
    theirs = fingerprints_of_pem(printed.stdout.decode())
    ours = tavrik_fingerprints(path)
    if ours != theirs:
        fail(f'{path}: tavrik {ours}, openssl {theirs}')
    status, doc = tavrik_json(['show', '-f', path])
    if doc.get('kind') != 'pkcs7-bundle' or [c['fingerprints']['sha256'] for c in doc.get('certificates', [])] != theirs:
        fail(f'{path}: show reads another bundle')
source = tavrik_fingerprints(R + 'chain-der.p7b')
for path in (R + 'gmt0010.p7b', R + 'gmt0010.pem'):
    checked += 1
    printed = run(['openssl', 'pkcs7', '-in', path, '-inform', 'DER' if path.endswith('p7b') else 'PEM', '-print_certs'])
    if fingerprints_of_pem(printed.stdout.decode()):
        fail(f'{path}: openssl finds certificates under the GM/T 0010 types now: compare with them')
    if tavrik_fingerprints(path) != source:
        fail(f'{path}: the certificates differ from those of chain-der.p7b')

# ---- keygen ----


def openssl_key(data, *args):
    r = run(['openssl', *args, '-noout', '-text'], data)
    text = r.stdout.decode()
    def block(name):
        m = re.search(name + r':\s*\n((?:\s+[0-9a-f:]+\n)+)', text)
        return int(''.join(m.group(1).split()).replace(':', ''), 16) if m else None
    return (block('priv'), block('pub'))


OUT_PASS = '新密码-secret'
for curve in ('sm2', 'p256', 'p384'):
    for form, read in (('pkcs8', ['pkey']), ('pkcs8-der', ['pkey', '-inform', 'DER']), ('sec1', ['ec']),
                       ('pkcs8-encrypted', ['pkey', '-passin', 'pass:' + OUT_PASS]), ('pfx', None)):
        checked += 1
        made = tavrik(['keygen', '--curve', curve, '--to', form, '--out-pass', OUT_PASS, '--iter', '2048'])
        if made.returncode != 0:
            fail(f'keygen {curve} {form}: {made.stderr.decode()}')
            continue
        data = made.stdout
        if read is None:
            info = run(['openssl', 'pkcs12', '-passin', 'pass:' + OUT_PASS, '-nodes'], data)
            data, read = info.stdout, ['pkey']
        theirs = openssl_key(data, *read)
        status, doc = tavrik_json(['show', '-f', scratch('key', made.stdout), '-p', OUT_PASS])
        if doc.get('kind') == 'pkcs12':
            doc = doc['pkcs12']['keys'][0]
        ours = (int(doc['privateKey']['d'], 16), int(doc['publicKey']['point'], 16)) if status == 0 else None
        if theirs != ours or None in theirs:
            fail(f'keygen {curve} {form}: openssl reads {theirs}, tavrik {ours}')
scalars = []
for _ in range(1000):
    status, doc = tavrik_json(['keygen', '--to', 'pkcs8'])
    scalars.append(int(doc['keygen']['privateKey']['d'], 16))
checked += 1
if len(set(scalars)) != 1000 or not all(1 <= d < SM2_N for d in scalars):
    fail(f'1,000 keys: {len(set(scalars))} distinct, {sum(not 1 <= d < SM2_N for d in scalars)} out of [1, n-1]')

# ---- export --to sm2 ----


def opened_here(container_text, password):
    """D of a container, opened without tavrik: K = SM3(password || 00000001)."""
    der = base64.b64decode(container_text)
    _, outer, _ = tlv(der)
    _, _, at = tlv(outer)          # version
    _, sealed, _ = tlv(outer, at)  # SEQUENCE { type, algorithm, ciphertext }
    _, _, at = tlv(sealed)
    _, _, at = tlv(sealed, at)
    _, ciphertext, _ = tlv(sealed, at)
    k = hashlib.new('sm3', password.encode() + b'\x00\x00\x00\x01').digest()
    r = run(['openssl', 'enc', '-d', '-sm4-cbc', '-K', k[16:].hex(), '-iv', k[:16].hex()], ciphertext)
    return r.stdout


def sm2_info_d(path, password):
    text = tavrik(['sm2-info', '-f', path, '-p', password]).stdout.decode()
    m = re.search(r'私钥D \(HEX\): ([0-9A-F]+)', text)
    return (int(m.group(1), 16) if m else None), text


# Keys whose scalars begin with zero bytes, with certificates openssl made.
zero_keys = [(R + 'zero-lead-key.pem', R + 'zero-lead-cert.pem')]
for _ in range(4000):
    status, doc = tavrik_json(['keygen', '--to', 'pkcs8'])
    if doc['keygen']['privateKey']['d'].startswith('00'):
        key = scratch('lead.pem', doc['keygen']['data'].encode())
        cert = os.path.join(tmp, 'lead.crt')
        if not openssl_ok(['req', '-new', '-x509', '-key', key, '-subj', '/CN=lead', '-sm3', '-sigopt',
                           'distid:1234567812345678', '-days', '30', '-out', cert]):
            fail('openssl req -x509 refuses a key keygen wrote')
        zero_keys.append((key, cert))
        break
SOURCES = [['-f', 'cert/890000001.sm2'], ['-f', 'cert/890000001.p12', '-p', '739058']]
SOURCES += [['-f', k, '--cert', c] for k, c in zero_keys]
# An envelope opened with its signing key, the enclosed key's certificate made here.
E = 'tests/fixtures/envelope/'
envelope_cert = os.path.join(tmp, 'encryption.crt')
if not openssl_ok(['req', '-new', '-x509', '-key', E + 'encryption-key.pem', '-subj', '/CN=encryption', '-sm3', '-sigopt',
                   'distid:1234567812345678', '-days', '30', '-out', envelope_cert]):
    fail('openssl req -x509 refuses the envelope fixture\'s encryption key')
SOURCES.append(['-f', E + 'envelope.der', '--key', E + 'signing-key.pem', '--cert', envelope_cert])
for args in SOURCES:
    checked += 1
    made = tavrik(['export'] + args + ['--to', 'sm2', '--out-pass', OUT_PASS])
    if made.returncode != 0:
        fail(f'{args}: export --to sm2 failed: {made.stderr.decode()}')
        continue
    # The source's scalar and certificate.
    if '--key' in args:
        shown = tavrik_json(['show', '-f', E + 'encryption-key.pem'])[1]
        certificate = tavrik_json(['cert-info', '-f', args[-1]])[1]['certificates'][0]
    elif '--cert' in args:
        shown = tavrik_json(['show', '-f', args[1]])[1]
        certificate = tavrik_json(['cert-info', '-f', args[3]])[1]['certificates'][0]
    else:
        shown = tavrik_json(['show'] + args)[1]
        if shown.get('kind') == 'pkcs12':
            certificate = shown['pkcs12']['certificates'][0]['certificate']
            shown = shown['pkcs12']['keys'][0]
        else:
            certificate = shown['certificate']
    want_d = int(shown['privateKey']['d'], 16)
    path = scratch('out.sm2', made.stdout)
    d, _ = sm2_info_d(path, OUT_PASS)
    if d != want_d:
        fail(f'{args}: sm2-info gives D {d}, the source {want_d:x}')
    status, info = tavrik_json(['sm2-info', '-f', path, '-p', OUT_PASS])
    if status != 0 or info['certificate']['fingerprints']['sha256'] != certificate['fingerprints']['sha256']:
        fail(f'{args}: the container holds another certificate')
    plain = opened_here(made.stdout, OUT_PASS)
    if len(plain) != 32 or int.from_bytes(plain, 'big') != want_d:
        fail(f'{args}: opened here to {plain.hex()} ({len(plain)} bytes)')
checked += 1
if len(zero_keys) < 2:
    fail('no key of 4,000 from keygen has a scalar that begins with a zero byte')

shutil.rmtree(tmp)
for f in failures:
    print(f)
print(f'{checked} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
