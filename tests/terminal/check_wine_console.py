#!/usr/bin/python3
"""Runs tavrik.exe under Wine on a pseudo-terminal, which Wine gives the
program as a console of its own (as Explorer does for a double click or a
dropped file):
- a file's path as the only argument: the file is shown (`show`), then the
  program waits for a key;
- a binary export to the console: refused with one line before anything is
  written;
- a PKCS#12 file without -p: the password is asked on the console, without
  echo.

Usage: check_wine_console.py WINE TAVRIK_EXE SOURCE_DIR"""
import sys

from pty_run import run_on_pty

wine, exe, root = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def run_on_console(args, typed=None):
    """(exit status, what the console showed). `typed` answers the password
    prompt; a key is pressed when the program says it waits for one. Wine's
    console draws a trailing space as a cursor movement, so the prompt is
    looked for without it."""
    replies = [('请输入密码:', typed + '\r')] if typed is not None else []
    return run_on_pty([wine, exe] + args, root, replies + [('按任意键关闭窗口', 'x')], timeout=60.0)


status, shown = run_on_console(['cert/890000001.sm2'])
if status != 0 or '识别为: CFCA SM2 容器 (.sm2)' not in shown or '解析完成' not in shown or '按任意键关闭窗口' not in shown:
    failures.append(f'a dropped file: status {status}, shown {shown[:300]!r}')

status, shown = run_on_console(['export', '-f', 'cert/890000001.sm2', '--to', 'pkcs8-der'])
if status != 1 or '错误: --to pkcs8-der 输出二进制数据，不能写到终端' not in shown or '0\x81' in shown:
    failures.append(f'binary output to the console: status {status}, shown {shown[:300]!r}')

status, shown = run_on_console(['pfx-info', '-f', 'cert/890000001.p12'], typed='739058')
if status != 0 or '请输入密码:' not in shown or '完整性校验 (MAC): HMAC-SHA256' not in shown or '739058' in shown:
    failures.append(f'the password asked on the console: status {status}, shown {shown[:300]!r}')

for f in failures:
    print(f)
print(f'{len(failures)} failures')
sys.exit(1 if failures else 0)
