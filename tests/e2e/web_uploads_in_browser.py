#!/usr/bin/python3
"""The uploads of the web console's edit pages, as a person and as an attacker meet them.

A person in headless Chromium uploads a published holiday calendar, sees its rest days and
make-up workdays in the preview, unticks one of each, confirms, and finds the holidays in the
list and the make-up workdays in the school calendar. Then the plans' archive is downloaded, a
plan deleted, the archive uploaded again: the preview says what each list would become, and the
restore brings the plan back. Over HTTP, an attacker meets the role, the form token, the body
bound of the route, files that are no calendar or no backup (a zip bomb, paths that climb), the
window's edit lock, and previews of another session or indexes never shown.

Arguments: the build folder, the source folder and the session folder."""
import fcntl
import http.client
import io
import os
import shutil
import sys
import uuid
import zipfile

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_console_in_browser as browser  # noqa: E402
import web_editing_in_browser as editing  # noqa: E402  the host and the HTTP client
import planfiles  # noqa: E402

check, stop = browser.check, browser.stop
PASSWORD, T, SOURCE = browser.PASSWORD, browser.T, browser.SOURCE
CALENDAR = os.path.join(SOURCE, "tests", "exchange", "calendars", "cn2025.ics")


def multipart(fields, files):
    """A browser's multipart/form-data body: (content type, bytes)."""
    boundary = "----sonavell" + uuid.uuid4().hex
    body = b""
    for name, value in fields.items():
        body += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n" % (boundary, name)).encode() + value.encode() + b"\r\n"
    for name, filename, data in files:
        body += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n" % (boundary, name, filename)).encode() + data + b"\r\n"
    return "multipart/form-data; boundary=" + boundary, body + ("--%s--\r\n" % boundary).encode()


def upload(client, path, data, filename="file.bin", csrf=None, extra_files=()):
    content_type, body = multipart({"csrf": csrf or client.csrf}, [("file", filename, data)] + list(extra_files))
    connection = http.client.HTTPConnection("127.0.0.1", client.host.port, timeout=20)
    connection.request("POST", path, body=body, headers={
        "Origin": client.host.base, "Content-Type": content_type,
        "Cookie": "; ".join("%s=%s" % item for item in client.cookies.items())})
    answer = connection.getresponse()
    answer.text = answer.read().decode("utf-8", "replace")
    connection.close()
    return answer


def calendar_file(host):
    try:
        return open(os.path.join(host.plans, "schoolCalendar.txt"), encoding="utf-8").read()
    except FileNotFoundError:
        return ""


def archive_of(client):
    answer = client.request("GET", "/edit/plans.zip")
    check(answer.status == 200, "the download: %d" % answer.status)
    connection = http.client.HTTPConnection("127.0.0.1", client.host.port, timeout=20)
    connection.request("GET", "/edit/plans.zip", headers={"Cookie": "; ".join("%s=%s" % i for i in client.cookies.items())})
    data = connection.getresponse().read()
    connection.close()
    return data


# --- as a person ------------------------------------------------------------------------------

def import_a_holiday_calendar(host):
    person = browser.Person()
    try:
        browser.log_in(person, host)
        person.open(host.base + "/edit?kind=h")
        person.driver.find_element(By.ID, "import").click()
        person.wait(lambda: person.path() == "edit/import", "the upload form")
        person.driver.find_element(By.ID, "file").send_keys(CALENDAR)
        person.driver.find_element(By.ID, "upload-button").click()
        person.wait(lambda: person.driver.find_elements(By.CSS_SELECTOR, "section#preview tr[data-kind]"), "the preview")
        rows = person.driver.find_elements(By.CSS_SELECTOR, "section#preview tr[data-kind]")
        holidays = [r for r in rows if r.get_attribute("data-kind") == "holiday"]
        makeups = [r for r in rows if r.get_attribute("data-kind") == "makeup"]
        check(len(holidays) >= 2 and len(makeups) >= 2, "the preview's kinds: %d holidays, %d make-up days"
              % (len(holidays), len(makeups)))
        check("节假日" in holidays[0].text and "调休上班" in makeups[0].text, "the kinds' names: %r" % rows[0].text)
        check(any(day in makeups[0].text for day in ("周一", "周二", "周三", "周四", "周五", "周六", "周日")),
              "the weekday a make-up day rings as: %r" % makeups[0].text)
        check(all(r.find_element(By.CSS_SELECTOR, "input[type=checkbox]").is_selected() for r in rows), "an entry not ticked")
        kept_holidays = [r.find_element(By.CSS_SELECTOR, "td.name").text for r in holidays[1:]]
        dropped_makeup = makeups[0].find_elements(By.TAG_NAME, "td")[3].text
        kept_makeups = [r.find_elements(By.TAG_NAME, "td")[3].text for r in makeups[1:]]
        holidays[0].find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
        makeups[0].find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
        check(planfiles.read_names(host.plans, "holiday") in (None, []), "imported before the confirm")
        person.driver.find_element(By.ID, "confirm").click()
        person.wait(lambda: person.path() == "edit?kind=h&m=imported", "the holiday list after the import")
        names = [cell.text for cell in person.driver.find_elements(By.CSS_SELECTOR, "section#edit td.name")]
        check(names == kept_holidays, "the list after the import: %r, not %r" % (names, kept_holidays))
        check(planfiles.read_names(host.plans, "holiday") == kept_holidays, "the holiday files after the import")

        person.open(host.base + "/edit/calendar")
        makeup_text = person.driver.find_element(By.NAME, "makeups").get_attribute("value")
        check(all(day in makeup_text for day in kept_makeups) and dropped_makeup not in makeup_text,
              "the calendar's make-up days: %r" % makeup_text)
        check(all(("makeup\t" + day) in calendar_file(host) for day in kept_makeups), "the calendar file after the import")
        actions = [line[2] for line in host.audit() if line[1].startswith("admin@")]
        check("导入节假日" in actions and "导入调休上班" in actions, "the import's audit lines: %r" % actions)
    finally:
        person.quit()


def restore_a_backup(host):
    client = editing.Client(host).log_in("admin", PASSWORD)
    archive = os.path.join(T, "plans.zip")
    with open(archive, "wb") as out:
        out.write(archive_of(client))
    daily = planfiles.read_names(host.plans, "everyday")
    holidays = planfiles.read_names(host.plans, "holiday")
    person = browser.Person()
    try:
        browser.log_in(person, host)
        person.open(host.base + "/edit?kind=d")
        person.driver.find_element(By.CSS_SELECTOR, 'tr[data-row="0"] form[action="/edit/delete"] button').click()
        person.wait(lambda: person.driver.find_elements(By.ID, "confirm"), "the question before the delete")
        person.driver.find_element(By.ID, "confirm").click()
        person.wait(lambda: person.path() == "edit?kind=d&m=deleted", "the list after the delete")
        check(planfiles.read_names(host.plans, "everyday") == daily[1:], "the delete")

        person.driver.find_element(By.ID, "restore").click()
        person.wait(lambda: person.path() == "edit/restore", "the restore form")
        person.driver.find_element(By.ID, "file").send_keys(archive)
        person.driver.find_element(By.ID, "upload-button").click()
        person.wait(lambda: person.driver.find_elements(By.CSS_SELECTOR, "section#preview table"), "the restore's preview")
        table = person.driver.find_element(By.CSS_SELECTOR, "section#preview table").text
        check("每天 %d %d" % (len(daily) - 1, len(daily)) in table, "the preview's daily row: %r" % table)
        check("节假日 %d %d" % (len(holidays), len(holidays)) in table, "the preview's holiday row: %r" % table)
        check(planfiles.read_names(host.plans, "everyday") == daily[1:], "restored before the confirm")
        person.driver.find_element(By.ID, "confirm").click()
        person.wait(lambda: person.path() == "edit?kind=d&m=restored", "the list after the restore")
        names = [cell.text for cell in person.driver.find_elements(By.CSS_SELECTOR, "section#edit td.name")]
        check(names == daily, "the list after the restore: %r" % names)
        check(planfiles.read_names(host.plans, "everyday") == daily, "the plan files after the restore")
        check(planfiles.read_names(host.plans, "holiday") == holidays, "the holidays after the restore")
        check("恢复备份" in [line[2] for line in host.audit()], "the restore's audit line")
    finally:
        person.quit()


# --- as an attacker ---------------------------------------------------------------------------

def zip_of(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as out:
        for name, content in entries:
            out.writestr(name, content)
    return data.getvalue()


def hostile_uploads_change_nothing(host):
    admin = editing.Client(host).log_in("admin", PASSWORD)
    ical = open(CALENDAR, "rb").read()
    backup = archive_of(admin)
    before, calendar_before = host.files(), calendar_file(host)
    for user in ("值班", "门卫"):
        other = editing.Client(host).log_in(user, "another password")
        check(other.request("GET", "/edit/import").status == 403, user + " was shown the upload")
        for path, data in (("/edit/import", ical), ("/edit/restore", backup)):
            check(upload(other, path, data).status == 403, "%s by %s" % (path, user))
    cases = [
        ("/edit/import", dict(data=ical, csrf="0" * 64), 403, ""),
        ("/edit/import", dict(data=b"x" * (1024 * 1024 + 1)), 413, "文件太大"),
        ("/edit/import", dict(data=b"x" * (2 * 1024 * 1024)), 413, ""),  # beyond the route's body bound
        ("/edit/import", dict(data=ical, extra_files=[("file", "b.ics", ical)]), 400, "请求无效"),
        ("/edit/import", dict(data=b"\x89PNG\r\n\x1a\n not a calendar"), 400, "没有导入"),
        ("/edit/import", dict(data=ical[: len(ical) // 2]), 400, "没有导入"),
        ("/edit/restore", dict(data=b"PK\x05\x06" + b"\0" * 18), 400, "没有恢复任何计划"),
        ("/edit/restore", dict(data=zip_of([("../everyday_c", b"x"), ("/etc/everyday_d", b"y")])), 400,
         "没有播放计划文件"),
        ("/edit/restore", dict(data=ical), 400, "不是播放计划备份文件"),
    ]
    for path, arguments, status, text in cases:
        answer = upload(admin, path, **arguments)
        check(answer.status == status and text in answer.text, "%s %r: %d" % (path, {k: str(v)[:40] for k, v in
                                                                              arguments.items()}, answer.status))
    # Over the console's usual bound, a form of another route is still refused.
    check(admin.request("POST", "/edit/save", {"csrf": admin.csrf, "name": "x" * 20000}).status == 413,
          "another route took a large body")

    # A preview is the session's own, its indexes those it showed, and it is taken once.
    preview = upload(admin, "/edit/import", ical)
    preview_id = editing.re.search(r'name="preview" value="([0-9a-f]{64})"', preview.text).group(1)
    stranger = editing.Client(host).log_in("admin", PASSWORD)
    check(stranger.post("/edit/import/confirm", {"preview": preview_id, "e0": "on"}).status == 409,
          "a preview of another session")
    check(admin.post("/edit/import/confirm", {"preview": preview_id, "e999": "on"}).status == 400, "an index never shown")
    check(admin.post("/edit/import/confirm", {"preview": preview_id, "x": "on"}).status == 400, "a field never shown")
    check(host.files() == before and calendar_file(host) == calendar_before, "a hostile upload changed the files")

    # The window's edit lock refuses the import, and the preview stays for another try.
    preview = upload(admin, "/edit/import", ical)
    preview_id = editing.re.search(r'name="preview" value="([0-9a-f]{64})"', preview.text).group(1)
    with open(os.path.join(host.plans, ".sonavell.editing-holiday"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        answer = admin.post("/edit/import/confirm", {"preview": preview_id, "e0": "on"})
        check(answer.status == 409 and "窗口程序正在编辑" in answer.text, "the import under the lock: %d" % answer.status)
        check(host.files() == before, "the import under the lock changed the files")
    check(admin.post("/edit/import/confirm", {"preview": preview_id, "e0": "on"}).status == 303, "the import once free")
    check(admin.post("/edit/import/confirm", {"preview": preview_id, "e0": "on"}).status == 409, "a preview taken twice")

    # A restore while the window edits any list.
    preview = upload(admin, "/edit/restore", backup)
    preview_id = editing.re.search(r'name="preview" value="([0-9a-f]{64})"', preview.text).group(1)
    before = host.files()
    with open(os.path.join(host.plans, ".sonavell.editing-everymonth"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        answer = admin.post("/edit/restore/confirm", {"preview": preview_id})
        check(answer.status == 409, "the restore under the lock: %d" % answer.status)
    check(host.files() == before, "the restore under the lock changed the files")


def main():
    failures = []
    host = editing.Host("uploads")
    try:
        for name, case in (("the import", import_a_holiday_calendar), ("the restore", restore_a_backup),
                           ("hostile uploads", hostile_uploads_change_nothing)):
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
