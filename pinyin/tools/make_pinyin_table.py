#!/usr/bin/env python3
"""Builds libKW's pinyin table from the Unihan readings of Debian's unicode-data package.

One record per character of the GBK code page that is a Chinese character (CJK unified and
compatibility ideographs), in code order: the character, an 8-character field (the reading in
lower-case ASCII letters with its tone digit, 0 for the neutral tone, padded with blanks; all
blanks when there is no reading) and ".", CR, LF. The text is UTF-8 with a byte-order mark.

Readings are the first kMandarin value of each character; a compatibility ideograph without
one takes that of its canonical equivalent. The overrides file replaces whole rows.

    make_pinyin_table.py [--unihan FILE] [--overrides FILE] --output FILE
"""

import argparse
import bz2
import io
import sys
import unicodedata
import zipfile

DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
FIELD_WIDTH = 8
RECORD_END = ".\r\n"
CHINESE_RANGES = ((0x4E00, 0x9FFF), (0xF900, 0xFAFF))

# Combining marks of pinyin tones as NFD writes them.
TONE_MARKS = {"\u0304": "1", "\u0301": "2", "\u030C": "3", "\u0300": "4"}
DIAERESIS = "\u0308"
CIRCUMFLEX = "\u0302"


def open_unihan_readings(path):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return io.StringIO(archive.read("Unihan_Readings.txt").decode("utf-8"))
    if path.endswith(".bz2"):
        return io.TextIOWrapper(bz2.open(path), encoding="utf-8")
    return open(path, encoding="utf-8")


def read_mandarin(path):
    """Code point -> first kMandarin reading, as Unihan writes it (with tone marks)."""
    readings = {}
    with open_unihan_readings(path) as lines:
        for line in lines:
            if line.startswith("#") or "\tkMandarin\t" not in line:
                continue
            code, _, value = line.rstrip("\n").split("\t")
            readings[int(code[2:], 16)] = value.split()[0]
    return readings


def to_field_reading(marked):
    """'lǜ' -> 'lv4', 'zhōng' -> 'zhong1', 'de' -> 'de0', 'ê̄' -> 'e1'."""
    letters = []
    tone = "0"
    for ch in unicodedata.normalize("NFD", marked.lower()):
        if ch in TONE_MARKS:
            tone = TONE_MARKS[ch]
        elif ch == DIAERESIS:
            letters[-1] = "v"
        elif ch == CIRCUMFLEX:
            continue
        elif "a" <= ch <= "z":
            letters.append(ch)
        else:
            raise ValueError(f"unexpected character {ch!r} in reading {marked!r}")
    return "".join(letters) + tone


def gbk_chinese_characters():
    """Every Chinese character that a two-byte GBK sequence decodes to, in code order."""
    found = set()
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            try:
                text = bytes((lead, trail)).decode("gbk")
            except UnicodeDecodeError:
                continue
            code = ord(text)
            if any(low <= code <= high for low, high in CHINESE_RANGES):
                found.add(code)
    return sorted(found)


def read_overrides(path):
    """Code point -> list of stored fields. A line: U+XXXX then one quoted field per record."""
    overrides = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            code, _, rest = line.partition(" ")
            fields = rest.split('"')[1::2]
            if not code.startswith("U+") or not fields:
                raise ValueError(f"{path}:{number}: expected U+XXXX \"field\" ...")
            overrides[int(code[2:], 16)] = fields
    return overrides


def reading_of(code, mandarin):
    if code in mandarin:
        return mandarin[code]
    equivalent = unicodedata.normalize("NFD", chr(code))
    if equivalent != chr(code):
        return mandarin.get(ord(equivalent))
    return None


def build_table(mandarin, overrides):
    records = []
    for code in gbk_chinese_characters():
        if code in overrides:
            fields = overrides[code]
        else:
            reading = reading_of(code, mandarin)
            field = to_field_reading(reading) if reading else ""
            fields = [field.ljust(FIELD_WIDTH)]
        records.extend(chr(code) + field + RECORD_END for field in fields)
    return "\ufeff" + "".join(records)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default=DEFAULT_UNIHAN)
    parser.add_argument("--overrides", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    table = build_table(read_mandarin(args.unihan), read_overrides(args.overrides))
    with open(args.output, "wb") as out:
        out.write(table.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
