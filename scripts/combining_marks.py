#!/usr/bin/env python3
"""Writes the table of text/combining_marks.cpp: the characters a letter before them takes
into its cluster. These are the marks (general categories Mn, Mc, Me), the joiners, the emoji
modifiers, the tag characters and the Hangul vowel and final jamo, with unassigned code
points between them folded in. Python's unicodedata has to be of the Unicode version of the
Qt the reader runs on (Debian 12: Python 3.11 and Qt 6.4, both Unicode 14.0).

    python3 scripts/combining_marks.py > /tmp/table.txt
"""
import unicodedata

EXTRA = [
    (0x1160, 0x11FF),    # Hangul vowel and final jamo
    (0x200C, 0x200D),    # zero-width non-joiner and joiner
    (0xD7B0, 0xD7FF),    # Hangul jamo extended B
    (0xFF9E, 0xFF9F),    # half-width voiced sound marks
    (0x1F3FB, 0x1F3FF),  # emoji modifiers
    (0xE0020, 0xE007F),  # tag characters
]


def joins(cp):
    return unicodedata.category(chr(cp)) in ("Mn", "Mc", "Me") or any(
        first <= cp <= last for first, last in EXTRA)


def main():
    ranges = []
    start = last = None
    for cp in range(0x110000):
        if joins(cp):
            if start is None:
                start = cp
            last = cp
        elif unicodedata.category(chr(cp)) != "Cn" and start is not None:
            ranges.append((start, last))
            start = None
    if start is not None:
        ranges.append((start, last))
    print(f"// Unicode {unicodedata.unidata_version}: {len(ranges)} ranges.")
    cells = [f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in ranges]
    for i in range(0, len(cells), 4):
        print("    " + " ".join(cells[i:i + 4]))


if __name__ == "__main__":
    main()
