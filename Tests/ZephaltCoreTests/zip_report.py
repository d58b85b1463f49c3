#!/usr/bin/env python3
"""Reads a zip with Python's own zipfile module and prints what it found as JSON, so tests can
compare our writer's output with an implementation we did not write.

Usage: zip_report.py ZIP ROOT
For each entry: its header fields (the date from the central directory and, as `localDateTime`,
from the local header), whether reading it (which checks its CRC-32) gives exactly the bytes of
ROOT/<name>, and the data offset implied by its local header.
"""
import json
import os
import struct
import sys
import zipfile

zip_path, root = sys.argv[1], sys.argv[2]
with open(zip_path, "rb") as raw:
    blob = raw.read()

entries = []
with zipfile.ZipFile(zip_path) as archive:
    bad = archive.testzip()
    for info in archive.infolist():
        (name_length, extra_length) = struct.unpack_from("<HH", blob, info.header_offset + 26)
        local_flags = struct.unpack_from("<H", blob, info.header_offset + 6)[0]
        (local_time, local_date) = struct.unpack_from("<HH", blob, info.header_offset + 10)
        with open(os.path.join(root, info.filename), "rb") as source:
            expected = source.read()
        entries.append({
            "name": info.filename,
            "compressType": info.compress_type,
            "flags": info.flag_bits,
            "localFlags": local_flags,
            "crc": info.CRC,
            "size": info.file_size,
            "compressedSize": info.compress_size,
            "centralExtra": len(info.extra),
            "localExtra": extra_length,
            "comment": len(info.comment),
            "createSystem": info.create_system,
            "createVersion": info.create_version,
            "extractVersion": info.extract_version,
            "externalAttr": info.external_attr,
            "dateTime": list(info.date_time),
            "localDateTime": [(local_date >> 9) + 1980, (local_date >> 5) & 15, local_date & 31,
                              local_time >> 11, (local_time >> 5) & 63, (local_time & 31) * 2],
            "dataOffset": info.header_offset + 30 + name_length + extra_length,
            "contentMatches": archive.read(info) == expected,
        })
print(json.dumps({"testzip": bad, "comment": len(archive.comment), "entries": entries}))
