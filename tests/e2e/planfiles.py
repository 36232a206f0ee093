#!/usr/bin/env python3
"""Writes Sonavell plan files (once_c/once_d ... holiday_c/holiday_d) for tests, benchmarks
and screenshots, byte for byte in the program's record layout: little-endian fields, names
of 64 and paths of 260 UTF-16 units, a count file of the record count and the data file's MD5.

As a program:  planfiles.py FOLDER PLANS.json
where PLANS maps a kind ("once", "everyday", "everyweek", "everymonth", "holiday") to a list
of records given as objects with the field names of the program's records; dates and times
are "YYYY-MM-DD HH:MM[:SS]" texts. Kinds not named are left alone.

And:  planfiles.py --names FOLDER KIND
prints the names of the kind's records, one a line, when its two files belong together (the
count file holds the data file's MD5), and fails otherwise.
"""
import datetime
import hashlib
import json
import os
import struct
import sys

NAME_UNITS = 64
PATH_UNITS = 260
RECORD_SIZES = {"once": 684, "everyday": 744, "everyweek": 772, "everymonth": 748, "holiday": 164}
KINDS = tuple(RECORD_SIZES)


def text(value, units):
    encoded = value.encode("utf-16-le")[: (units - 1) * 2]
    return encoded + b"\0" * (units * 2 - len(encoded))


def system_time(value):
    """A SYSTEMTIME from a datetime, a "YYYY-MM-DD HH:MM[:SS]" text, or None (all zero)."""
    if value is None:
        return b"\0" * 16
    if isinstance(value, str):
        fmt = "%Y-%m-%d %H:%M:%S" if value.count(":") == 2 else ("%Y-%m-%d %H:%M" if ":" in value else "%Y-%m-%d")
        value = datetime.datetime.strptime(value, fmt)
    day_of_week = (value.weekday() + 1) % 7  # 0 = Sunday
    return struct.pack("<8H", value.year, value.month, day_of_week, value.day,
                       value.hour, value.minute, value.second, value.microsecond // 1000)


def content(plan):
    return (struct.pack("<i", int(plan.get("isFolder", 0)))
            + text(plan.get("contentPath", ""), PATH_UNITS)
            + struct.pack("<iii", int(plan.get("limitByCount", 0)), int(plan.get("limitValue", 60)),
                          int(plan.get("randomOrder", 0))))


def date_range(plan):
    start = plan.get("start", "2000-01-01")
    end = plan.get("end", "2000-01-01")
    return system_time(start) + system_time(end)


def periodic_tail(plan):
    return (struct.pack("<i", int(plan.get("limitDateRange", 0))) + date_range(plan)
            + system_time(plan.get("lastFiredAt")) + system_time(plan.get("nextFireAt")))


def weekday_flags(days):
    """days: weekday numbers as the program shows them, Monday 1 .. Sunday 7."""
    flags = [0] * 7
    for day in days:
        flags[0 if int(day) == 7 else int(day)] = 1
    return struct.pack("<7i", *flags)


def record(kind, plan):
    head = text(plan.get("name", ""), NAME_UNITS) + struct.pack("<i", int(plan.get("disabled", 0)))
    if kind == "once":
        data = head + system_time(plan["fireAt"]) + content(plan)
    elif kind == "everyday":
        data = head + struct.pack("<ii", plan["hour"], plan["minute"]) + content(plan) + periodic_tail(plan)
    elif kind == "everyweek":
        data = (head + weekday_flags(plan.get("weekdays", [])) + struct.pack("<ii", plan["hour"], plan["minute"])
                + content(plan) + periodic_tail(plan))
    elif kind == "everymonth":
        data = (head + struct.pack("<iii", plan["dayOfMonth"], plan["hour"], plan["minute"]) + content(plan)
                + periodic_tail(plan))
    elif kind == "holiday":
        data = head + date_range(plan)
    else:
        raise ValueError("unknown kind " + kind)
    assert len(data) == RECORD_SIZES[kind], (kind, len(data))
    return data


def write_kind(folder, kind, plans):
    os.makedirs(folder, exist_ok=True)
    data = b"".join(record(kind, plan) for plan in plans)
    with open(os.path.join(folder, kind + "_d"), "wb") as out:
        out.write(data)
    with open(os.path.join(folder, kind + "_c"), "wb") as out:
        out.write(struct.pack("<i", len(plans)) + hashlib.md5(data).digest())


def write_all(folder, plans_by_kind):
    for kind, plans in plans_by_kind.items():
        write_kind(folder, kind, plans)


def read_names(folder, kind):
    """The names of the kind's records, or None when its pair is missing or does not match."""
    try:
        with open(os.path.join(folder, kind + "_d"), "rb") as source:
            data = source.read()
        with open(os.path.join(folder, kind + "_c"), "rb") as source:
            count_file = source.read()
    except OSError:
        return None
    if len(count_file) != 20 or count_file[4:] != hashlib.md5(data).digest():
        return None
    (count,) = struct.unpack("<i", count_file[:4])
    size = RECORD_SIZES[kind]
    names = []
    for i in range(min(count, len(data) // size)):
        units = data[i * size:i * size + NAME_UNITS * 2].decode("utf-16-le")
        names.append(units.split("\0", 1)[0])
    return names


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--names":
        found = read_names(sys.argv[2], sys.argv[3])
        if found is None:
            sys.exit(1)
        for name in found:
            print(name)
        sys.exit(0)
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], encoding="utf-8") as source:
        write_all(sys.argv[1], json.load(source))
