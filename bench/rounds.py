#!/usr/bin/env python3
# Runs commands in interleaved rounds: each round runs every command once, the order rotating,
# so a load that drifts while the benchmark runs weighs on every command alike. Writes the wall
# and CPU (user + system) seconds of every run to a JSON file: {"wall": {name: [...]}, "cpu": ...}.
#   rounds.py ROUNDS OUT.json NAME COMMAND [NAME COMMAND ...]
import json, os, shlex, sys, time

rounds, out = int(sys.argv[1]), sys.argv[2]
names, commands = sys.argv[3::2], dict(zip(sys.argv[3::2], sys.argv[4::2]))
wall = {n: [] for n in names}
cpu = {n: [] for n in names}
for r in range(rounds):
    for n in names[r % len(names):] + names[:r % len(names)]:
        start = time.monotonic()
        child = os.spawnvp(os.P_NOWAIT, shlex.split(commands[n])[0], shlex.split(commands[n]))
        _, status, usage = os.wait4(child, 0)
        if status != 0:
            sys.exit(f"{n} failed")
        wall[n].append(time.monotonic() - start)
        cpu[n].append(usage.ru_utime + usage.ru_stime)
    print(f"round {r + 1}: " + ", ".join(f"{n} {wall[n][-1]:.2f} s" for n in names), flush=True)
json.dump({"wall": wall, "cpu": cpu}, open(out, "w"), indent=1)
