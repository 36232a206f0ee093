#!/usr/bin/env python3
"""The web console end to end: the console host (the program's core objects, GStreamer on a
real PulseAudio null sink, the console module) under libfaketime preloaded into it, driven
over HTTP: login, logout, a wrong password, an expired session, missing and wrong form
tokens, an oversized request, a slow client, path traversal, stop / ring now / stop all,
the run sheet and its downloads, TLS, the status page in headless Chromium, and a player
whose console is off.

Arguments: the build folder and the source folder."""
import http.client
import os
import re
import shutil
import signal
import socket
import ssl
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse

BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
HOST = os.path.join(BUILD, "console-host")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import planfiles  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
PASSWORD = "richtig Pferd Batterie"
T = tempfile.mkdtemp(prefix="sonavell-web-")
processes = []
failures = []


def start(args, env, **kwargs):
    process = subprocess.Popen(args, env=env, **kwargs)
    processes.append(process)
    return process


def stop(process, sig=signal.SIGTERM):
    if process.poll() is None:
        process.send_signal(sig)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def wait_for(seconds, condition, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("waited %d s in vain for %s" % (seconds, what))


def check(condition, message):
    if not condition:
        raise AssertionError(message)


# --- the machine: a home, a sound server, test sounds -------------------------------------

home = os.path.join(T, "home")
env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(T, "xdg"), TZ="UTC", LANG="C.UTF-8")
for name in ("XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "DISPLAY", "WAYLAND_DISPLAY", "SONAVELL_AUDIO_SINK",
             "SONAVELL_PRODUCT_HOST", "LC_ALL"):
    env.pop(name, None)
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
settings_folder = os.path.join(home, ".config", "Sonavell")
plan_folder = os.path.join(home, "Documents", "Sonavell")
os.makedirs(settings_folder)
play_log = os.path.join(settings_folder, "playLog.txt")


def make_tone(name, seconds, pitch):
    wav = os.path.join(T, name + ".wav")
    mp3 = os.path.join(T, name + ".mp3")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", str(pitch), "vol", "0.5"],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
    return mp3


def host_env(fake_time=None, **extra):
    result = dict(env, **extra)
    if fake_time:
        result.update(LD_PRELOAD=FAKETIME, FAKETIME="@" + fake_time, FAKETIME_DONT_FAKE_MONOTONIC="1")
    return result


def write_conf(folder, text):
    with open(os.path.join(folder, "sonavell.conf"), "w", encoding="utf-8") as out:
        out.write(text)


def start_host(environment, log_name):
    log = open(os.path.join(T, log_name), "w+")
    process = start([HOST], environment, stderr=log, stdout=log)
    def announced():
        log.seek(0)
        text = log.read()
        if process.poll() is not None:
            raise AssertionError("the host ended: " + text)
        return text if "running" in text else None
    text = wait_for(15, announced, "the host to start")
    found = re.search(r"web console on https?://[^:]+:(\d+)/", text)
    return process, (int(found.group(1)) if found else None), text


# --- HTTP helpers ---------------------------------------------------------------------------

class Client:
    """One browser: a cookie jar, and the console's form token read from its pages."""

    def __init__(self, port, tls=False, source="127.0.0.1"):
        self.port = port
        self.tls = tls
        self.source = (source, 0)
        self.cookies = {}

    def request(self, method, path, form=None, headers=None, raw_body=None):
        if self.tls:
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=10, context=context,
                                                     source_address=self.source)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10, source_address=self.source)
        all_headers = dict(headers or {})
        if self.cookies:
            all_headers["Cookie"] = "; ".join("%s=%s" % item for item in self.cookies.items())
        body = raw_body
        if form is not None:
            body = urllib.parse.urlencode(form).encode()
            all_headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
        connection.request(method, path, body=body, headers=all_headers)
        response = connection.getresponse()
        content = response.read()
        for header in response.headers.get_all("Set-Cookie") or []:
            name, _, rest = header.partition("=")
            value = rest.split(";")[0]
            if "Max-Age=0" in header:
                self.cookies.pop(name, None)
            else:
                self.cookies[name] = value
        connection.close()
        response.text = content.decode("utf-8", "replace")
        return response

    def token(self, path="/"):
        page = self.request("GET", path)
        check(page.status == 200, "GET %s: %d" % (path, page.status))
        found = re.search(r'name="csrf" value="([0-9a-f]{64})"', page.text)
        check(found, "no form token on " + path)
        return found.group(1)

    def login(self, password=PASSWORD, headers=None):
        page = self.request("GET", "/login")
        login_token = re.search(r'name="login" value="([0-9a-f]{64})"', page.text).group(1)
        return self.request("POST", "/login", form={"login": login_token, "password": password}, headers=headers)


def raw_exchange(port, data, wait=3.0):
    """Sends bytes as they stand and returns whatever comes back before the server closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=wait) as connection:
        connection.sendall(data)
        answer = b""
        try:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except socket.timeout:
            pass
    return answer


def status_of(answer):
    found = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(found.group(1)) if found else None


def log_lines():
    try:
        with open(play_log, encoding="utf-8", newline="") as source:
            return source.read().split("\r\n")
    except FileNotFoundError:
        return []


# --- the cases --------------------------------------------------------------------------------

def test_password_is_stored_as_a_hash_only():
    result = subprocess.run([HOST, "--set-web-password"], env=env, input=(PASSWORD + "\n").encode(),
                            capture_output=True, timeout=60)
    check(result.returncode == 0, "--set-web-password failed: %r" % result.stderr)
    path = os.path.join(settings_folder, "web-users.txt")
    mode = stat.S_IMODE(os.stat(path).st_mode)
    check(mode == 0o600, "the users file has mode %o" % mode)
    stored = open(path).read()
    check("\nadmin\tadmin\t$argon2id$" in stored and PASSWORD not in stored, "not a salted hash: " + stored)
    for weak in ("", "short"):
        result = subprocess.run([HOST, "--set-web-password"], env=env, input=(weak + "\n").encode(),
                                capture_output=True, timeout=60)
        check(result.returncode == 1 and open(path).read() == stored, "a weak password %r was taken" % weak)
    conf = open(os.path.join(settings_folder, "sonavell.conf")).read() if os.path.exists(
        os.path.join(settings_folder, "sonavell.conf")) else ""
    check(PASSWORD not in conf, "the password is in sonavell.conf")


def test_pages_need_a_login(client):
    anonymous = Client(client.port)
    for path in ("/", "/ring", "/sheet", "/sheet.csv", "/sheet.ics"):
        page = anonymous.request("GET", path)
        check(page.status == 303 and page.getheader("Location") == "/login", "GET %s without login: %d" % (path, page.status))
    for path in ("/stop", "/stop-all", "/ring", "/logout"):
        page = anonymous.request("POST", path, form={"csrf": "0" * 64, "row": "0", "name": "早操", "content": "x"})
        check(page.status == 403, "POST %s without login: %d" % (path, page.status))


def test_wrong_password_and_login(client):
    page = client.login("not the password")
    check(page.status == 401 and "密码错误" in page.text, "wrong password: %d" % page.status)
    check("sonavell_session" not in client.cookies, "a session for a wrong password")
    # A login form posted without the login page's cookie (from another site) is refused.
    stranger = Client(client.port)
    page = stranger.request("POST", "/login", form={"login": "a" * 64, "password": PASSWORD})
    check(page.status == 403 and "sonavell_session" not in stranger.cookies, "login without its token: %d" % page.status)
    tokens = {re.search(r'name="login" value="([0-9a-f]{64})"', client.request("GET", "/login").text).group(1)
              for _ in range(2)}
    check(len(tokens) == 1, "each visit of the login page has a token of its own: %r" % tokens)
    # Behind a reverse proxy that speaks HTTPS the browser names https, the console plain HTTP.
    page = client.login(headers={"Origin": "https://127.0.0.1:%d" % client.port})
    check(page.status == 303 and page.getheader("Location") == "/", "login: %d" % page.status)
    cookie = [h for h in page.headers.get_all("Set-Cookie") if h.startswith("sonavell_session=")][0]
    for flag in ("HttpOnly", "SameSite=Strict", "Path=/"):
        check(flag in cookie, "session cookie without " + flag + ": " + cookie)
    check("Secure" not in cookie, "Secure on plain HTTP: " + cookie)
    check(client.request("GET", "/").status == 200, "the status page after login")


def playing_rows(client):
    page = client.request("GET", "/")
    section = page.text.split('<section id="playing">')[1].split("</section>")[0]
    return re.findall(r"<tr><td>([^<]*)</td><td>([^<]*)", section), page.text


def stop_form(page_text, name):
    for form in re.findall(r'<form method="post" action="/stop">(.*?)</form>', page_text):
        fields = dict(re.findall(r'name="([a-z]+)" value="([^"]*)"', form))
        if fields.get("name") == name:
            return {k: v.replace("&amp;", "&") for k, v in fields.items()}
    return None


def test_stop_needs_the_form_token_and_says_when_a_row_is_gone(client):
    rows, text = wait_for(30, lambda: (lambda r: r if any(n == "早操" and "已播放" in p for n, p in r[0]) else None)(
        playing_rows(client)), "早操 to play at 08:00")
    check("<progress" in text and 'http-equiv="refresh"' in text, "no progress bar or refresh on the status page")
    form = stop_form(text, "早操")
    for token in (None, "0" * 64, form["csrf"][:-1] + ("0" if form["csrf"][-1] != "0" else "1")):
        attempt = dict(form)
        if token is None:
            attempt.pop("csrf")
        else:
            attempt["csrf"] = token
        page = client.request("POST", "/stop", form=attempt)
        check(page.status == 403, "stop with token %r: %d" % (token, page.status))
    check(any(n == "早操" for n, _ in playing_rows(client)[0]), "a refused stop stopped the row")
    check(not any("用户终止播放" in line for line in log_lines()), "a refused stop was logged")
    # Another site's page posting with the token still names its own origin, or an opaque one.
    for headers in ({"Origin": "http://evil.example"}, {"Origin": "null"}, {"Referer": "http://evil.example/"},
                    {"Origin": "http://127.0.0.1:%d.evil.example" % client.port}):
        page = client.request("POST", "/stop", form=form, headers=headers)
        check(page.status == 403, "a stop with %r: %d" % (headers, page.status))

    page = client.request("POST", "/stop", form=form)
    check(page.status == 303 and page.getheader("Location") == "/?m=stopped", "stop: %d" % page.status)
    check(not any(n == "早操" for n, _ in playing_rows(client)[0]), "早操 still playing after its stop")
    stopped = [line for line in log_lines() if "用户终止播放" in line]
    check(len(stopped) == 1 and re.fullmatch(
        r"2024-03-04 08:00:\d\d   用户终止播放        名称：早操 ◆ 用户终止播放 ◆ " + re.escape(long_tone), stopped[0]),
        "the stop's log line: %r" % stopped)
    page = client.request("POST", "/stop", form=form)
    check(page.status == 303 and page.getheader("Location") == "/?m=gone", "a second stop: %d" % page.status)
    check("该行已不存在" in client.request("GET", "/?m=gone").text, "the page does not say the row is gone")
    for bad in ({"row": "-1"}, {"row": "x"}, {"row": "1234567"}, {"name": "名" * 64}):
        page = client.request("POST", "/stop", form=dict(form, **bad))
        check(page.status == 400, "stop with %r: %d" % (bad, page.status))
    page = client.request("POST", "/stop", raw_body=b"csrf=" + form["csrf"].encode() + b"&csrf=x",
                          headers={"Content-Type": "application/x-www-form-urlencoded"})
    check(page.status in (400, 403), "a token given twice: %d" % page.status)


def test_ring_now_plays_and_logs_as_a_fired_plan_and_stop_all(client):
    page = client.request("GET", "/ring")
    forms = re.findall(r'<form method="post" action="/ring">(.*?)</form>', page.text)
    choices = {f["name"]: f for f in (dict(re.findall(r'name="([a-z]+)" value="([^"]*)"', form)) for form in forms)}
    check({"早操", "课间", "短铃"} <= set(choices), "the plans to play now: %r" % list(choices))
    page = client.request("POST", "/ring", form={"csrf": "f" * 64, "plan": choices["短铃"]["plan"], "name": "短铃"})
    check(page.status == 403, "ring now without the token: %d" % page.status)
    page = client.request("POST", "/ring", form=choices["短铃"])
    check(page.status == 303 and page.getheader("Location") == "/?m=rung", "ring now: %d" % page.status)
    done = wait_for(30, lambda: [l for l in log_lines() if "短铃 ◆ 成功完成" in l], "短铃 to complete")
    check(re.fullmatch(r"2024-03-04 08:0\d:\d\d   成功完成        名称：短铃 ◆ 成功完成 ◆ " + re.escape(short_tone)
                       + " ◆ 1 次", done[0]), "ring now's log line: %r" % done)
    page = client.request("POST", "/ring", form=dict(choices["课间"], name="改过的名字"))
    check(page.status == 303 and "plan-gone" in page.getheader("Location"), "ring a changed plan: %d" % page.status)
    for bad in ("x1", "d", "d-1", "d99999", "d1x", "h0"):
        page = client.request("POST", "/ring", form=dict(choices["课间"], plan=bad))
        check(page.status in (303, 400) and (page.status == 400 or "plan-gone" in page.getheader("Location")),
              "ring %r: %d" % (bad, page.status))
    client.request("POST", "/ring", form=choices["课间"])
    client.request("POST", "/ring", form=choices["早操"])
    wait_for(20, lambda: sum(1 for _, p in playing_rows(client)[0] if "已播放" in p) == 2, "two plans to play")
    page = client.request("POST", "/stop-all", form={"csrf": client.token()})
    check(page.status == 303 and "stopped-all" in page.getheader("Location"), "stop all: %d" % page.status)
    check(not playing_rows(client)[0], "still playing after stop all")
    stopped = [l for l in log_lines() if "用户终止播放" in l]
    check(any("名称：课间 ◆ 用户终止播放" in l for l in stopped) and len(stopped) == 3, "stop all's lines: %r" % stopped)
    status = client.request("GET", "/").text
    check("短铃 ◆ 成功完成" in status.split('id="playlog"')[1], "the play log is not on the status page")


def test_run_sheet_and_downloads(client):
    page = client.request("GET", "/sheet?days=2")
    check(page.status == 200, "run sheet: %d" % page.status)
    rows = re.findall(r"<tr><td>(2024-03-0\d \d\d:\d\d)</td><td>([^<]*)</td><td>([^<]*)</td>", page.text)
    check(("2024-03-05 08:00", "每天", "早操") in rows and ("2024-03-04 08:05", "每天", "课间") in rows,
          "run sheet rows: %r" % rows)
    check(not any(r[0] == "2024-03-04 08:00" and r[2] == "早操" for r in rows), "a fired occurrence is listed")
    check("<td>节假日：运动会</td>" in page.text, "the holiday is not shown")
    csv = client.request("GET", "/sheet.csv?days=2")
    check(csv.getheader("Content-Type").startswith("text/csv") and csv.text.startswith("\ufeff时间,类型,名称"),
          "CSV: %r" % csv.text[:40])
    check("'=cmd" in csv.text, "a formula-like name is not neutralised in the CSV")
    ics = client.request("GET", "/sheet.ics?days=2")
    check(ics.text.startswith("BEGIN:VCALENDAR\r\n") and ics.text.count("BEGIN:VEVENT") == len(rows),
          "iCalendar events %d for %d rows" % (ics.text.count("BEGIN:VEVENT"), len(rows)))
    check("DTSTART:20240305T080000" in ics.text, "no event for 早操 on the 5th")
    for days in ("0", "32", "abc", "7&days=8", "-1", "%00"):
        page = client.request("GET", "/sheet?days=" + days)
        check(page.status == 400, "run sheet of %r days: %d" % (days, page.status))


def test_oversized_requests_are_refused(port, client):
    cookie = "; ".join("%s=%s" % item for item in client.cookies.items())
    before = len(log_lines())
    cases = [
        (b"POST /stop-all HTTP/1.1\r\nHost: x\r\nCookie: " + cookie.encode()
         + b"\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n" + b"a" * 100000, 413),
        (b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-%d: y\r\n" % i for i in range(100)) + b"\r\n", 431),
        (b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", 431),
        (b"POST /stop-all HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501),
        (b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400),
    ]
    for data, expected in cases:
        status = status_of(raw_exchange(port, data))
        check(status == expected, "%r...: %r, not %d" % (data[:40], status, expected))
    check(len(log_lines()) == before, "a refused request changed something")
    check(client.request("GET", "/").status == 200, "the console after oversized requests")


def test_slow_clients_are_cut_off(port):
    started = time.monotonic()
    answer = raw_exchange(port, b"GET / HTTP/1.1\r\nHost: x\r\n", wait=10)
    took = time.monotonic() - started
    check(status_of(answer) == 408 and took < 8, "a request never finished: %r after %.1f s" % (answer[:30], took))
    # One byte now and then never makes a request last longer.
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        started = time.monotonic()
        answer = b""
        try:
            for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Drip: " + b"z" * 100:
                connection.send(bytes([byte]))
                time.sleep(0.25)
        except (BrokenPipeError, ConnectionResetError):
            pass
        try:
            answer = connection.recv(1000)
        except (socket.timeout, ConnectionResetError):
            pass
        took = time.monotonic() - started
    check(took < 8 and (answer == b"" or status_of(answer) == 408), "a dripping client lasted %.1f s" % took)


def test_path_traversal_serves_no_file(port, client):
    cookie = "; ".join("%s=%s" % item for item in client.cookies.items()).encode()
    paths = [b"/../../etc/passwd", b"/assets/../../../etc/passwd", b"/assets/%2e%2e/%2e%2e/etc/passwd",
             b"/%2e%2e%2f%2e%2e%2fetc%2fpasswd", b"/assets//etc/passwd", b"/assets/console.css/../../etc/passwd",
             b"/etc/passwd", b"//etc/passwd", b"/assets/..%2f..%2fetc%2fpasswd", b"/assets/console.css%00.txt",
             b"/assets/%c0%ae%c0%ae/etc/passwd", b"/assets/" + settings_folder.encode() + b"/web-password.hash",
             b"/" + play_log.encode()]
    for path in paths:
        answer = raw_exchange(port, b"GET " + path + b" HTTP/1.1\r\nHost: x\r\nCookie: " + cookie + b"\r\n\r\n")
        status = status_of(answer)
        check(status in (400, 404) and b"root:" not in answer and b"$argon2" not in answer,
              "GET %r: %r" % (path, answer[:60]))
    css = client.request("GET", "/assets/console.css")
    check(css.status == 200 and css.getheader("Content-Type").startswith("text/css"), "the style sheet: %d" % css.status)
    check(css.headers.get_all("Cache-Control") == ["max-age=3600"], "Cache-Control: %r" % css.headers.get_all("Cache-Control"))


def test_connection_close_is_honoured(port):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
        connection.sendall(b"GET /assets/console.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        answer = b""
        try:
            while chunk := connection.recv(65536):
                answer += chunk
        except socket.timeout:
            raise AssertionError("the connection is held open after Connection: close")
    check(status_of(answer) == 200 and b"\r\nConnection: close\r\n" in answer, "the answer: %r" % answer[:200])


def test_slow_connections_from_many_addresses_shut_nobody_out(port, client):
    slow = []
    try:
        for i in range(100):
            connection = socket.socket()
            connection.bind(("127.0.0.%d" % (2 + i), 0))
            connection.connect(("127.0.0.1", port))
            connection.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            slow.append(connection)
        statuses = [client.request("GET", "/").status for _ in range(20)]
        check(statuses == [200] * 20, "a client among slow connections: %r" % statuses)
    finally:
        for connection in slow:
            connection.close()


def test_a_table_of_live_sessions_answers_503(port, client):
    """Connections that carried a live session are not closed to make room: a new one is told
    to come back."""
    cookie = "; ".join("%s=%s" % item for item in client.cookies.items())
    held = []

    def hold(source):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10, source_address=(source, 0))
        connection.request("GET", "/", headers={"Cookie": cookie})
        answer = connection.getresponse()
        answer.read()
        held.append(connection)
        return answer.status

    def knock(source):
        with socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0)) as connection:
            connection.sendall(b"GET /assets/console.css HTTP/1.1\r\nHost: x\r\n\r\n")
            answer = connection.recv(65536)
        return status_of(answer), re.search(rb"\r\nRetry-After: (\d+)\r\n", answer)

    try:
        statuses = [hold("127.0.0.2") for _ in range(16)]
        check(statuses == [200] * 16, "16 connections of one address: %r" % statuses)
        status, retry = knock("127.0.0.2")
        check(status == 503 and retry, "the 17th connection of one address: %r" % status)
        check(knock("127.0.0.3")[0] == 200, "another address while one has its share")
        statuses = [hold("127.0.0.%d" % (3 + i // 16)) for i in range(48)]
        check(statuses == [200] * 48, "a table of 64: %r" % statuses)
        status, retry = knock("127.0.0.9")
        check(status == 503 and int(retry.group(1)) > 0, "a connection to a full table: %r" % status)
    finally:
        for connection in held:
            connection.close()
    wait_for(10, lambda: knock("127.0.0.9")[0] == 200, "room in the table once connections close")


def test_logout(port):
    client = Client(port)
    client.login()
    old = dict(client.cookies)
    token = client.token()
    page = client.request("POST", "/logout", form={"csrf": token})
    check(page.status == 303 and page.getheader("Location").startswith("/login"), "logout: %d" % page.status)
    check("sonavell_session" not in client.cookies, "logout left the cookie")
    replay = Client(port)
    replay.cookies = old
    check(replay.request("GET", "/").status == 303, "a logged-out session still opens pages")
    check(replay.request("POST", "/stop-all", form={"csrf": token}).status == 403, "a logged-out session still acts")


def test_expired_session(port):
    client = Client(port, tls=True)
    client.login()
    token = client.token()
    time.sleep(4)  # the sessions of this player's settings end after 3 s without a request
    check(client.request("GET", "/").status == 303, "an expired session opens pages")
    check(client.request("POST", "/stop-all", form={"csrf": token}).status == 403, "an expired session acts")


def test_logins_are_rate_limited(port):
    client = Client(port)
    for attempt in range(5):
        check(client.login("guess %d" % attempt).status == 401, "wrong password %d" % attempt)
    page = client.login("guess 6")
    check(page.status == 429 and int(page.getheader("Retry-After")) > 0, "the sixth wrong password: %d" % page.status)
    check(client.login().status == 429, "the right password while blocked is let through")


def test_failed_logins_of_many_addresses_slow_down_and_shut_nobody_out(port):
    for address in range(2, 9):
        guesser = Client(port, source="127.0.0.%d" % address)
        for attempt in range(5):
            page = guesser.login("guess %d" % attempt)
            if page.status == 429:
                time.sleep(int(page.getheader("Retry-After")))  # the pace it asks for
                page = guesser.login("guess %d" % attempt)
            check(page.status == 401, "a guess from 127.0.0.%d: %d" % (address, page.status))
    person = Client(port, source="127.0.0.200")
    for _ in range(5):
        page = person.login()
        if page.status != 429:
            break
        time.sleep(int(page.getheader("Retry-After")))
    check(page.status == 303, "the right password after many guesses elsewhere: %d" % page.status)


def listening_sockets(pid):
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    listening = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as source:
            for line in source.readlines()[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[9] in inodes:
                    listening.append(fields[1])
    return listening


def test_console_off_loads_nothing_and_listens_nowhere():
    off_home = os.path.join(T, "off")
    os.makedirs(os.path.join(off_home, ".config", "Sonavell"))
    write_conf(os.path.join(off_home, ".config", "Sonavell"), "[web]\nlisten =\n")
    process, port, text = start_host(dict(host_env(), HOME=off_home), "off.log")
    try:
        time.sleep(1)
        maps = open("/proc/%d/maps" % process.pid).read()
        for library in ("libsonavell-web", "libQt6HttpServer", "libQt6Network", "libQt6WebSockets", "libsodium",
                        "libssl"):
            check(library not in maps, library + " is loaded with the console off")
        check(port is None and "web console" not in text, "the console speaks while off: " + text)
        check(listening_sockets(process.pid) == [], "a socket listens with the console off")
    finally:
        stop(process)


def test_non_loopback_address_needs_a_password():
    bare = os.path.join(T, "bare")
    folder = os.path.join(bare, ".config", "Sonavell")
    os.makedirs(folder)
    write_conf(folder, "[web]\nlisten = 0.0.0.0:0\n")
    process, port, text = start_host(dict(host_env(), HOME=bare), "bare.log")
    try:
        check(port is None and "no password is set" in text, "a console on 0.0.0.0 without a password: " + text)
        check(listening_sockets(process.pid) == [], "a socket listens without a password")
    finally:
        stop(process)


def test_the_old_password_file_becomes_the_admin_and_a_foreign_users_file_keeps_the_console_shut():
    old = os.path.join(T, "old")
    folder = os.path.join(old, ".config", "Sonavell")
    os.makedirs(folder)
    hash_line = [line for line in open(os.path.join(settings_folder, "web-users.txt")) if line.startswith("admin\t")]
    with open(os.path.join(folder, "web-password.hash"), "w") as out:
        out.write(hash_line[0].split("\t")[2])
    os.chmod(os.path.join(folder, "web-password.hash"), 0o600)
    write_conf(folder, "[web]\nlisten = 127.0.0.1:0\n")
    process, port, text = start_host(dict(host_env(), HOME=old), "old.log")
    try:
        check(port, "no console with the old password file: " + text)
        client = Client(port)
        page = client.login()
        check(page.status == 303 and "sonavell_session" in client.cookies, "the old password: %d" % page.status)
        users = open(os.path.join(folder, "web-users.txt")).read()
        check(("admin\tadmin\t" + hash_line[0].split("\t")[2]) in users, "not migrated: " + users)
    finally:
        stop(process)
    foreign = "admin\troot\tnot a hash\n"
    with open(os.path.join(folder, "web-users.txt"), "w") as out:
        out.write(foreign)
    process, port, text = start_host(dict(host_env(), HOME=old), "foreign.log")
    try:
        check(port is None and "line 1" in text, "a console over a foreign users file: " + text)
        check(listening_sockets(process.pid) == [], "a socket listens over a foreign users file")
        check(open(os.path.join(folder, "web-users.txt")).read() == foreign, "the foreign users file was changed")
    finally:
        stop(process)


def test_tls():
    folder = os.path.join(T, "tls")
    os.makedirs(folder)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-keyout", os.path.join(folder, "key.pem"), "-out", os.path.join(folder, "cert.pem")],
                   check=True, capture_output=True)
    write_conf(settings_folder, "[web]\nlisten = 127.0.0.1:0\ncertificate = %s\nkey = %s\nsession_minutes = 0.05\n"
               % (os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")))
    process, port, text = start_host(host_env(), "tls.log")
    try:
        check(port and "https://" in text, "no TLS console: " + text)
        client = Client(port, tls=True)
        page = client.login()
        cookie = [h for h in page.headers.get_all("Set-Cookie") if h.startswith("sonavell_session=")][0]
        check(page.status == 303 and "Secure" in cookie, "TLS login: %d %s" % (page.status, cookie))
        check(client.request("GET", "/").status == 200, "the status page over TLS")
        answer = raw_exchange(port, b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        check(not answer.startswith(b"HTTP/1.1 200"), "plain HTTP answered on the TLS port")
        test_expired_session(port)
    finally:
        stop(process)


def chromium(*args):
    profile = tempfile.mkdtemp(prefix="chromium-", dir=T)
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return subprocess.run(command + list(args), capture_output=True, timeout=90, env=dict(env, HOME=profile))


def test_pages_render_in_chromium():
    """The status page as a browser shows it: its rows, its progress bar and its style sheet
    (allowed by the page's content security policy)."""
    browser_home = os.path.join(T, "browser")
    shutil.copytree(plan_folder, os.path.join(browser_home, "Documents", "Sonavell"))
    folder = os.path.join(browser_home, ".config", "Sonavell")
    os.makedirs(folder)
    write_conf(folder, "[web]\nlisten = 127.0.0.1:0\n")  # loopback, no password: no login
    process, port, text = start_host(dict(host_env("2024-03-04 07:59:58"), HOME=browser_home), "browser.log")
    try:
        client = Client(port)
        wait_for(30, lambda: any("已播放" in p for _, p in playing_rows(client)[0]), "早操 to play")
        url = "http://127.0.0.1:%d/" % port
        dom = chromium("--dump-dom", url).stdout.decode("utf-8", "replace")
        check('<section id="playing">' in dom and "早操" in dom and "<progress" in dom, "the DOM: " + dom[:300])
        shot = os.path.join(T, "status.png")
        chromium("--window-size=1000,700", "--screenshot=" + shot, url)
        check(os.path.getsize(shot) > 10000, "no screenshot")
        header = subprocess.run(["convert", shot, "-format", "%[pixel:p{3,3}]", "info:"], capture_output=True,
                                text=True).stdout
        check(header in ("srgb(32,72,107)", "rgb(32,72,107)"), "the header is not styled: " + header)
    finally:
        stop(process)


def main():
    global long_tone, short_tone
    pulse = start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-native-protocol-unix",
                   "-L", "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1"],
                  env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(15, lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0,
             "the sound server")
    subprocess.run(["pactl", "set-default-sink", "testsink"], env=env, check=True, capture_output=True)
    long_tone = make_tone("long", 60, 440)
    short_tone = make_tone("short", 2, 880)
    planfiles.write_all(plan_folder, {
        "everyday": [
            {"name": "早操", "hour": 8, "minute": 0, "contentPath": long_tone, "limitValue": 50},
            {"name": "课间", "hour": 8, "minute": 5, "contentPath": long_tone, "limitValue": 50},
            {"name": "=cmd|' /C calc'!A0", "hour": 9, "minute": 0, "contentPath": short_tone, "limitValue": 5},
        ],
        "once": [{"name": "短铃", "fireAt": "2024-03-09 10:00", "contentPath": short_tone, "limitByCount": 1,
                  "limitValue": 1}],
        "holiday": [{"name": "运动会", "start": "2024-03-05", "end": "2024-03-05"}],
    })
    test_password_is_stored_as_a_hash_only()
    write_conf(settings_folder, "[web]\nlisten = 127.0.0.1:0\nrequest_timeout_seconds = 2\n")
    process, port, text = start_host(host_env("2024-03-04 07:59:57"), "host.log")
    check(port, "no console: " + text)
    client = Client(port)
    cases = [
        ("pages need a login", lambda: test_pages_need_a_login(client)),
        ("wrong password and login", lambda: test_wrong_password_and_login(client)),
        ("stop", lambda: test_stop_needs_the_form_token_and_says_when_a_row_is_gone(client)),
        ("ring now and stop all", lambda: test_ring_now_plays_and_logs_as_a_fired_plan_and_stop_all(client)),
        ("run sheet", lambda: test_run_sheet_and_downloads(client)),
        ("oversized requests", lambda: test_oversized_requests_are_refused(port, client)),
        ("slow clients", lambda: test_slow_clients_are_cut_off(port)),
        ("path traversal", lambda: test_path_traversal_serves_no_file(port, client)),
        ("logout", lambda: test_logout(port)),
        ("Connection: close", lambda: test_connection_close_is_honoured(port)),
        ("slow connections", lambda: test_slow_connections_from_many_addresses_shut_nobody_out(port, client)),
        ("a table of live sessions", lambda: test_a_table_of_live_sessions_answers_503(port, client)),
        ("rate limit", lambda: test_logins_are_rate_limited(port)),
        ("guesses from many addresses", lambda: test_failed_logins_of_many_addresses_slow_down_and_shut_nobody_out(port)),
    ]
    try:
        for name, case in cases:
            run_case(name, case)
    finally:
        stop(process)
    run_case("console off", test_console_off_loads_nothing_and_listens_nowhere)
    run_case("non-loopback address", test_non_loopback_address_needs_a_password)
    run_case("old password file and a foreign users file",
             test_the_old_password_file_becomes_the_admin_and_a_foreign_users_file_keeps_the_console_shut)
    run_case("TLS and an expired session", test_tls)
    run_case("pages in Chromium", test_pages_render_in_chromium)
    stop(pulse)


def run_case(name, case):
    try:
        case()
        print("ok   " + name, flush=True)
    except Exception as error:  # noqa: BLE001 - every case reports, the next one runs
        failures.append(name)
        print("FAIL %s: %s" % (name, error), flush=True)


if __name__ == "__main__":
    try:
        main()
    finally:
        for p in processes:
            stop(p)
        if failures:
            for log in ("host.log", "tls.log"):
                path = os.path.join(T, log)
                if os.path.exists(path):
                    print("--- " + log + "\n" + open(path).read())
        shutil.rmtree(T, ignore_errors=True)
    sys.exit(1 if failures else 0)
