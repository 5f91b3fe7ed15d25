#!/usr/bin/python3
"""scan over a tree of 10,000 files generated here from the committed
fixtures (copies, and variants of their form: DER and PEM, CRLF lines, text
around a block, bare base64, a bundle), 100 folders alike: certificates of
three chains and of self-signed roots, .sm2 containers, PKCS#8 keys plain and
sealed, SEC 1 keys plain and sealed, PFX files, an envelope, a public key,
files of no known kind, and a few hostile files in the first folder. What
each file holds is known here by construction (which fixture it is a copy
of), and the pairs and chains from how the fixtures were made; public keys
are compared with openssl's reading of them. Checked:
- every entry's status, kind, certificates (by subject), keys, public key and
  the -p that opened it, against the file it was made from;
- every key's certificates and every certificate's keys: the counts over the
  whole tree, and the first ones listed being of that key;
- every certificate's issuer: a certificate of the right subject, its
  signature valid, the roots self-signed;
- the summary's counts, the text form's summary line, and the same bytes on a
  second run;
then the same tree with a symbolic link that loops, links that loop through
each other and that lead out, a FIFO and a file that cannot be read (as
root, the scan runs as nobody so that mode 000 holds): each a row with its
reason, the rest unchanged.

Usage: check_scan.py TAVRIK SOURCE_DIR"""
import base64, hashlib, json, os, random, re, shutil, subprocess, sys, tempfile

tool, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
F = os.path.join(root, 'tests/fixtures')
S = os.path.join(root, 'cert')
AT = '2030-01-01'
ARGS = ['--recursive', '-p', 'tavrik-test', '-p', '739058', '--at', AT]
FOLDERS = 100
failures = []


def fail(why):
    failures.append(why)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def pem_body(pem):
    return b''.join(line for line in pem.splitlines() if line and not line.startswith(b'-----'))


def der_of(pem):
    return base64.b64decode(pem_body(pem))


def first_pem(pem):
    end = pem.index(b'-----END')
    return pem[:pem.index(b'\n', end) + 1]


# Certificates by subject, as the reports print it, and the issuer of each.
SUBJECTS = {
    'CN=890000001,OU=Dev,O=Tavrik Sample,L=Haidian,ST=Beijing,C=CN': 'S',
    'CN=Tavrik SM2 Root,O=Tavrik Test,C=CN': 'R',
    'CN=Tavrik SM2 Intermediate,O=Tavrik Test,C=CN': 'I',
    'CN=sm2-leaf.tavrik.test,O=Tavrik Test,C=CN': 'L',
    'CN=tavrik leaf': 'CL',
    'CN=tavrik ca': 'CA',
    'CN=dual encrypt,O=Tavrik Test,C=CN': 'DE',
    'CN=dual sign,O=Tavrik Test,C=CN': 'DS',
    'CN=p-256.example,O=Tavrik Test': 'P',
}
ISSUER = {'S': 'S', 'R': 'R', 'I': 'R', 'L': 'I', 'CL': 'CA', 'CA': 'CA', 'DE': 'DE', 'DS': 'DS', 'P': 'P'}
# The key of each certificate, where a key of the tree is it.
KEY_OF = {'S': 'S', 'L': 'L', 'CL': 'CL', 'DE': 'DE', 'DS': 'DS'}

sample_pem = read(os.path.join(S, '890000001.cer'))
root_pem = read(os.path.join(F, 'verify/sm2-root.pem'))
inter_pem = read(os.path.join(F, 'verify/sm2-inter.pem'))
leaf_pem = read(os.path.join(F, 'verify/sm2-leaf.pem'))


def crlf(pem):
    return pem.replace(b'\n', b'\r\n')


def text_around(pem):
    return b'Certificate of the payment gateway, renewed by ops.\n\n' + pem + b'\nKeep a copy offline.\n'


# name -> (bytes, kind, certificate ids, key ids, public key id, password)
# password: 'none', or the index of the -p that opens it (ARGS above).
SOURCES = {
    'S.pem': (sample_pem, 'certificate', ['S'], [], None, 'none'),
    'S.der': (der_of(sample_pem), 'certificate', ['S'], [], None, 'none'),
    'S-crlf.pem': (crlf(sample_pem), 'certificate', ['S'], [], None, 'none'),
    'S-text.pem': (text_around(sample_pem), 'certificate', ['S'], [], None, 'none'),
    'S.b64': (pem_body(sample_pem) + b'\n', 'certificate', ['S'], [], None, 'none'),
    'R.pem': (root_pem, 'certificate', ['R'], [], None, 'none'),
    'R.der': (der_of(root_pem), 'certificate', ['R'], [], None, 'none'),
    'I.pem': (inter_pem, 'certificate', ['I'], [], None, 'none'),
    'L.pem': (leaf_pem, 'certificate', ['L'], [], None, 'none'),
    'L.der': (der_of(leaf_pem), 'certificate', ['L'], [], None, 'none'),
    'L-crlf.pem': (crlf(leaf_pem), 'certificate', ['L'], [], None, 'none'),
    'chain.pem': (inter_pem + root_pem, 'certificate-bundle', ['I', 'R'], [], None, 'none'),
    'DS.pem': (read(os.path.join(F, 'outcomes/dual-sign.pem')), 'certificate', ['DS'], [], None, 'none'),
    'DE.pem': (read(os.path.join(F, 'outcomes/dual-encrypt.pem')), 'certificate', ['DE'], [], None, 'none'),
    'P.pem': (read(os.path.join(F, 'certs/p256.pem')), 'certificate', ['P'], [], None, 'none'),
    'c1.sm2': (read(os.path.join(S, '890000001.sm2')), 'sm2-container', ['S'], ['S'], None, 2),
    'c2.sm2': (read(os.path.join(S, '890000001.sm2')), 'sm2-container', ['S'], ['S'], None, 2),
    'sample.p12': (read(os.path.join(S, '890000001.p12')), 'pkcs12', ['S'], ['S'], None, 2),
    'chain.p12': (read(os.path.join(F, 'pkcs12/chain.p12')), 'pkcs12', ['CL', 'CA'], ['CL'], None, 1),
    'dual.p12': (read(os.path.join(F, 'outcomes/dual.p12')), 'pkcs12', ['DE', 'DS'], ['DE', 'DS'], None, 'none'),
    'leaf-key.pem': (read(os.path.join(F, 'verify/sm2-leaf-key.pem')), 'pkcs8', [], ['L'], None, 'none'),
    'x-plain.der': (read(os.path.join(F, 'pkcs8/plain.der')), 'pkcs8', [], ['X'], None, 'none'),
    'enc-key.pem': (read(os.path.join(F, 'envelope/encryption-key.pem')), 'pkcs8', [], ['E'], None, 'none'),
    'k2.key': (read(os.path.join(S, '890000002.key')), 'encrypted-pkcs8', [], ['K2'], None, 2),
    'x-sm4.der': (read(os.path.join(F, 'pkcs8/pbes2-sm4-cbc.der')), 'encrypted-pkcs8', [], ['X'], None, 1),
    'y.pem': (read(os.path.join(F, 'sec1/sm2.pem')), 'sec1', [], ['Y'], None, 'none'),
    'y-aes128.pem': (read(os.path.join(F, 'sec1/sm2-aes128.pem')), 'sec1', [], ['Y'], None, 2),
    'env.der': (read(os.path.join(F, 'envelope/envelope.der')), 'enveloped-key', [], [], 'E', 'none'),
    'z.pem': (read(os.path.join(F, 'public/sm2.pem')), 'public-key', [], [], 'Z', 'none'),
}
# Hostile or broken files, in the first folder only: (bytes, kind, error code).
HOSTILE = {
    'h-mac.p12': (read(os.path.join(F, 'pkcs12/hostile-mac-iterations.p12')), 'pkcs12', 'limit-exceeded'),
    'h-bag.p12': (read(os.path.join(F, 'pkcs12/hostile-bag-iterations.p12')), 'pkcs12', 'limit-exceeded'),
    'h-nest.p12': (read(os.path.join(F, 'pkcs12/hostile-nesting.p12')), 'pkcs12', 'limit-exceeded'),
    'h-dup.der': (read(os.path.join(F, 'certs/duplicate-basic-constraints.der')), 'certificate', 'malformed-certificate'),
}
PER_FOLDER = 100
GARBAGE = PER_FOLDER - len(SOURCES)


def garbage(rng, i):
    """Files of no known kind: random octets, text, nothing at all."""
    if i % 3 == 0:
        return rng.randbytes(rng.randrange(1, 4096))
    if i % 3 == 1:
        return ('\n'.join(f'line {n}: {rng.random()}' for n in range(rng.randrange(1, 50))) + '\n').encode()
    return b'' if i % 9 == 2 else b'\x30\x82\xff\xff' + rng.randbytes(64)  # a SEQUENCE that claims 64 KiB


def make_tree(top):
    """The tree, and what each path was made from: path -> name in SOURCES or HOSTILE (None: garbage)."""
    rng = random.Random(28)
    origin = {}
    for d in range(FOLDERS):
        folder = os.path.join(top, f'd{d:02d}')
        os.makedirs(folder)
        for name, (data, *_) in SOURCES.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
            origin[f'd{d:02d}/{name}'] = name
        hostile = list(HOSTILE.items()) if d == 0 else []
        for i in range(GARBAGE):
            name, data = (hostile[i][0], hostile[i][1][0]) if i < len(hostile) else (f'g{i:03d}.bin', garbage(rng, i))
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
            origin[f'd{d:02d}/{name}'] = name if i < len(hostile) else None
    return origin


def sm3(data):
    return hashlib.new('sm3', data).hexdigest()


def openssl_point(args, private=False):
    """The SM3 of a key's uncompressed point as openssl reads it (SM2 and P-256: the SPKI's last 65 octets)."""
    env = dict(os.environ, OPENSSL_CONF='/dev/null')
    r = subprocess.run(['openssl'] + args, capture_output=True, check=True, env=env)
    if private:
        r = subprocess.run(['openssl', 'pkey', '-pubout'], input=r.stdout, capture_output=True, check=True, env=env)
    spki = subprocess.run(['openssl', 'pkey', '-pubin', '-outform', 'DER'], input=r.stdout, capture_output=True,
                          check=True, env=env)
    return sm3(spki.stdout[-65:])


# The keys' fingerprints as openssl reads them.
FINGERPRINTS = {
    'CL': openssl_point(['pkcs12', '-in', os.path.join(F, 'pkcs12/chain.p12'), '-passin', 'pass:tavrik-test', '-nocerts',
                         '-nodes'], private=True),
    'S': openssl_point(['x509', '-in', os.path.join(S, '890000001.cer'), '-noout', '-pubkey']),
    'L': openssl_point(['pkey', '-in', os.path.join(F, 'verify/sm2-leaf-key.pem'), '-pubout']),
    'DS': openssl_point(['x509', '-in', os.path.join(F, 'outcomes/dual-sign.pem'), '-noout', '-pubkey']),
    'DE': openssl_point(['x509', '-in', os.path.join(F, 'outcomes/dual-encrypt.pem'), '-noout', '-pubkey']),
    'E': openssl_point(['pkey', '-in', os.path.join(F, 'envelope/encryption-key.pem'), '-pubout']),
    'X': openssl_point(['pkey', '-in', os.path.join(F, 'pkcs8/plain.der'), '-inform', 'DER', '-pubout']),
    'Y': openssl_point(['pkey', '-in', os.path.join(F, 'sec1/sm2.pem'), '-pubout']),
    'K2': openssl_point(['pkey', '-in', os.path.join(S, '890000002.key'), '-passin', 'pass:739058', '-pubout']),
    'Z': openssl_point(['pkey', '-pubin', '-in', os.path.join(F, 'public/sm2.pem'), '-pubout']),
}


def scan(args, as_nobody=False):
    command = [tool, 'scan'] + args
    if as_nobody:
        command = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] + command
    r = subprocess.run(command, capture_output=True, timeout=900)
    if r.stderr:
        fail(f'standard error not empty: {r.stderr[:200]!r}')
    return r.returncode, r.stdout.decode('utf-8', 'surrogateescape')


def documents(text):
    docs = [json.loads(line) for line in text.splitlines()]
    entries = [d['entry'] for d in docs if 'entry' in d]
    if not docs or 'summary' not in docs[-1] or len(entries) != len(docs) - 1:
        fail('JSON Lines: the entries, then one summary last')
        return entries, {}
    return entries, docs[-1]['summary']


def check_tree(entries, summary, origin, prefix):
    by_path = {e['path']: e for e in entries}
    listed = {p for p in origin if p is not None}
    for path, name in origin.items():
        e = by_path.get(prefix + path)
        if e is None:
            fail(f'{path}: no entry')
            continue
        if name is None:
            if e['status'] != 'unrecognised':
                fail(f'{path} (garbage): {e["status"]}')
            continue
        if name in HOSTILE:
            _, kind, code = HOSTILE[name]
            if e['status'] != 'failed' or e['kind'] != kind or e.get('error', {}).get('code') != code:
                fail(f'{path}: {e["status"]} {e["kind"]} {e.get("error")}, expected failed {kind} {code}')
            continue
        _, kind, certs, keys, public, password = SOURCES[name]
        got_certs = [SUBJECTS.get(c['subject'], c['subject']) for c in e['certificates']]
        got_public = e['publicKey'] and e['publicKey']['publicKey']['fingerprint']
        if (e['status'], e['kind'], got_certs, len(e['privateKeys'])) != ('opened', kind, certs, len(keys)):
            fail(f'{path}: {e["status"]} {e["kind"]} {got_certs} {len(e["privateKeys"])} keys; '
                 f'expected opened {kind} {certs} {len(keys)} keys ({e.get("error")})')
            continue
        want = ('none', None) if password == 'none' else ('given', password)
        if (e['password'], e['passwordIndex']) != want:
            fail(f'{path}: opened with {e["password"]} {e["passwordIndex"]}, expected {want}')
        for k, key_id in zip(e['privateKeys'], keys):
            if key_id in FINGERPRINTS and k['publicKey']['fingerprint'] != FINGERPRINTS[key_id]:
                fail(f'{path}: key {key_id} fingerprint {k["publicKey"]["fingerprint"]} vs openssl {FINGERPRINTS[key_id]}')
        if public and got_public != FINGERPRINTS[public]:
            fail(f'{path}: public key fingerprint {got_public}')
    return by_path


def item_id(by_path, ref, certificate):
    e = by_path[ref['path']]
    item = e['certificates' if certificate else 'privateKeys'][ref['index']]
    if certificate:
        return SUBJECTS.get(item['subject'])
    fp = item['publicKey']['fingerprint']
    return next((k for k, v in FINGERPRINTS.items() if v == fp), fp)


def check_relations(entries, by_path):
    # What the tree holds of each certificate and each key.
    cert_count, key_count = {}, {}
    for e in entries:
        for c in e['certificates']:
            cid = SUBJECTS.get(c['subject'])
            cert_count[cid] = cert_count.get(cid, 0) + 1
        for k in e['privateKeys']:
            kid = next((i for i, v in FINGERPRINTS.items() if v == k['publicKey']['fingerprint']), None)
            key_count[kid] = key_count.get(kid, 0) + 1
    certs_of_key = {}
    for cid, n in cert_count.items():
        if cid in KEY_OF:
            certs_of_key[KEY_OF[cid]] = certs_of_key.get(KEY_OF[cid], 0) + n
    pairs = chains = 0
    for e in entries:
        for i, c in enumerate(e['certificates']):
            cid = SUBJECTS.get(c['subject'])
            want_keys = key_count.get(KEY_OF.get(cid), 0)
            if c['keys']['count'] != want_keys or len(c['keys']['first']) != min(want_keys, 8):
                fail(f'{e["path"]} #{i} ({cid}): {c["keys"]["count"]} keys, expected {want_keys}')
            for ref in c['keys']['first']:
                if item_id(by_path, ref, False) != KEY_OF.get(cid):
                    fail(f'{e["path"]} #{i} ({cid}): key {ref} is not its own')
            ref = c['issuerCertificate']
            if ref is None or item_id(by_path, ref, True) != ISSUER[cid] or c['signature'] != 'valid':
                fail(f'{e["path"]} #{i} ({cid}): issuer {ref}, signature {c["signature"]}, expected {ISSUER[cid]} valid')
                continue
            self_signed = ISSUER[cid] == cid
            if c['selfSigned'] != self_signed or (self_signed and (ref['path'], ref['index']) != (e['path'], i)):
                fail(f'{e["path"]} #{i} ({cid}): selfSigned {c["selfSigned"]} issuer {ref}')
            chains += 1
        for i, k in enumerate(e['privateKeys']):
            kid = next((n for n, v in FINGERPRINTS.items() if v == k['publicKey']['fingerprint']), None)
            want = certs_of_key.get(kid, 0)
            if k['certificates']['count'] != want:
                fail(f'{e["path"]} key #{i} ({kid}): {k["certificates"]["count"]} certificates, expected {want}')
            for ref in k['certificates']['first']:
                if KEY_OF.get(item_id(by_path, ref, True)) != kid:
                    fail(f'{e["path"]} key #{i} ({kid}): certificate {ref} is not its')
            pairs += want > 0
    return cert_count, key_count, pairs, chains


def expected_summary():
    certs = sum(len(s[2]) for s in SOURCES.values()) * FOLDERS
    keys = sum(len(s[3]) for s in SOURCES.values()) * FOLDERS
    cert_ids = [c for s in SOURCES.values() for c in s[2]]
    key_ids = [k for s in SOURCES.values() for k in s[3]]
    with_key = sum(1 for c in cert_ids if c in KEY_OF) * FOLDERS
    keys_with_cert = sum(1 for k in key_ids if k in KEY_OF.values()) * FOLDERS
    return {
        'entries': FOLDERS * PER_FOLDER, 'listed': FOLDERS * PER_FOLDER,
        'opened': len(SOURCES) * FOLDERS, 'failed': len(HOSTILE), 'skipped': 0, 'overBudget': 0,
        'unrecognised': GARBAGE * FOLDERS - len(HOSTILE),
        'certificates': certs, 'expired': 0, 'expiring': 0,
        'certificatesWithKey': with_key, 'certificatesWithoutKey': certs - with_key,
        'issuersFound': certs, 'issuersNotInScan': 0, 'signaturesInvalid': 0,
        'selfSigned': sum(1 for c in cert_ids if ISSUER[c] == c) * FOLDERS,
        'privateKeys': keys, 'keysWithCertificate': keys_with_cert, 'keysWithoutCertificate': keys - keys_with_cert,
        'publicKeys': 2 * FOLDERS, 'exitStatus': 0,
    }


def check_summary(summary, want, what):
    for k, v in want.items():
        if summary.get(k) != v:
            fail(f'{what}: summary {k} = {summary.get(k)}, expected {v}')


top = tempfile.mkdtemp(prefix='tavrik-scan-tree-')
try:
    os.chmod(top, 0o755)
    tree = os.path.join(top, 'tree')
    origin = make_tree(tree)
    assert len(origin) == FOLDERS * PER_FOLDER

    status, text = scan([tree, '--all', '-o', 'json'] + ARGS)
    entries, summary = documents(text)
    if status != 0:
        fail(f'status {status}')
    by_path = check_tree(entries, summary, origin, tree + '/')
    cert_count, key_count, pairs, chains = check_relations(entries, by_path)
    want = expected_summary()
    check_summary(summary, want, 'the tree')
    # The same bytes on every run, whatever order the workers read in.
    if scan([tree, '--all', '-o', 'json'] + ARGS)[1] != text:
        fail('a second run wrote other JSON')
    # The text form: its summary says the same.
    status_text, table = scan([tree] + ARGS)
    last = table.splitlines()[-1]
    for words in (f'共 {want["entries"]} 个文件', f'打开 {want["opened"]}', f'无法识别 {want["unrecognised"]} 个未列出',
                  f'出错 {want["failed"]}', f'证书 {want["certificates"]} 张', f'私钥 {want["privateKeys"]} 个',
                  f'无私钥 {want["certificatesWithoutKey"]}', f'无证书 {want["keysWithoutCertificate"]}'):
        if words not in last:
            fail(f'the text summary has no "{words}": {last}')
    if status_text != status:
        fail(f'text status {status_text}, JSON {status}')
    rows = [line for line in table.splitlines()[1:-1] if not line.startswith(' ')]
    if len(rows) != want['opened'] + want['failed']:
        fail(f'{len(rows)} files in the table, expected {want["opened"] + want["failed"]}')

    # The same tree with links that loop or lead out, a FIFO and a file that cannot be read.
    d = os.path.join(tree, 'd42')
    os.symlink('..', os.path.join(d, 'up'))
    os.symlink('loop-b', os.path.join(d, 'loop-a'))
    os.symlink('loop-a', os.path.join(d, 'loop-b'))
    os.symlink(os.path.join(root, 'cert'), os.path.join(d, 'samples'))
    os.mkfifo(os.path.join(d, 'pipe'))
    locked = os.path.join(d, 'locked.pem')
    shutil.copy(os.path.join(F, 'verify/sm2-root.pem'), locked)
    os.chmod(locked, 0)
    as_nobody = os.geteuid() == 0
    if as_nobody:
        for folder, _, _ in os.walk(tree):
            os.chmod(folder, 0o755)
    status, text = scan([tree, '--all', '-o', 'json'] + ARGS, as_nobody)
    entries, summary = documents(text)
    by_path = {e['path']: e for e in entries}
    for name, status_word, detail in (('up', 'skipped', 'link-loop'), ('loop-a', 'skipped', 'link-loop'),
                                      ('loop-b', 'skipped', 'link-loop'), ('samples', 'skipped', 'link-outside'),
                                      ('pipe', 'skipped', 'fifo'), ('locked.pem', 'failed', 'file-unreadable')):
        e = by_path.get(f'{d}/{name}')
        got = e and (e['status'], e.get('skipReason') or e.get('error', {}).get('code'))
        if got != (status_word, detail):
            fail(f'd42/{name}: {got}, expected {(status_word, detail)}')
    locked_entry = by_path.get(locked, {})
    if 'Permission denied' not in locked_entry.get('error', {}).get('detail', ''):
        fail(f'the unreadable file does not say why: {locked_entry.get("error")}')
    want.update(entries=want['entries'] + 6, listed=want['listed'] + 6, skipped=5, failed=want['failed'] + 1)
    check_summary(summary, want, 'the tree with links, a FIFO and an unreadable file')
    check_tree(entries, summary, origin, tree + '/')
finally:
    subprocess.run(['chmod', '-R', 'u+rwX', top])
    shutil.rmtree(top, ignore_errors=True)

for f in failures[:40]:
    print(f)
print(f'{FOLDERS * PER_FOLDER} files: {want["certificates"]} certificates, {want["privateKeys"]} keys, '
      f'{pairs} keys paired, {chains} issuers found; {len(failures)} failures')
sys.exit(1 if failures else 0)
