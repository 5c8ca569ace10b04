#!/usr/bin/env python3
"""Reads Voltara's windows through AT-SPI, as a screen reader does.

Prints one line per named control: "name=value" (value: its text, else its description).
"""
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


def main():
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
