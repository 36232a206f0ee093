"""Writes the plan files of every list at the largest size that a plan file under 8 MiB holds
(12264 one-time, 11275 daily, 10866 weekly, 11214 monthly plans, 51150 holiday ranges), each plan
with a name and a path of its own. Periodic plans lie between 04:00 and 23:59 and one-time plans
in 2035, so that nothing fires between 03:00 and 04:00.
Usage: python3 bench/largest_lists.py PLAN_FOLDER"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import planfiles as p  # noqa: E402

SIZES = {"once": 12264, "everyday": 11275, "everyweek": 10866, "everymonth": 11214, "holiday": 51150}


def path(i):
    return "/srv/music/课间操/第%d节.mp3" % i


def when(i):
    return 4 + (i // 60) % 20, i % 60


def write(folder, bell=None):
    """`bell`: a daily plan that takes the first daily plan's place."""
    everyday = [{"name": "每天 %d" % i, "hour": when(i)[0], "minute": when(i)[1], "contentPath": path(i),
                 "limitValue": 60} for i in range(SIZES["everyday"])]
    if bell:
        everyday[0] = bell
    p.write_all(folder, {
        "once": [{"name": "一次 %d" % i, "fireAt": "2035-%02d-%02d %02d:%02d" % (1 + i % 12, 1 + i % 28, *when(i)),
                  "contentPath": path(i), "limitValue": 60} for i in range(SIZES["once"])],
        "everyday": everyday,
        "everyweek": [{"name": "每周 %d" % i, "weekdays": [1 + i % 7], "hour": when(i)[0], "minute": when(i)[1],
                       "contentPath": path(i), "limitValue": 60} for i in range(SIZES["everyweek"])],
        "everymonth": [{"name": "每月 %d" % i, "dayOfMonth": 1 + i % 31, "hour": when(i)[0], "minute": when(i)[1],
                        "contentPath": path(i), "limitValue": 60} for i in range(SIZES["everymonth"])],
        "holiday": [{"name": "假日 %d" % i, "start": "2040-01-01", "end": "2040-01-02"} for i in range(SIZES["holiday"])],
    })


if __name__ == "__main__":
    write(sys.argv[1])
