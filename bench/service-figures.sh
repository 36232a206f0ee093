#!/usr/bin/env bash
# Figures of the service beside the window program, measured side by side in one run and
# printed, never asserted:
#   startup  from exec to "started" (sonavelld) and to the window shown (sonavell), with the
#            program's files and the plan files evicted from the page cache before each start
#   memory   RSS, PSS and USS (private pages and swap: what the process alone costs the machine)
#            of both, each in a home of its own with the same schedule, ten seconds after
#            start-up with nothing firing; and the service's USS at each schedule beside the
#            service with no plan at all
#   idle     CPU of both over IDLE_SECONDS (300), measured over the same interval
# with no plans, for a school's week of bells and for every list at its largest. Goals: the
# service at most half the window program's USS with the same schedule, its USS at the largest
# lists within 8 MiB of its USS with none, idle at most 0.01 % of a core.
# Usage: bench/service-figures.sh [BUILD_DIR]; IDLE_SECONDS, STARTS (5) and SCHEDULES
# ("empty school largest") change the runs. The window program runs on the offscreen platform.
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
for program in sonavell sonavelld; do
    [ -x "$BUILD/$program" ] || { echo "missing program: $BUILD/$program"; exit 1; }
done
exec python3 - "$SOURCE" "$BUILD" <<'PY'
import os, shutil, signal, subprocess, sys, tempfile, time

source, build = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(source, "tests", "e2e"))
import planfiles as p

IDLE_SECONDS = int(os.environ.get("IDLE_SECONDS", "300"))
STARTS = int(os.environ.get("STARTS", "5"))
SCHEDULES = os.environ.get("SCHEDULES", "empty school largest").split()
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
root = tempfile.mkdtemp(prefix="sonavell-service-figures-")
running = []

def write_schedule(folder, schedule):
    # As bench/app-figures.sh: periodic plans between 04:00 and 23:59, one-time plans in 2035,
    # so that nothing fires at 03:00.
    sizes = {"once": 12264, "everyday": 11275, "everyweek": 10866, "everymonth": 11214, "holiday": 51150}
    if schedule == "school":
        sizes = {"once": 30, "everyday": 10, "everyweek": 225, "everymonth": 5, "holiday": 15}
    if schedule == "empty":
        sizes = dict.fromkeys(sizes, 0)
    path = "/srv/music/课间操/第一节.mp3"
    when = lambda i: (4 + (i // 60) % 20, i % 60)
    p.write_kind(folder, "once", [{"name": "一次 %d" % i, "fireAt": "2035-%02d-%02d %02d:%02d" % (1 + i % 12, 1 + i % 28, *when(i)),
                                   "contentPath": path, "limitValue": 60} for i in range(sizes["once"])])
    p.write_kind(folder, "everyday", [{"name": "每天 %d" % i, "hour": when(i)[0], "minute": when(i)[1],
                                       "contentPath": path, "limitValue": 60} for i in range(sizes["everyday"])])
    p.write_kind(folder, "everyweek", [{"name": "每周 %d" % i, "weekdays": [1 + i % 7], "hour": when(i)[0], "minute": when(i)[1],
                                        "contentPath": path, "limitValue": 60, "limitDateRange": 1,
                                        "start": "2024-01-01", "end": "2030-12-31"} for i in range(sizes["everyweek"])])
    p.write_kind(folder, "everymonth", [{"name": "每月 %d" % i, "dayOfMonth": 1 + i % 31, "hour": when(i)[0], "minute": when(i)[1],
                                         "contentPath": path, "limitValue": 60} for i in range(sizes["everymonth"])])
    p.write_kind(folder, "holiday", [{"name": "假日 %d" % i, "start": "2040-01-01", "end": "2040-01-02"} for i in range(sizes["holiday"])])

def make_home(name, schedule):
    home = os.path.join(root, name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "xdg"), mode=0o700)
    os.makedirs(os.path.join(home, "data"))
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", os.path.join(home, "data", "chord.wav"), "synth", "0.3", "sine", "660"], check=True)
    write_schedule(os.path.join(home, "Documents", "Sonavell"), schedule)
    return home

def environment(home, fake_clock):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("SONAVELL_", "XDG_", "DBUS_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "xdg"), SONAVELL_DATA_DIR=os.path.join(home, "data"),
               LANG="C.UTF-8", TZ="UTC", QT_QPA_PLATFORM="offscreen", SONAVELL_AUDIO_SINK="fakesink sync=true",
               SONAVELL_STARTUP_FIGURE="1")
    env.pop("DISPLAY", None)
    if fake_clock:
        env.update(LD_PRELOAD=FAKETIME, FAKETIME="@2024-03-04 03:00:00", FAKETIME_DONT_FAKE_MONOTONIC="1")
    return env

def start(program, home, fake_clock=False):
    args = [os.path.join(build, program)] + (["1"] if program == "sonavell" else [])
    process = subprocess.Popen(args, env=environment(home, fake_clock), stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    running.append(process)
    return process

def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    running.remove(process)

def wait_line(process, marker, limit=60):
    deadline = time.monotonic() + limit
    for line in process.stderr:
        if marker in line:
            return time.monotonic()
        if time.monotonic() > deadline:
            break
    raise RuntimeError("%s did not print %r" % (process.args[0], marker))

def evict(files):
    # Only these files' pages, and only where no other process maps them: the machine is shared.
    for path in files:
        try:
            fd = os.open(path, os.O_RDONLY)
        except OSError:
            continue
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)

def mapped_files(pid):
    files = set()
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            parts = line.split()
            if len(parts) >= 6 and parts[5].startswith("/"):
                files.add(parts[5])
    return files

def cpu_seconds(pid):
    # Time on a CPU of every thread, in nanoseconds (schedstat), finer than the clock ticks of stat.
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass
    return total / 1e9

def memory_kib(pid):
    # RSS, PSS and USS (Private_Clean + Private_Dirty + Swap) in KiB.
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    uss = fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0) + fields.get("Swap", 0)
    return {"rss": fields.get("Rss", 0), "pss": fields.get("Pss", 0), "uss": uss}

service_uss = {}

markers = {"sonavelld": "sonavelld: started", "sonavell": "window shown at"}
try:
    for schedule in SCHEDULES:
        homes = {program: make_home(program + "-" + schedule, schedule) for program in markers}
        # One start of each, to learn which files it reads.
        files = {}
        for program in markers:
            process = start(program, homes[program])
            wait_line(process, markers[program])
            files[program] = mapped_files(process.pid) | {os.path.join(r, f) for r, _, fs in os.walk(homes[program]) for f in fs}
            stop(process)
        startup = {program: [] for program in markers}
        for _ in range(STARTS):
            for program in markers:
                shutil.rmtree(os.path.join(homes[program], ".config"), ignore_errors=True)
                evict(files[program])
                began = time.monotonic()
                process = start(program, homes[program])
                startup[program].append(round((wait_line(process, markers[program]) - began) * 1000))
                stop(process)
        for program in markers:
            values = sorted(startup[program])
            print("startup %-9s %-7s median %4d ms  (%s ms; page cache evicted of its files)"
                  % (program, schedule, values[len(values) // 2], " ".join(map(str, startup[program]))))

        processes = {program: start(program, homes[program], fake_clock=True) for program in markers}
        for program, process in processes.items():
            wait_line(process, markers[program])
        time.sleep(10)
        before = {program: (cpu_seconds(process.pid), time.monotonic()) for program, process in processes.items()}
        time.sleep(IDLE_SECONDS)
        after = {program: (cpu_seconds(process.pid), time.monotonic()) for program, process in processes.items()}
        memory = {program: memory_kib(process.pid) for program, process in processes.items()}
        for program in markers:
            busy = after[program][0] - before[program][0]
            seconds = after[program][1] - before[program][1]
            m = memory[program]
            print("idle    %-9s %-7s %.4f %% of a core over %d s; RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB"
                  % (program, schedule, busy / seconds * 100, seconds, m["rss"] / 1024, m["pss"] / 1024, m["uss"] / 1024))
        print("memory  %-7s the service's USS is %.0f %% of the window program's (goal <= 50 %%)"
              % (schedule, memory["sonavelld"]["uss"] / memory["sonavell"]["uss"] * 100))
        service_uss[schedule] = memory["sonavelld"]["uss"]
        if schedule != "empty" and "empty" in service_uss:
            print("memory  %-7s the service's USS is %+.1f MiB beside the service with no plans (goal <= 8 MiB at the largest)"
                  % (schedule, (service_uss[schedule] - service_uss["empty"]) / 1024))
        for process in list(processes.values()):
            stop(process)
finally:
    for process in list(running):
        stop(process)
    shutil.rmtree(root, ignore_errors=True)
PY
