"""Prints a workbook as text for the tests: each sheet as a line "== name", then its rows,
cells separated by tabs, an empty cell as nothing, a number as Python writes it."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
print("title:", book.properties.title)
for sheet in book.worksheets:
    print("==", sheet.title)
    for row in sheet.iter_rows(values_only=True):
        print("\t".join("" if cell is None else str(cell) for cell in row))
