#!/usr/bin/python3
"""Walks the window program as a screen reader does, through AT-SPI: the names of the
controls, where the focus starts and where Tab takes it, the menus' mnemonics, and the keys
F1, Insert, Escape and Ctrl+Q pressed as a user presses them. Prints each fault and exits 1
when there is one. Needs the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the
same session bus."""

import re
import sys
import time

import pyatspi

KEY_TAB, KEY_ESCAPE, KEY_F1, KEY_INSERT = 0xFF09, 0xFF1B, 0xFFBE, 0xFF63
CONTROL_MASK, ALT_MASK = 1 << 2, 1 << 3
MNEMONIC = re.compile(r"\([A-Z0-9]\)")

faults = []


def fault(text):
    print("fault: " + text)
    faults.append(text)


def wait_for(what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.1)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def has(node, state):
    try:
        return node.getState().contains(state)
    except Exception:  # a node that went away meanwhile
        return False


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((app for app in desktop if app is not None and app.name == "sonavell"), None)


def frame_named(prefix):
    app = program()
    if app is None:
        return None
    return next((f for f in app if f is not None and f.name.startswith(prefix) and has(f, pyatspi.STATE_ACTIVE)), None)


def focused():
    """The control with the focus: the innermost focused node of the active window (a tab
    control is focused while its tab bar is)."""
    app = program()
    found = None
    for frame in app or []:
        if frame is None or not has(frame, pyatspi.STATE_ACTIVE):
            continue
        for node in walk(frame):
            # Qt marks the current tab focused whichever control has the focus, and a text
            # box's viewport along with the box.
            if not has(node, pyatspi.STATE_FOCUSED) or node.getRoleName() in ("frame", "dialog", "page tab"):
                continue
            viewport = node.getRoleName() == "filler" and not node.name and found is not None and node.parent == found
            if not viewport:
                found = node
    return found


def describe(node):
    return "%s '%s'" % (node.getRoleName(), node.name) if node is not None else "nothing"


def press(keysym, modifiers=0):
    if modifiers:
        pyatspi.Registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if modifiers:
        pyatspi.Registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_UNLOCKMODIFIERS)


def focus_moves_from(before):
    def moved():
        now = focused()
        return now if now is not None and describe(now) != before else None
    return wait_for(moved, 5)


def check_names(window, where):
    """Every control that takes the focus has a name of its own, and no name is "…"."""
    seen = {}
    for node in walk(window):
        if not has(node, pyatspi.STATE_FOCUSABLE) or not has(node, pyatspi.STATE_SHOWING):
            continue
        role = node.getRoleName()
        # The tab list is named by the tab it shows, as the list under it is.
        if role in ("page tab", "page tab list", "menu item", "scroll bar"):
            continue
        name = node.name.strip()
        if not name or name in ("…", "..."):
            fault("%s: a %s without a name of its own (%r)" % (where, role, name))
        elif name in seen:
            fault("%s: %s and %s share the name %r" % (where, seen[name], role, name))
        else:
            seen[name] = role


def main():
    window = wait_for(lambda: frame_named("Sonavell"), 30)
    if window is None:
        desktop = pyatspi.Registry.getDesktop(0)
        print("fault: the window never appeared in the accessibility tree (applications: %s)" % (
            [(a.name, [f.name for f in a if f is not None]) for a in desktop if a is not None]))
        return 1

    # The focus starts on the plan list that the window shows.
    start = wait_for(focused, 10)
    if start is None or start.getRoleName() != "table" or start.name != "每周定时播放":
        fault("the focus starts on " + describe(start) + ", not on the weekly plan list")
    check_names(window, "main window")

    # Tab goes as the window reads: the plans, what plays, the log, then the side panel, and
    # round to the plan tabs and the plan list again.
    order = [describe(start)]
    for _ in range(30):
        press(KEY_TAB)
        node = focus_moves_from(order[-1])
        if node is None:
            fault("Tab did not move the focus from " + order[-1])
            break
        order.append(describe(node))
        if order[-1] == order[0]:
            break
    expected_start = ["table '每周定时播放'", "table '正在播放'", "table '运行日志'", "check box '静音(M)'", "slider '音量控制'"]
    if order[: len(expected_start)] != expected_start:
        fault("Tab order: " + " → ".join(order))
    if "page tab list ' 每周定时播放 '" not in order[-3:]:
        fault("Tab does not come round through the plan tabs: " + " → ".join(order))
    print("Tab order: " + " → ".join(order))

    # Every menu item has its mnemonic.
    for node in walk(window):
        if node.getRoleName() == "menu item" and not MNEMONIC.search(node.name):
            fault("menu item without a mnemonic: " + node.name)

    # Alt+O opens the operations menu; Escape closes it.
    def open_menu():
        return next((n for n in walk(window) if n.getRoleName() == "popup menu" and has(n, pyatspi.STATE_SHOWING)), None)
    press(ord("o"), ALT_MASK)
    if wait_for(open_menu, 5) is None:
        fault("Alt+O opened no menu")
    # Escape closes the menu, and again leaves the menu bar for the control before it.
    press(KEY_ESCAPE)
    if not wait_for(lambda: open_menu() is None, 5):
        fault("Escape left the menu open")
    press(KEY_ESCAPE)
    if not wait_for(lambda: focused() is not None and focused().getRoleName() == "table", 5):
        fault("Escape left the focus on " + describe(focused()))

    # Insert on the plan list opens the add dialog, named as a reader needs it.
    for _ in range(30):
        if describe(focused()) == "table '每周定时播放'":
            break
        before = describe(focused())
        press(KEY_TAB)
        focus_moves_from(before)
    press(KEY_INSERT)
    dialog = wait_for(lambda: frame_named("添加"), 10)
    if dialog is None:
        fault("Insert on the plan list opened no add dialog (focus on %s; windows %s)" % (
            describe(focused()), [(f.name, has(f, pyatspi.STATE_ACTIVE)) for f in program() or [] if f is not None]))
    else:
        check_names(dialog, "add dialog")
        first = wait_for(focused, 5)
        if first is None or first.name != "名称":
            fault("the add dialog's focus starts on " + describe(first))
        press(KEY_ESCAPE)
        if not wait_for(lambda: frame_named("添加") is None, 10):
            fault("Escape did not close the add dialog")

    # F1 opens the help.
    press(KEY_F1)
    help_window = wait_for(lambda: frame_named("Sonavell 帮助"), 10)
    if help_window is None:
        fault("F1 opened no help window")
    else:
        text = next((n for n in walk(help_window) if n.name == "帮助内容"), None)
        if text is None:
            fault("the help window has no named text")
        press(KEY_ESCAPE)
        wait_for(lambda: frame_named("Sonavell 帮助") is None, 10)

    # Ctrl+Q asks whether to quit; Escape answers no and the window stays.
    wait_for(lambda: frame_named("Sonavell"), 10)
    press(ord("q"), CONTROL_MASK)
    question = wait_for(lambda: next((n for f in program() or [] if f is not None for n in walk(f)
                                      if n.getRoleName() == "label" and n.name == "确定退出吗？"), None), 10)
    if question is None:
        fault("Ctrl+Q did not ask whether to quit")
    else:
        press(KEY_ESCAPE)

    print("%d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
