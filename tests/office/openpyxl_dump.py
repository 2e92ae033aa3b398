#!/usr/bin/env python3
# Prints the values of a block of cells of a workbook's active sheet as openpyxl reads them, one cell
# a line, so that the tests can hold the workbook reader against an independent reader.
# Usage: openpyxl_dump.py BOOK FIRST_ROW FIRST_COL LAST_ROW LAST_COL
# Exits with 3 when openpyxl is not installed.
import datetime
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)


def text(v):
    if v is None:
        return "E"
    if isinstance(v, bool):
        return "B:%d" % int(v)
    if isinstance(v, (int, float)):
        return "N:%.15g" % float(v)
    if isinstance(v, datetime.datetime):
        return "D:" + v.replace(microsecond=0).isoformat()
    if isinstance(v, datetime.date):
        return "D:" + v.isoformat() + "T00:00:00"
    if isinstance(v, datetime.time):
        return "D:1899-12-30T" + v.replace(microsecond=0).isoformat()
    if isinstance(v, datetime.timedelta):
        return "X:%d" % round(v.total_seconds())
    if isinstance(v, str):
        return "S:" + v.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
    return "?:" + repr(v)


book, r1, c1, r2, c2 = sys.argv[1], *map(int, sys.argv[2:6])
ws = openpyxl.load_workbook(book, read_only=False, data_only=True).active
print(ws.title)
for r in range(r1, r2 + 1):
    for c in range(c1, c2 + 1):
        print(text(ws.cell(row=r, column=c).value))
