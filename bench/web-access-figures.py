#!/usr/bin/env python3
"""Figures of who gets through to the web console, for builds side by side in one run (each
build's console host with a password, on a sink that plays nothing):
  refusals   of 100 requests with a form of 100 KB, sent in pieces of 4 KB 1 ms apart as over a
             network, how many clients read the 413 (the others meet a reset)
  crowded    of 20 requests of a normal client among 100 slow connections from 100 addresses,
             how many are answered
  guessed    after 35 wrong passwords from 7 addresses, the seconds until the right password
             from an eighth gets in, honouring Retry-After (given up after 20 s)
  close      the seconds a connection stays open after an answer to `Connection: close`
             (given up after 10 s)
Usage: bench/web-access-figures.py BUILD_DIR [BUILD_DIR...]   (e.g. /work/main/build build)"""
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

PASSWORD = "richtig Pferd Batterie"


class Host:
    def __init__(self, build, folder):
        self.home = os.path.join(folder, "home")
        settings = os.path.join(self.home, ".config", "Sonavell")
        os.makedirs(settings)
        env = dict(os.environ, HOME=self.home, SONAVELL_AUDIO_SINK="fakesink sync=true")
        for name in ("XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "DISPLAY"):
            env.pop(name, None)
        program = os.path.join(build, "console-host")
        subprocess.run([program, "--set-web-password"], env=env, input=(PASSWORD + "\n").encode(), check=True,
                       capture_output=True, timeout=60)
        with open(os.path.join(settings, "sonavell.conf"), "w") as out:
            out.write("[web]\nlisten = 127.0.0.1:0\n")
        self.log = open(os.path.join(folder, "host.log"), "w+")
        self.process = subprocess.Popen([program], env=env, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            self.log.seek(0)
            found = re.search(r"web console on http://127\.0\.0\.1:(\d+)/", self.log.read())
            if found:
                self.port = int(found.group(1))
                return
            time.sleep(0.1)
        self.stop()
        raise SystemExit("the console host of %s did not start" % build)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def status_of(answer):
    found = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(found.group(1)) if found else None


def refusals(port):
    read = 0
    head = (b"POST /stop-all HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            b"Content-Length: 100000\r\n\r\n")
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
                connection.sendall(head)
                for _ in range(25):
                    time.sleep(0.001)
                    connection.sendall(b"a" * 4000)
                answer = b""
                while chunk := connection.recv(65536):
                    answer += chunk
            read += status_of(answer) == 413
        except OSError:
            pass
    return "%d of 100" % read


def get(port, path, source="127.0.0.1", headers=None, body=None, method="GET"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10, source_address=(source, 0))
    try:
        connection.request(method, path, body=body, headers=headers or {})
        answer = connection.getresponse()
        answer.text = answer.read().decode("utf-8", "replace")
        return answer
    finally:
        connection.close()


def crowded(port):
    slow = []
    try:
        for i in range(100):
            connection = socket.socket()
            connection.bind(("127.0.0.%d" % (2 + i), 0))
            connection.connect(("127.0.0.1", port))
            connection.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            slow.append(connection)
        answered = 0
        for _ in range(20):
            try:
                answered += get(port, "/login").status == 200
            except OSError:
                pass
        return "%d of 20" % answered
    finally:
        for connection in slow:
            connection.close()


def login(port, source, password):
    page = get(port, "/login", source)
    cookie = page.getheader("Set-Cookie").split(";")[0]
    token = re.search(r'name="login" value="([0-9a-f]{64})"', page.text).group(1)
    return get(port, "/login", source, method="POST", body=urllib.parse.urlencode({"login": token, "password": password}),
               headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"})


def guessed(port):
    for address in range(2, 9):
        for attempt in range(5):
            page = login(port, "127.0.0.%d" % address, "guess %d" % attempt)
            if page.status == 429:
                time.sleep(min(5, int(page.getheader("Retry-After"))))
                login(port, "127.0.0.%d" % address, "guess %d" % attempt)
    started = time.monotonic()
    while time.monotonic() - started < 20:
        page = login(port, "127.0.0.200", PASSWORD)
        if page.status == 303:
            return "%.1f s" % (time.monotonic() - started)
        time.sleep(min(5, int(page.getheader("Retry-After") or 1)))
    return "not within 20 s"


def close(port):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(b"GET /assets/console.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        started = time.monotonic()
        try:
            while connection.recv(65536):
                pass
        except socket.timeout:
            return "held over 10 s"
        return "%.2f s" % (time.monotonic() - started)


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:]] or [os.path.join(os.path.dirname(__file__), "..", "build")]
    folder = tempfile.mkdtemp(prefix="sonavell-web-access-")
    figures = ("refusals", refusals), ("crowded", crowded), ("guessed", guessed), ("close", close)
    hosts = []
    try:
        for i, build in enumerate(builds):
            hosts.append(Host(build, os.path.join(folder, str(i))))
        print("%-10s " % "" + " ".join("%-22s" % b[-22:] for b in builds))
        for name, measure in figures:
            print("%-10s " % name + " ".join("%-22s" % measure(host.port) for host in hosts), flush=True)
    finally:
        for host in hosts:
            host.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
