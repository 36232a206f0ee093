#!/usr/bin/env python3
"""The console's JSON API end to end: the console host (the program's core objects, GStreamer
on a real PulseAudio null sink, the console module) under libfaketime preloaded into it, driven
over HTTP with bearer tokens made on the console's token page by users of each role. What a
program does (read the queue, the run sheet, notices, plans and holidays; stop a row, stop
all, ring a plan now) and what an attacker tries (no token, a bad, revoked or expired one, a
session cookie instead, a role that may not, hostile JSON, oversized bodies, preflights).
Every answer is checked at the end against the OpenAPI description the console serves, by
JSON::Validator.

Arguments: the build folder and the source folder."""
import http.client
import json
import os
import re
import shutil
import signal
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
T = tempfile.mkdtemp(prefix="sonavell-api-")
processes = []
failures = []
answers = []  # every API answer to a described path, for the check against the description
with open(os.path.join(SOURCE, "src", "web", "openapi.json"), encoding="utf-8") as description:
    DESCRIBED = set(json.load(description)["paths"])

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
audit_log = os.path.join(settings_folder, "auditLog.txt")
tokens_file = os.path.join(settings_folder, "web-tokens.txt")


def start(args, environment, **kwargs):
    process = subprocess.Popen(args, env=environment, **kwargs)
    processes.append(process)
    return process


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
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


def make_tone(name, seconds, pitch):
    wav, mp3 = os.path.join(T, name + ".wav"), os.path.join(T, name + ".mp3")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", str(pitch), "vol", "0.5"],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
    return mp3


def host_env(fake_time):
    return dict(env, LD_PRELOAD=FAKETIME, FAKETIME="@" + fake_time, FAKETIME_DONT_FAKE_MONOTONIC="1")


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
    found = re.search(r"web console on http://[^:]+:(\d+)/", text)
    check(found, "no console: " + text)
    return process, int(found.group(1))


def lines_of(path):
    try:
        with open(path, encoding="utf-8", newline="") as source:
            return [line for line in re.split(r"\r?\n", source.read()) if line]
    except FileNotFoundError:
        return []


# --- HTTP -------------------------------------------------------------------------------------

def exchange(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    response.content = response.read()
    connection.close()
    return response


class Browser:
    """A person in the console: a cookie jar and the form token of its pages."""

    def __init__(self, port):
        self.port = port
        self.cookies = {}

    def request(self, method, path, form=None):
        headers = {"Cookie": "; ".join("%s=%s" % kv for kv in self.cookies.items())} if self.cookies else {}
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form).encode()
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        response = exchange(self.port, method, path, body, headers)
        for header in response.headers.get_all("Set-Cookie") or []:
            name, _, rest = header.partition("=")
            if "Max-Age=0" in header:
                self.cookies.pop(name, None)
            else:
                self.cookies[name] = rest.split(";")[0]
        response.text = response.content.decode("utf-8", "replace")
        return response

    def log_in(self, user):
        page = self.request("GET", "/login")
        login = re.search(r'name="login" value="([0-9a-f]{64})"', page.text).group(1)
        page = self.request("POST", "/login", form={"login": login, "user": user, "password": PASSWORD})
        check(page.status == 303, "log in as %s: %d" % (user, page.status))
        return self

    def csrf(self, path="/tokens"):
        page = self.request("GET", path)
        check(page.status == 200, "GET %s: %d" % (path, page.status))
        return re.search(r'name="csrf" value="([0-9a-f]{64})"', page.text).group(1)

    def make_token(self, label, days=365):
        page = self.request("POST", "/tokens/create", form={"csrf": self.csrf(), "label": label, "days": str(days)})
        check(page.status == 200, "create a token: %d %s" % (page.status, page.text[-300:]))
        found = re.search(r"<code>(sv_[0-9a-f]{80})</code>", page.text)
        check(found, "the new token is not shown")
        return found.group(1)

    def token_ids(self):
        return re.findall(r'name="id" value="([0-9a-f]{16})"', self.request("GET", "/tokens").text)


def api(port, method, path, token=None, body=None, raw=None, headers=None, template=None):
    """An API request; its answer is kept for the check against the description."""
    all_headers = dict(headers or {})
    if token:
        all_headers["Authorization"] = "Bearer " + token
    data = raw
    if body is not None:
        data = json.dumps(body, ensure_ascii=False).encode()
        all_headers.setdefault("Content-Type", "application/json")
    response = exchange(port, method, path, data, all_headers)
    content_type = response.getheader("Content-Type", "")
    response.json = None
    if content_type.startswith("application/json"):
        response.json = json.loads(response.content)
    described = template or urllib.parse.urlsplit(path).path
    if described in DESCRIBED and response.status != 405 and response.json is not None:
        answers.append({"method": method, "path": described, "status": response.status, "body": response.json,
                        "content_type": "application/json"})
    check(response.getheader("Access-Control-Allow-Origin") is None, "a cross-origin answer to %s" % path)
    return response


def error_code(response):
    return (response.json or {}).get("error", {}).get("code")


# --- the cases --------------------------------------------------------------------------------

def test_tokens_are_made_on_the_console_shown_once_and_kept_as_hashes(port, tokens):
    mode = stat.S_IMODE(os.stat(tokens_file).st_mode)
    check(mode == 0o600, "the tokens file has mode %o" % mode)
    stored = open(tokens_file, encoding="utf-8").read()
    for token in tokens.values():
        check(token[3 + 16:] not in stored, "a token's secret is stored")
    check(not any(token[3 + 16:] in line for line in lines_of(audit_log) for token in tokens.values()),
          "a token's secret is in the audit log")
    check(any("\t创建 API 令牌\t" in line and line.split("\t")[1] == "zhang@127.0.0.1" for line in lines_of(audit_log)),
          "no audit line of a token made: %r" % lines_of(audit_log))
    # A user sees their own tokens, an admin everyone's.
    guard, admin = Browser(port).log_in("guard"), Browser(port).log_in("admin")
    check(len(guard.token_ids()) == 1 and len(admin.token_ids()) == 4, "the token lists: %d, %d"
          % (len(guard.token_ids()), len(admin.token_ids())))
    page = guard.request("GET", "/tokens")
    check("sv_" not in page.text, "a token is shown again")
    other = next(i for i in admin.token_ids() if i not in guard.token_ids())
    page = guard.request("POST", "/tokens/revoke", form={"csrf": guard.csrf(), "id": other})
    check(page.status == 404 and len(admin.token_ids()) == 4, "a user revoked another's token: %d" % page.status)
    for bad in ({"label": "tab\there"}, {"label": "x" * 65}, {"days": "3651"}, {"days": "-1"}, {"days": ""}):
        form = dict({"csrf": guard.csrf(), "label": "ok", "days": "1"}, **bad)
        page = guard.request("POST", "/tokens/create", form=form)
        check(page.status == 400, "a token made with %r: %d" % (bad, page.status))
    page = guard.request("POST", "/tokens/create", form={"label": "x", "days": "1"})
    check(page.status == 403, "a token made without the form's token: %d" % page.status)
    check(len(admin.token_ids()) == 4, "a refused token was made")


def test_the_description_is_served_and_everything_else_needs_a_token(port):
    response = api(port, "GET", "/api/v1/openapi.json")
    check(response.status == 200, "the description: %d" % response.status)
    with open(os.path.join(SOURCE, "src", "web", "openapi.json"), "rb") as source:
        check(response.content == source.read(), "the served description is not the source's")
    for method, path in (("GET", "/api/v1/me"), ("GET", "/api/v1/now-playing"), ("GET", "/api/v1/run-sheet"),
                         ("GET", "/api/v1/notices"), ("GET", "/api/v1/plans"), ("GET", "/api/v1/holidays"),
                         ("POST", "/api/v1/stop"), ("POST", "/api/v1/stop-all"), ("POST", "/api/v1/ring"),
                         ("GET", "/api/v1/no-such-thing"), ("GET", "/api/v2/me")):
        response = api(port, method, path)
        check(response.status == 401 and error_code(response) == "unauthorized"
              and response.getheader("WWW-Authenticate", "").startswith("Bearer"),
              "%s %s without a token: %d %r" % (method, path, response.status, response.json))


def test_each_role_reads_and_only_duty_and_admin_change(port, tokens):
    for user, role in (("admin", "admin"), ("zhang", "duty"), ("guard", "view")):
        me = api(port, "GET", "/api/v1/me", tokens[user])
        check(me.status == 200 and me.json["user"] == user and me.json["role"] == role, "me of %s: %r" % (user, me.json))
    rows = wait_for(30, lambda: (lambda r: r if any(x["plan"] == "早操" and x["playing"] for x in r) else None)(
        api(port, "GET", "/api/v1/now-playing", tokens["guard"]).json["rows"]), "早操 to play at 08:00")
    row = next(x for x in rows if x["plan"] == "早操")
    lines = len(lines_of(play_log))
    audits = len(lines_of(audit_log))
    stop = {"row": row["row"], "plan": row["plan"], "content": row["content"]}
    for method, path, body in (("POST", "/api/v1/stop", stop), ("POST", "/api/v1/stop-all", None),
                               ("POST", "/api/v1/ring", {"plan": "o0", "name": "短铃"})):
        response = api(port, method, path, tokens["guard"], body=body)
        check(response.status == 403 and error_code(response) == "forbidden", "%s as 查看: %d" % (path, response.status))
    rows = api(port, "GET", "/api/v1/now-playing", tokens["guard"]).json["rows"]
    check(any(x["plan"] == "早操" for x in rows) and len(lines_of(play_log)) == lines and len(lines_of(audit_log)) == audits,
          "a refused command changed something")

    response = api(port, "POST", "/api/v1/stop", tokens["zhang"], body=dict(stop, content="/elsewhere.mp3"))
    check(response.status == 404 and error_code(response) == "gone", "stop of another content: %d" % response.status)
    response = api(port, "POST", "/api/v1/stop", tokens["zhang"], body=stop)
    check(response.status == 200 and response.json == {"stopped": True}, "stop: %d %r" % (response.status, response.json))
    stopped = [line for line in lines_of(play_log) if "用户终止播放" in line]
    check(len(stopped) == 1 and "名称：早操" in stopped[0], "the stop's log line: %r" % stopped)
    audit = lines_of(audit_log)[-1].split("\t")
    check(audit[1:3] == ["zhang@127.0.0.1（API）", "停止"] and "早操" in audit[3], "the stop's audit line: %r" % audit)
    response = api(port, "POST", "/api/v1/stop", tokens["zhang"], body=stop)
    check(response.status == 404 and "该行已不存在" in lines_of(audit_log)[-1], "a second stop: %d" % response.status)


def test_ring_now_and_stop_all(port, tokens):
    plans = api(port, "GET", "/api/v1/plans?count=2", tokens["guard"])
    check(plans.status == 200 and len(plans.json["plans"]) == 2 and plans.json["next"] == 2, "plans: %r" % plans.json)
    rest = api(port, "GET", "/api/v1/plans?first=2", tokens["guard"])
    check(rest.json["next"] is None and len(rest.json["plans"]) == 2, "the plans' second page: %r" % rest.json)
    choices = {p["name"]: p for p in plans.json["plans"] + rest.json["plans"]}
    check({"短铃", "早操", "课间"} <= set(choices), "the plans: %r" % list(choices))
    response = api(port, "POST", "/api/v1/ring", tokens["zhang"], body={"plan": choices["短铃"]["key"], "name": "短铃"})
    check(response.status == 200 and response.json == {"queued": True}, "ring: %d %r" % (response.status, response.json))
    wait_for(30, lambda: [line for line in lines_of(play_log) if "短铃 ◆ 成功完成" in line], "短铃 to complete")
    response = api(port, "POST", "/api/v1/ring", tokens["zhang"], body={"plan": choices["课间"]["key"], "name": "改过的"})
    check(response.status == 404 and error_code(response) == "plan-gone", "ring a changed plan: %d" % response.status)
    for plan in ("早操", "课间"):
        api(port, "POST", "/api/v1/ring", tokens["admin"], body={"plan": choices[plan]["key"], "name": plan})
    wait_for(20, lambda: len(api(port, "GET", "/api/v1/now-playing", tokens["admin"]).json["rows"]) == 2, "two rows")
    response = api(port, "POST", "/api/v1/stop-all", tokens["admin"])
    check(response.status == 200 and response.json == {"stopped": 2}, "stop all: %r" % response.json)
    check(api(port, "GET", "/api/v1/now-playing", tokens["admin"]).json["rows"] == [], "still playing after stop all")
    audit = lines_of(audit_log)[-1].split("\t")
    check(audit[1:4] == ["admin@127.0.0.1（API）", "全部停止", "2 项"], "stop all's audit line: %r" % audit)


def test_the_emergency_broadcast(port, tokens):
    refused = api(port, "POST", "/api/v1/emergency", tokens["guard"])
    check(refused.status == 403 and not [line for line in lines_of(play_log) if "紧急广播开始" in line],
          "a read-only token's emergency: %d" % refused.status)
    response = api(port, "POST", "/api/v1/emergency", tokens["zhang"])
    check(response.status == 200 and response.json == {"started": True}, "emergency: %d %r" % (response.status, response.json))
    wait_for(10, lambda: [line for line in lines_of(play_log) if "紧急广播开始" in line], "the emergency's start in the play log")
    again = api(port, "POST", "/api/v1/emergency", tokens["admin"])
    check(again.status == 409 and error_code(again) == "emergency-on", "a second emergency: %d" % again.status)
    ended = api(port, "POST", "/api/v1/end-emergency", tokens["zhang"])
    check(ended.status == 200 and ended.json == {"ended": True}, "end: %d %r" % (ended.status, ended.json))
    wait_for(10, lambda: [line for line in lines_of(play_log) if "紧急广播结束" in line], "the emergency's end in the play log")
    none = api(port, "POST", "/api/v1/end-emergency", tokens["zhang"])
    check(none.status == 409 and error_code(none) == "emergency-not-on", "a second end: %d" % none.status)
    audit = lines_of(audit_log)[-1].split("\t")
    check(audit[1:4] == ["zhang@127.0.0.1（API）", "结束紧急广播", "没有进行中的紧急广播"], "the end's audit line: %r" % audit)


def test_run_sheet_notices_and_holidays(port, tokens):
    sheet = api(port, "GET", "/api/v1/run-sheet?days=2", tokens["guard"])
    rows = [(o["at"], o["plan"]) for o in sheet.json["occurrences"]]
    check(("2024-03-04T08:05", "课间") in rows and ("2024-03-05T08:00", "早操") in rows and not sheet.json["truncated"],
          "the run sheet: %r" % rows)
    check(any(o["status"].startswith("节假日") for o in sheet.json["occurrences"]), "the holiday is not in the sheet")
    cut = api(port, "GET", "/api/v1/run-sheet?days=2&limit=1", tokens["guard"])
    check(len(cut.json["occurrences"]) == 1 and cut.json["truncated"], "a cut run sheet: %r" % cut.json)
    notices = api(port, "GET", "/api/v1/notices?count=5", tokens["guard"])
    check(notices.status == 200 and isinstance(notices.json["notices"], list), "notices: %d" % notices.status)
    holidays = api(port, "GET", "/api/v1/holidays", tokens["guard"])
    check(holidays.json == {"holidays": [{"name": "运动会", "first": "2024-03-05", "last": "2024-03-05", "enabled": True}],
                            "next": None}, "holidays: %r" % holidays.json)
    for query in ("days=0", "days=32", "days=1&days=2", "limit=0", "limit=2001", "limit=99999999999", "days=%00",
                  "days=%EF%BC%97", "day=3", "days=-1"):
        response = api(port, "GET", "/api/v1/run-sheet?" + query, tokens["guard"])
        check(response.status == 400 and error_code(response) == "bad-request", "run sheet ?%s: %d" % (query, response.status))
    for path in ("/api/v1/notices?count=201", "/api/v1/plans?count=1001", "/api/v1/holidays?first=x",
                 "/api/v1/me?x=1", "/api/v1/now-playing?row=1"):
        check(api(port, "GET", path, tokens["guard"]).status == 400, "GET %s was taken" % path)


def test_bad_tokens_and_cookies_are_refused(port, tokens):
    admin = Browser(port).log_in("admin")
    check(admin.request("GET", "/").status == 200, "the admin's session")
    cookie = {"Cookie": "; ".join("%s=%s" % kv for kv in admin.cookies.items())}
    good = tokens["zhang"]
    flipped = good[:-1] + ("0" if good[-1] != "0" else "1")
    for what, headers in (
            ("a session cookie alone", cookie),
            ("a cookie and a bad token", dict(cookie, Authorization="Bearer " + flipped)),
            ("a secret one digit off", {"Authorization": "Bearer " + flipped}),
            ("the token as Basic", {"Authorization": "Basic " + good}),
            ("lower-case bearer", {"Authorization": "bearer " + good}),
            ("the token alone", {"Authorization": good}),
            ("an empty bearer", {"Authorization": "Bearer "}),
            ("the token in upper case", {"Authorization": "Bearer " + good.upper()}),
            ("the token and more", {"Authorization": "Bearer " + good + "00"})):
        for method, path in (("GET", "/api/v1/now-playing"), ("POST", "/api/v1/stop-all")):
            response = api(port, method, path, headers=headers)
            check(response.status == 401, "%s, %s %s: %d" % (what, method, path, response.status))
    response = api(port, "GET", "/api/v1/me?access_token=" + good, template="/api/v1/me")
    check(response.status == 401, "a token in the query was taken: %d" % response.status)
    # With a good token the cookie makes no difference.
    check(api(port, "GET", "/api/v1/me", good, headers=cookie).status == 200, "a good token beside a cookie")


def test_hostile_bodies_change_nothing(port, tokens):
    token = tokens["zhang"]
    before_log, before_audit = len(lines_of(play_log)), len(lines_of(audit_log))
    bodies = [
        ("a row as a text", {"row": "0", "plan": "早操", "content": "x"}),
        ("a huge row", {"row": 1e300, "plan": "早操", "content": "x"}),
        ("a row past the limit", {"row": 1000000, "plan": "早操", "content": "x"}),
        ("a fractional row", {"row": 0.5, "plan": "早操", "content": "x"}),
        ("a negative row", {"row": -1, "plan": "早操", "content": "x"}),
        ("a NUL in the name", {"row": 0, "plan": "早\u0000操", "content": "x"}),
        ("a name too long", {"row": 0, "plan": "名" * 64, "content": "x"}),
        ("an unknown member", {"row": 0, "plan": "早操", "content": "x", "admin": True}),
        ("a member missing", {"row": 0, "plan": "早操"}),
        ("a plan as an object", {"row": 0, "plan": {"name": "早操"}, "content": "x"}),
    ]
    for what, body in bodies:
        response = api(port, "POST", "/api/v1/stop", token, body=body)
        check(response.status == 400 and error_code(response) == "bad-request", "%s: %d" % (what, response.status))
    raws = [
        ("bad UTF-8", b'{"plan": "\xff\xfe", "name": "x"}'),
        ("a raw NUL", b'{"plan": "o0\x00", "name": "x"}'),
        ("a number beyond a double", b'{"plan": 1e99999, "name": "x"}'),
        ("not an object", b'["o0", "x"]'),
        ("trailing bytes", b'{"plan": "o0", "name": "x"} {}'),
        ("deep nesting", b"[" * 5000 + b"]" * 5000),
        ("half an object", b'{"plan": "o0", "na'),
    ]
    for what, raw in raws:
        response = api(port, "POST", "/api/v1/ring", token, raw=raw, headers={"Content-Type": "application/json"})
        check(response.status == 400, "%s: %d" % (what, response.status))
    response = api(port, "POST", "/api/v1/ring", token, raw='{"plan": "o0", "name": "短铃"}'.encode(),
                   headers={"Content-Type": "text/plain"})
    check(response.status == 415 and error_code(response) == "unsupported-type", "text/plain: %d" % response.status)
    response = api(port, "POST", "/api/v1/ring", token, raw=b"plan=o0&name=%E7%9F%AD%E9%93%83",
                   headers={"Content-Type": "application/x-www-form-urlencoded"})
    check(response.status == 415, "a form posted to the API: %d" % response.status)
    response = api(port, "POST", "/api/v1/ring", token, raw=b'{"name": "' + b"x" * 20000 + b'"}',
                   headers={"Content-Type": "application/json"})
    check(response.status == 413, "a body over 16 KiB: %d" % response.status)
    response = api(port, "GET", "/api/v1/stop", token)
    check(response.status == 405 and response.getheader("Allow") == "POST", "GET of a command: %d" % response.status)
    preflight = exchange(port, "OPTIONS", "/api/v1/stop-all", headers={
        "Origin": "http://evil.example", "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "authorization"})
    check(preflight.status in (401, 405) and preflight.getheader("Access-Control-Allow-Origin") is None,
          "a preflight: %d" % preflight.status)
    check(len(lines_of(play_log)) == before_log and len(lines_of(audit_log)) == before_audit,
          "a refused body changed the logs")
    check(api(port, "GET", "/api/v1/now-playing", token).json["rows"] == [], "a refused body queued something")


def test_revoked_demoted_and_reset_tokens(port, tokens):
    admin = Browser(port).log_in("admin")
    zhang = Browser(port).log_in("zhang")
    spare = zhang.make_token("spare")
    check(api(port, "GET", "/api/v1/me", spare).status == 200, "a new token does not hold")
    spare_id = spare[3:3 + 16]
    page = zhang.request("POST", "/tokens/revoke", form={"csrf": zhang.csrf(), "id": spare_id})
    check(page.status == 303, "revoke: %d" % page.status)
    response = api(port, "GET", "/api/v1/me", spare)
    check(response.status == 401 and error_code(response) == "unauthorized", "a revoked token: %d" % response.status)
    check(any("\t撤销 API 令牌\t" in line and spare_id in line for line in lines_of(audit_log)), "no audit of the revocation")
    # A role changed in the console holds for the token at once.
    page = admin.request("POST", "/users/role", form={"csrf": admin.csrf("/users"), "name": "zhang", "role": "view"})
    check(page.status == 303, "demote: %d" % page.status)
    check(api(port, "POST", "/api/v1/stop-all", tokens["zhang"]).status == 403, "a demoted token still stops")
    admin.request("POST", "/users/role", form={"csrf": admin.csrf("/users"), "name": "zhang", "role": "duty"})
    check(api(port, "POST", "/api/v1/stop-all", tokens["zhang"]).status == 200, "the role given back does not hold")
    # A password set anew ends the user's tokens, as it ends their sessions.
    page = admin.request("POST", "/users/password", form={"csrf": admin.csrf("/users"), "name": "guard",
                                                          "password": PASSWORD})
    check(page.status == 303, "reset: %d" % page.status)
    response = api(port, "GET", "/api/v1/me", tokens["guard"])
    check(response.status == 401 and error_code(response) == "token-revoked", "a reset user's token: %d" % response.status)


def test_an_expired_token_and_a_strange_tokens_file(day_token, old_token):
    process, port = start_host(host_env("2024-03-06 09:00:00"), "later.log")
    try:
        response = api(port, "GET", "/api/v1/me", day_token)
        check(response.status == 401 and error_code(response) == "token-expired", "an expired token: %d" % response.status)
        check(api(port, "GET", "/api/v1/me", old_token).status == 200, "a lasting token after a restart")
        with open(tokens_file, "a", encoding="utf-8") as out:
            out.write("a line no program wrote\n")
        stored = open(tokens_file, encoding="utf-8").read()
        response = api(port, "GET", "/api/v1/me", old_token)
        check(response.status == 503 and error_code(response) == "unavailable", "a strange tokens file: %d" % response.status)
        check(open(tokens_file, encoding="utf-8").read() == stored, "the strange file was changed")
    finally:
        stop(process)


def check_answers_against_the_description():
    path = os.path.join(T, "answers.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump(answers, out, ensure_ascii=False)
    result = subprocess.run(["perl", os.path.join(SOURCE, "tests", "e2e", "support", "openapi_check.pl"),
                             os.path.join(SOURCE, "src", "web", "openapi.json"), path],
                            capture_output=True, text=True, timeout=300)
    print(result.stdout.strip().splitlines()[-1] if result.stdout.strip() else result.stderr, flush=True)
    check(result.returncode == 0, result.stdout + result.stderr)


def main():
    pulse = start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-native-protocol-unix",
                   "-L", "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1"],
                  env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(15, lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0,
             "the sound server")
    subprocess.run(["pactl", "set-default-sink", "testsink"], env=env, check=True, capture_output=True)
    long_tone, short_tone = make_tone("long", 60, 440), make_tone("short", 2, 880)
    planfiles.write_all(plan_folder, {
        "everyday": [
            {"name": "早操", "hour": 8, "minute": 0, "contentPath": long_tone, "limitValue": 50},
            {"name": "课间", "hour": 8, "minute": 5, "contentPath": long_tone, "limitValue": 50},
            {"name": "午休", "hour": 12, "minute": 0, "contentPath": short_tone, "limitValue": 5},
        ],
        "once": [{"name": "短铃", "fireAt": "2024-03-09 10:00", "contentPath": short_tone, "limitByCount": 1,
                  "limitValue": 1}],
        "holiday": [{"name": "运动会", "start": "2024-03-05", "end": "2024-03-05"}],
    })
    for user, role in (("admin", "管理"), ("zhang", "值班"), ("guard", "查看")):
        result = subprocess.run([HOST, "--add-web-user", user, role], env=env, input=(PASSWORD + "\n").encode(),
                                capture_output=True, timeout=60)
        check(result.returncode == 0, "--add-web-user %s: %r" % (user, result.stderr))
    with open(os.path.join(settings_folder, "sonavell.conf"), "w", encoding="utf-8") as out:
        out.write("[web]\nlisten = 127.0.0.1:0\n[emergency]\ncontent = %s\n" % short_tone)
    process, port = start_host(host_env("2024-03-04 07:59:57"), "host.log")
    tokens = {user: Browser(port).log_in(user).make_token("for " + user) for user in ("admin", "zhang", "guard")}
    day_token = Browser(port).log_in("admin").make_token("one day", days=1)
    cases = [
        ("tokens made on the console", lambda: test_tokens_are_made_on_the_console_shown_once_and_kept_as_hashes(port, tokens)),
        ("a token is needed", lambda: test_the_description_is_served_and_everything_else_needs_a_token(port)),
        ("roles", lambda: test_each_role_reads_and_only_duty_and_admin_change(port, tokens)),
        ("ring now and stop all", lambda: test_ring_now_and_stop_all(port, tokens)),
        ("the emergency broadcast", lambda: test_the_emergency_broadcast(port, tokens)),
        ("run sheet, notices, holidays", lambda: test_run_sheet_notices_and_holidays(port, tokens)),
        ("bad tokens and cookies", lambda: test_bad_tokens_and_cookies_are_refused(port, tokens)),
        ("hostile bodies", lambda: test_hostile_bodies_change_nothing(port, tokens)),
        ("revoked, demoted, reset", lambda: test_revoked_demoted_and_reset_tokens(port, tokens)),
    ]
    try:
        for name, case in cases:
            run_case(name, case)
    finally:
        stop(process)
    run_case("an expired token", lambda: test_an_expired_token_and_a_strange_tokens_file(day_token, tokens["admin"]))
    run_case("answers against the description", check_answers_against_the_description)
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
            for log in ("host.log", "later.log"):
                path = os.path.join(T, log)
                if os.path.exists(path):
                    print("--- " + log + "\n" + open(path).read())
        shutil.rmtree(T, ignore_errors=True)
    sys.exit(1 if failures else 0)
