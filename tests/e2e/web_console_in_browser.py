#!/usr/bin/python3
"""The web console as a person meets it, in headless Chromium driven through chromedriver:
the console host (the program's core objects, GStreamer on the script's PulseAudio null sink,
the console module) under libfaketime preloaded into it, a bell that starts at 08:00, and a
person who logs in with the form, stops that bell, rings a plan now, stops all and logs out;
an API token made, copied and revoked on its page; then the same console without a password; and pages of another origin whose forms, token and
all, are refused.

Arguments: the build folder, the source folder and the session folder (whose home, runtime
folder and sound server the script uses; long.mp3 in it is a 60 s tone)."""
import http.client
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

BUILD, SOURCE, SESSION = (os.path.abspath(a) for a in sys.argv[1:4])
HOST = os.path.join(BUILD, "console-host")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import planfiles  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
PASSWORD = "richtig Pferd Batterie"
LONG_TONE = os.path.join(SESSION, "long.mp3")
T = tempfile.mkdtemp(prefix="browser-", dir=SESSION)
processes = []


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(seconds, condition, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("waited %d s in vain for %s" % (seconds, what))


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


# --- a player ---------------------------------------------------------------------------------

class Player:
    """A console host in a home of its own, its clock set to just before 08:00."""

    def __init__(self, name, password):
        self.home = os.path.join(T, name)
        self.settings = os.path.join(self.home, ".config", "Sonavell")
        os.makedirs(self.settings)
        planfiles.write_all(os.path.join(self.home, "Documents", "Sonavell"), {
            "everyday": [
                {"name": "早操", "hour": 8, "minute": 0, "contentPath": LONG_TONE, "limitValue": 50},
                {"name": "课间", "hour": 8, "minute": 30, "contentPath": LONG_TONE, "limitValue": 50},
            ],
        })
        self.env = dict(os.environ, HOME=self.home, TZ="UTC", LANG="C.UTF-8")
        if password:
            subprocess.run([HOST, "--set-web-password"], env=self.env, input=(password + "\n").encode(),
                           check=True, capture_output=True, timeout=60)
        with open(os.path.join(self.settings, "sonavell.conf"), "w", encoding="utf-8") as out:
            out.write("[web]\nlisten = 127.0.0.1:0\n")
        self.log = open(os.path.join(T, name + ".log"), "w+")
        self.process = subprocess.Popen(
            [HOST], stdout=self.log, stderr=self.log,
            env=dict(self.env, LD_PRELOAD=FAKETIME, FAKETIME="@2024-03-04 07:59:58", FAKETIME_DONT_FAKE_MONOTONIC="1"))
        processes.append(self.process)
        text = wait_for(15, self.announced, "the console host to start")
        self.port = int(re.search(r"web console on http://127\.0\.0\.1:(\d+)/", text).group(1))
        self.base = "http://127.0.0.1:%d" % self.port

    def announced(self):
        self.log.seek(0)
        text = self.log.read()
        check(self.process.poll() is None, "the console host ended: " + text)
        return text if "running" in text else None

    def log_lines(self):
        try:
            with open(os.path.join(self.settings, "playLog.txt"), encoding="utf-8", newline="") as source:
                return source.read().split("\r\n")
        except FileNotFoundError:
            return []

    def stopped_lines(self, name):
        return [line for line in self.log_lines() if "名称：%s ◆ 用户终止播放" % name in line]


# --- a person at a browser -------------------------------------------------------------------

class Person:
    def __init__(self):
        profile = tempfile.mkdtemp(prefix="chromium-", dir=T)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                         "--user-data-dir=" + profile, "--window-size=1000,800"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {"intl.accept_languages": "zh-CN,zh"})
        self.service = Service("/usr/bin/chromedriver", log_path=os.path.join(T, "chromedriver.log"),
                               env=dict(os.environ, HOME=profile))
        self.driver = webdriver.Chrome(service=self.service, options=options)
        processes.append(self.service.process)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.service.stop()

    def open(self, url):
        self.driver.get(url)

    def path(self):
        return self.driver.current_url.split("/", 3)[3] if self.driver.current_url.count("/") >= 3 else ""

    def press(self, css):
        """Clicks the first element of the selector on a page just loaded, so that its own
        refresh does not come in between."""
        self.driver.get(self.driver.current_url)
        self.driver.find_element(By.CSS_SELECTOR, css).click()

    def wait(self, condition, what, seconds=30):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.2,
                                 ignored_exceptions=(NoSuchElementException, StaleElementReferenceException)).until(
                lambda driver: condition())
        except Exception as error:
            raise AssertionError("waited in vain for %s (at %s): %s" % (what, self.driver.current_url, error))

    def notice(self):
        found = self.driver.find_elements(By.CSS_SELECTOR, "p.notice")
        return found[0].text if found else ""

    def playing(self):
        return [row.text for row in self.driver.find_elements(By.CSS_SELECTOR, "section#playing tr td:first-child")]

    def wait_until_playing(self, name, base):
        def reloaded():
            self.open(base + "/")
            return name in self.playing()
        self.wait(reloaded, name + " to play")

    def csrf(self):
        return self.driver.find_element(By.CSS_SELECTOR, 'form[action="/stop-all"] input[name="csrf"]').get_attribute(
            "value")


def stop_button(name):
    return 'section#playing form[action="/stop"]:has(input[name="name"][value="%s"]) button' % name


def ring_button(name):
    return 'form[action="/ring"]:has(input[name="name"][value="%s"]) button' % name


# --- the cases --------------------------------------------------------------------------------

def log_in(person, player, user="admin", password=PASSWORD):
    person.open(player.base + "/")
    person.wait(lambda: person.path().startswith("login"), "the login page")
    # A second tab on the login page, as the browser's own requests are: the form in view
    # must still be taken.
    first = person.driver.current_window_handle
    person.driver.switch_to.new_window("tab")
    person.open(player.base + "/login")
    person.driver.close()
    person.driver.switch_to.window(first)
    person.driver.find_element(By.NAME, "user").send_keys(user)
    person.driver.find_element(By.NAME, "password").send_keys(password)
    person.driver.find_element(By.CSS_SELECTOR, "form.login button").click()
    person.wait(lambda: person.path() == "" and person.driver.find_elements(By.ID, "playing"), "the status page")


def stop_the_bell_ring_now_and_stop_all(person, player):
    person.wait_until_playing("早操", player.base)
    person.press(stop_button("早操"))
    person.wait(lambda: person.path() == "?m=stopped", "the stop's answer")
    check(person.notice() == "已停止。", "the notice after stop: %r" % person.notice())
    check("早操" not in person.playing(), "早操 still playing after its stop")
    check(len(player.stopped_lines("早操")) == 1, "the stop's log lines: %r" % player.log_lines())
    playlog = person.driver.find_element(By.ID, "playlog").text
    check("名称：早操 ◆ 用户终止播放" in playlog, "the stop is not in the page's play log: " + playlog)

    person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/ring"]').click()
    person.wait(lambda: person.path() == "ring", "the ring page")
    person.press(ring_button("课间"))
    person.wait(lambda: person.path() == "?m=rung", "ring now's answer")
    person.wait_until_playing("课间", player.base)
    person.press('form[action="/stop-all"] button')
    person.wait(lambda: person.path() == "?m=stopped-all", "stop all's answer")
    check(person.notice() == "已全部停止。" and person.playing() == [], "still playing after stop all")
    check(len(player.stopped_lines("课间")) == 1, "stop all's log lines: %r" % player.log_lines())


class OtherSite:
    """Pages of another origin (another port of the same machine, so that the browser sends
    the console's cookies along) with a stop-all form that even carries the right token: one
    page as browsers send it, one whose policy leaves an opaque origin."""

    def __init__(self, console_base):
        self.console_base = console_base
        self.token = ""
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                referrer = '<meta name="referrer" content="no-referrer">' if "no-referrer" in self.path else ""
                body = ('<!DOCTYPE html><html><head>%s</head><body><form method="post" action="%s/stop-all">'
                        '<input type="hidden" name="csrf" value="%s"><button id="take">win</button></form>'
                        '</body></html>' % (referrer, site.console_base, site.token)).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)


def another_origin_cannot_post(person, player):
    person.open(player.base + "/ring")
    person.press(ring_button("课间"))
    person.wait(lambda: person.path() == "?m=rung", "ring now's answer")
    person.wait_until_playing("课间", player.base)
    site = OtherSite(player.base)
    try:
        site.token = person.csrf()
        for page in ("/plain", "/no-referrer"):
            person.open(site.base + page)
            person.driver.find_element(By.ID, "take").click()
            person.wait(lambda: person.driver.current_url.startswith(player.base), "the console's answer")
            check("请求被拒绝" in person.driver.page_source, "a form of %s was not refused" % page)
    finally:
        site.close()
    person.open(player.base + "/")
    check("课间" in person.playing(), "a form of another origin stopped the bell")
    check(len(player.stopped_lines("课间")) == 1, "a form of another origin was logged: %r" % player.log_lines())
    person.press('form[action="/stop-all"] button')
    person.wait(lambda: person.path() == "?m=stopped-all", "stop all's answer")


def log_out(person, player):
    person.press("nav form[action='/logout'] button")
    person.wait(lambda: person.path() == "login?m=logged-out", "the logout's answer")
    check(person.notice() == "已退出登录。", "the notice after logout: %r" % person.notice())
    person.open(player.base + "/")
    person.wait(lambda: person.path().startswith("login"), "the login page after logout")


def the_icon_is_served_without_a_login(player):
    connection = http.client.HTTPConnection("127.0.0.1", player.port, timeout=10)
    connection.request("GET", "/favicon.ico")
    answer = connection.getresponse()
    body = answer.read()
    connection.close()
    check(answer.status == 200 and answer.getheader("Content-Type") == "image/png" and body.startswith(b"\x89PNG"),
          "the icon: %d %s" % (answer.status, answer.getheader("Content-Type")))
    check(len(answer.headers.get_all("Cache-Control")) == 1, "Cache-Control: %r" % answer.headers.get_all("Cache-Control"))


def with_a_password():
    player = Player("password", PASSWORD)
    person = Person()
    try:
        the_icon_is_served_without_a_login(player)
        log_in(person, player)
        stop_the_bell_ring_now_and_stop_all(person, player)
        another_origin_cannot_post(person, player)
        log_out(person, player)
    finally:
        person.quit()
        stop(player.process)


def audit_rows(person, player):
    person.open(player.base + "/audit")
    return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
            for row in person.driver.find_elements(By.CSS_SELECTOR, "section#audit tr") if row.find_elements(By.TAG_NAME, "td")]


def with_users():
    """An admin adds a user on duty on the users page; a user who may only look sees no button,
    and a stop posted by hand in that user's session is refused with nothing stopped; the
    user on duty stops the bell and finds it in the audit log."""
    player = Player("users", PASSWORD)
    subprocess.run([HOST, "--add-web-user", "门卫", "查看"], env=player.env, input=b"guard password\n",
                   check=True, capture_output=True, timeout=60)
    person = Person()
    try:
        log_in(person, player)
        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/users"]').click()
        person.wait(lambda: person.path() == "users", "the users page")
        form = person.driver.find_element(By.ID, "add-user")
        form.find_element(By.NAME, "name").send_keys("值班老师")
        form.find_element(By.CSS_SELECTOR, 'select[name="role"] option[value="duty"]').click()
        form.find_element(By.NAME, "password").send_keys("duty password")
        form.find_element(By.TAG_NAME, "button").click()
        person.wait(lambda: person.path() == "users?m=user-added", "the added user's answer")
        names = [cell.text for cell in person.driver.find_elements(By.CSS_SELECTOR, "section#users tr td:first-child")]
        check(names == ["admin", "门卫", "值班老师"], "the users: %r" % names)
        log_out(person, player)

        log_in(person, player, "门卫", "guard password")
        person.wait_until_playing("早操", player.base)
        check(not person.driver.find_elements(By.CSS_SELECTOR, 'form[action="/stop"], form[action="/stop-all"]'),
              "a stop button for a user who may only look")
        check(not person.driver.find_elements(By.CSS_SELECTOR, 'nav a[href="/users"], nav a[href="/audit"]'),
              "the users or audit page offered to a user who may only look")
        person.open(player.base + "/ring")
        check(not person.driver.find_elements(By.CSS_SELECTOR, 'form[action="/ring"]'), "a ring button to look at")
        person.open(player.base + "/")
        # The form the page does not offer, written by hand with the session's own token.
        person.driver.execute_script("""
            const form = document.createElement("form");
            form.method = "post";
            form.action = "/stop-all";
            const token = document.createElement("input");
            token.type = "hidden";
            token.name = "csrf";
            token.value = document.querySelector('form[action="/logout"] input[name="csrf"]').value;
            form.appendChild(token);
            document.body.appendChild(form);
            form.submit();""")
        person.wait(lambda: "没有这项权限" in person.driver.page_source, "the refusal of a stop to look at")
        person.open(player.base + "/")
        check("早操" in person.playing() and not player.stopped_lines("早操"), "a user who may only look stopped a bell")
        log_out(person, player)

        log_in(person, player, "值班老师", "duty password")
        person.wait_until_playing("早操", player.base)
        person.press(stop_button("早操"))
        person.wait(lambda: person.path() == "?m=stopped", "the stop's answer")
        check(len(player.stopped_lines("早操")) == 1, "the stop's log lines: %r" % player.log_lines())
        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/audit"]').click()
        person.wait(lambda: person.path() == "audit", "the audit page")
        rows = audit_rows(person, player)
        check(rows and rows[0][1] == "值班老师@127.0.0.1" and rows[0][2] == "停止" and "早操" in rows[0][3],
              "the newest audit line: %r" % rows[:2])
        actions = [(row[1].split("@")[0], row[2]) for row in rows]
        for expected in (("值班老师", "登录"), ("门卫", "登录"), ("admin", "添加用户"), ("admin", "登录")):
            check(expected in actions, "%r not in the audit log: %r" % (expected, actions))
        check(("门卫", "全部停止") not in actions, "a refused stop was logged as done")
        page = person.driver.page_source
        check("duty password" not in page and "guard password" not in page, "a password on the audit page")
        audit_file = open(os.path.join(player.settings, "auditLog.txt"), encoding="utf-8").read()
        check("password" not in audit_file and PASSWORD not in audit_file, "a password in the audit log")
    finally:
        person.quit()
        stop(player.process)


def api_answer(player, method, path, token):
    connection = http.client.HTTPConnection("127.0.0.1", player.port, timeout=20)
    connection.request(method, path, headers={"Authorization": "Bearer " + token})
    response = connection.getresponse()
    body = json.loads(response.read())
    connection.close()
    return response.status, body


def with_an_api_token():
    """An admin makes an API token on the token page, copies it from the page, a program stops
    the bell with it, and the revoke button ends it; the page never shows it again."""
    player = Player("token", PASSWORD)
    person = Person()
    try:
        log_in(person, player)
        person.wait_until_playing("早操", player.base)
        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/tokens"]').click()
        person.wait(lambda: person.path() == "tokens", "the token page")
        form = person.driver.find_element(By.ID, "create-token")
        form.find_element(By.NAME, "label").send_keys("走廊屏幕")
        days = form.find_element(By.NAME, "days")
        days.clear()
        days.send_keys("30")
        form.find_element(By.TAG_NAME, "button").click()
        person.wait(lambda: person.driver.find_elements(By.CSS_SELECTOR, "#new-token code"), "the new token")
        token = person.driver.find_element(By.CSS_SELECTOR, "#new-token code").text
        check(re.fullmatch(r"sv_[0-9a-f]{80}", token), "the token shown: %r" % token)
        status, body = api_answer(player, "GET", "/api/v1/me", token)
        check(status == 200 and body["user"] == "admin", "the token as copied: %d %r" % (status, body))
        status, body = api_answer(player, "POST", "/api/v1/stop-all", token)
        check(status == 200 and body == {"stopped": 1}, "stop all with the token: %d %r" % (status, body))
        person.open(player.base + "/")
        person.wait(lambda: not person.playing(), "the bell to stop on the status page")
        person.open(player.base + "/tokens")
        check(token not in person.driver.page_source and "走廊屏幕" in person.driver.page_source,
              "the token page after a reload")
        person.press('form[action="/tokens/revoke"] button')
        person.wait(lambda: person.path() == "tokens?m=token-revoked", "the revocation's answer")
        check("已撤销" in person.notice(), "the revocation's notice: %r" % person.notice())
        status, body = api_answer(player, "GET", "/api/v1/me", token)
        check(status == 401, "a revoked token: %d" % status)
        rows = audit_rows(person, player)
        check([row[2] for row in rows[:3]] == ["撤销 API 令牌", "全部停止", "创建 API 令牌"]
              and rows[1][1] == "admin@127.0.0.1（API）", "the audit lines: %r" % rows[:3])
    finally:
        person.quit()
        stop(player.process)


def without_a_password():
    player = Player("open", None)
    person = Person()
    try:
        person.open(player.base + "/")
        person.wait(lambda: person.driver.find_elements(By.ID, "playing"), "the status page without a login")
        check(not person.driver.find_elements(By.CSS_SELECTOR, "form[action='/logout']"), "a logout without a login")
        check(not person.driver.find_elements(By.CSS_SELECTOR, 'nav a[href="/tokens"]'), "tokens without a user")
        stop_the_bell_ring_now_and_stop_all(person, player)
    finally:
        person.quit()
        stop(player.process)


def main():
    failures = []
    for name, case in (("with a password", with_a_password), ("with users", with_users),
                       ("with an API token", with_an_api_token),
                       ("without a password", without_a_password)):
        try:
            case()
            print("ok   " + name, flush=True)
        except Exception as error:  # noqa: BLE001 - every case reports, the next one runs
            failures.append(name)
            print("FAIL %s: %s" % (name, error), flush=True)
            for log in sorted(os.listdir(T)):
                if log.endswith(".log"):
                    print("--- " + log + "\n" + open(os.path.join(T, log), errors="replace").read()[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        for p in processes:
            if p is not None:
                stop(p)
        shutil.rmtree(T, ignore_errors=True)
    sys.exit(status)
