#!/usr/bin/env python3
"""Dumps what the pivot export tests check of a workbook, read by openpyxl (an independent reader):
every cell with a value or a look, the merged ranges and the workbook's names, as JSON.
Exits with 3 when openpyxl is not installed."""
import json
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)


def look(cell):
    fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type == "solid" else ""
    border = cell.border
    edges = [border.left.style, border.top.style, border.bottom.style, border.right.style]
    return {
        "value": cell.value if not hasattr(cell.value, "isoformat") else cell.value.isoformat(),
        "type": cell.data_type,
        "format": cell.number_format,
        "bold": bool(cell.font.b),
        "font": cell.font.name or "",
        "fill": fill if isinstance(fill, str) else "",
        "borders": all(e == "thin" for e in edges),
        "valign": cell.alignment.vertical or "",
    }


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None or cell.has_style:
                cells[cell.coordinate] = look(cell)
    if hasattr(book.defined_names, "definedName"):
        names = {d.name: d.attr_text for d in book.defined_names.definedName}
    else:
        names = {name: d.attr_text for name, d in book.defined_names.items()}
    out = {
        "sheet": sheet.title,
        "cells": cells,
        "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
        "names": names,
    }
    json.dump(out, sys.stdout, sort_keys=True)


if __name__ == "__main__":
    main(sys.argv[1])
