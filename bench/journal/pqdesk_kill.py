#!/usr/bin/python3
"""Polls a kill -9 of pqdesk loses from its journal, at a patrol's full pace.

The main window (driven by pqdesk_screenshots, offscreen) patrols pqsim on a
virtual port at delay 0 and is killed with SIGKILL at a random moment. pqsim
then says how many requests it answered; less the patrol's lock and page
check, each was a poll the window read. The journal's polls are counted
afterwards. The promise: at most the poll in flight is missing.

    bench/journal/pqdesk_kill.py BUILD_DIR [TRIES]
"""
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def journal_polls(path):
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        n = db.execute("SELECT count(*) FROM polls WHERE run=(SELECT max(id) FROM runs)").fetchone()[0]
        db.close()
        return n
    except sqlite3.Error:
        return 0


def one_try(build, work, rng):
    env = dict(os.environ, XDG_DATA_HOME=f"{work}/data", XDG_RUNTIME_DIR=f"{work}/run",
               QT_QPA_PLATFORM="offscreen")
    os.makedirs(f"{work}/data/pqdesk/ports", exist_ok=True)
    os.makedirs(f"{work}/run", mode=0o700, exist_ok=True)
    port = f"{work}/data/pqdesk/ports/COM9"
    journal = f"{work}/data/pqdesk/journal.sqlite"
    sim = subprocess.Popen([f"{build}/bin/pqsim", "--pty", "--link", port, "--tally"],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for _ in range(100):
        if os.path.exists(port):
            break
        time.sleep(0.05)
    subprocess.run([f"{build}/bin/pqdesk_select_port", f"{work}/para.vts", "COM9"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    desk = subprocess.Popen([f"{build}/bin/pqdesk_screenshots", "--settings", f"{work}/para.vts",
                             "--out", f"{work}/out", "--patrol-ms", "600000"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while journal_polls(journal) < 200 and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(rng.uniform(0.0, 1.5))
    desk.send_signal(signal.SIGKILL)
    desk.wait()
    sim.send_signal(signal.SIGTERM)
    _, err = sim.communicate(timeout=30)
    answered = next(int(line.split()[-1]) for line in err.splitlines()
                    if line.startswith("injected requests"))
    read = answered - 2  # the patrol's lock and page check
    kept = journal_polls(journal)
    return read, kept


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
    tries = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(1)
    lost = []
    for t in range(tries):
        with tempfile.TemporaryDirectory() as work:
            read, kept = one_try(build, work, rng)
        lost.append(read - kept)
        print(f"try {t + 1}: polls read {read}, in the journal {kept}, lost {read - kept}", flush=True)
    print(f"{tries} kills at delay 0: polls lost at most {max(lost)}, "
          f"{sum(1 for n in lost if n == 0)} with none, {sum(1 for n in lost if n == 1)} with one")
    return 0 if max(lost) <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
