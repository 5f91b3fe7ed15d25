#!/usr/bin/python3
"""Runs every command of tavrik on the fixtures and samples with -o json and
with its text form, and checks each JSON document: it validates against
docs/json.schema.json, names no member the schema does not describe, jq reads
it, its exit status is the text form's, and its values are the text form's
(the point, the scalar, the subject, the serial number, the error message).

Usage: check_json.py TAVRIK SOURCE_DIR"""
import datetime, glob, json, os, re, subprocess, sys

import jsonschema

tool, root = sys.argv[1], sys.argv[2]
schema = json.load(open(os.path.join(root, 'docs/json.schema.json'), encoding='utf-8'))
validator = jsonschema.Draft202012Validator(schema)
failures = []


def fail(args, why):
    failures.append(f'{" ".join(args)}: {why}')


def run(args, with_stderr=False):
    """Its status and standard output; with standard error after it for the
    text form of the commands whose output is data (export, keygen, csr),
    which write their error lines there."""
    r = subprocess.run([tool] + args, cwd=root, capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode('utf-8', 'surrogateescape') + (r.stderr.decode('utf-8', 'surrogateescape') if with_stderr else '')


def resolve(node):
    while True:
        if '$ref' in node:
            node = schema['$defs'][node['$ref'].split('/')[-1]]
        elif 'anyOf' in node:  # the alternative that describes members or items, if any
            node = next((a for a in node['anyOf'] if '$ref' in a or 'properties' in a or 'items' in a), node['anyOf'][0])
            if not ('$ref' in node or 'properties' in node or 'items' in node):
                return node
        else:
            return node


def undescribed(value, node, path):
    """Member names in `value` that the schema node does not describe."""
    node = resolve(node)
    out = []
    if isinstance(value, dict):
        props = node.get('properties', {})
        for k, v in value.items():
            if k not in props:
                out.append(path + '.' + k)
            else:
                out += undescribed(v, props[k], path + '.' + k)
    elif isinstance(value, list) and 'items' in node:
        for i, v in enumerate(value):
            out += undescribed(v, node['items'], f'{path}[{i}]')
    return out


def hex_lines(text, label):
    return [m.lower() for m in re.findall(re.escape(label) + r' \((?:HEX|RAW)\): ([0-9A-Fa-f]+)', text)]


def same_point(text_hex, json_hex):
    """The text form pads coordinates to at least 32 bytes; JSON to the curve's width."""
    def coords(h):
        body = h[2:]
        half = len(body) // 2
        return int(body[:half], 16), int(body[half:], 16)
    return text_hex[:2] == json_hex[:2] == '04' and coords(text_hex) == coords(json_hex)


def check(args):
    status_text, text = run(args, with_stderr=True)
    status_json, doc_text = run(args + ['-o', 'json'])
    if status_text != status_json:
        fail(args, f'status {status_json} with -o json, {status_text} without')
    if not doc_text.endswith('\n'):
        fail(args, 'no final line feed')
    try:
        doc = json.loads(doc_text)
    except ValueError as e:
        return fail(args, f'not JSON: {e}')
    for e in validator.iter_errors(doc):
        fail(args, f'schema: {e.message} at {list(e.absolute_path)}')
    for name in undescribed(doc, schema, ''):
        fail(args, f'member {name} is not in the schema')
    if subprocess.run(['jq', '-e', '.command'], input=doc_text.encode(), capture_output=True).returncode != 0:
        fail(args, 'jq cannot read it')
    if doc.get('command') != args[0]:
        fail(args, 'command word')
    # The values of the text form.
    errors = [line[len('错误: '):] for line in text.splitlines() if line.startswith('错误: ')]
    if errors:
        error = doc.get('error', {})
        line = error.get('message', '') + (f" [{error['detail']}]" if 'detail' in error else '')
        if line != errors[-1]:
            fail(args, f'error message {doc.get("error")} vs {errors[-1]!r}')
    elif 'error' in doc:
        fail(args, 'error in JSON only')
    points = hex_lines(text, '公钥(04||X||Y)')
    json_points = list(values_named(doc, 'point'))
    for p in points:
        if not any(same_point(p, q) for q in json_points):
            fail(args, f'public point {p[:20]}... of the text is not in the JSON')
    if 'publicKey' in doc and 'error' not in doc and not points:
        fail(args, 'public key in JSON only')
    json_scalars = [int(d, 16) for d in values_named(doc, 'd')]
    for d in hex_lines(text, '私钥D'):
        if int(d, 16) not in json_scalars:
            fail(args, 'a private scalar of the text is not in the JSON')
    for label in ('证书主题: ', '主题 (Subject):       '):
        for line in text.splitlines():
            # The text form writes a subject's line breaks as they are.
            subject = doc.get('certificate', {}).get('subject', '')
            if line.startswith(label) and subject.split('\n')[0] != line[len(label):]:
                fail(args, 'subject differs')
    for line in text.splitlines():
        if line.startswith('序列号 (SerialNumber): '):
            if doc['certificate']['serialNumber'] != line.split(': ', 1)[1]:
                fail(args, 'serial differs')
    # Every certificate has its digests, whichever command shows it.
    for c in certificates_in(doc):
        key = c.get('publicKey') or {}
        if isinstance(key, dict) and key.get('curve') == 'SM2' and not c.get('za'):
            fail(args, 'an SM2 certificate without its Z value')
    # A link that verified was not checked again with other identifiers.
    for link in doc.get('verification', {}).get('links', []):
        if link['signatureValid'] and (link['validWithDefaultSm2Id'] is not None or link['validWithEmptySm2Id'] is not None):
            fail(args, 'a verified link with other identifiers\' results')
    if 'verification' in doc:
        check_verification(args, doc['verification'], text, 'error' in doc)
    # The PEM block of the pem form is the JSON's.
    if 'publicKey' in doc and points:
        _, pem_text = run(args + ['-o', 'pem'])
        block = re.search(r'-----BEGIN PUBLIC KEY-----\n.*?-----END PUBLIC KEY-----\n', pem_text, re.S)
        if block and block.group(0) != doc['publicKey']['pem']:
            fail(args, 'PEM block differs')


def instant(rfc3339):
    return datetime.datetime.fromisoformat(rfc3339.replace('Z', '+00:00'))


def check_verification(args, v, text, failed):
    """The verdict of cert-verify is its checks', and the text's."""
    from_links = [(c, i) for i, link in enumerate(v['links']) for c in link['failedChecks']]
    if [(f['check'], f['link']) for f in v['failures'] if f['link'] is not None] != from_links:
        fail(args, 'failures differ from the links\' failedChecks')
    if any(f['link'] is None and f['certificate'] != len(v['path']) - 1 for f in v['failures']):
        fail(args, 'a failure without a link that is not of the last certificate')
    if v['signaturesOnly'] and any(f['check'] != 'signature' for f in v['failures']):
        fail(args, 'a check other than the signature with --signatures-only')
    if v['verified'] != (v['signaturesVerified'] and not v['failures']):
        fail(args, 'verified is not signaturesVerified without failures')
    if v['signaturesVerified'] != (bool(v['links']) and v['end'] in ('self-signed', 'partial')):
        fail(args, 'signaturesVerified differs from the end of the path')
    # Validity at the time of the check, as the path's certificates give it.
    at = instant(v['checkedAt'])
    if v['checkedAtGiven'] != ('--at' in args):
        fail(args, 'checkedAtGiven is not whether --at was given')
    elif '--at' in args:
        given = instant(args[args.index('--at') + 1])
        if given.tzinfo is None:
            given = given.replace(tzinfo=datetime.timezone.utc)
        if at != given:
            fail(args, f'checkedAt {v["checkedAt"]} is not the time of --at')
    for c in v['path']:
        expired = at > instant(c['notAfter'])
        not_yet = at < instant(c['notBefore'])
        if c['expired'] != expired or c['notYetValid'] != not_yet:
            fail(args, f'validity of {c["subject"]} at {v["checkedAt"]}')
    for i, link in enumerate(v['links']):
        cert = v['path'][link['subject']]
        validity = ['not-yet-valid'] if cert['notYetValid'] else ['expired'] if cert['expired'] else []
        if not v['signaturesOnly'] and not set(validity) <= set(link['failedChecks']):
            fail(args, f'link {i}: validity not among its failed checks')
    # The text's conclusion: its verdict, and one line for each failure (and
    # for a path that could not be built).
    lines = text.splitlines()
    conclusion = next((n for n, line in enumerate(lines) if line.startswith('结论: ')), None)
    if conclusion is None:
        if not failed:
            fail(args, 'no conclusion in the text')
        return
    verdict = lines[conclusion]
    passed = verdict.startswith('结论: 签名验证通过' if v['signaturesOnly'] else '结论: 验证通过')
    if passed != v['verified']:
        fail(args, f'the text says {verdict!r}, verified {v["verified"]}')
    if not v['signaturesOnly'] and not v['verified']:
        items = [line for line in lines[conclusion + 1:] if line.startswith('  ')]
        broken = v['end'] in ('issuer-not-found', 'loop', 'too-long')
        if len(items) != len(v['failures']) + broken:
            fail(args, f'{len(items)} failure lines in the text, {len(v["failures"])} failures')


def values_named(node, name):
    """Every value of a member called `name`, at any depth."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k == name and isinstance(v, str):
                yield v
            yield from values_named(v, name)
    elif isinstance(node, list):
        for v in node:
            yield from values_named(v, name)


def certificates_in(node):
    """Every certificate object (one with fingerprints), at any depth."""
    if isinstance(node, dict):
        if 'fingerprints' in node:
            yield node
        for v in node.values():
            yield from certificates_in(v)
    elif isinstance(node, list):
        for v in node:
            yield from certificates_in(v)


def files(pattern):
    return sorted(os.path.relpath(f, root) for f in glob.glob(os.path.join(root, pattern)) if os.path.isfile(f))


checked = 0
for f in files('cert/*') + files('tests/fixtures/sm2/*'):
    for cmd in ('sm2-info', 'sm2-pubkey', 'sm2-privkey'):
        check([cmd, '-f', f]); checked += 1
check(['sm2-info', '-f', 'cert/890000001.sm2', '-p', 'wrong']); checked += 1
for f in files('cert/*') + files('tests/fixtures/certs/*'):
    check(['cert-pubkey', '-f', f]); checked += 1
for f in files('cert/*.key') + files('tests/fixtures/keys/*') + files('tests/fixtures/pkcs8/*'):
    for password in ([], ['-p', ''], ['-p', 'tavrik-test']):
        check(['key-privkey', '-f', f] + password); checked += 1
for k in ('ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9', '00', '01', 'zz', 'abc', 'FF' * 40):
    check(['derive-pubkey', '-k', k]); checked += 1
for args in (['sm2-info'], ['cert-pubkey'], ['key-privkey'], ['derive-pubkey'], ['cert-pubkey', '-f', 'missing.der']):
    check(args); checked += 1
for f in files('cert/*') + files('tests/fixtures/certs/*') + files('tests/fixtures/info/*') + files('tests/fixtures/verify/*'):
    check(['cert-info', '-f', f]); checked += 1
V = 'tests/fixtures/verify/'
for cert, issuer in (('sm2-leaf.pem', 'sm2-chain.pem'), ('sm2-leaf-empty-id.pem', 'sm2-chain.pem'),
                     ('sm2-leaf.pem', 'sm2-impostor.pem'), ('p384-leaf.pem', 'mixed-chain.pem'),
                     ('sm2-leaf.pem', 'mixed-chain.pem'), ('sm2-leaf.pem', 'sm2-leaf-key.pem')):
    check(['cert-verify', '-f', V + cert, '--issuer', V + issuer]); checked += 1
# Every check of the path: each chain at the present time, at another, and by its signatures alone.
for cert, issuer in (('check-leaf.pem', 'check-chain.pem'), ('check-expired-leaf.pem', 'check-chain.pem'),
                     ('check-future-leaf.pem', 'check-chain.pem'), ('check-expired-leaf.pem', 'check-root.pem'),
                     ('check-leaf.pem', 'check-renewed-chain.pem'),
                     ('check-under-expired-inter.pem', 'check-expired-inter-chain.pem'),
                     ('check-under-expired-inter.pem', 'check-expired-inter.pem'),
                     ('check-under-not-ca.pem', 'check-not-ca-chain.pem'), ('check-under-no-bc.pem', 'check-no-bc-chain.pem'),
                     ('check-under-no-certsign.pem', 'check-no-certsign-chain.pem'),
                     ('check-under-pathlen0-inter.pem', 'check-pathlen0-chain.pem'),
                     ('check-under-pathlen0-root.pem', 'check-pathlen0-root.pem'),
                     ('check-under-rollover.pem', 'check-rollover-chain.pem'), ('check-under-loop.pem', 'check-loop-chain.pem'),
                     ('sm2-leaf-tampered.pem', 'sm2-chain.pem')):
    for extra in ([], ['--at', '2050-01-01 08:00:00+08:00'], ['--at', '2020-06-01'], ['--signatures-only']):
        check(['cert-verify', '-f', V + cert, '--issuer', V + issuer] + extra); checked += 1
check(['cert-verify', '-f', V + 'check-leaf.pem', '--issuer', V + 'check-chain.pem', '--at', '2030-02-30']); checked += 1
for key, cert in (('cert/890000001.sm2', 'cert/890000001.cer'), ('cert/890000002.key', 'cert/890000001.cer'),
                  (V + 'sm2-leaf-key.pem', V + 'sm2-leaf.pem'), ('cert/890000001.cer', 'cert/890000001.cer')):
    check(['key-match', '-f', key, '--cert', cert]); checked += 1
O = 'tests/fixtures/outcomes/'
for cert in ('dual-sign.pem', 'dual-encrypt.pem'):
    check(['key-match', '-f', O + 'dual.p12', '--cert', O + cert]); checked += 1
check(['key-match', '-k', 'ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9', '--cert', 'cert/890000001.cer'])
for f in files('tests/fixtures/pkcs12/*.p12') + ['cert/890000001.p12']:
    password = '口令测试' if 'chinese' in f else '' if 'empty' in f else '739058' if f.startswith('cert/') else 'tavrik-test'
    check(['pfx-info', '-f', f, '-p', password]); checked += 1
check(['pfx-info', '-f', 'cert/890000001.p12', '-p', 'wrong']); checked += 1
for f in (files('cert/*') + files('tests/fixtures/sm2/*') + files('tests/fixtures/keys/*') + files('tests/fixtures/pkcs8/*') +
          files('tests/fixtures/certs/*') + files('tests/fixtures/sec1/*') + files('tests/fixtures/public/*') +
          files('tests/fixtures/envelope/*') + files('tests/fixtures/info/*') + files('tests/fixtures/outcomes/*')):
    check(['show', '-f', f]); checked += 1
E = 'tests/fixtures/envelope/'
for f in ('envelope.der', 'envelope.pem', 'envelope-field64.der', 'envelope-other-signer.der', 'envelope-wrong-public.der'):
    check(['show', '-f', E + f, '--key', E + 'signing-key.pem']); checked += 1
for k in ('01', '0x' + 'ab' * 32, '02E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07', 'zz', 'E7 D5 E8:E8'):
    check(['show', '-k', k]); checked += 1

# keygen, csr, export, and the requests and bundles of tests/fixtures/requests.
R = 'tests/fixtures/requests/'
for f in files(R + '*'):
    check(['show', '-f', f]); checked += 1
    if f.endswith('.p7b') or f.endswith('.pem'):
        check(['cert-info', '-f', f]); checked += 1
for f, sm2_id in (('sm2-alice-id.csr', 'alice@example.cn'), ('sm2-empty-id.csr', ''), ('sm2-default.csr', '')):
    check(['show', '-f', R + f, '--sm2-id', sm2_id]); checked += 1
check(['cert-verify', '-f', V + 'sm2-leaf.pem', '--issuer', R + 'chain-ber.p7b']); checked += 1
for curve in ('sm2', 'p256', 'p384'):
    for form in ('pkcs8', 'pkcs8-der', 'pkcs8-encrypted', 'sec1', 'pfx'):
        check(['keygen', '--curve', curve, '--to', form, '--out-pass', 'x', '--iter', '1000']); checked += 1
for args in (['--to', 'pubkey'], ['--to', 'sm2'], ['--curve', 'p521', '--to', 'pkcs8'], ['--to', 'pfx']):
    check(['keygen'] + args); checked += 1
for key in (['-f', 'cert/890000001.sm2'], ['-k', '01'], ['-f', R + 'p256-key.pem'], ['-f', 'cert/890000001.cer']):
    for extra in (['--subject', 'CN=张三,O=某公司,C=CN', '--san', 'DNS:www.example.cn,IP:10.0.0.1'],
                  ['--subject', 'CN=a', '--der'], ['--subject', 'CN=,O=x'], ['--subject', 'CN=a', '--sm2-id', 'alice']):
        check(['csr'] + key + extra); checked += 1
for source in (['-f', 'cert/890000001.sm2'], ['-f', R + 'zero-lead-key.pem', '--cert', R + 'zero-lead-cert.pem'],
               ['-f', R + 'p256-key.pem']):
    for form in ('pkcs8', 'pkcs8-der', 'pkcs8-encrypted', 'sec1', 'pfx', 'pubkey', 'pubkey-der', 'cert', 'cert-der', 'sm2'):
        check(['export'] + source + ['--to', form, '--out-pass', 'x', '--iter', '1000']); checked += 1
check(['export', '-f', 'cert/890000001.sm2', '--to', 'sm2', '--out-pass', 'x', '--scheme', 'sm4']); checked += 1
# The SM2 commands: each on the committed values (tests/fixtures/sm2ops), with
# every key source, each reading, each layout, and their failures.
S = 'tests/fixtures/sm2ops/'
SAMPLE_POINT = '04e7d5e8e81f50dbf16de42e3714833152f269a0851720e0ad7c2788d8bb52bd07057c8da7857bbc0b8463c9a80096040a804bf5c25c93776f33120d6288c6523c'
for key in (['-f', 'cert/890000001.sm2'], ['-k', 'ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9'],
            ['-f', 'cert/890000001.cer']):
    for data in (['--data', 'abc'], ['--in', S + 'message.txt'], ['--digest', '00' * 32]):
        check(['sm2-sign'] + key + data); checked += 1
    check(['sm2-sign'] + key + ['--data', 'abc', '--sig-form', 'rs', '--sm2-id', '']); checked += 1
for key in (['--cert', 'cert/890000001.cer'], ['--pub', S + 'public.pem'], ['-f', 'cert/890000001.sm2'], ['-k', SAMPLE_POINT],
            ['-f', 'tests/fixtures/pkcs12/default-p256.p12', '-p', 'tavrik-test']):
    check(['sm2-digest'] + key); checked += 1
    check(['sm2-digest'] + key + ['--in', S + 'message.txt', '--sm2-id', 'alice@example.com']); checked += 1
    check(['sm2-encrypt'] + key + ['--data', 'abc']); checked += 1
for sig in files(S + 'openssl/sig-*') + files(S + 'sm-crypto/sig-*') + files(S + 'hostile/sig-*'):
    check(['sm2-verify', '--cert', 'cert/890000001.cer', '--in', S + 'message.txt', '--sig', '@' + sig]); checked += 1
    check(['sm2-convert', '--sig', '@' + sig]); checked += 1
check(['sm2-verify', '-k', SAMPLE_POINT, '--digest', open(os.path.join(root, S + 'sm-crypto/e.hex')).read().strip(),
       '--sig', '@' + S + 'sm-crypto/sig-rs-nohash-e.hex']); checked += 1
check(['sm2-verify', '-k', SAMPLE_POINT, '--data', 'x', '--sig', 'zz']); checked += 1
for cipher in files(S + 'openssl/cipher-*') + files(S + 'sm-crypto/cipher-*') + files(S + 'hostile/cipher-*'):
    for layout in ([], ['--layout', 'c1c3c2']):
        check(['sm2-decrypt', '-f', 'cert/890000001.sm2', '--cipher', '@' + cipher] + layout); checked += 1
    for to in (['--to', 'asn1'], ['--to', 'c1c2c3', '--no-prefix', '--from', 'c1c3c2']):
        check(['sm2-convert', '--cipher', '@' + cipher] + to); checked += 1
for layout in (['--layout', 'asn1'], ['--layout', 'c1c3c2'], ['--layout', 'c1c2c3', '--no-prefix'], ['--layout', 'x']):
    check(['sm2-encrypt', '--cert', 'cert/890000001.cer', '--in', S + 'message.txt'] + layout); checked += 1
check(['sm2-decrypt', '-k', '01', '--cipher', '@' + S + 'sm-crypto/cipher-c1c3c2.hex']); checked += 1


# scan writes JSON Lines: each line one document, checked as above (schema,
# no member the schema does not name, jq); the entries, then the summary last,
# whose counts are the entries' and the text form's summary line's.
def check_scan(args):
    status_text, text = run(args)
    status_json, lines_text = run(args + ['-o', 'json'])
    if status_text != status_json:
        fail(args, f'status {status_json} with -o json, {status_text} without')
    if not lines_text.endswith('\n'):
        fail(args, 'no final line feed')
    docs = []
    for n, line in enumerate(lines_text.splitlines()):
        try:
            doc = json.loads(line)
        except ValueError as e:
            return fail(args, f'line {n + 1} is not JSON: {e}')
        for e in validator.iter_errors(doc):
            fail(args, f'line {n + 1}: schema: {e.message} at {list(e.absolute_path)}')
        for name in undescribed(doc, schema, ''):
            fail(args, f'line {n + 1}: member {name} is not in the schema')
        if doc.get('command') != 'scan':
            fail(args, f'line {n + 1}: command word')
        docs.append(doc)
    if subprocess.run(['jq', '-e', '.command'], input=lines_text.encode(), capture_output=True).returncode != 0:
        fail(args, 'jq cannot read the lines')
    if len(docs) == 1 and 'error' in docs[0]:  # refused before it walked: one line, the error
        error = docs[0]['error']
        if f'错误: {error["message"]}' not in text:
            fail(args, f'error {error} is not the text\'s')
        return
    if not docs or 'summary' not in docs[-1] or any('entry' not in d for d in docs[:-1]):
        return fail(args, 'not the entries, then the summary')
    summary, entries = docs[-1]['summary'], [d['entry'] for d in docs[:-1]]
    if summary['listed'] != len(entries):
        fail(args, f'{len(entries)} entries, the summary lists {summary["listed"]}')
    for name, value in (('certificates', sum(len(e['certificates']) for e in entries)),
                        ('privateKeys', sum(len(e['privateKeys']) for e in entries)),
                        ('failed', sum(e['status'] == 'failed' for e in entries)),
                        ('opened', sum(e['status'] == 'opened' for e in entries))):
        if summary[name] != value:
            fail(args, f'summary {name} {summary[name]}, the entries {value}')
    last = text.splitlines()[-1] if text else ''
    if f'共 {summary["entries"]} 个文件' not in last or f'证书 {summary["certificates"]} 张' not in last:
        fail(args, f'the text summary differs: {last}')
    # Each error is the text form's, as its row prints it.
    for e in entries:
        if 'error' in e:
            error = e['error']
            line = '错误: ' + error['message'] + (f" [{error['detail']}]" if 'detail' in error else '')
            if line not in text:
                fail(args, f'{e["path"]}: error {line!r} not in the text')


for args in (['scan', 'cert', '-p', '739058'], ['scan', 'cert', 'tests/fixtures/verify', '--at', '2046-11-20'],
             ['scan', 'tests/fixtures', '--recursive', '-p', 'tavrik-test', '-p', '739058', '--all'],
             ['scan', 'tests/fixtures/sm2', '--kdf-budget', '0', '--expiring', '30'],
             ['scan', 'no-such-folder'], ['scan', 'cert', '--expiring', 'x'],
             ['scan', 'cert', '-p', '739058', '--sm2-id', 'sub-ca@tavrik.test']):
    check_scan(args); checked += 1

for f in failures[:40]:
    print(f)
print(f'{checked} argument lists checked, {len(failures)} failures')
sys.exit(1 if failures else 0)
