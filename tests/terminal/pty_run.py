"""Running a program on a pseudo-terminal, answering what it asks."""
import os, pty, select, time


def run_on_pty(argv, cwd, replies=(), timeout=30.0):
    """(exit status, everything the terminal showed) of `argv` run on a
    pseudo-terminal in `cwd`. `replies` are pairs (text shown, text typed):
    each is typed once, after a short pause, when its text first shows. A run
    still going after `timeout` seconds is killed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execv(argv[0], argv)
    shown = b''
    pending = [(cue.encode(), typed.encode()) for cue, typed in replies]
    deadline = time.time() + timeout
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        for reply in [r for r in pending if r[0] in shown]:
            time.sleep(0.3)
            os.write(fd, reply[1])
            pending.remove(reply)
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), shown.decode('utf-8', 'replace')


def run_steps_on_pty(argv, cwd, steps, timeout=30.0, env=None):
    """(exit status, everything the terminal showed) of `argv` run on a
    pseudo-terminal in `cwd`, as a conversation: `steps` are pairs (text
    shown, text typed) taken in order, each typed after a short pause once
    its text shows after what the step before it saw. A run still going
    after `timeout` seconds is killed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, env if env is not None else os.environ)
    shown = b''
    seen = 0  # where the next step's text is looked for
    pending = [(cue.encode(), typed.encode()) for cue, typed in steps]
    deadline = time.time() + timeout
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        while pending:
            at = shown.find(pending[0][0], seen)
            if at < 0:
                break
            time.sleep(0.3)
            os.write(fd, pending[0][1])
            seen = at + len(pending[0][0])
            pending.pop(0)
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), shown.decode('utf-8', 'replace')
