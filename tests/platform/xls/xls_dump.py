#!/usr/bin/python3
"""Dumps an .xls file as read by xlrd, as JSON on stdout.

xls_dump.py FILE           every non-empty cell: [row, col, kind, value, format]
xls_dump.py FILE --digest  per sheet a SHA-256 over the same cells instead

Rows and columns count from 0. kind is "text", "number" or "error" (value is
then xlrd's error text). The digest hashes, cell by cell in row order:
uint32 row, uint32 col (little-endian), one kind byte (t/n/e), the value
(text: uint32 byte count + UTF-8; number: the IEEE double; error: the text as
UTF-8 + NUL), then the format string as UTF-8 + NUL.
"""
import hashlib
import json
import struct
import sys

import xlrd

KINDS = {
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_ERROR: "error",
}


def main():
    path = sys.argv[1]
    digest = "--digest" in sys.argv[2:]
    with open(path, "rb") as f:
        header = f.read(512)
    book = xlrd.open_workbook(path, formatting_info=True, logfile=sys.stderr)
    out = {
        "fat_sectors": struct.unpack_from("<I", header, 44)[0],
        "difat_sectors": struct.unpack_from("<I", header, 72)[0],
        "sheets": [],
    }
    for sheet in book.sheets():
        cells = []
        h = hashlib.sha256()
        count = 0
        for r in range(sheet.nrows):
            types = sheet.row_types(r)
            values = sheet.row_values(r)
            for c, ctype in enumerate(types):
                kind = KINDS.get(ctype)
                if kind is None:
                    continue
                value = values[c]
                if kind == "error":
                    value = xlrd.error_text_from_code[value]
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                fmt = book.format_map[xf.format_key].format_str
                count += 1
                if not digest:
                    cells.append([r, c, kind, value, fmt])
                    continue
                h.update(struct.pack("<II", r, c) + kind[0].encode())
                if kind == "number":
                    h.update(struct.pack("<d", value))
                elif kind == "text":
                    data = value.encode("utf-8")
                    h.update(struct.pack("<I", len(data)) + data)
                else:
                    h.update(value.encode("utf-8") + b"\0")
                h.update(fmt.encode("utf-8") + b"\0")
        entry = {"name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols, "count": count}
        if digest:
            entry["sha256"] = h.hexdigest()
        else:
            entry["cells"] = cells
        out["sheets"].append(entry)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
