#!/usr/bin/env python3
"""Times command pairs and scaling series, and writes the results as Markdown.

Reads a plan of lines on standard input:
  pair|NAME|KIND|RUNS|TAVRIK COMMAND|OPENSSL COMMAND     KIND is parse or kdf
  scale|SERIES|RUNS|BYTES|LABEL|TAVRIK COMMAND
Each command is timed with hyperfine (no shell, a warm-up run first); peak
memory is the largest resident set of five further runs. Prints the tables and
writes them to the Markdown file named by the first argument.
"""
import json
import os
import platform
import shlex
import subprocess
import sys
import tempfile
import time

TARGET = {"parse": 0.5, "kdf": 1.05}
PEAK_RSS = os.environ.get("PEAK_RSS", "peak_rss")


def median_ms(command, runs):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(["hyperfine", "-N", "--runs", str(runs), "--warmup", "1",
                        "--export-json", out.name, command],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(open(out.name))["results"][0]["median"] * 1000


def peak_kib(command, runs=5):
    """The largest maximum resident set size over the runs, in KiB."""
    peak = 0
    for _ in range(runs):
        r = subprocess.run([PEAK_RSS] + shlex.split(command), capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("command failed: " + command)
        peak = max(peak, int(r.stdout))
    return peak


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
    pairs, scales = [], {}
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        f = line.split("|")
        if f[0] == "pair":
            pairs.append(f[1:])
        elif f[0] == "scale":
            scales.setdefault(f[1], []).append(f[2:])

    md = ["# Benchmarks", "",
          f"Made by `bench/run` on {time.strftime('%Y-%m-%d')}: {machine()}.", "",
          "Wall time is hyperfine's median over the runs shown (no shell, one warm-up run); peak memory is",
          "the largest resident set over five runs. Targets: a parse-bound command at most half of",
          "OpenSSL's median, a KDF-bound one within 5 %, and peak memory no larger than OpenSSL's.", "",
          "| command | kind | runs | tavrik ms | openssl ms | ratio | tavrik MiB | openssl MiB | target |",
          "|---|---|---|---|---|---|---|---|---|"]
    print(f"{'command':24} {'tavrik ms':>10} {'openssl ms':>11} {'ratio':>7} {'tavrik MiB':>11} {'openssl MiB':>12}  target")
    commands = []
    for name, kind, runs, ours, theirs in pairs:
        a, b = median_ms(ours, int(runs)), median_ms(theirs, int(runs))
        ma, mb = peak_kib(ours) / 1024, peak_kib(theirs) / 1024
        ok = a / b <= TARGET[kind] and ma <= mb
        verdict = "met" if ok else "MISSED"
        print(f"{name:24} {a:10.2f} {b:11.2f} {a / b:7.3f} {ma:11.1f} {mb:12.1f}  {verdict}")
        md.append(f"| {name} | {kind} | {runs} | {a:.2f} | {b:.2f} | {a / b:.3f} | {ma:.1f} | {mb:.1f} | {verdict} |")
        commands.append(f"- {name}: `{ours}` against `{theirs}`")
    md += ["", "The commands (`@W` is the scratch folder of generated inputs):", ""] + commands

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
            ms = median_ms(command, int(runs))
            if base_ms is None:
                base_ms, base_mib, per = ms, mib, "-"
            else:
                per = f"{(ms - base_ms) / (mib - base_mib):.2f}"
            print(f"{series:10} {label:28} {mib:8.3f} MiB {ms:9.2f} ms  {per} ms/MiB")
            md.append(f"| {series} | {label} | {mib:.3f} | {ms:.2f} | {per} |")
    with open(out_path, "w") as f:
        f.write("\n".join(md).replace(os.environ.get("BENCH_WORK", "\0"), "@W") + "\n")


if __name__ == "__main__":
    main()
