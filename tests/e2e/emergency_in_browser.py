#!/usr/bin/python3
"""The emergency broadcast from the web console as people meet it, in headless Chromium: the
console host of web_console_in_browser.py with [emergency] content in its sonavell.conf, a
bell that plays from 08:00, a user who may only look and a user on duty.

Arguments: the build folder, the source folder and the session folder (long.mp3 a 60 s tone,
alarm.mp3 a 1 s one)."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_console_in_browser as console  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

ALARM = os.path.join(console.SESSION, "alarm.mp3")
check = console.check


def lines_with(player, text):
    return [line for line in player.log_lines() if text in line]


def post_by_hand(person, action):
    """The form the page does not offer, written with the session's own token."""
    person.driver.execute_script("""
        const form = document.createElement("form");
        form.method = "post";
        form.action = arguments[0];
        const token = document.createElement("input");
        token.type = "hidden";
        token.name = "csrf";
        token.value = document.querySelector('form[action="/logout"] input[name="csrf"]').value;
        form.appendChild(token);
        document.body.appendChild(form);
        form.submit();""", action)


def emergency_from_the_console():
    player = console.Player("emergency", console.PASSWORD)
    for name, role, password in (("门卫", "查看", b"guard password\n"), ("值班老师", "值班", b"duty password\n")):
        subprocess.run([console.HOST, "--add-web-user", name, role], env=player.env, input=password, check=True,
                       capture_output=True, timeout=60)
    # Read at every press: set while the host runs.
    with open(os.path.join(player.settings, "sonavell.conf"), "a", encoding="utf-8") as out:
        out.write("[emergency]\ncontent = %s\n" % ALARM)
    person = console.Person()
    try:
        console.log_in(person, player, "门卫", "guard password")
        person.wait_until_playing("早操", player.base)
        check(not person.driver.find_elements(By.ID, "emergencyButton"), "an emergency button for a user who may only look")
        post_by_hand(person, "/emergency")
        person.wait(lambda: "没有这项权限" in person.driver.page_source, "the refusal of an emergency to look at")
        check(not lines_with(player, "紧急广播"), "a user who may only look started a broadcast: %r" % player.log_lines())
        console.log_out(person, player)

        console.log_in(person, player, "值班老师", "duty password")
        person.wait_until_playing("早操", player.base)
        button = person.driver.find_element(By.ID, "emergencyButton")
        check(button.text == "紧急广播", "the button: %r" % button.text)
        person.press("#emergencyButton")
        person.wait(lambda: person.path() == "?m=emergency-started", "the broadcast's answer")
        check(person.notice() == "紧急广播已开始。", "the notice: %r" % person.notice())
        alert = person.driver.find_element(By.CSS_SELECTOR, "p.emergency").text
        check("静音和音量对它无效" in alert, "what the page says while it is on: %r" % alert)
        check(person.playing() == ["早操", "紧急广播"], "the rows while it is on: %r" % person.playing())
        started = lines_with(player, "名称：紧急广播 ◆ 紧急广播开始 ◆ %s ◆ 值班老师@127.0.0.1" % ALARM)
        check(len(started) == 1, "the start's log line: %r" % player.log_lines())

        # A plan rung while it is on is held, and told as missed.
        person.driver.find_element(By.CSS_SELECTOR, 'nav a[href="/ring"]').click()
        person.wait(lambda: person.path() == "ring", "the ring page")
        person.press(console.ring_button("课间"))
        person.wait(lambda: person.path() == "?m=rung", "ring now's answer")
        console.wait_for(15, lambda: lines_with(player, "名称：课间 ◆ 错过播放 ◆ %s ◆ 紧急广播进行中" % console.LONG_TONE),
                         "the rung plan to be missed")

        person.open(player.base + "/")
        check(person.driver.find_element(By.ID, "emergencyButton").text == "结束紧急广播", "the button while it is on")
        person.press("#emergencyButton")
        person.wait(lambda: person.path() == "?m=emergency-ended", "the end's answer")
        check(person.notice() == "紧急广播已结束。", "the notice: %r" % person.notice())
        check(not person.driver.find_elements(By.CSS_SELECTOR, "p.emergency"), "the page still says it is on")
        check(person.playing() == ["早操"], "the bell goes on after it: %r" % person.playing())
        check(len(lines_with(player, "名称：紧急广播 ◆ 紧急广播结束 ◆ %s ◆ 值班老师@127.0.0.1" % ALARM)) == 1,
              "the end's log line: %r" % player.log_lines())

        rows = console.audit_rows(person, player)
        actions = [(row[1].split("@")[0], row[2]) for row in rows]
        for expected in (("值班老师", "结束紧急广播"), ("值班老师", "紧急广播")):
            check(expected in actions, "%r not in the audit log: %r" % (expected, actions))
        check(("门卫", "紧急广播") not in actions, "a refused broadcast was logged as done")
    finally:
        person.quit()
        console.stop(player.process)


if __name__ == "__main__":
    status = 0
    try:
        emergency_from_the_console()
        print("ok   the emergency from the console", flush=True)
    except Exception as error:  # noqa: BLE001 - the logs follow
        status = 1
        print("FAIL the emergency from the console: %s" % error, flush=True)
        for log in sorted(os.listdir(console.T)):
            if log.endswith(".log"):
                print("--- " + log + "\n" + open(os.path.join(console.T, log), errors="replace").read()[-3000:])
    finally:
        for process in console.processes:
            if process is not None:
                console.stop(process)
        shutil.rmtree(console.T, ignore_errors=True)
    sys.exit(status)
