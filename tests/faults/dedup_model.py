#!/usr/bin/env python3
"""dedup_model.py INPUT EXPECTED: writes to EXPECTED the bytes a run must give for INPUT.

A model written from the rule alone, to check the program against on inputs
whose output is not obvious: cut at every CR LF (no empty element after a
final CR LF, one empty element for empty content), each element cut at its
first NUL, equal elements kept once, largest first in byte order, each
followed by CR LF.
"""
import sys


def dedup(data: bytes) -> bytes:
    elements = data.split(b"\r\n")
    if len(elements) > 1 and elements[-1] == b"":
        elements.pop()
    lines = {e.split(b"\0", 1)[0] for e in elements}
    return b"".join(line + b"\r\n" for line in sorted(lines, reverse=True))


def main() -> None:
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(dedup(data))


if __name__ == "__main__":
    main()
