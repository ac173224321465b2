#!/usr/bin/env python3
"""Writes the seed inputs that once made a fuzz target slow, so that a return of the slowness
shows up as a fuzz time-out. Run from anywhere; the seeds land beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


def broken_directory_archive(good_records):
    """A central directory of good records (their local headers do not match, so nothing is
    written) followed by one record with a wrong signature, while the end record claims 65,535
    entries. Every entry past the break used to walk the directory from record 0 again."""
    record = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0)
    broken = struct.pack("<I", 0x02014B99) + record[4:]
    directory = record * good_records + broken
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, len(directory), 0, 0)
    # The zip target reads an even-sized input as the whole archive file.
    assert (len(directory) + len(end)) % 2 == 0
    return directory + end


def document_input(text):
    """The XML document target's framing: an attribute name ended by a backslash pair, the text
    ended the same way, and a last byte that picks the code page (even: UTF-8)."""
    assert b"\\" not in text
    return b"a\\;" + text + b"\\;" + b"\x00"


def lone_end_tags(count):
    """Many open tags and as many end tags that match none of them: each end tag used to be
    compared with the whole open-tag stack."""
    return b"<r>" + b"<a>" * count + b"</b>" * count


def unended_ladder(count):
    """<r1><q1>...<rN><qN> a subtree </rN>...</r1>: each end tag closes a q as unended, and the
    subtree holding everything deeper used to be walked again at each step."""
    opens = b"".join(b"<r%d><q%d>" % (i, i) for i in range(1, count + 1))
    subtree = b"<b>" + b"<c/>" * count + b"</b>"
    closes = b"".join(b"</r%d>" % i for i in range(count, 0, -1))
    return opens + subtree + closes


write("zip_extract", "broken_directory.zip", broken_directory_archive(3000))
write("xml_document", "lone_end_tags.txt", document_input(lone_end_tags(20000)))
write("xml_document", "unended_ladder.txt", document_input(unended_ladder(6000)))
