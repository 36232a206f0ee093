#!/usr/bin/python3
"""Editing the schedule in the web console, as a person and as an attacker meet it.

The console host (the program's core objects, GStreamer on the session's PulseAudio null
sink, the console module) runs under libfaketime preloaded into it, its clock at 08:00:20.
A person in headless Chromium logs in as the admin, adds a daily plan at 08:01 with the form,
finds it in the list and in the run sheet, and the host rings it (the play log); then
disables it and deletes another plan after the question, each in the audit log with what
changed. Over HTTP, an attacker meets the role (403, nothing changed), the form token and
the origin, the window's edit lock on the kind (409), a row changed meanwhile (409), and a
table of the form fields' edge cases and hostile texts, each refused with the window's
message and nothing saved, or saved as the window saves it.

Arguments: the build folder, the source folder and the session folder."""
import fcntl
import hashlib
import html
import http.client
import os
import re
import shutil
import subprocess
import sys
import urllib.parse
import io
import zipfile

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_console_in_browser as browser  # noqa: E402  the person at a browser, the login, the helpers
import planfiles  # noqa: E402

check, wait_for, stop = browser.check, browser.wait_for, browser.stop
HOST, PASSWORD, LONG_TONE, T = browser.HOST, browser.PASSWORD, browser.LONG_TONE, browser.T


class Host:
    """A console host whose clock stands at 08:00:20, with two daily plans, an admin, a user
    on duty and one who may only look."""

    def __init__(self, name):
        self.home = os.path.join(T, name)
        self.settings = os.path.join(self.home, ".config", "Sonavell")
        self.plans = os.path.join(self.home, "Documents", "Sonavell")
        os.makedirs(self.settings)
        planfiles.write_all(self.plans, {
            "everyday": [
                {"name": "早操", "hour": 9, "minute": 0, "contentPath": LONG_TONE, "limitValue": 50},
                {"name": "课间", "hour": 9, "minute": 30, "contentPath": LONG_TONE, "limitValue": 50},
            ],
        })
        self.env = dict(os.environ, HOME=self.home, TZ="UTC", LANG="C.UTF-8")
        subprocess.run([HOST, "--set-web-password"], env=self.env, input=(PASSWORD + "\n").encode(),
                       check=True, capture_output=True, timeout=60)
        for user, role in (("值班", "值班"), ("门卫", "查看")):
            subprocess.run([HOST, "--add-web-user", user, role], env=self.env, input=b"another password\n",
                           check=True, capture_output=True, timeout=60)
        with open(os.path.join(self.settings, "sonavell.conf"), "w", encoding="utf-8") as out:
            out.write("[web]\nlisten = 127.0.0.1:0\n")
        self.log = open(os.path.join(T, name + ".log"), "w+")
        self.process = subprocess.Popen(
            [HOST], stdout=self.log, stderr=self.log,
            env=dict(self.env, LD_PRELOAD=browser.FAKETIME, FAKETIME="@2024-03-04 08:00:20",
                     FAKETIME_DONT_FAKE_MONOTONIC="1"))
        browser.processes.append(self.process)
        text = wait_for(15, self.announced, "the console host to start")
        self.port = int(re.search(r"web console on http://127\.0\.0\.1:(\d+)/", text).group(1))
        self.base = "http://127.0.0.1:%d" % self.port

    def announced(self):
        self.log.seek(0)
        text = self.log.read()
        check(self.process.poll() is None, "the console host ended: " + text)
        return text if "running" in text else None

    def play_log(self):
        try:
            with open(os.path.join(self.settings, "playLog.txt"), encoding="utf-8", newline="") as source:
                return source.read()
        except FileNotFoundError:
            return ""

    def audit(self):
        with open(os.path.join(self.settings, "auditLog.txt"), encoding="utf-8", newline="") as source:
            return [line.split("\t") for line in source.read().split("\r\n") if line]

    def files(self):
        """The plan files' digests: what a refused edit must leave as it was."""
        digests = {}
        for name in sorted(os.listdir(self.plans)):
            path = os.path.join(self.plans, name)
            if os.path.isfile(path) and not name.startswith("."):
                with open(path, "rb") as source:
                    digests[name] = hashlib.md5(source.read()).hexdigest()
        return digests


class Client:
    """A browser over HTTP: its cookies, and the form token of its pages."""

    def __init__(self, host):
        self.host = host
        self.cookies = {}

    def request(self, method, path, form=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.host.port, timeout=20)
        all_headers = {"Origin": self.host.base} if method == "POST" else {}
        all_headers.update(headers or {})
        if self.cookies:
            all_headers["Cookie"] = "; ".join("%s=%s" % item for item in self.cookies.items())
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form).encode()
            all_headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=all_headers)
        answer = connection.getresponse()
        answer.text = answer.read().decode("utf-8", "replace")
        for header in answer.headers.get_all("Set-Cookie") or []:
            name, _, rest = header.partition("=")
            self.cookies[name] = rest.split(";")[0]
        connection.close()
        return answer

    def log_in(self, user, password):
        page = self.request("GET", "/login")
        token = re.search(r'name="login" value="([0-9a-f]{64})"', page.text).group(1)
        answer = self.request("POST", "/login", form={"login": token, "user": user, "password": password})
        check(answer.status == 303, "the login of %s: %d" % (user, answer.status))
        self.csrf = re.search(r'name="csrf" value="([0-9a-f]{64})"', self.request("GET", "/").text).group(1)
        return self

    def post(self, path, form, **kwargs):
        return self.request("POST", path, dict({"csrf": self.csrf}, **form), **kwargs)

    def rows(self, kind="d"):
        """(row, signature, name) of the list's rows as its edit page shows them."""
        page = self.request("GET", "/edit?kind=" + kind)
        check(page.status == 200, "the edit page: %d" % page.status)
        found = re.findall(r'<tr data-row="(\d+)"><td>\d+</td><td class="name">(.*?)</td>', page.text)
        signatures = re.findall(r'action="/edit/disable">.*?name="sig" value="([0-9a-f]{32})"'
                                r'|action="/edit/enable">.*?name="sig" value="([0-9a-f]{32})"', page.text)
        return [(int(row), (a or b), html.unescape(name)) for (row, name), (a, b) in zip(found, signatures)]


# --- as a person ------------------------------------------------------------------------------

def add_a_plan_and_hear_it(host):
    person = browser.Person()
    try:
        browser.log_in(person, host)
        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/edit"]').click()
        person.wait(lambda: person.path() == "edit", "the edit page")
        person.driver.find_element(By.ID, "add").click()
        person.wait(lambda: person.path() == "edit/form?kind=d", "the add form")
        form = person.driver.find_element(By.CSS_SELECTOR, "form.entry")
        for name, value in (("name", "午休"), ("path", LONG_TONE), ("limit", "3"), ("hour", "8"), ("minute", "1")):
            field = form.find_element(By.NAME, name)
            field.clear()
            field.send_keys(value)
        form.find_element(By.ID, "save").click()
        person.wait(lambda: person.path() == "edit?kind=d&m=saved", "the saved list")
        names = [cell.text for cell in person.driver.find_elements(By.CSS_SELECTOR, "section#edit td.name")]
        check(names == ["早操", "课间", "午休"], "the list after the add: %r" % names)
        check(planfiles.read_names(host.plans, "everyday") == ["早操", "课间", "午休"], "the plan files after the add")

        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/sheet"]').click()
        person.wait(lambda: person.path() == "sheet", "the run sheet")
        first = person.driver.find_element(By.CSS_SELECTOR, "main table tr:nth-child(2)").text
        check("08:01" in first and "午休" in first, "the run sheet's first row: %r" % first)
        wait_for(90, lambda: "名称：午休" in host.play_log(), "the added plan to ring")
        check("成功完成" in host.play_log(), "the added plan's log line: %r" % host.play_log())

        # Disabled with its button, then another plan deleted after the question.
        person.open(host.base + "/edit?kind=d")
        person.driver.find_element(By.CSS_SELECTOR, 'tr[data-row="2"] form[action="/edit/disable"] button').click()
        person.wait(lambda: person.path() == "edit?kind=d&m=disabled", "the disabled list")
        person.driver.find_element(By.CSS_SELECTOR, 'tr[data-row="0"] form[action="/edit/delete"] button').click()
        person.wait(lambda: person.driver.find_elements(By.ID, "confirm"), "the question before the delete")
        check(planfiles.read_names(host.plans, "everyday") == ["早操", "课间", "午休"], "deleted before the answer")
        person.driver.find_element(By.ID, "confirm").click()
        person.wait(lambda: person.path() == "edit?kind=d&m=deleted", "the list after the delete")
        check(planfiles.read_names(host.plans, "everyday") == ["课间", "午休"], "the plan files after the delete")

        lines = [line for line in host.audit() if line[1].startswith("admin@")]
        actions = [(line[2], line[3]) for line in lines]
        check(("添加计划", "每天：午休 ◆ 08:01 ◆ %s ◆ 3 秒" % LONG_TONE) in actions, "the add's audit line: %r" % actions)
        check(any(a == "禁用" and d.endswith("→ 午休 ◆ 08:01 ◆ %s ◆ 3 秒 ◆ 已禁用" % LONG_TONE) for a, d in actions),
              "the disable's audit line: %r" % actions)
        check(any(a == "删除计划" and d.startswith("每天：早操 ◆ 09:00") for a, d in actions),
              "the delete's audit line: %r" % actions)
    finally:
        person.quit()


# --- as an attacker ---------------------------------------------------------------------------

def a_plan(**fields):
    form = {"kind": "d", "name": "铃", "source": "file", "path": LONG_TONE, "limitBy": "seconds", "limit": "30",
            "hour": "10", "minute": "0", "day": "1", "start": "2024-03-04", "end": "2024-03-04"}
    form.update(fields)
    return {key: value for key, value in form.items() if value is not None}


def only_the_role_may_edit(host):
    before = host.files()
    for user in ("值班", "门卫"):
        client = Client(host).log_in(user, "another password")
        check(client.request("GET", "/edit").status == 403, user + " was shown the edit page")
        check('href="/edit"' not in client.request("GET", "/").text, user + " was offered the edit page")
        check(client.request("GET", "/edit/plans.zip").status == 403, user + " downloaded the plans")
        for path, form in (("/edit/save", a_plan()), ("/edit/sort", {"kind": "d"}),
                           ("/edit/delete", {"kind": "d", "row": "0", "sig": "0" * 32, "confirm": "yes"})):
            answer = client.post(path, form)
            check(answer.status == 403, "%s by %s: %d" % (path, user, answer.status))
    check(host.files() == before, "a refused user changed the plan files")


def the_form_token_and_the_origin_guard_every_edit(host):
    client = Client(host).log_in("admin", PASSWORD)
    before = host.files()
    for form, headers in ((dict(a_plan(), csrf="0" * 64), None),
                          (a_plan(), {"Origin": "http://evil.example"}),
                          (a_plan(), {"Origin": "null"})):
        answer = client.request("POST", "/edit/save", form if "csrf" in form else dict(form, csrf=client.csrf), headers)
        check(answer.status == 403, "a forged edit: %d" % answer.status)
    check(host.files() == before, "a forged edit changed the plan files")


def the_windows_edit_lock_refuses_the_save(host):
    client = Client(host).log_in("admin", PASSWORD)
    before = host.files()
    lock_path = os.path.join(host.plans, ".sonavell.editing-everyday")
    with open(lock_path, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        answer = client.post("/edit/save", a_plan())
        check(answer.status == 409 and "窗口程序正在编辑这些计划" in answer.text, "a save under the window's lock: %d"
              % answer.status)
        check(host.files() == before, "a save under the window's lock changed the files")
        other = client.post("/edit/save", a_plan(kind="w", wd1="on"))
        check(other.status == 303, "another kind under the lock: %d" % other.status)
    check(client.post("/edit/save", a_plan()).status == 303, "the save once the window let go")


def a_row_changed_meanwhile_is_not_edited(host):
    client = Client(host).log_in("admin", PASSWORD)
    row, signature, name = client.rows()[0]
    check(client.post("/edit/save", a_plan(row=str(row), sig=signature, name=name + "改")).status == 303,
          "the modify of a row as shown")
    before = host.files()
    for path, extra in (("/edit/save", {"name": "又改"}), ("/edit/disable", {}), ("/edit/delete", {"confirm": "yes"})):
        answer = client.post(path, dict(a_plan(row=str(row), sig=signature), **extra))
        check(answer.status == 409 and "这一行刚被修改" in answer.text, "%s of a stale row: %d" % (path, answer.status))
    check(host.files() == before, "an edit of a stale row changed the files")


def the_plans_download_as_the_windows_backup(host):
    client = Client(host).log_in("admin", PASSWORD)
    check('href="/edit/plans.zip"' in client.request("GET", "/edit").text, "no download on the edit page")
    answer = client.request("GET", "/edit/plans.zip")
    check(answer.status == 200 and answer.getheader("Content-Type") == "application/zip", "the download: %d %s" % (
        answer.status, answer.getheader("Content-Type")))
    connection = http.client.HTTPConnection("127.0.0.1", host.port, timeout=20)
    connection.request("GET", "/edit/plans.zip", headers={"Cookie": "; ".join("%s=%s" % i for i in client.cookies.items())})
    archive = zipfile.ZipFile(io.BytesIO(connection.getresponse().read()))
    connection.close()
    names = sorted(archive.namelist())
    check("Sonavell/everyday_c" in names and "Sonavell/holiday_d" in names and len(names) == 10, "the archive: %r" % names)
    unpacked = os.path.join(T, "unpacked")
    archive.extractall(unpacked)
    for kind in ("once", "everyday", "everyweek", "everymonth", "holiday"):
        # A kind without files is an empty pair in the archive.
        check(planfiles.read_names(os.path.join(unpacked, "Sonavell"), kind) == (planfiles.read_names(host.plans, kind) or []),
              "the archive's %s plans differ from the files" % kind)


def the_school_calendar_is_edited_on_its_form(host):
    client = Client(host).log_in("admin", PASSWORD)
    page = client.request("GET", "/edit/calendar").text
    signature = re.search(r'name="sig" value="([0-9a-f]{32})"', page).group(1)
    calendar_file = os.path.join(host.plans, "schoolCalendar.txt")
    form = {"sig": signature, "daytypes": "正常日\n考试日", "type1": "考试日", "overrides": "2024-03-05 正常日",
            "makeups": "2024-03-09 2 补周二"}
    for fields, status, text in ((dict(form, overrides="2024-03-05 运动会"), 400, "“运动会”不是上面列出的日类型"),
                                 (dict(form, daytypes="正常日\n正常日"), 400, "日类型“正常日”重复了"),
                                 (dict(form, type1="考试日\n正常日"), 400, "请求无效"),
                                 (dict(form, sig="1" * 32), 409, "校历刚被另一个程序修改过")):
        answer = client.post("/edit/calendar", fields)
        check(answer.status == status and text in answer.text, "the calendar form %r: %d" % (fields, answer.status))
        check(not os.path.exists(calendar_file), "a refused calendar form wrote the file")
    with open(os.path.join(host.plans, ".sonavell.editing-calendar"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        answer = client.post("/edit/calendar", form)
        check(answer.status == 409 and "窗口程序正在编辑校历" in answer.text, "the calendar under the window's lock")
    check(client.post("/edit/calendar", form).status == 303, "the calendar's save")
    text = open(calendar_file, encoding="utf-8").read()
    check("daytype\t考试日\nweekday\t1\t考试日\n" in text and "makeup\t2024-03-09\t2\t补周二" in text,
          "the calendar file: %r" % text)
    # Monday 2024-03-04 is an exam day now: the run sheet says so.
    sheet = client.request("GET", "/sheet?days=1").text
    check("考试日" in sheet, "the run sheet does not show the exam day")
    check(("修改校历" in [line[2] for line in host.audit()]), "the calendar's edit is not in the audit log")


# (fields, the status, a text of the answer, the name stored when it is saved)
FIELD_CASES = [
    ({"name": ""}, 400, "名称不能为空", None),
    ({"name": None}, 400, "名称不能为空", None),
    ({"path": "/nonexistent/bell.mp3"}, 400, "指定的播放内容不存在", None),
    ({"path": ""}, 400, "指定的播放内容不存在", None),
    ({"source": "folder"}, 400, "指定的播放内容不存在", None),
    ({"kind": "w"}, 400, "未选中周几定时播放", None),
    ({"start": "2024-02-30", "range": "on"}, 400, "日期或时间无效", None),
    ({"start": "99999-01-01"}, 400, "日期或时间无效", None),
    ({"start": "'; DROP TABLE plans; --"}, 400, "日期或时间无效", None),
    ({"kind": "o", "date": "2024-03-04", "time": "25:00"}, 400, "日期或时间无效", None),
    ({"kind": "h", "name": "反了", "start": "2024-03-08", "end": "2024-03-04"}, 400, "“结束日期”需大于等于“开始日期”", None),
    ({"name": "x" * 1001}, 400, "请求无效", None),
    ({"name": "铃\x00隐藏"}, 400, "请求无效", None),
    ({"name": "铃\n第二行"}, 400, "请求无效", None),
    ({"path": LONG_TONE + "\x00.txt"}, 400, "请求无效", None),
    ({"random": "yes"}, 400, "请求无效", None),
    ({"source": "elsewhere"}, 400, "请求无效", None),
    ({"limitBy": "forever"}, 400, "请求无效", None),
    ({"kind": "x"}, 400, "请求无效", None),
    ({"row": "-1", "sig": "0" * 32}, 400, "请求无效", None),
    ({"row": "0", "sig": "../../etc/passwd"}, 400, "请求无效", None),
    ({"kind": "o", "row": "0", "sig": "0" * 32}, 400, "请求无效", None),
    ({"name": "<script>alert(1)</script>"}, 303, "", "<script>alert(1)</script>"),
    ({"name": "长" * 70}, 303, "", "长" * 62),
    ({"name": "时间", "hour": "99", "minute": "-5"}, 200, "小时：“99”存为 23", "时间"),
    ({"name": "次数", "limitBy": "count", "limit": "0"}, 200, "次数：“0”存为 1", "次数"),
]


def every_field_is_checked_as_the_window_checks_it(host):
    client = Client(host).log_in("admin", PASSWORD)
    for fields, status, text, stored in FIELD_CASES:
        before = host.files()
        names_before = planfiles.read_names(host.plans, "everyday")
        answer = client.post("/edit/save", a_plan(**fields))
        check(answer.status == status, "%r: %d, not %d" % (fields, answer.status, status))
        check(text in answer.text, "%r: the answer lacks %r" % (fields, text))
        if stored is None:
            check(host.files() == before, "%r changed the plan files" % fields)
        else:
            check(planfiles.read_names(host.plans, "everyday") == names_before + [stored], "%r stored as" % fields)
            page = client.request("GET", "/edit?kind=d&page=0").text
            check("<script>" not in page, "a name unescaped on the edit page")
    # A name of every kind of character goes into the audit log as one line.
    audit = open(os.path.join(host.settings, "auditLog.txt"), encoding="utf-8", newline="").read()
    check("\n第二行" not in audit, "a line break in the audit log")


def main():
    failures = []
    host = Host("editing")
    try:
        for name, case in (("as a person", add_a_plan_and_hear_it), ("the role", only_the_role_may_edit),
                           ("the form token", the_form_token_and_the_origin_guard_every_edit),
                           ("the window's lock", the_windows_edit_lock_refuses_the_save),
                           ("a row changed meanwhile", a_row_changed_meanwhile_is_not_edited),
                           ("the download", the_plans_download_as_the_windows_backup),
                           ("the school calendar", the_school_calendar_is_edited_on_its_form),
                           ("every field", every_field_is_checked_as_the_window_checks_it)):
            try:
                case(host)
                print("ok   " + name, flush=True)
            except Exception as error:  # noqa: BLE001 - every case reports, the next one runs
                failures.append(name)
                print("FAIL %s: %s" % (name, error), flush=True)
    finally:
        stop(host.process)
    if failures:
        host.log.seek(0)
        print("--- host log\n" + host.log.read()[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        for p in browser.processes:
            if p is not None:
                stop(p)
        shutil.rmtree(T, ignore_errors=True)
    sys.exit(status)
