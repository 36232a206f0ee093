#!/usr/bin/python3
"""sonavelld and Home Assistant over MQTT: a mosquitto broker on loopback with TLS (a CA and
a server certificate made here) and passwords; the service under libfaketime preloaded into
it, with a bell at 08:00 on the script's PulseAudio null sink. A client as Home Assistant is
checks the discovery, the state, each ended request and the buttons, and the audit log; then
the settings the service refuses (a password file others may read, another CA, a wrong
password, a broker on another machine without TLS) keep the player playing.

Arguments: the build folder, the source folder and the session folder."""
import json
import os
import pwd
import re
import signal
import socket
import ssl
import stat
import subprocess
import sys
import threading
import time

import paho.mqtt.client as paho

BUILD, SOURCE, T = (os.path.abspath(a) for a in sys.argv[1:4])
PROGRAM = os.path.join(BUILD, "sonavelld")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import planfiles  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
BASE = "sonavell/school-a/"
settings_folder = os.path.join(os.environ["HOME"], ".config", "Sonavell")
processes = []
failures = []


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(seconds, condition, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("waited %d s in vain for %s" % (seconds, what))


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def run(*args, environment=None):
    subprocess.run(args, check=True, capture_output=True, cwd=T, env=environment)


def make_certificates():
    """A CA, the broker's certificate for 127.0.0.1 and localhost, and a CA of nobody's: valid
    from before the service's fake day to after the real one."""
    back = dict(os.environ, LD_PRELOAD=FAKETIME, FAKETIME="@2024-01-01 00:00:00")
    for ca in ("ca", "other-ca"):
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "7300", "-subj", "/CN=" + ca,
            "-keyout", ca + ".key", "-out", ca + ".pem", environment=back)
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=broker", "-keyout", "broker.key",
        "-out", "broker.csr", environment=back)
    with open(os.path.join(T, "san.ext"), "w") as out:
        out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("openssl", "x509", "-req", "-in", "broker.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-days", "7300", "-extfile", "san.ext", "-out", "broker.pem", environment=back)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_broker():
    passwords = os.path.join(T, "mosquitto.passwd")
    run("mosquitto_passwd", "-c", "-b", passwords, "bell", "bell password")
    run("mosquitto_passwd", "-b", passwords, "ha", "ha password")
    port = free_port()
    config = os.path.join(T, "mosquitto.conf")
    with open(config, "w") as out:
        # Run as root, the broker would become the user mosquitto, who may not read the session's files.
        out.write("user %s\n" % pwd.getpwuid(os.getuid()).pw_name)
        out.write("per_listener_settings false\nallow_anonymous false\npassword_file %s\npersistence false\n"
                  "listener %d 127.0.0.1\ncafile %s/ca.pem\ncertfile %s/broker.pem\nkeyfile %s/broker.key\n"
                  "tls_version tlsv1.2\n" % (passwords, port, T, T, T))
    log = open(os.path.join(T, "mosquitto.log"), "w")
    broker = subprocess.Popen(["mosquitto", "-c", config], stdout=log, stderr=log)
    processes.append(broker)
    try:
        wait_for(10, lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0, "the broker to listen")
    except AssertionError:
        print(open(log.name).read())
        raise
    return broker, port


class HomeAssistant:
    """A client as Home Assistant is: subscribed to the discovery and the player's topics."""

    def __init__(self, port):
        self.messages = []  # (topic, payload), as they came
        self.lock = threading.Lock()
        self.client = paho.Client(client_id="home-assistant")
        self.client.username_pw_set("ha", "ha password")
        self.client.tls_set(ca_certs=os.path.join(T, "ca.pem"), tls_version=ssl.PROTOCOL_TLSv1_2)
        self.client.on_message = self.heard
        self.client.connect("127.0.0.1", port)
        self.client.subscribe([("homeassistant/#", 1), ("sonavell/#", 1)])
        self.client.loop_start()

    def heard(self, client, data, message):
        with self.lock:
            self.messages.append((message.topic, message.payload))

    def mark(self):
        with self.lock:
            return len(self.messages)

    def next(self, topic, seconds=20, where=lambda payload: True, since=0):
        """The first payload on the topic from the `since`-th message on that `where` takes."""
        def found():
            with self.lock:
                return next((p for t, p in self.messages[since:] if t == topic and where(p)), None)
        try:
            return wait_for(seconds, found, "a message on " + topic)
        except AssertionError:
            with self.lock:
                raise AssertionError("nothing on %s for %d s; heard %r" % (topic, seconds, self.messages[since:][-8:]))

    def on(self, topic, since):
        with self.lock:
            return [p for t, p in self.messages[since:] if t == topic]

    def press(self, topic, payload):
        self.client.publish(topic, payload, qos=1).wait_for_publish()

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


def write_conf(port, **overrides):
    values = {"host": "127.0.0.1", "port": str(port), "user": "bell", "password_file": os.path.join(T, "bell.password"),
              "ca_file": os.path.join(T, "ca.pem"), "client_id": "school-a", "ring_buttons": "短铃",
              "emergency_buttons": "true"}
    values.update(overrides)
    with open(os.path.join(settings_folder, "sonavell.conf"), "w", encoding="utf-8") as out:
        out.write("[checks]\nclock_sync=false\n[emergency]\ncontent = %s\n[mqtt]\n" % os.path.join(T, "short.mp3")
                  + "".join("%s = %s\n" % kv for kv in values.items()))


def start_service(log_name, fake_time="2024-03-04 07:59:57"):
    log = open(os.path.join(T, log_name), "w+")
    service = subprocess.Popen([PROGRAM], stdout=log, stderr=log, env=dict(
        os.environ, LD_PRELOAD=FAKETIME, FAKETIME="@" + fake_time, FAKETIME_DONT_FAKE_MONOTONIC="1"))
    processes.append(service)

    def journal():
        log.seek(0)
        return log.read()
    wait_for(15, lambda: "started" in journal() or service.poll() is not None, "the service to start")
    return service, journal


def lines_of(name):
    try:
        with open(os.path.join(settings_folder, name), encoding="utf-8") as source:
            return [line for line in source.read().splitlines() if line]
    except FileNotFoundError:
        return []


def test_home_assistant_sees_presses_and_hears(port):
    ha = HomeAssistant(port)
    service, journal = start_service("service.log")
    try:
        check(re.search(r"MQTT to mqtts://127\.0\.0\.1:%d as school-a" % port, journal()), "journal: " + journal())
        button = json.loads(ha.next("homeassistant/button/school-a/stop_all/config"))
        check(button["command_topic"] == BASE + "command/stop_all" and button["availability_topic"] == BASE + "availability"
              and button["device"]["identifiers"] == ["school-a"], "the stop button: %r" % button)
        ring = json.loads(ha.next("homeassistant/button/school-a/ring_0/config"))
        check(ring["payload_press"] == "短铃" and ring["command_topic"] == BASE + "command/ring", "the ring button: %r" % ring)
        sensor = json.loads(ha.next("homeassistant/sensor/school-a/now_playing/config"))
        check(sensor["state_topic"] == BASE + "state", "the sensor: %r" % sensor)
        ha.next(BASE + "availability", 20, lambda p: p == b"online")
        state = json.loads(ha.next(BASE + "state", 30, lambda p: json.loads(p)["playing"] == 1))
        check(state["rows"][0]["plan"] == "早操", "the state at 08:00: %r" % state)
        check("password" not in journal(), "a password in the journal")

        since = ha.mark()
        ha.press(BASE + "command/stop_all", "PRESS")
        ha.next(BASE + "state", 10, lambda p: json.loads(p)["playing"] == 0, since)
        ended = json.loads(ha.next(BASE + "ended", 10, since=since))
        check(ended["outcome"] == "用户终止播放" and "早操" in ended["message"], "the ended request: %r" % ended)
        audit = wait_for(5, lambda: [l for l in lines_of("auditLog.txt") if "全部停止" in l], "the audit line")
        check(audit[-1].split("\t")[1:4] == ["MQTT（bell@127.0.0.1）", "全部停止", "1 项"], "audit: %r" % audit)

        since = ha.mark()
        ha.press(BASE + "command/ring", "短铃")
        ended = json.loads(ha.next(BASE + "ended", 20, since=since))
        check(ended["outcome"] == "成功完成" and "短铃" in ended["message"], "the rung plan's end: %r" % ended)
        # Names of no plan, bytes that are no text, or too many of them, ring nothing.
        ha.next(BASE + "state", 10, lambda p: json.loads(p)["playing"] == 0, since)
        since = ha.mark()
        for payload in ("没有这个计划".encode(), b"\xff\xfe", "名".encode() * 100, b"x" * 300, b"\x00"):
            ha.press(BASE + "command/ring", payload)
        ha.press(BASE + "command/nothing", "PRESS")
        time.sleep(2.5)  # the player's next looks at its queue, which would show a queued bell
        check(ha.on(BASE + "state", since) == [], "a bad ring command changed the state")
        check(sum("该计划已不存在" in l for l in lines_of("auditLog.txt")) == 1, "the unknown plan's audit line")

        emergency = json.loads(ha.next("homeassistant/button/school-a/emergency/config"))
        check(emergency["command_topic"] == BASE + "command/emergency", "the emergency button: %r" % emergency)
        ha.press(BASE + "command/emergency", "PRESS")
        wait_for(10, lambda: [l for l in lines_of("playLog.txt") if "紧急广播开始" in l and "MQTT（bell@127.0.0.1）" in l],
                 "the emergency's start in the play log")
        ha.press(BASE + "command/end_emergency", "PRESS")
        wait_for(10, lambda: [l for l in lines_of("playLog.txt") if "紧急广播结束" in l], "the emergency's end in the play log")
        audit = wait_for(5, lambda: [l for l in lines_of("auditLog.txt") if "结束紧急广播" in l], "the end's audit line")
        check(audit[-1].split("\t")[1:3] == ["MQTT（bell@127.0.0.1）", "结束紧急广播"], "audit: %r" % audit)
        stop(service)
        check(service.returncode == 0, "the service did not end with 0")
        check(ha.next(BASE + "availability", 10, lambda p: p == b"offline", since), "not offline after the end")
    finally:
        stop(service)
        ha.close()


def test_settings_it_refuses_keep_the_player_playing(port):
    cases = [
        ("a password file others may read", {}, "chmod 600"),
        ("a CA that did not sign the broker", {"ca_file": os.path.join(T, "other-ca.pem")}, "certificate verify failed"),
        ("a wrong password", {"password_file": os.path.join(T, "wrong.password")}, "the broker refused"),
        ("another machine without TLS", {"host": "192.0.2.1", "ca_file": ""}, "set ca_file"),
    ]
    with open(os.path.join(T, "wrong.password"), "w") as out:
        out.write("not it\n")
    os.chmod(os.path.join(T, "wrong.password"), 0o600)
    for what, overrides, said in cases:
        bell = os.path.join(T, "bell.password")
        os.chmod(bell, 0o644 if what.startswith("a password file") else 0o600)
        write_conf(port, **overrides)
        service, journal = start_service("refused.log")
        try:
            wait_for(10, lambda: said in journal(), "%s to be said (%s)" % (what, journal()))
            check("connected" not in journal(), "%s: connected" % what)
            check(service.poll() is None, "%s ended the service" % what)
        finally:
            stop(service)


def test_off_by_default_it_loads_nothing():
    os.remove(os.path.join(settings_folder, "sonavell.conf"))
    service, journal = start_service("off.log")
    try:
        maps = open("/proc/%d/maps" % service.pid).read()
        for library in ("libsonavell-mqtt", "libmosquitto", "libssl"):
            check(library not in maps, library + " is loaded without [mqtt]")
        check("MQTT" not in journal(), "MQTT without [mqtt]: " + journal())
    finally:
        stop(service)


def main():
    make_certificates()
    with open(os.path.join(T, "bell.password"), "w") as out:
        out.write("bell password\n")
    os.chmod(os.path.join(T, "bell.password"), 0o600)
    os.makedirs(settings_folder, exist_ok=True)
    planfiles.write_all(os.path.join(os.environ["HOME"], "Documents", "Sonavell"), {
        "everyday": [{"name": "早操", "hour": 8, "minute": 0, "contentPath": os.path.join(T, "long.mp3"), "limitValue": 50}],
        "once": [{"name": "短铃", "fireAt": "2024-03-09 10:00", "contentPath": os.path.join(T, "short.mp3"),
                  "limitByCount": 1, "limitValue": 1}],
    })
    broker, port = start_broker()
    write_conf(port)
    for name, case in (("Home Assistant", lambda: test_home_assistant_sees_presses_and_hears(port)),
                       ("refused settings", lambda: test_settings_it_refuses_keep_the_player_playing(port)),
                       ("off by default", test_off_by_default_it_loads_nothing)):
        try:
            case()
            print("ok   " + name, flush=True)
        except Exception as error:  # noqa: BLE001 - every case reports, the next one runs
            failures.append(name)
            print("FAIL %s: %s" % (name, error), flush=True)
            for log in ("service.log", "refused.log", "mosquitto.log"):
                path = os.path.join(T, log)
                if os.path.exists(path):
                    print("--- %s\n%s" % (log, open(path, errors="replace").read()[-3000:]))
    stop(broker)


if __name__ == "__main__":
    try:
        main()
    finally:
        for p in processes:
            stop(p)
    sys.exit(1 if failures else 0)
