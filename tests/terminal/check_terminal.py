#!/usr/bin/python3
"""Runs tavrik on a pseudo-terminal, as a user at a Linux terminal would:
- a PKCS#12 file without -p: the prompt goes to the terminal, the typed
  password is not echoed, and the file opens;
- a container whose default password is wrong: asked once, and the empty
  password typed opens it;
- a binary export with standard output on the terminal: refused with one line
  before anything is written (keygen's and csr's too); the SM2 commands'
  --raw likewise, before the key is read (no password is asked);
- Ctrl-D at the prompt: the error says no password was typed (not that there
  is no terminal);
- Ctrl-Z at the prompt, then fg in an interactive bash: the prompt shows anew
  and the password typed after it is still not echoed;
- scan of a folder that takes longer than a second (a key sealed with ten
  million PBKDF2 iterations): its progress line on the terminal while it
  runs, cleared before the table.

Usage: check_terminal.py TAVRIK SOURCE_DIR"""
import os, shutil, sys, tempfile

from pty_run import run_on_pty, run_steps_on_pty

tool, root = sys.argv[1], sys.argv[2]
failures = []


def run_on_terminal(args, typed=None):
    """(exit status, what the terminal showed); `typed` answers the prompt."""
    replies = [('请输入密码: ', typed + '\n')] if typed is not None else []
    return run_on_pty([tool] + args, root, replies)


status, shown = run_on_terminal(['pfx-info', '-f', 'cert/890000001.p12'], typed='739058')
if status != 0 or '请输入密码: ' not in shown or '完整性校验 (MAC): HMAC-SHA256' not in shown:
    failures.append(f'pfx-info asked for its password: status {status}, shown {shown[:300]!r}')
if '739058' in shown:
    failures.append('the typed password was echoed')

status, shown = run_on_terminal(['show', '-f', 'tests/fixtures/sm2/empty-password.sm2'], typed='')
if status != 0 or shown.count('请输入密码: ') != 1 or '识别为: CFCA SM2 容器 (.sm2)' not in shown:
    failures.append(f'show asked once for a container\'s password: status {status}, shown {shown[:300]!r}')

status, shown = run_on_terminal(['pfx-info', '-f', 'cert/890000001.p12'], typed='wrong')
if status != 1 or shown.count('请输入密码: ') != 1 or 'mac verification failed: wrong password' not in shown:
    failures.append(f'a wrong typed password: status {status}, shown {shown[:300]!r}')

status, shown = run_on_terminal(['export', '-f', 'cert/890000001.sm2', '--to', 'pkcs8-der'])
expected = '错误: --to pkcs8-der 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 输出文件\r\n'
if status != 1 or shown != expected:
    failures.append(f'binary output to a terminal: status {status}, shown {shown!r}')
status, shown = run_on_terminal(['export', '-f', 'cert/890000001.sm2', '--to', 'pkcs8'])
if status != 0 or not shown.startswith('-----BEGIN PRIVATE KEY-----'):
    failures.append(f'PEM output to a terminal: status {status}')

# keygen and csr refuse their binary forms alike, before a key is made or used.
for args, word in ((['keygen', '--to', 'pkcs8-der'], '--to pkcs8-der'),
                   (['csr', '-f', 'cert/890000001.sm2', '--subject', 'CN=a', '--der'], '--der')):
    status, shown = run_on_terminal(args)
    if status != 1 or not shown.startswith(f'错误: {word} 输出二进制数据，不能写到终端'):
        failures.append(f'{args[0]}: binary output to a terminal: status {status}, shown {shown!r}')
# The SM2 commands' --raw: refused on a terminal, before the key is read; the
# report instead goes to it.
raw_refused = '错误: --raw 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 输出文件 (或去掉 --raw 看十六进制和 base64)\r\n'
for args in (['sm2-sign', '-f', 'cert/890000001.sm2', '--data', 'x', '--raw'],
             ['sm2-decrypt', '-f', 'cert/890000001.p12', '--cipher', '00', '--raw']):
    status, shown = run_on_terminal(args)
    if status != 1 or shown != raw_refused:
        failures.append(f'{args[0]} --raw to a terminal: status {status}, shown {shown!r}')
status, shown = run_on_terminal(['sm2-sign', '-f', 'cert/890000001.sm2', '--data', 'x'])
if status != 0 or '签名 (Base64): ' not in shown:
    failures.append(f'sm2-sign\'s report to a terminal: status {status}, shown {shown[:200]!r}')

status, shown = run_on_terminal(['pfx-info', '-f', 'cert/890000001.p12'], typed='\x04')
if status != 1 or '未输入密码' not in shown or '标准输入不是终端' in shown:
    failures.append(f'Ctrl-D at the prompt: status {status}, shown {shown[-300:]!r}')

# Stopped at the prompt and resumed by a shell with job control, which turns
# echo back on while it has the terminal.
bash = shutil.which('bash')
if bash is None:
    failures.append('no bash for the Ctrl-Z check')
else:
    prompt = 'tavrik-check$ '
    command = f'{os.path.abspath(tool)} pfx-info -f cert/890000001.p12'
    # No history file: the shell writes nothing anywhere.
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'PS1': prompt, 'TERM': 'dumb', 'HISTFILE': '/dev/null',
           'HOME': tempfile.gettempdir()}
    status, shown = run_steps_on_pty(
        [bash, '--norc', '--noprofile', '-i'], root,
        [(prompt, command + '\n'), ('请输入密码: ', '\x1a'), (prompt, 'fg\n'), (command + '\r\n', '739058\n'),
         ('完整性校验 (MAC): HMAC-SHA256', ''), (prompt, 'exit\n')], env=env)
    if '739058' in shown or '完整性校验 (MAC): HMAC-SHA256' not in shown or shown.count('请输入密码: ') != 2:
        failures.append(f'a password typed after Ctrl-Z and fg: shown {shown[-600:]!r}')



def der(tag, body):
    n = len(body)
    length = bytes([n]) if n < 128 else bytes([0x81, n]) if n < 256 else bytes([0x82, n >> 8, n & 0xff])
    return bytes([tag]) + length + body


def oid(dotted):
    parts = [int(p) for p in dotted.split('.')]
    body = bytes([parts[0] * 40 + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7f]
        while p > 0x7f:
            p >>= 7
            chunk.insert(0, 0x80 | (p & 0x7f))
        body += bytes(chunk)
    return der(0x06, body)


def slow_sealed_key():
    """An encrypted PKCS#8 key whose PBKDF2-HMAC-SHA256 runs ten million
    iterations (seconds of derivation, within the per-file limit); its
    ciphertext opens with no password."""
    count = (10_000_000).to_bytes(4, 'big')
    pbkdf2 = der(0x30, oid('1.2.840.113549.1.5.12') + der(0x30, der(0x04, b'saltsalt') + der(0x02, count) +
                                                           der(0x30, oid('1.2.840.113549.2.9') + b'\x05\x00')))
    aes = der(0x30, oid('2.16.840.1.101.3.4.1.42') + der(0x04, bytes(16)))
    pbes2 = der(0x30, oid('1.2.840.113549.1.5.13') + der(0x30, pbkdf2 + aes))
    return der(0x30, pbes2 + der(0x04, bytes(range(32))))


folder = tempfile.mkdtemp(prefix='tavrik-terminal-scan-')
try:
    with open(os.path.join(folder, 'slow.der'), 'wb') as f:
        f.write(slow_sealed_key())
    status, shown = run_on_pty([os.path.abspath(tool), 'scan', folder, '-p', 'x'], root, timeout=120.0)
    progress = shown.rfind('正在扫描: 已读 ')
    table = shown.find('文件 ')
    cleared = shown[progress:table] if progress >= 0 else ''
    # The last line drawn, then spaces over it and back to the start of the line.
    if progress < 0 or '/ 1 个文件，每秒' not in cleared or not cleared.rstrip(' \r').endswith('个') or \
            '\r' + ' ' * 20 not in cleared or not cleared.endswith('\r'):
        failures.append(f'scan\'s progress line: status {status}, shown {shown[:400]!r}')
    if table < progress or '汇总: 共 1 个文件' not in shown:
        failures.append(f'scan on a terminal: shown {shown[-400:]!r}')
finally:
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print(f)
print(f'{len(failures)} failures')
sys.exit(1 if failures else 0)
