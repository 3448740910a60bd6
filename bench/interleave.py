#!/usr/bin/env python3
"""Times commands side by side, their runs interleaved: round after round, each command runs once,
the order turning every round, so that a machine that slows down or speeds up meanwhile (other
builds, frequency changes) weighs on every command alike. Prints each command's median, minimum
and maximum wall time and its ratio to the first command's median, and optionally the median peak
resident memory. Reports; never fails on the figures.

  interleave.py [--runs N] [--warmup N] [--prepare CMD] [--memory] [--json FILE] NAME COMMAND ...

--json writes each name's median milliseconds and median peak KiB to FILE for the calling script.

A command with shell syntax (&&, |, >, ;) runs through bash; any other is split into words and
started directly, so that no shell's start is counted. --prepare runs before every timed run, untimed.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time

SHELL_SYNTAX = ("&&", "||", "|", ">", "<", ";", "$")


def argv_of(command):
    if any(token in command for token in SHELL_SYNTAX):
        return ["bash", "-c", command]
    return shlex.split(command)


def run_once(command, prepare):
    if prepare:
        subprocess.run(prepare, shell=True, check=False)
    start = time.perf_counter()
    process = subprocess.Popen(argv_of(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return elapsed * 1000.0, usage.ru_maxrss, process.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--prepare", default="")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--json", default="")
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("NAME COMMAND pairs expected")
    names = args.pairs[0::2]
    commands = args.pairs[1::2]
    times = {name: [] for name in names}
    peaks = {name: [] for name in names}
    for _ in range(args.warmup):
        for command in commands:
            run_once(command, args.prepare)
    order = list(range(len(names)))
    for round_ in range(args.runs):
        for i in (order if round_ % 2 == 0 else order[::-1]):
            ms, kib, code = run_once(commands[i], args.prepare)
            if code != 0:
                print(f"!! {names[i]}: exit code {code}", file=sys.stderr)
            times[names[i]].append(ms)
            peaks[names[i]].append(kib)
    reference = statistics.median(times[names[0]])
    width = max(len(name) for name in names)
    for name in names:
        t = times[name]
        line = (f"{name:<{width}}  median {statistics.median(t):8.1f} ms  min {min(t):8.1f}  max {max(t):8.1f}"
                f"  = {statistics.median(t) / reference:.2f}x {names[0]}")
        if args.memory:
            line += f"  peak {int(statistics.median(peaks[name])):,} KiB"
        print(line)
    print(f"({args.runs} interleaved runs each, after {args.warmup} warm-up rounds)")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({name: {"median_ms": statistics.median(times[name]),
                              "median_peak_kib": statistics.median(peaks[name])} for name in names}, f)


if __name__ == "__main__":
    main()
