#!/usr/bin/env python3
"""Times whole processes side by side: each command runs in turn, round after
round, so that a busy machine slows them alike. Prints, per command, the
median wall time and the median CPU time (user + system, which a busy
machine disturbs less), with the ratios to the first command. Peak memory
is not measured here: `/usr/bin/time -f %M COMMAND` prints a run's peak
resident size in KiB, as bench/run-all's part 1 takes it. Every run must end
with the exit status it ended with the first time, so that a failing command
does not pass for a fast one.

    bench/whole_process.py [-n ROUNDS] [--warm-up N] COMMAND [COMMAND ...]

Each COMMAND is one shell-quoted string, for example
    "midicsv song.mid" "build-bench/bin/sonquill song.mid OUTPUT:/tmp/song.tnf"
"""
import argparse
import os
import shlex
import statistics
import sys
import time


def run(argv, env=None):
    # posix_spawn starts the child without a copy of this interpreter, whose
    # pages would otherwise count in the child's peak. The environment goes
    # straight to the child: an `env` program in front would count its own
    # start-up in the child's time.
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ if env is None else env,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(null)
    return os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime


def measure(commands, rounds=20, warm_up=2, env=None):
    """Runs each command (an argv list) in interleaved rounds, in `env` (a
    dict; this process's environment when None); returns, per command,
    (exit status, median wall s, median CPU s)."""
    expected = []
    for argv in commands:
        for _ in range(warm_up):
            run(argv, env)
        expected.append(run(argv, env)[0])

    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    for _ in range(rounds):
        for i, argv in enumerate(commands):
            status, wall, cpu = run(argv, env)
            if status != expected[i]:
                sys.exit(f"exit status {status} instead of {expected[i]}: {shlex.join(argv)}")
            walls[i].append(wall)
            cpus[i].append(cpu)
    return [(expected[i], statistics.median(walls[i]), statistics.median(cpus[i]))
            for i in range(len(commands))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", "--rounds", type=int, default=20)
    parser.add_argument("--warm-up", type=int, default=2)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    results = measure([shlex.split(c) for c in args.commands], args.rounds, args.warm_up)

    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}, {args.rounds} rounds")
    _, base_wall, base_cpu = results[0]
    for c, (status, wall, cpu) in zip(args.commands, results):
        print(f"{wall * 1000:8.1f} ms wall (x{wall / base_wall:5.2f}) {cpu * 1000:8.1f} ms cpu (x{cpu / base_cpu:5.2f})"
              f"  exit {status}  {c}")


if __name__ == "__main__":
    main()
