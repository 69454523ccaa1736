#!/usr/bin/python3
"""The running window as a screen reader reads it from the desktop's accessibility bus.

Starts the program, types and steps with real keys (xdotool), and reads names, roles,
states and texts through AT-SPI (pyatspi), as Orca does. Run under
tests/ui/desktop_session.sh --a11y --wm.

    screen_reader_test.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

# Every control a user can see: name, role and description (the hint), as read out.
VISIBLE_CONTROLS = [
    ("Term:", "label", ""),
    ("Term", "text", "Eingabe des Terms: Vier Grundrechenarten und Klammern mit ganzen Zahlen"),
    ("Rechenschritte", "text", "Anzeige der Rechenschritte"),
    ("Rechenschritt", "push button", "Einzelner Rechenschritt"),
    ("Löschen", "push button", "Löschen des Anzeigefeldes für die Rechenschritte"),
    ("Drucken", "push button", "Drucken der Rechenschritte"),
    ("Ende", "push button", "Programmende"),
    ("Aufgabe", "push button", "Neue Übungsaufgabe"),
    ("Prüfen", "push button", "Eigene Rechenschritte prüfen"),
    ("Tipp", "push button", "Hilfe zum nächsten Schritt"),
    ("Grundmenge: ganze Zahlen", "image", "Die Terme rechnen mit den ganzen Zahlen (G = Z)"),
    ("Stufe 1", "label", "Stufe der Übungsaufgaben; ein Klick zeigt den Fortschritt (Alt+F)"),
]
# Roles a screen reader stops at; each must have a name to read.
NAMED_ROLES = {"label", "text", "push button", "image", "check box", "radio button"}

failures = []
passes = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    (passes if condition else failures).append(what)
    return condition


# How long a wait on a condition goes on before it gives up: a guard against a run that hangs,
# not a measure of speed (a loaded machine can take seconds to start the program).
GUARD_SECONDS = 30.0


def until(probe, what, seconds=GUARD_SECONDS):
    """Waits for probe() to give a true value, which it returns; None on time-out."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the window works
            value = None
        if value or time.monotonic() > end:
            check(bool(value), what)
            return value
        time.sleep(0.05)


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name, role=None):
    for acc in walk(root):
        if acc.name == name and (role is None or acc.getRoleName() == role):
            return acc
    return None


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def lines_of(acc):
    """The lines of a memo: a text ending in a line break has no extra line after it."""
    text = text_of(acc)
    if text.endswith("\n"):
        text = text[:-1]
    return text.split("\n") if text else []


def keys(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def top_window(app, role):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getRoleName() == role and "showing" in states(window):
            return window
    return None


def main():
    # A data folder of its own: nothing kept from elsewhere, nothing left in the home folder.
    data = tempfile.TemporaryDirectory()
    program = subprocess.Popen([sys.argv[1]], env={**os.environ, "KALVORA_DATA_DIR": data.name})
    try:
        app = until(lambda: application(program.pid), "the program is on the accessibility bus")
        if not app:
            return 1
        window = until(lambda: top_window(app, "frame"), "the window is a frame")
        if not window:
            return 1
        check(window.name == "Kalvora", "the window is read as 'Kalvora'")
        until(lambda: "active" in states(window), "the window is active")

        for name, role, description in VISIBLE_CONTROLS:
            acc = find(window, name, role)
            if check(acc is not None, f"{role} '{name}' is there"):
                check(acc.description == description, f"'{name}' is described as '{description}'")
                check({"showing", "visible"} <= states(acc), f"'{name}' is showing")
        for acc in walk(window):
            if "showing" in states(acc) and acc.getRoleName() in NAMED_ROLES:
                check(bool(acc.name), f"the showing {acc.getRoleName()} has a name")

        term = find(window, "Term", "text")
        steps = find(window, "Rechenschritte", "text")
        step = find(window, "Rechenschritt", "push button")
        label = find(window, "Term:", "label")
        relations = {r.getRelationType(): [r.getTarget(i) for i in range(r.getNTargets())]
                     for r in label.getRelationSet()}
        check([t.name for t in relations.get(pyatspi.RELATION_LABEL_FOR, [])] == ["Term"],
              "'Term:' is the label of the term field")
        until(lambda: "focused" in states(term), "the term field has the focus at start")
        check({"enabled", "sensitive"} <= states(step), "the step button is enabled at start")
        check("multi line" in states(steps) and "editable" in states(steps),
              "the step display is an editable multi-line text")

        # A step, with the keyboard: the display reads the term, the field the result.
        type_text("2*3+4*5")
        until(lambda: text_of(term) == "2*3+4*5", "the typed term is read from the field")
        keys("alt+r")
        until(lambda: lines_of(steps) == ["2*3+4*5"], "the step display reads the step line")
        until(lambda: text_of(term) == "6+20", "the term field reads the simplified term")
        until(lambda: "focused" in states(steps), "the focus is in the step display")

        # A single integer: the button is read as unavailable.
        keys("Tab")
        until(lambda: "focused" in states(term), "Tab goes back to the term field")
        keys("ctrl+a")
        type_text("5")
        keys("alt+r")
        until(lambda: lines_of(steps) == ["2*3+4*5", "5"], "the second step line is read")
        until(lambda: "sensitive" not in states(step) and "enabled" not in states(step),
              "the step button is read as unavailable")

        # A message box: read as an alert with the window's caption and the message.
        keys("Tab")
        until(lambda: {"enabled", "sensitive"} <= states(step), "entering the term field enables the step")
        keys("ctrl+a")
        type_text("5/0")
        keys("alt+r")
        alert = until(lambda: top_window(app, "alert"), "the message box is an alert")
        if alert:
            check(alert.name == "Kalvora", "the message box is titled 'Kalvora'")
            check(find(alert, "Division durch Null", "label") is not None,
                  "the message box reads 'Division durch Null'")
            until(lambda: "active" in states(alert), "the message box is active")
            ok = [a for a in walk(alert) if a.getRoleName() == "push button"]
            check(len(ok) == 1 and "focused" in states(ok[0]), "its one button has the focus")
            keys("Return")
            until(lambda: top_window(app, "alert") is None, "the message box is gone")
            until(lambda: "active" in states(window), "the window is active again")
            until(lambda: "focused" in states(steps), "the focus is back in the step display")

        # Tipp after a wrong line, three times: each stage read from an alert, the last one's
        # line read from the step display.
        keys("ctrl+End", "Return", "Return")
        type_text("6+7*9+10")
        keys("Return")
        type_text("13*9+10")
        until(lambda: lines_of(steps)[-2:] == ["6+7*9+10", "13*9+10"], "the wrong line is read")
        for said in ["Als Nächstes ist 7*9 an der Reihe: Punkt vor Strich.", "7*9 = 63",
                     "So geht es weiter: 6+63+10"]:
            keys("alt+t")
            alert = until(lambda: top_window(app, "alert"), "Tipp opens a message box")
            if not alert:
                break
            check(find(alert, said, "label") is not None, f"the message box reads '{said}'")
            keys("Return")
            until(lambda: top_window(app, "alert") is None, "the message box is gone")
            until(lambda: "focused" in states(steps), "the focus is back in the step display")
        until(lambda: lines_of(steps)[-3:] == ["6+7*9+10", "13*9+10", "6+63+10"],
              "the next line is read below the struck wrong one")

        # "Ende" pressed as a screen reader presses it: through the button's action.
        ende = find(window, "Ende", "push button")
        action = ende.queryAction()
        check([action.getName(i) for i in range(action.nActions)] == ["Press"],
              "'Ende' offers the action Press")
        action.doAction(0)
        try:
            code = program.wait(timeout=GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "'Ende' ends the program")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
