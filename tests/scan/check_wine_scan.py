#!/usr/bin/python3
"""Runs tavrik.exe's scan under Wine over a tree made here: folders with
Chinese names, and a file whose path is longer than MAX_PATH (260
characters), which the walk reaches through the wide file interfaces with the
extended form of long paths. Every file is found, in sorted order, with its
path joined by backslashes, and opened: the certificates paired with the
container's key, the chain's issuers found.

Usage: check_wine_scan.py WINE TAVRIK_EXE SOURCE_DIR"""
import json, os, shutil, subprocess, sys, tempfile

wine, exe, root = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []

top = tempfile.mkdtemp(prefix='tavrik-wine-scan-')
long_parts = [f'{n}-' + 'long-folder-name-' * 3 + '长' * 8 for n in range(5)]
files = {
    '证书/客户甲/890000001.cer': 'cert/890000001.cer',
    '证书/客户甲/890000001.sm2': 'cert/890000001.sm2',
    '证书/根/sm2-chain.pem': 'tests/fixtures/verify/sm2-chain.pem',
    '证书/客户乙/sm2-leaf.pem': 'tests/fixtures/verify/sm2-leaf.pem',
    '/'.join(['深'] + long_parts + ['890000001.der']): 'cert/890000001.der',
}
try:
    for path, source in files.items():
        os.makedirs(os.path.join(top, 'tree', os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(root, source), os.path.join(top, 'tree', path))
    long_path = 'tree\\' + [p for p in files if p.startswith('深')][0].replace('/', '\\')
    if len(long_path) + len(top) <= 260:
        failures.append(f'the long path is only {len(long_path) + len(top)} characters')
    env = dict(os.environ, WINEDEBUG='-all')
    r = subprocess.run([wine, exe, 'scan', 'tree', '--recursive', '--at', '2030-01-01', '-o', 'json'], cwd=top,
                       capture_output=True, env=env, timeout=300)
    lines = r.stdout.decode('utf-8', 'replace').splitlines()
    docs = [json.loads(line) for line in lines if line.startswith('{')]
    entries = [d['entry'] for d in docs if 'entry' in d]
    expected = sorted('tree\\' + p.replace('/', '\\') for p in files)
    got = [e['path'] for e in entries]
    if r.returncode != 0 or got != sorted(got) or sorted(got) != expected:
        failures.append(f'status {r.returncode}, paths {got}, expected {expected}; stderr {r.stderr[:300]!r}')
    for e in entries:
        if e['status'] != 'opened':
            failures.append(f'{e["path"]}: {e["status"]} {e.get("error")}')
    by_path = {e['path']: e for e in entries}
    leaf = by_path.get('tree\\证书\\客户乙\\sm2-leaf.pem', {}).get('certificates', [{}])[0]
    if (leaf.get('issuerCertificate') or {}).get('path') != 'tree\\证书\\根\\sm2-chain.pem' or leaf.get('signature') != 'valid':
        failures.append(f'the leaf\'s issuer: {leaf}')
    far = by_path.get(long_path, {}).get('certificates', [{}])[0]
    if (far.get('keys') or {}).get('count') != 1 or far['keys']['first'][0]['path'] != 'tree\\证书\\客户甲\\890000001.sm2':
        failures.append(f'the certificate at the long path is not paired with the container\'s key: {far}')
    summary = docs[-1].get('summary', {}) if docs else {}
    if summary.get('entries') != len(files) or summary.get('opened') != len(files):
        failures.append(f'summary {summary}')
    # The text form: the table's Chinese paths, the long one among them.
    text = subprocess.run([wine, exe, 'scan', 'tree', '--recursive', '--at', '2030-01-01'], cwd=top,
                          capture_output=True, env=env, timeout=300).stdout.decode('utf-8', 'replace')
    if long_path not in text or 'tree\\证书\\客户甲\\890000001.sm2' not in text or f'共 {len(files)} 个文件' not in text:
        failures.append(f'the text form: {text[:600]!r}')
finally:
    shutil.rmtree(top, ignore_errors=True)

for f in failures:
    print(f)
print(f'{len(files)} files, the longest path {len(long_path) + len(top) + 1} characters; {len(failures)} failures')
sys.exit(1 if failures else 0)
