#!/usr/bin/python3
"""Prints one application's accessible tree, read over AT-SPI, as JSON: a list of nodes in tree
order, each with its depth, role, name, description, states, object attributes, the texts of
the nodes it is described by, its extents on the screen and its text.

Run in the desktop's environment (its session bus leads to the accessibility bus):
    atspi_tree.py APP_NAME
A process of its own for each reading: AT-SPI's client keeps the bus it found at its start.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_NODES = 3000


def states(node):
    return sorted(s.value_nick for s in node.get_state_set().get_states())


def described_by(node):
    names = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.DESCRIBED_BY:
            for i in range(relation.get_n_targets()):
                target = relation.get_target(i)
                names.append(text_of(target) or target.get_name() or "")
    return names


def text_of(node):
    text = node.get_text_iface()
    if text is None:
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def describe(node, depth):
    rect = node.get_extents(Atspi.CoordType.SCREEN) if node.get_component_iface() else None
    return {
        "depth": depth,
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "description": node.get_description() or "",
        "states": states(node),
        "attributes": node.get_attributes() or {},
        "described_by": described_by(node),
        "extents": [rect.x, rect.y, rect.width, rect.height] if rect else None,
        "text": text_of(node),
    }


def main(app_name):
    Atspi.init()
    desktop = Atspi.get_desktop(0)
    out = []
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    print("applications:", [app.get_name() for app in apps if app], file=sys.stderr)
    for app in apps:
        if app is None or app.get_name() != app_name:
            continue
        stack = [(app, 0)]
        while stack and len(out) < MAX_NODES:
            node, depth = stack.pop()
            try:
                out.append(describe(node, depth))
                children = [node.get_child_at_index(j) for j in range(node.get_child_count())]
            except GLib.Error:
                continue  # gone while read
            stack.extend((child, depth + 1) for child in reversed(children) if child is not None)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
