#!/usr/bin/env python3
"""Times command pairs and scaling series, and writes the results as Markdown.

Reads a plan of lines on standard input:
  pair|NAME|KIND|RUNS|TAVRIK COMMAND|OPENSSL COMMAND     KIND is parse or kdf
  self|NAME|RUNS|COMMAND|BASELINE COMMAND[|KIND]  two runs of tavrik: -o json against
                                              the text, or this build against 1.0.0;
                                              KIND names another target than "self"
  scale|SERIES|RUNS|BYTES|LABEL|TAVRIK COMMAND
  limit|NAME|RUNS|ESTIMATE|TAVRIK COMMAND    a key derivation at or past a limit
  start|NAME|RUNS|COMMAND                     a process that does next to nothing:
                                              the floor under every figure
  folder|NAME|RUNS|FILES|MIN RATE|TAVRIK COMMAND|BASELINE|MIN SPEEDUP
                                              scan over a folder of FILES files:
                                              files per second at least MIN RATE,
                                              and when BASELINE is not "-" (run
                                              once, no warm-up: it takes minutes)
                                              at least MIN SPEEDUP times faster
Each command runs through bench/launch.c (no shell), after one warm-up run;
the two commands of a pair take turns run by run. Wall time is the median,
peak memory the largest resident set over the runs. Prints the tables and
writes them to the Markdown file named by the first argument.
"""
import json
import os
import platform
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

TARGET = {"parse": 0.5, "kdf": 1.05, "self": 1.05,
          # The SM2 commands: at most 0.6 of openssl pkeyutl doing the same;
          # a stream within 10 % of openssl dgst; auto within 1.2x of the
          # layout given.
          "sm2": 0.6, "stream": 1.10, "layout": 1.2}
LAUNCH = os.environ.get("BENCH_LAUNCH", "launch")


def run_once(args, any_status=False):
    """(wall milliseconds, peak KiB) of one run of the command."""
    r = subprocess.run([LAUNCH] + args, capture_output=True, text=True)
    if r.returncode != 0 and not any_status:
        raise RuntimeError("command failed: " + " ".join(args))
    us, kib = r.stdout.split()
    return int(us) / 1000, int(kib)


def measure(commands, runs):
    """Median wall ms and peak KiB of each command. The commands take turns,
    run by run, so that a slow spell of the machine falls on all of them."""
    argv = [shlex.split(c) for c in commands]
    for args in argv:
        run_once(args)  # warm-up
    times = [[] for _ in argv]
    peaks = [0 for _ in argv]
    for _ in range(runs):
        for i, args in enumerate(argv):
            ms, kib = run_once(args)
            times[i].append(ms)
            peaks[i] = max(peaks[i], kib)
    return [(statistics.median(t), p) for t, p in zip(times, peaks)]


def machine():
    cpu = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    ssl = subprocess.run(["openssl", "version"], capture_output=True, text=True).stdout.strip()
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}; {ssl}"


def main():
    out_path = sys.argv[1]
    pairs, selves, scales, limits, starts, folders = [], [], {}, [], [], []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        f = line.split("|")
        if f[0] == "pair":
            pairs.append(f[1:])
        elif f[0] == "self":
            selves.append(f[1:])
        elif f[0] == "scale":
            scales.setdefault(f[1], []).append(f[2:])
        elif f[0] == "limit":
            limits.append(f[1:])
        elif f[0] == "start":
            starts.append(f[1:])
        elif f[0] == "folder":
            folders.append(f[1:])

    md = ["# Benchmarks", "",
          f"Made by `bench/run` on {time.strftime('%Y-%m-%d')}: {machine()}.", "",
          "Wall time is the median over the runs shown (fork to exit, no shell, one warm-up run; the two",
          "commands of a pair take turns); peak memory is the largest resident set over those runs.",
          "Targets: a parse-bound command at most half of",
          "OpenSSL's median, a KDF-bound one within 5 %, and peak memory no larger than OpenSSL's;",
          "the SM2 commands (kind sm2) at most 0.6 of `openssl pkeyutl`, a 1 GiB stream within 10 %",
          "of `openssl dgst`.", "",
          "| command | kind | runs | tavrik ms | openssl ms | ratio | tavrik MiB | openssl MiB | target |",
          "|---|---|---|---|---|---|---|---|---|"]
    print(f"{'command':24} {'tavrik ms':>10} {'openssl ms':>11} {'ratio':>7} {'tavrik MiB':>11} {'openssl MiB':>12}  target")
    commands = []
    for name, kind, runs, ours, theirs in pairs:
        (a, ka), (b, kb) = measure([ours, theirs], int(runs))
        ma, mb = ka / 1024, kb / 1024
        ok = a / b <= TARGET[kind] and ma <= mb
        verdict = "met" if ok else "MISSED"
        print(f"{name:24} {a:10.2f} {b:11.2f} {a / b:7.3f} {ma:11.1f} {mb:12.1f}  {verdict}")
        md.append(f"| {name} | {kind} | {runs} | {a:.2f} | {b:.2f} | {a / b:.3f} | {ma:.1f} | {mb:.1f} | {verdict} |")
        commands.append(f"- {name}: `{ours}` against `{theirs}`")
    md += ["", "The commands (`@W` is the scratch folder of generated inputs):", ""] + commands
    if starts:
        md += ["", "## Start-up", "",
               "Starting a process costs the same under every figure above: a program that does",
               "nothing, tavrik printing its usage text (its own start, libcrypto's included), and",
               "openssl printing its version. A parse-bound command whose own work is small next to",
               "this cannot reach half of OpenSSL's time however little work it does; where tavrik",
               "also does more than the OpenSSL command (it checks each private key's public point,",
               "and cert-verify checks every signature up to the root), that work shows as well.", "",
               "| process | runs | ms |", "|---|---|---|"]
        print()
        for name, runs, command in starts:
            ((ms, _),) = measure([command], int(runs))
            print(f"{name:40} {ms:10.2f}")
            md.append(f"| `{name}` | {runs} | {ms:.2f} |")
    if selves:
        md += ["", "## Against its own baseline", "",
               "The same job two ways: `-o json` against the text form of the same command (target: at most",
               "5 % more), and this build's text form against tavrik 1.0.0 built from the tag `v1.0.0`",
               "(target: no slower, within 5 % of noise); `sm2-decrypt --layout auto` against the layout",
               "given (target: at most 1.2 times).", "",
               "| command | runs | ms | baseline ms | ratio | target |", "|---|---|---|---|---|---|"]
        print()
        for name, runs, ours, base, *kind in selves:
            (a, _), (b, _) = measure([ours, base], int(runs))
            verdict = "met" if a / b <= TARGET[kind[0] if kind else "self"] else "MISSED"
            print(f"{name:40} {a:10.2f} {b:11.2f} {a / b:7.3f}  {verdict}")
            md.append(f"| {name} | {runs} | {a:.2f} | {b:.2f} | {a / b:.3f} | {verdict} |")
            md.append(f"|  | | `{ours}` | `{base}` | | |")

    md += ["", "## Scaling", "",
           "Each series grows one dimension of the input; time per MiB is the median minus the",
           "median of the smallest input of the series, over the growth in size, so a linear",
           "reader shows a flat column.", "",
           "| series | input | MiB | ms | ms per MiB beyond the first |", "|---|---|---|---|---|"]
    print()
    for series, rows in scales.items():
        base_ms = base_mib = None
        for runs, size, label, command in rows:
            mib = int(size) / (1024 * 1024)
            ((ms, _),) = measure([command], int(runs))
            if base_ms is None:
                base_ms, base_mib, per = ms, mib, "-"
            else:
                per = f"{(ms - base_ms) / (mib - base_mib):.2f}"
            print(f"{series:10} {label:28} {mib:8.3f} MiB {ms:9.2f} ms  {per} ms/MiB")
            md.append(f"| {series} | {label} | {mib:.3f} | {ms:.2f} | {per} |")
    if limits:
        md += ["", "## Key derivation at the limits", "",
               "Encrypted key files made by `bench/make_kdf_inputs.py` that ask for as much work as the",
               "limits allow, and some that ask for more; none opens (no password fits), so each run is",
               "its key derivation and the failed decryption after it. The estimate is the tool's own",
               "(`src/keys/kdf_limits.h`), against the limit of 12 s; refused files stop before any",
               "derivation. Wall time and peak memory are the largest over the runs.", "",
               "| file | runs | estimate | tavrik ms | tavrik MiB |", "|---|---|---|---|---|"]
        print()
        for name, runs, estimate, command in limits:
            worst_ms = worst_kib = 0
            for _ in range(int(runs)):
                ms, kib = run_once(shlex.split(command), any_status=True)
                worst_ms, worst_kib = max(worst_ms, ms), max(worst_kib, kib)
            print(f"{name:64} {estimate:28} {worst_ms:10.1f} ms {worst_kib / 1024:8.1f} MiB")
            md.append(f"| {name} | {runs} | {estimate} | {worst_ms:.1f} | {worst_kib / 1024:.1f} |")
    if folders:
        md += folder_rows(folders)
    with open(out_path, "w") as f:
        text = "\n".join(md).replace(os.environ.get("BENCH_WORK", "\0"), "@W")
        f.write(text.replace(os.environ.get("BENCH_TOP", "\0") + "/", "") + "\n")


def folder_rows(folders):
    """scan over folders of many files: the rate, the peak memory, and the
    speed against a shell loop that starts openssl once a file."""
    md = ["", "## scan over a folder", "",
          "`tavrik scan` over a folder of certificates (`bench/make_scan_inputs.sh`: certificates that one SM2",
          "CA issued, and with its certificate beside them, so that each signature is checked), against a",
          "shell loop of `openssl x509 -noout -subject -enddate` over the same files, which starts a",
          "process for each and reads neither keys nor containers. `taskset -c 0,1` runs the scan on two",
          "cores (a worker per core of the affinity). Targets: at least 50 times faster than the loop, and",
          "5,000 certificates per second on two cores. The loop runs once (it takes minutes), after the",
          "scan's runs have brought the files into the page cache.", "",
          "| run | files | runs | ms | files per s | peak MiB | loop ms | times faster | target |",
          "|---|---|---|---|---|---|---|---|---|"]
    commands = []
    print()
    for name, runs, files, min_rate, command, baseline, min_speedup in folders:
        ((ms, kib),) = measure([command], int(runs))
        rate = int(files) / (ms / 1000)
        ok = rate >= float(min_rate)
        loop_ms = speedup = "-"
        if baseline != "-":
            base_ms, _ = run_once(shlex.split(baseline))
            loop_ms, speedup = f"{base_ms:.0f}", f"{base_ms / ms:.0f}"
            ok = ok and base_ms / ms >= float(min_speedup)
        verdict = "met" if ok else "MISSED"
        print(f"{name:52} {ms:9.1f} ms {rate:10.0f}/s {kib / 1024:7.1f} MiB loop {loop_ms} ms x{speedup}  {verdict}")
        md.append(f"| {name} | {files} | {runs} | {ms:.1f} | {rate:.0f} | {kib / 1024:.1f} | {loop_ms} | {speedup} | {verdict} |")
        commands.append(f"- {name}: `{command}`" + (f" against `{baseline}`" if baseline != "-" else ""))
    return md + ["", "The commands:", ""] + commands


if __name__ == "__main__":
    main()
