"""The driver of bench/api-figures.sh: rounds of a bell at the largest lists, once with the API
idle and once under eight looping clients. Arguments: the program, the session's folder, rounds."""
import http.client
import multiprocessing
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

PROGRAM, FOLDER, ROUNDS = sys.argv[1], sys.argv[2], int(sys.argv[3])
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
BELL_MINUTE = 1709521200  # 2024-03-04 03:00:00 UTC
LEAD_SECONDS = 25         # the lists load, the console starts and a token is made before the minute
ENDPOINTS = ["/api/v1/run-sheet?days=31&limit=2000", "/api/v1/plans?first=44000&count=1000",
             "/api/v1/holidays?first=50000&count=1000", "/api/v1/now-playing", "/api/v1/notices?count=200"]


class SinkInputs:
    """The wall-clock moments at which the sound server announces new playback streams."""

    def __init__(self):
        self.times = []
        self.process = subprocess.Popen(["pactl", "subscribe"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            if "'new' on sink-input" in line:
                self.times.append(time.time())

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    response.content = response.read()
    connection.close()
    return response


def make_token(port):
    page = request(port, "GET", "/login")
    cookie = page.getheader("Set-Cookie").split(";")[0]
    login = re.search(rb'name="login" value="([0-9a-f]{64})"', page.content).group(1).decode()
    form = urllib.parse.urlencode({"login": login, "user": "bench", "password": "bench password"})
    page = request(port, "POST", "/login", form, {"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"})
    session = {"Cookie": next(c.split(";")[0] for c in page.headers.get_all("Set-Cookie") if c.startswith("sonavell_session="))}
    csrf = re.search(rb'name="csrf" value="([0-9a-f]{64})"', request(port, "GET", "/tokens", headers=session).content)
    form = urllib.parse.urlencode({"csrf": csrf.group(1).decode(), "label": "bench", "days": "1"})
    page = request(port, "POST", "/tokens/create", form, dict(session, **{"Content-Type": "application/x-www-form-urlencoded"}))
    return re.search(rb"<code>(sv_[0-9a-f]{80})</code>", page.content).group(1).decode()


def client(arguments):
    port, token, start, end, index = arguments
    time.sleep(max(0.0, start - time.time()))
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    timings = {path: [] for path in ENDPOINTS}
    i = index
    while time.time() < end:
        path = ENDPOINTS[i % len(ENDPOINTS)]
        i += 1
        began = time.perf_counter()
        connection.request("GET", path, headers={"Authorization": "Bearer " + token})
        answer = connection.getresponse()
        answer.read()
        assert answer.status == 200, (path, answer.status)
        timings[path].append((time.perf_counter() - began) * 1000)
    return timings


def memory(pid):
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as source:
        for line in source:
            parts = line.split()
            if len(parts) >= 3 and parts[1].isdigit():
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"], fields["Rss"]


def one_round(loaded):
    config = os.path.join(os.environ["HOME"], ".config", "Sonavell")
    for name in ("playLog.txt", "playerState.txt", "noticeLog.txt"):
        if os.path.exists(os.path.join(config, name)):
            os.remove(os.path.join(config, name))
    boundary = int(time.time()) + LEAD_SECONDS
    # Fake = real + offset: the bell's minute begins at the real second `boundary`.
    environment = dict(os.environ, LD_PRELOAD=FAKETIME, FAKETIME="%+d" % (BELL_MINUTE - boundary),
                       FAKETIME_DONT_FAKE_MONOTONIC="1")
    log = open(os.path.join(FOLDER, "service.out"), "w+")
    service = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=log)
    streams = SinkInputs()
    peak = [0, 0, 0]
    try:
        port = None
        while port is None and time.time() < boundary - 8:
            log.seek(0)
            found = re.search(r"web console on http://127\.0\.0\.1:(\d+)/", log.read())
            port = int(found.group(1)) if found else None
            time.sleep(0.1)
        if port is None:
            raise SystemExit("api figures: the console did not start in time: " + open(log.name).read())
        token = make_token(port)
        timings = {}
        pool = multiprocessing.Pool(8) if loaded else None
        pending = pool.map_async(client, [(port, token, boundary - 5, boundary + 5, i) for i in range(8)]) if pool else None
        # The service's memory is sampled alike in both cases, up to seconds after the bell.
        while time.time() < boundary + 6 or (pending and not pending.ready()):
            peak = [max(a, b) for a, b in zip(peak, memory(service.pid))]
            time.sleep(0.25)
        if pool:
            for result in pending.get():
                for path, values in result.items():
                    timings.setdefault(path, []).extend(values)
            pool.close()
            pool.join()
        # The service opens its output once at its start; the bell's is the first stream after that.
        bells = [t for t in streams.times if t > boundary - 2]
        delay = (bells[0] - boundary) * 1000 if bells else None
        return delay, timings, peak
    finally:
        streams.stop()
        service.send_signal(signal.SIGTERM)
        service.wait(20)


def summary(values):
    values = sorted(values)
    return statistics.median(values), values[int(0.99 * (len(values) - 1))], values[-1]


def main():
    delays = {False: [], True: []}
    timings = {}
    peaks = {False: [0, 0, 0], True: [0, 0, 0]}
    for _ in range(ROUNDS):
        for loaded in (False, True):
            delay, answered, peak = one_round(loaded)
            delays[loaded].append(delay)
            peaks[loaded] = [max(a, b) for a, b in zip(peaks[loaded], peak)]
            for path, values in answered.items():
                timings.setdefault(path, []).extend(values)
    print("api figures: largest lists (12264 one-time, 11275 daily, 10866 weekly, 11214 monthly plans, "
          "51150 holiday ranges), %d rounds, 8 clients for 10 s around each loaded bell" % ROUNDS)
    for path in ENDPOINTS:
        values = timings.get(path, [])
        if values:
            print("  %-42s %6d answers; median %7.1f ms, p99 %7.1f ms, longest %7.1f ms" % ((path,) + (len(values),)
                                                                                          + summary(values)))
    for loaded, label in ((False, "API idle"), (True, "8 API clients")):
        heard = [d for d in delays[loaded] if d is not None]
        text = " ".join("%.0f" % d for d in heard) or "none"
        print("  bell with %-14s delay after its minute began (ms): %s; %d of %d heard; peak PSS %d MiB, USS %d MiB, "
              "RSS %d MiB" % (label + ":", text, len(heard), len(delays[loaded]), *(v // 1024 for v in peaks[loaded])))


main()
