#!/usr/bin/env python3
"""dedup_model.py INPUT EXPECTED: writes to EXPECTED the bytes a run must give for INPUT.

A model written from the rule alone, to check the program against on inputs
whose output is not obvious: cut at every CR LF (no empty element after a
final CR LF, one empty element for empty content), each element cut at its
first NUL, equal elements kept once, largest first in byte order, each
followed by CR LF. Behind a byte-order mark: UTF-8 is cut the same way and
the output begins with the mark; UTF-16 of an even length after its mark is
cut, compared and written in 16-bit code units, in its own byte order.
"""
import sys


def dedup_bytes(data: bytes) -> bytes:
    elements = data.split(b"\r\n")
    if len(elements) > 1 and elements[-1] == b"":
        elements.pop()
    lines = {e.split(b"\0", 1)[0] for e in elements}
    return b"".join(line + b"\r\n" for line in sorted(lines, reverse=True))


def dedup_units(units: list) -> list:
    """The same rule over 16-bit code units."""
    elements, start = [], 0
    for i in range(len(units) - 1):
        if units[i] == 13 and units[i + 1] == 10 and i >= start:
            elements.append(units[start:i])
            start = i + 2
    if start < len(units) or not elements:
        elements.append(units[start:])
    lines = {tuple(e[:e.index(0)] if 0 in e else e) for e in elements}
    out = []
    for line in sorted(lines, reverse=True):
        out.extend(line)
        out.extend((13, 10))
    return out


def dedup(data: bytes) -> bytes:
    for mark, order in ((b"\xff\xfe", "little"), (b"\xfe\xff", "big")):
        if data.startswith(mark) and len(data) % 2 == 0:
            body = data[2:]
            units = [int.from_bytes(body[i:i + 2], order) for i in range(0, len(body), 2)]
            return mark + b"".join(u.to_bytes(2, order) for u in dedup_units(units))
    mark = b"\xef\xbb\xbf" if data.startswith(b"\xef\xbb\xbf") else b""
    return mark + dedup_bytes(data[len(mark):])


def main() -> None:
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(dedup(data))


if __name__ == "__main__":
    main()
