#!/usr/bin/env python3
"""Figures of editing the schedule in the web console, at the largest lists (some 11,000
plans of each periodic kind, the daily ones 40 short of full, 12,000 one-time plans, 51,000 holidays), each build's console
host under libfaketime preloaded into it, its clock at 07:59:50, a daily bell at 08:00 that
plays a 20 s tone on a sink that plays nothing (sync=true: at the pace of the clock):
  pages    milliseconds (median and 95th percentile, rounds taken in turn until the bell of
           08:00 has started, 30 at least) of the status page and of the edit pages (a list's
           first and last page, a row's form) and of a plan saved from the edit form (in the
           first 30 rounds); and when
           the status page first showed that bell playing (in the host's clock)
  ready    a plan saved from the edit form at 08:00:59 for 08:01, beside a plan of 08:01 that
           was in the files from the start: the seconds the save took, and when each was first
           shown playing by the status page (polled; in the host's clock)
Builds without the edit pages (a peer) show the status page only.
Usage: bench/web-editing-figures.py BUILD_DIR [PEER_BUILD_DIR]   (e.g. build /work/main/build)"""
import http.client
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import planfiles  # noqa: E402

PASSWORD = "richtig Pferd Batterie"
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
# The daily plans leave room for the plans the figures save: the largest lists are full.
ROOM = 40
SIZES = {"once": 12264, "everyday": 11275, "everyweek": 10866, "everymonth": 11214, "holiday": 51150}


def write_largest(folder, tone):
    def when(i):
        return 10 + (i // 60) % 12, i % 60
    planfiles.write_all(folder, {
        "once": [{"name": "一次 %d" % i, "fireAt": "2035-%02d-%02d %02d:%02d" % (1 + i % 12, 1 + i % 28, *when(i)),
                  "contentPath": tone} for i in range(SIZES["once"])],
        "everyday": [{"name": "早铃", "hour": 8, "minute": 0, "contentPath": tone, "limitValue": 20},
                     {"name": "预设的铃", "hour": 8, "minute": 2, "contentPath": tone, "limitValue": 3}]
        + [{"name": "每天 %d" % i, "hour": when(i)[0], "minute": when(i)[1], "contentPath": tone}
           for i in range(SIZES["everyday"] - 2 - ROOM)],
        "everyweek": [{"name": "每周 %d" % i, "weekdays": [1 + i % 7], "hour": when(i)[0], "minute": when(i)[1],
                       "contentPath": tone} for i in range(SIZES["everyweek"])],
        "everymonth": [{"name": "每月 %d" % i, "dayOfMonth": 1 + i % 31, "hour": when(i)[0], "minute": when(i)[1],
                        "contentPath": tone} for i in range(SIZES["everymonth"])],
        "holiday": [{"name": "假日 %d" % i, "start": "2040-01-01", "end": "2040-01-02"} for i in range(SIZES["holiday"])],
    })


class Host:
    def __init__(self, build, folder, tone):
        self.home = os.path.join(folder, "home")
        self.settings = os.path.join(self.home, ".config", "Sonavell")
        os.makedirs(self.settings)
        write_largest(os.path.join(self.home, "Documents", "Sonavell"), tone)
        env = dict(os.environ, HOME=self.home, TZ="UTC", LANG="C.UTF-8", SONAVELL_AUDIO_SINK="fakesink sync=true")
        for name in ("XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "DISPLAY"):
            env.pop(name, None)
        program = os.path.join(build, "console-host")
        subprocess.run([program, "--set-web-password"], env=env, input=(PASSWORD + "\n").encode(), check=True,
                       capture_output=True, timeout=60)
        with open(os.path.join(self.settings, "sonavell.conf"), "w") as out:
            out.write("[web]\nlisten = 127.0.0.1:0\n")
        self.log = open(os.path.join(folder, "host.log"), "w+")
        self.born = time.monotonic()  # the host's clock reads 07:59:50 then
        self.process = subprocess.Popen([program], stdout=self.log, stderr=self.log, env=dict(
            env, LD_PRELOAD=FAKETIME, FAKETIME="@2024-03-04 07:59:50", FAKETIME_DONT_FAKE_MONOTONIC="1"))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            self.log.seek(0)
            found = re.search(r"web console on http://127\.0\.0\.1:(\d+)/", self.log.read())
            if found:
                self.port = int(found.group(1))
                break
            time.sleep(0.05)
        else:
            self.stop()
            raise SystemExit("the console host of %s did not start" % build)
        self.cookies = {}
        page = self.request("GET", "/login")
        token = re.search(r'name="login" value="([0-9a-f]{64})"', page.text).group(1)
        self.request("POST", "/login", {"login": token, "password": PASSWORD})
        self.csrf = re.search(r'name="csrf" value="([0-9a-f]{64})"', self.request("GET", "/").text).group(1)

    def request(self, method, path, form=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        headers = {"Origin": "http://127.0.0.1:%d" % self.port} if method == "POST" else {}
        if self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % item for item in self.cookies.items())
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form).encode()
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=headers)
        answer = connection.getresponse()
        answer.text = answer.read().decode("utf-8", "replace")
        for header in answer.headers.get_all("Set-Cookie") or []:
            name, _, rest = header.partition("=")
            self.cookies[name] = rest.split(";")[0]
        connection.close()
        return answer

    def timed(self, method, path, form=None):
        start = time.perf_counter()
        answer = self.request(method, path, form)
        return (time.perf_counter() - start) * 1000, answer

    def clock_seconds(self):
        """The host's clock in seconds after midnight."""
        return 7 * 3600 + 59 * 60 + 50 + (time.monotonic() - self.born)

    def can_edit(self):
        return self.request("GET", "/edit").status == 200

    def play_log(self):
        try:
            return open(os.path.join(self.settings, "playLog.txt"), encoding="utf-8").read()
        except FileNotFoundError:
            return ""

    def started(self, name, seconds):
        """When the bell of that name started, by its line's end time less its length."""
        found = re.search(r"(\d{2}:\d{2}):(\d{2})\s+成功完成\s+名称：%s " % re.escape(name), self.play_log())
        if not found:
            return "no line"
        total = int(found.group(2)) - seconds
        return "%s:%02d" % (found.group(1), total) if total >= 0 else "before the minute"

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def plan_form(host, name, hour, minute, tone, limit="3"):
    return {"csrf": host.csrf, "kind": "d", "name": name, "source": "file", "path": tone, "limitBy": "seconds",
            "limit": limit, "hour": str(hour), "minute": str(minute), "start": "2024-03-04", "end": "2024-03-04"}


def figure(values):
    values = sorted(values)
    return "%6.1f %6.1f" % (statistics.median(values), values[int(len(values) * 0.95) - 1])


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:]] or [os.path.abspath("build")]
    folder = tempfile.mkdtemp(prefix="sonavell-edit-figures-")
    tone = os.path.join(folder, "tone.mp3")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", tone + ".wav", "synth", "30", "sine", "440", "vol", "0.3"],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", tone + ".wav", tone], check=True)
    hosts = []
    try:
        for i, build in enumerate(builds):
            hosts.append(Host(build, os.path.join(folder, str(i)), tone))
        print("%-44s %-14s %13s" % ("build", "request", "median p95 ms"))
        cases = {}
        for host in hosts:
            cases[host] = [("GET /", lambda h: h.timed("GET", "/"))]
            if host.can_edit():
                last = (SIZES["everyday"] - 1 - ROOM) // 200
                page = host.request("GET", "/edit?kind=d&page=%d" % last).text
                row, sig = re.findall(r'name="row" value="(\d+)"><input type="hidden" name="sig" value="([0-9a-f]{32})"',
                                      page)[-1]
                counter = iter(range(10**6))
                cases[host] += [
                    ("GET /edit", lambda h: h.timed("GET", "/edit?kind=d")),
                    ("GET /edit last", lambda h, last=last: h.timed("GET", "/edit?kind=d&page=%d" % last)),
                    ("GET /edit/form", lambda h, r=row, s=sig: h.timed("GET", "/edit/form?kind=d&row=%s&sig=%s" % (r, s))),
                    ("POST save", lambda h: h.timed("POST", "/edit/save",
                                                    plan_form(h, "新 %d" % next(counter), 23, 59, tone))),
                ]
        times = {(host, name): [] for host in hosts for name, _ in cases[host]}
        bell = {}  # when each host's status page first showed the bell of 08:00 playing
        rounds = 0
        # Rounds in turn until the bell of 08:00 has started on every host, 30 at least.
        while rounds < 30 or any(host.clock_seconds() < 8 * 3600 + 5 for host in hosts):
            rounds += 1
            for host in hosts:
                for name, case in cases[host]:
                    if name == "POST save" and rounds > 30:
                        continue  # each adds a plan: the list has room for 40
                    elapsed, answer = case(host)
                    assert answer.status in (200, 303), (name, answer.status, answer.text[-600:])
                    times[(host, name)].append(elapsed)
                    if host not in bell and name == "GET /" and "<tr><td>早铃</td><td>已播放" in answer.text:
                        bell[host] = host.clock_seconds() - 8 * 3600
        for host, build in zip(hosts, builds):
            for name, _ in cases[host]:
                print("%-44s %-14s %13s" % (build[-44:], name, figure(times[(host, name)])))
        for host, build in zip(hosts, builds):
            print("%-44s %d rounds; the bell of 08:00 first shown playing at %s" % (
                build[-44:], rounds, ("08:00:00 %+.2f s" % bell[host]) if host in bell else "never"))

        # A plan saved one second before 08:01, long after that minute's bells got ready,
        # beside one that was in the files from the start.
        for host, build in zip(hosts, builds):
            if not host.can_edit():
                continue
            wait = 8 * 3600 + 59 - host.clock_seconds()
            if wait < 0:
                print("%-44s too late for the save before 08:01" % build[-44:])
                continue
            time.sleep(wait)
            start = time.perf_counter()
            answer = host.request("POST", "/edit/save", plan_form(host, "刚存的铃", 8, 1, tone))
            answered = time.perf_counter() - start
            # Each in a minute of its own: requests due together start a tick apart.
            minutes = {"刚存的铃": 8 * 3600 + 60, "预设的铃": 8 * 3600 + 120}
            playing = {}
            while len(playing) < 2 and host.clock_seconds() < 8 * 3600 + 130:
                page = host.request("GET", "/").text
                for name, minute in minutes.items():
                    if name not in playing and "<tr><td>%s</td><td>已播放" % name in page:
                        playing[name] = host.clock_seconds() - minute
                time.sleep(0.02)
            shown = {name: ("%+.2f s" % playing[name]) if name in playing else "never" for name in minutes}
            print("%-44s saved (%d) in %.3f s at 08:00:59 for 08:01; first shown playing after its minute "
                  "(status page polled): saved %s, in the files from the start (08:02) %s" % (
                      build[-44:], answer.status, answered, shown["刚存的铃"], shown["预设的铃"]))
    finally:
        for host in hosts:
            host.stop()
        if os.environ.get("KEEP"):
            print(folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
