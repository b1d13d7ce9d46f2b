#!/usr/bin/python3
"""The text sample as a screen reader reads it through AT-SPI.

Usage: accessible_tree.py PLAYER_PID TITLE PROMPT ANSWER QUESTIONS

Finds the running player by its process id on the accessibility bus, prints
its accessible tree, checks the window's title, the first prompt and the first
answer field (focused, named by that prompt); then types ANSWER and Return with
xdotool and reads the verdict "BRAVO" and the new counter from the tree.
Exit status 1 with a "FAIL:" line on the first thing that is not as expected.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Events the player sent on the accessibility bus: (type, source's role, source's name).
heard = []


def on_event(event):
    source = event.source
    heard.append((str(event.type), source.getRoleName() if source else "", source.name if source else ""))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def find_player(pid, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        time.sleep(0.2)
    fail("no application of process %d on the accessibility bus within %d s" % (pid, seconds))


def states(node):
    names = []
    state_set = node.getState()
    for state, name in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_FOCUSABLE, "focusable"),
                        (pyatspi.STATE_SHOWING, "showing"), (pyatspi.STATE_EDITABLE, "editable"),
                        (pyatspi.STATE_CHECKED, "checked"), (pyatspi.STATE_SENSITIVE, "sensitive")):
        if state_set.contains(state):
            names.append(name)
    return names


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def walk(node, depth=0, out=None):
    """Every node as (depth, node), depth first in the tree's order."""
    if out is None:
        out = []
    out.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
    return out


def describe(node):
    line = "%s %r" % (node.getRoleName(), node.name)
    text = text_of(node)
    if text is not None and text != node.name:
        line += " text=%r" % text
    return line + " [" + ",".join(states(node)) + "]"


def print_tree(app):
    nodes = walk(app)
    for depth, node in nodes:
        print("  " * depth + describe(node))
    print("(%d nodes)" % len(nodes), flush=True)
    return nodes


def only(nodes, what, test):
    found = [node for _, node in nodes if test(node)]
    if not found:
        fail("no " + what + " in the tree")
    return found[0]


def wait_for(what, probe, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        got = probe()
        if got:
            return got
        time.sleep(0.2)
    fail(what)


def main():
    pid, title, prompt, answer, questions = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    app = find_player(pid)
    nodes = print_tree(app)

    frame = only(nodes, "frame", lambda n: n.getRoleName() == "frame")
    if frame.name != title:
        fail("the window is called %r, expected %r" % (frame.name, title))
    labels = [n for _, n in nodes if n.getRoleName() == "label"]
    if not any(n.name == title for n in labels):
        fail("no label shows the title %r" % title)
    if not any(n.name == prompt for n in labels):
        fail("no label shows the first prompt %r" % prompt)
    fields = [n for _, n in nodes if n.getRoleName() == "text" and n.getState().contains(pyatspi.STATE_EDITABLE)]
    if len(fields) != questions:
        fail("%d answer fields, expected %d" % (len(fields), questions))
    field = fields[0]
    if field.name != prompt:
        fail("the first answer field is called %r, expected its prompt %r" % (field.name, prompt))
    wait_for("the first answer field never had the focus", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    counter = only(nodes, "counter", lambda n: n.getRoleName() == "label" and n.name.strip() == "0 / %d" % questions)
    # The verdict label stands right after its field, in creation order.
    parent = field.parent
    verdict = parent[field.getIndexInParent() + 1]
    if verdict.name != "?":
        fail("the first verdict label reads %r before any answer" % verdict.name)
    print("ok: title %r, first prompt %r, its field focused, counter %r" % (title, prompt, counter.name), flush=True)

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:property-change:accessible-name", "object:text-changed:insert")
    subprocess.run(["xdotool", "type", "--delay", "60", answer], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_for("the field never held %r (it holds %r)" % (answer, text_of(field)), lambda: text_of(field) == answer)
    wait_for("the verdict label reads %r, not BRAVO" % verdict.name, lambda: verdict.name == "BRAVO")
    wanted = "1 / %d" % questions
    wait_for("the counter reads %r, not %r" % (counter.name, wanted), lambda: counter.name.strip() == wanted)
    print("ok: after %r and Return the field holds %r, its verdict reads %r and the counter %r"
          % (answer, text_of(field), verdict.name, counter.name), flush=True)

    # What a screen reader is told, not only what it can read: the events on the bus.
    second = fields[1]
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    expected = [
        ("object:text-changed:insert", "text", prompt, "the typed answer"),
        ("object:property-change:accessible-name", "label", "BRAVO", "the verdict"),
        ("object:property-change:accessible-name", "label", counter.name, "the counter"),
        ("object:text-changed:insert", "text", "Code", "the code line"),
        ("object:state-changed:focused", "text", second.name, "Tab to the second field"),
    ]
    for kind, role, name, what in expected:
        wait_for("no %s event from %s %r (%s); heard: %r" % (kind, role, name, what, heard),
                 lambda: (kind, role, name) in heard)
        print("ok: heard %s from %s %r (%s)" % (kind, role, name, what), flush=True)
    print("Events heard, in order:")
    for event in heard:
        print("  %s from %s %r" % event)


if __name__ == "__main__":
    main()
