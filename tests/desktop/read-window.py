#!/usr/bin/env python3
"""Reads Voltara's windows through AT-SPI, as a screen reader does.

read-window.py            prints one line per named control: "name=value" (value: its text, else
                          its description)
read-window.py --press X  opens the settings menu with the window's Settings button and presses the
                          menu item X
"""
import sys
import time

import pyatspi


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower() == "voltara":
                return app
        time.sleep(0.1)
    raise SystemExit("Voltara is not on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "SetFocus"):
            action.doAction(i)
            return
    action.doAction(0)


def find(name, role=None):
    for _ in range(50):
        for node in walk(application()):
            if node.name == name and (role is None or node.getRole() == role):
                return node
        time.sleep(0.1)
    raise SystemExit(f"no control named {name!r}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--press":
        press(find("Settings", pyatspi.ROLE_PUSH_BUTTON))
        press(find(sys.argv[2], pyatspi.ROLE_MENU_ITEM))
        return
    seen = set()
    for node in walk(application()):
        if not node.name or node.getRole() in (pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME):
            continue
        value = text_of(node) or node.description
        line = f"{node.name}={value}"
        if line not in seen:
            seen.add(line)
            print(line)


if __name__ == "__main__":
    main()
