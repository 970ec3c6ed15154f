#!/usr/bin/env python3
"""Writes the explode data fixtures of this folder, encoded here item by item (and not by the
module's writer, so that the golden stream checks the writer rather than repeating it).

  golden-v3.bin   the stream the module must write for the variations built by the storage tests
  version2.bin    a format-2 stream: no variation layer, one axis with one entity
  malformed/      damaged streams; manifest.txt gives the message each one must be reported with

Run it from anywhere; it rewrites the files next to it. With --check it writes nothing and fails
when a committed file differs from what it would write (the storage tests run it so)."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MARK = 0x000B11BE


def s(text):
    data = text.encode("cp1252")
    return struct.pack("<ii", MARK, len(data)) + b"".join(struct.pack("<H", c) for c in data)


def i(value):
    return struct.pack("<i", value)


def u(value):
    return struct.pack("<I", value)


def r(value):
    return struct.pack("<d", value)


def b(value):
    return i(1 if value else 0)


def entity(eid, pct, target, dynamic, enabled, parent_flag, name, colour, parent, fields=11):
    out = s("Entity") + i(fields) + u(eid) + r(pct) + b"".join(r(t) for t in target)
    out += b(dynamic) + b(enabled) + b(parent_flag) + s(name) + u(colour) + u(parent)
    return out


def axis(name, vector, length, active, kind, path_id=0, standard=False, entities=(), fields=9):
    out = s("Axis") + i(fields) + s(name) + b"".join(r(v) for v in vector) + r(length)
    out += b(active) + i(kind)
    if fields >= 8:
        out += i(path_id)
    if fields >= 9:
        out += b(standard)
    out += s("Entities") + i(len(entities)) + b"".join(entities)
    return out


STANDARD = [("X-Axis", (1.0, 0.0, 0.0)), ("Y-Axis", (0.0, 1.0, 0.0)), ("Z-Axis", (0.0, 0.0, 1.0)),
            ("Negative X-Axis", (-1.0, 0.0, 0.0)), ("Negative Y-Axis", (0.0, -1.0, 0.0)),
            ("Negative Z-Axis", (0.0, 0.0, -1.0))]


def standard_axes():
    return [axis(n, v, 500.0, True, 0, 0, True) for n, v in STANDARD]


def axes_block(axes):
    return i(len(axes)) + b"".join(axes)


def header(version):
    return s("Quendal Explosion") + s("Version") + i(version)


# The variations of the golden test: "Variant" with the standard axes and a "Fixed" axis holding a
# group parent and its child, then "Variation-2" with the standard axes only.
PARENT_ID = 0x1A2B3C4D
CHILD_ID = 0x0BADF00D
lift = axis("Lift", (0.5, -0.25, 2.0), 120.25, False, 2, 0, False, [
    entity(PARENT_ID, 37.5, (1.25, -2.5, 0.001), True, True, True, "Geh\u00e4use", 0xA0F0A0, 0),
    entity(CHILD_ID, 50.0, (0.0, 0.0, 0.0), False, True, False, "", 0x00A0E6A0, PARENT_ID),
])
golden = header(3) + i(2)
golden += s("Variant") + axes_block(standard_axes() + [lift])
golden += s("Variation-2") + axes_block(standard_axes())

# Format 2: one axis "Rise" along (0, 1, 1) holding the drawing entity with ID 0x00C0FFEE.
V2_ID = 0x00C0FFEE
version2 = header(2) + axes_block([
    axis("Rise", (0.0, 1.0, 1.0), 75.5, True, 0, 0, False, [
        entity(V2_ID, 20.0, (0.0, 0.0, 0.0), True, False, False, "", 0x00A0E6A0, 0)])])

one_axis = s("Variant") + axes_block(standard_axes())
plain_entity = entity(V2_ID, 20.0, (0.0, 0.0, 0.0), True, True, False, "", 0x00A0E6A0, 0)
entity_axis = axis("Rise", (0.0, 1.0, 1.0), 75.5, True, 0, 0, False, [plain_entity])

COUNT = "Invalid count in explode data"
END = "Unexpected end of explode data"
malformed = [
    ("empty.bin", b"", "Keyword <Quendal Explosion> expected"),
    ("header-cut.bin", header(3)[:13], "String expected reading file"),
    ("header-other.bin", s("Quendal Implosion") + s("Version") + i(3), "Keyword <Quendal Explosion> expected"),
    ("version-missing.bin", s("Quendal Explosion") + i(3), "Keyword <Version> expected"),
    ("version-4.bin", header(4) + i(0), "Invalid file version"),
    ("version-cut.bin", header(3)[:-2], END),
    ("variations-negative.bin", header(3) + i(-1), COUNT),
    ("variations-huge.bin", header(3) + i(0x7FFFFFFF) + one_axis, COUNT),
    ("variations-short.bin", header(3) + i(3) + one_axis, "String expected reading file"),
    ("variation-name-int.bin", header(3) + i(1) + i(6) + bytes(16), "String expected reading file"),
    ("axes-negative.bin", header(3) + i(1) + s("Variant") + i(-6), COUNT),
    ("axes-huge.bin", header(3) + i(1) + s("Variant") + i(50000000) + b"".join(standard_axes()), COUNT),
    ("axes-cut.bin", header(3) + i(1) + s("Variant") + i(6) + b"".join(standard_axes())[:-300], COUNT),
    ("axis-keyword-wrong.bin", header(3) + i(1) + s("Variant") + i(1) + s("Axes") + bytes(92), "Keyword <Axis> expected"),
    ("axis-fields-6.bin", header(3) + i(1) + s("Variant") + axes_block([axis("A", (0, 0, 1), 1, True, 0, fields=6)]),
     "Invalid explode data"),
    ("axis-cut-in-real.bin", header(2) + i(1) + axis("R" * 60, (0, 1, 1), 75.5, True, 0)[:168], END),
    ("entities-keyword-missing.bin",
     header(2) + i(1) + axis("Rise", (0, 1, 1), 75.5, True, 0).replace(s("Entities"), s("Entries")),
     "Keyword <Entities> expected"),
    ("entities-negative.bin", header(2) + i(1) + axis("Rise", (0, 1, 1), 75.5, True, 0)[:-4] + i(-2), COUNT),
    ("entities-huge.bin", header(2) + i(1) + axis("Rise", (0, 1, 1), 75.5, True, 0)[:-4] + i(0x40000000) +
     plain_entity * 3, COUNT),
    ("entities-past-end.bin", header(2) + i(1) + axis("Rise", (0, 1, 1), 75.5, True, 0)[:-4] + i(2) + plain_entity,
     COUNT),
    ("entity-keyword-wrong.bin", header(2) + axes_block([entity_axis.replace(s("Entity"), s("Entitx"))]),
     "Keyword <Entity> expected"),
    ("entity-fields-12.bin", header(2) + axes_block([axis("Rise", (0, 1, 1), 75.5, True, 0, 0, False, [
        entity(V2_ID, 20.0, (0, 0, 0), True, True, False, "", 0, 0, fields=12)])]), "Invalid entity data"),
    ("entity-cut.bin", (header(2) + axes_block([axis("Rise", (0, 1, 1), 75.5, True, 0, 0, False, [
        entity(V2_ID, 20.0, (0, 0, 0), True, True, True, "Group name", 0, 0)])]))[:-6], END),
    ("group-name-huge.bin", (header(2) + axes_block([entity_axis])).replace(
        s("") + u(0x00A0E6A0), struct.pack("<ii", MARK, 0x7FFFFFF0) + u(0x00A0E6A0)),
     "String expected reading file"),
]


outputs = {"golden-v3.bin": golden, "version2.bin": version2}
manifest = ("# Damaged explode data streams, read by the storage tests; each file stays here for good.\n"
            "# One line per file: name, a tab, the message shown after \"Error reading file: \".\n")
for name, data, message in malformed:
    outputs[os.path.join("malformed", name)] = data
    manifest += f"{name}\t{message}\n"
outputs[os.path.join("malformed", "manifest.txt")] = manifest.encode("ascii")

if "--check" in sys.argv[1:]:
    stale = []
    for name, data in outputs.items():
        path = os.path.join(HERE, name)
        if not os.path.exists(path) or open(path, "rb").read() != data:
            stale.append(name)
    for name in stale:
        print(f"{name} differs from what make_fixtures.py writes")
    sys.exit(1 if stale else 0)

os.makedirs(os.path.join(HERE, "malformed"), exist_ok=True)
for name, data in outputs.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
