#!/usr/bin/env python3
"""The run sheet's downloads at their largest, over HTTP from the console host under a wall
clock at 03:00 of 2024-03-04 (libfaketime preloaded into it; nothing falls due before 05:00).
7000 daily plans: 1500 at 05:00, more than a piece of the download holds in one minute, and
5500 over the minutes from 06:00, so that pieces end inside minutes. 31 days hold 217,000
occurrences, of which a file holds the first 200,000.

Arguments: the build folder and the source folder."""
import datetime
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

BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import planfiles  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
T = tempfile.mkdtemp(prefix="sonavell-web-downloads-")
home = os.path.join(T, "home")
env = dict(os.environ, HOME=home, TZ="UTC", LANG="C.UTF-8", SONAVELL_AUDIO_SINK="fakesink",
           LD_PRELOAD=FAKETIME, FAKETIME="@2024-03-04 03:00:00", FAKETIME_DONT_FAKE_MONOTONIC="1")
for name in ("XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "SONAVELL_PRODUCT_HOST"):
    env.pop(name, None)
failures = []

PLANS = [("早 %d" % i, 5, 0) for i in range(1500)] + [("课 %d" % i, 6 + i // 60 // 60, (i // 60) % 60)
                                                       for i in range(5500)]
FILE_ROWS = 200_000


def expected_rows():
    """(time, name) of every occurrence in the scheduler's order: by minute, then list order."""
    rows = []
    for day in range(31):
        date = datetime.date(2024, 3, 4) + datetime.timedelta(days=day)
        by_minute = sorted(range(len(PLANS)), key=lambda i: (PLANS[i][1], PLANS[i][2], i))
        rows += [("%s %02d:%02d" % (date, PLANS[i][1], PLANS[i][2]), PLANS[i][0]) for i in by_minute]
    return rows[:FILE_ROWS]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def session_cookie(connection):
    connection.request("GET", "/")
    response = connection.getresponse()
    response.read()
    return response.getheader("Set-Cookie").split(";")[0]


def test_downloads_are_whole_and_in_order(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    cookie = session_cookie(connection)
    connection.request("GET", "/sheet.csv?days=31", headers={"Cookie": cookie})
    response = connection.getresponse()
    check(response.getheader("Transfer-Encoding") == "chunked", "the CSV is not written in pieces")
    lines = response.read().decode("utf-8").split("\r\n")
    check(lines[0] == "\ufeff时间,类型,名称,播放内容,播放限制,状态" and lines[-1] == "", "CSV head or end: %r" % lines[:1])
    rows = [tuple(line.split(",")[i] for i in (0, 2)) for line in lines[1:-1]]
    expected = expected_rows()
    check(len(rows) == len(expected), "CSV rows: %d, not %d" % (len(rows), len(expected)))
    wrong = next((i for i, (a, b) in enumerate(zip(rows, expected)) if a != b), None)
    check(wrong is None, "CSV row %s: %r, not %r" % (wrong, rows[wrong] if wrong is not None else None,
                                                       expected[wrong] if wrong is not None else None))

    # The same connection goes on: the iCalendar file, then a page.
    connection.request("GET", "/sheet.ics?days=31", headers={"Cookie": cookie})
    text = connection.getresponse().read().decode("utf-8")
    check(text.startswith("BEGIN:VCALENDAR\r\n") and text.endswith("END:VCALENDAR\r\n"), "iCalendar's ends")
    uids = re.findall(r"\r\nUID:(\d{8}T\d{6})-(\d+)@sonavell\r\n", text)
    check(len(uids) == FILE_ROWS and text.count("BEGIN:VEVENT") == FILE_ROWS, "events: %d" % len(uids))
    check([int(n) for _, n in uids] == list(range(1, FILE_ROWS + 1)), "the events' numbers are not 1 to 200000")
    check(uids[-1][0] == expected[-1][0].replace("-", "").replace(" ", "T").replace(":", "") + "00",
          "the last event: %r" % (uids[-1],))
    connection.request("GET", "/sheet?days=1", headers={"Cookie": cookie})
    page = connection.getresponse()
    check(page.status == 200 and "早 1499" in page.read().decode("utf-8"), "the page after the downloads")
    connection.close()


def test_ring_page_in_pieces_lists_every_plan(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    cookie = session_cookie(connection)
    connection.request("GET", "/ring", headers={"Cookie": cookie})
    text = connection.getresponse().read().decode("utf-8")
    keys = re.findall(r'name="plan" value="(d\d+)"', text)
    check(keys == ["d%d" % i for i in range(len(PLANS))], "the ring page lists %d plans" % len(keys))
    check(text.endswith("</table></section>\n</main>\n</body>\n</html>\n"), "the ring page's end: %r" % text[-60:])


def test_pipelined_request_closes_after_the_first_reply(port):
    cookie = session_cookie(http.client.HTTPConnection("127.0.0.1", port, timeout=30))
    request = ("GET /sheet.csv?days=2 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % cookie).encode()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
        connection.sendall(request + request)
        answer = b""
        while True:
            data = connection.recv(1 << 16)
            if not data:
                break
            answer += data
    check(answer.count(b"HTTP/1.1 200") == 1 and answer.endswith(b"\r\n0\r\n\r\n"),
          "the pipelined connection got %d answers, ending %r" % (answer.count(b"HTTP/1.1 200"), answer[-20:]))
    check(answer.count("\r\n2024-03-0".encode()) == 2 * len(PLANS), "the first answer is not whole")


def test_client_hanging_up_halfway_leaves_the_console_serving(port, host):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    cookie = session_cookie(connection)
    for _ in range(3):
        raw = socket.create_connection(("127.0.0.1", port), timeout=30)
        raw.sendall(("GET /sheet.ics?days=31 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % cookie).encode())
        raw.recv(1 << 16)
        raw.close()
    connection.request("GET", "/sheet?days=1", headers={"Cookie": cookie})
    response = connection.getresponse()
    check(response.status == 200 and "早 0" in response.read().decode("utf-8"), "no page after the hang-ups")
    check(host.poll() is None, "the host ended")


def test_http10_client_gets_the_file_unchunked(port):
    """HTTP/1.0, which a reverse proxy speaks by default, has no chunks: the file comes as it is
    and ends with the connection."""
    cookie = session_cookie(http.client.HTTPConnection("127.0.0.1", port, timeout=30))
    with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
        connection.sendall(("GET /sheet.csv?days=2 HTTP/1.0\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % cookie).encode())
        answer = b""
        while True:
            data = connection.recv(1 << 16)
            if not data:
                break
            answer += data
    head, _, body = answer.partition(b"\r\n\r\n")
    check(b"\r\nConnection: close" in head and b"chunked" not in head, "HTTP/1.0 head: %r" % head[-120:])
    lines = body.decode("utf-8").split("\r\n")
    check(lines[0].startswith("\ufeff时间") and len(lines) == 2 * len(PLANS) + 2 and lines[-1] == "",
          "HTTP/1.0 body: %d lines" % len(lines))


def test_slow_reader_gets_the_whole_file(port):
    """A client on a slow line takes a download for longer than an idle connection may last
    (30 s): it gets all of it."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    cookie = session_cookie(connection)
    connection.request("GET", "/sheet.csv?days=31", headers={"Cookie": cookie})
    response = connection.getresponse()
    body = b""
    end = time.monotonic() + 35
    while time.monotonic() < end:
        body += response.read(64 * 1024)
        time.sleep(0.5)
    body += response.read()
    check(body.count(b"\r\n") == FILE_ROWS + 1, "the slow reader got %d lines" % body.count(b"\r\n"))


def run_case(name, case):
    try:
        case()
        print("ok   " + name, flush=True)
    except Exception as error:  # noqa: BLE001 - every case reports, the next one runs
        failures.append(name)
        print("FAIL %s: %s" % (name, error), flush=True)


def main():
    settings = os.path.join(home, ".config", "Sonavell")
    os.makedirs(settings)
    with open(os.path.join(settings, "sonavell.conf"), "w") as out:
        out.write("[web]\nlisten = 127.0.0.1:0\n")
    planfiles.write_all(os.path.join(home, "Documents", "Sonavell"), {
        "everyday": [{"name": n, "hour": h, "minute": m, "contentPath": "/srv/bell.mp3", "limitValue": 30}
                     for n, h, m in PLANS]})
    log = open(os.path.join(T, "host.log"), "w+")
    host = subprocess.Popen([os.path.join(BUILD, "console-host")], env=env, stdout=log, stderr=log)
    try:
        deadline = time.monotonic() + 30
        port = None
        while port is None and time.monotonic() < deadline and host.poll() is None:
            log.seek(0)
            found = re.search(r"web console on http://127.0.0.1:(\d+)/", log.read())
            port = int(found.group(1)) if found else time.sleep(0.1)
        check(port, "no console")
        run_case("downloads whole and in order", lambda: test_downloads_are_whole_and_in_order(port))
        run_case("the ring page", lambda: test_ring_page_in_pieces_lists_every_plan(port))
        run_case("a pipelined request", lambda: test_pipelined_request_closes_after_the_first_reply(port))
        run_case("an HTTP/1.0 client", lambda: test_http10_client_gets_the_file_unchunked(port))
        run_case("a slow reader", lambda: test_slow_reader_gets_the_whole_file(port))
        run_case("clients hanging up", lambda: test_client_hanging_up_halfway_leaves_the_console_serving(port, host))
    except Exception as error:  # noqa: BLE001
        failures.append("start")
        print("FAIL start: %s" % error)
    finally:
        if host.poll() is None:
            host.send_signal(signal.SIGTERM)
            try:
                host.wait(10)
            except subprocess.TimeoutExpired:
                host.kill()
                host.wait(10)
        if failures:
            log.seek(0)
            print("--- host.log\n" + log.read())
        shutil.rmtree(T, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
