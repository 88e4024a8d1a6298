#!/usr/bin/env python3
"""Measures how the running reader stands up to a hostile client of its single-instance
channel (the figures in SECURITY.md). Starts build/ui/pestrel offscreen with a private
runtime folder, then for 10 s each: connects in a loop sending "raise", junk lines, or a
whole flood of lines on each connection; then holds 1 064 connections open. Prints the
reader's processor use (from /proc/PID/stat), its open descriptors, and the exit code and
time of a second start after each. Usage: python3 tests/ui/channel_flood.py [BUILD_DIR]"""
import os
import socket
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build")
PROGRAM = os.path.join(BUILD, "ui/pestrel")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def main():
    runtime = tempfile.mkdtemp()
    os.chmod(runtime, 0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=tempfile.mkdtemp())
    reader = subprocess.Popen([PROGRAM], env=env, stderr=subprocess.DEVNULL)
    path = os.path.join(runtime, "pestrel/socket")
    while not os.path.exists(path):
        time.sleep(0.05)
    time.sleep(0.5)

    def second_start():
        start = time.time()
        code = subprocess.run([PROGRAM], env=env, capture_output=True).returncode
        return f"exit {code} after {round((time.time() - start) * 1000)} ms"

    requests = {"raise": b"raise\n", "junk": b"x" * 64 + b"\n" + b"junk\n" * 1000,
                "many_raises_per_connection": b"raise\n" * 100000}
    print("reader descriptors at rest:", descriptors(reader.pid))
    for name, request in requests.items():
        used, start, connections = cpu_seconds(reader.pid), time.time(), 0
        while time.time() - start < 10:
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                client.connect(path)
                client.sendall(request)
                client.recv(8)
            except OSError:
                pass
            client.close()
            connections += 1
        share = 100 * (cpu_seconds(reader.pid) - used) / (time.time() - start)
        print(f"flood '{name}': {connections} connections in 10 s, reader processor use "
              f"{share:.0f} %; second start: {second_start()}")
    held = []
    for _ in range(1064):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.connect(path)
        held.append(client)
    time.sleep(0.3)
    print(f"{len(held)} connections held: reader descriptors {descriptors(reader.pid)}; "
          f"second start: {second_start()}")
    for client in held:
        client.close()
    reader.kill()
    reader.wait()


if __name__ == "__main__":
    main()
