#!/usr/bin/python3
"""Converts documents made by the library with `dez to-xlsx` and reads the
workbooks back with openpyxl. What each workbook must hold is worked out here
from the document itself, read with Python's own XML parser: sheet names, every
text, merged ranges, column widths, row heights, frozen and repeated head rows,
grid lines, and for every cell its font, fill, borders, alignment, protection
and number format. Then the failures: too many columns or rows, an output that
is the input, standard input without -o.

Usage: check_workbooks.py --dez DEZ --fixtures PROGRAM --work DIR [--examples PROGRAM...]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.utils import get_column_letter

T = "{http://dez.invalid/Table}"
C = "{http://dez.invalid/Common}"
MAX_TEXT = 32767

failures = []


def fail(where, message):
    failures.append(f"{where}: {message}")


# ---------------------------------------------------------------- the document


def read_document(path):
    root = ET.parse(path).getroot()
    styles = {}
    for element in root.find("Styles"):
        style = {}
        for group in element:
            tag = group.tag.replace(C, "")
            if tag == "Borders":
                for border in group:
                    position = border.get("position")
                    for name in ("width", "color", "lineStyle"):
                        if border.get(name) is not None:
                            style[f"border.{position}.{name}"] = border.get(name)
            elif tag == "NumberFormat":
                style["numberFormat"] = group.text or ""
            else:
                for name, value in group.attrib.items():
                    style[f"{tag}.{name}"] = value
        styles[element.get("id")] = style
    tables = []
    for table_element in root.findall("Table"):
        sheet = table_element.find(f"{T}Sheet")
        body_table = sheet.find(f"{T}Table")
        options = sheet.find(f"{T}SheetOptions")
        table = {
            "name": table_element.get("id"),
            "style": body_table.get(f"{T}styleID"),
            "rowHeight": int(body_table.get(f"{T}rowHeight")),
            "headRowHeight": int(body_table.get(f"{T}headRowHeight")),
            "columnWidth": int(body_table.get(f"{T}columnWidth")),
            "columns": [(int(c.get(f"{T}width")), c.get(f"{T}styleID"))
                        for c in body_table.find(f"{T}ColumnGroup")],
            "rows": [],
            "headRows": 0,
            "grid": options.find(f"{T}GridLine").get(f"{T}bodyVertical") == "true",
            "blocks": [],
        }
        for part in ("Head", "Body"):
            element = body_table.find(f"{T}{part}")
            for row in ([] if element is None else element):
                cells = [(cell.text or "", cell.get(f"{T}styleID")) for cell in row]
                table["rows"].append((row.get(f"{T}styleID"), cells))
                if part == "Head":
                    table["headRows"] += 1
            group = options.find(f"{T}MergeBlocks/{T}{part}")
            for block in ([] if group is None else group):
                table["blocks"].append((part, *(int(block.get(f"{T}{k}")) for k in ("top", "left", "bottom", "right"))))
        tables.append(table)
    return styles, tables


def kept_blocks(table):
    """The blocks a workbook can take: in order, not inverted, inside the
    table's columns and its part's rows, overlapping no earlier block kept."""
    columns = len(table["columns"])
    heads, total = table["headRows"], len(table["rows"])
    kept = []
    for part, top, left, bottom, right in table["blocks"]:
        first, end = (0, heads) if part == "Head" else (heads, total)
        if top > bottom or left > right or top < first or left < 0 or right >= columns or bottom >= end:
            continue
        if any(top <= b and t <= bottom and left <= r and l <= right for t, l, b, r in kept):
            continue
        if (top, left) != (bottom, right):  # one cell merges nothing, and blocks nothing
            kept.append((top, left, bottom, right))
    return kept


def combined(styles, table, column, row_style, cell_style):
    style = {}
    column_style = table["columns"][column][1] if column < len(table["columns"]) else None
    for sid in (table["style"], column_style, row_style, cell_style):
        style.update(styles.get(sid, {}) if sid else {})
    return style


def plain_decimal(text):
    """Whether a number format shows `text` as written: -?digits(.digits)?,
    no leading zero, at most 15 significant digits and 30 decimals, no -0."""
    match = re.fullmatch(r"-?(0|[1-9][0-9]*)(?:\.([0-9]+))?", text)
    if not match or len(text) > 40 or len(match.group(2) or "") > 30:
        return False
    digits = text.lstrip("-").replace(".", "").strip("0")
    return 0 < len(digits) <= 15 or (not digits and not text.startswith("-"))


def decimal_columns(table):
    """The columns --numbers converts: their body texts are all plain decimals."""
    seen, text = set(), set()
    for _, cells in table["rows"][table["headRows"]:]:
        for c, (value, _) in enumerate(cells):
            if value:
                (seen if plain_decimal(value) else text).add(c)
    return seen - text


def cut(text):
    """The text cut to the UTF-16 units a workbook cell holds."""
    units = 0
    for i, ch in enumerate(text):
        units += 2 if ord(ch) > 0xFFFF else 1
        if units > MAX_TEXT:
            return text[:i]
    return text


def unescape(text):
    """Decodes the workbook format's _xHHHH_ escapes, as spreadsheet applications do."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text) if text else text


def rgb(color):
    return "FF" + color[1:].upper() if color else None


BORDER_NAMES = {1: ("thin", "medium", "thick"), 2: ("dashed", "mediumDashed", "mediumDashed"),
                3: ("dotted", "dotted", "dotted"), 4: ("double", "double", "double")}

PATTERNS = [None, "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal", "darkVertical",
            "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal", "lightVertical",
            "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125", "gray0625"]


def border_name(style, position):
    line = style.get(f"border.{position}.lineStyle")
    width = style.get(f"border.{position}.width")
    if line is None and width is None:
        return None
    line = int(line) if line is not None else 1
    width = int(width) if width is not None else 1
    if line == 0 or width <= 0:
        return None
    weight = 0 if width <= 1 else 1 if width == 2 else 2
    return BORDER_NAMES.get(line, BORDER_NAMES[1])[weight]


def expected_format(style):
    """What openpyxl shows for a cell of this combined style."""
    flag = lambda name: style.get(name) == "true"
    bold = style["Font.bold"] == "true" if "Font.bold" in style else int(style.get("Font.weight", 400)) >= 600
    horizontal = {"left": "left", "center": "center", "right": "right"}.get(style.get("Alignment.horizontal"))
    vertical = {"top": "top", "middle": "center"}.get(style.get("Alignment.vertical"))
    rotate = int(style.get("Alignment.rotate", 0))
    pattern = int(style.get("Interior.pattern", 1))
    background = style.get("Interior.color")
    fill = (None, None, None)
    if pattern >= 2:
        fill = (PATTERNS[pattern] if pattern < len(PATTERNS) else "mediumGray",
                rgb(style.get("Interior.patternColor")), rgb(background))
    elif pattern == 1 and background:
        fill = ("solid", rgb(background), None)
    diagonals = [border_name(style, p) for p in ("diagonalleft", "diagonalright")]
    diagonal = diagonals[0] or diagonals[1]
    diagonal_color = style.get("border.diagonalleft.color") if diagonals[0] else style.get("border.diagonalright.color")
    return {
        "font": (style.get("Font.fontName") or "Calibri", float(style.get("Font.size", 11)),
                 rgb(style.get("Font.color")), bold, flag("Font.italic"),
                 "single" if flag("Font.underline") else None, flag("Font.strikethrough")),
        "borders": tuple((border_name(style, p), rgb(style.get(f"border.{p}.color")) if border_name(style, p) else None)
                         for p in ("top", "left", "bottom", "right")),
        "diagonal": (diagonal, rgb(diagonal_color) if diagonal else None, bool(diagonals[0]), bool(diagonals[1])),
        "fill": fill,
        "alignment": (horizontal, vertical, flag("Alignment.wrapText"),
                      rotate if -90 <= rotate <= 90 else 0, flag("Alignment.shrink")),
        "protection": (style.get("Protection.locked") != "false", flag("Protection.hidden")),
        "numberFormat": style.get("numberFormat") or "General",
    }


def color_of(color):
    if color is None or color.type != "rgb" or not isinstance(color.rgb, str) or color.rgb == "00000000":
        return None
    return color.rgb


def actual_format(cell):
    f, b, a, p = cell.font, cell.border, cell.alignment, cell.protection
    fill_type = cell.fill.fill_type
    if fill_type == "solid":
        fill = ("solid", color_of(cell.fill.fgColor), None)
    elif fill_type:
        fill = (fill_type, color_of(cell.fill.fgColor), color_of(cell.fill.bgColor))
    else:
        fill = (None, None, None)
    side = lambda s: (s.style, color_of(s.color) if s.style else None)
    return {
        "font": (f.name, float(f.sz), color_of(f.color), bool(f.b), bool(f.i), f.u, bool(f.strike)),
        "borders": (side(b.top), side(b.left), side(b.bottom), side(b.right)),
        "diagonal": (b.diagonal.style, color_of(b.diagonal.color) if b.diagonal.style else None,
                     bool(b.diagonalDown), bool(b.diagonalUp)),
        "fill": fill,
        "alignment": (a.horizontal, a.vertical if a.vertical != "bottom" else None, bool(a.wrap_text),
                      int(a.text_rotation or 0), bool(a.shrink_to_fit)),
        "protection": (p.locked is not False, bool(p.hidden)),
        "numberFormat": cell.number_format,
    }


# ---------------------------------------------------------------- the checks


def column_widths(sheet):
    widths = {}
    for dimension in sheet.column_dimensions.values():
        if dimension.min is None:
            continue
        for index in range(dimension.min, dimension.max + 1):
            widths[index] = dimension.width
    return widths


def check_workbook(document, workbook_path, sheet_names=None, numbers=False):
    styles, tables = read_document(document)
    workbook = openpyxl.load_workbook(workbook_path)
    where = os.path.basename(workbook_path)
    names = sheet_names or [t["name"] for t in tables]
    if workbook.sheetnames != names:
        fail(where, f"sheets {workbook.sheetnames}, expected {names}")
        return
    for table, sheet in zip(tables, workbook.worksheets):
        here = f"{where}[{sheet.title}]"
        blocks = kept_blocks(table)
        merged = sorted((r.min_row - 1, r.min_col - 1, r.max_row - 1, r.max_col - 1) for r in sheet.merged_cells.ranges)
        if merged != sorted(blocks):
            fail(here, f"merged {merged}, expected {sorted(blocks)}")
        covered = {(r, c) for t, l, b, rt in blocks for r in range(t, b + 1) for c in range(l, rt + 1)} - \
                  {(t, l) for t, l, b, rt in blocks}

        widths = column_widths(sheet)
        for index, (width, _) in enumerate(table["columns"]):
            pixels = width if width >= 0 else table["columnWidth"]
            stored = widths.get(index + 1)
            if stored is None or (pixels > 12 and abs(stored * 7 - pixels) >= 1) or (pixels == 0 and stored != 0):
                fail(here, f"column {index + 1} is {stored} characters wide, expected {pixels} pixels")
        if abs(sheet.sheet_format.defaultRowHeight - table["rowHeight"] * 0.75) > 0.01:
            fail(here, f"default row height {sheet.sheet_format.defaultRowHeight}, expected {table['rowHeight']} px")
        heads = table["headRows"]
        for r in range(heads):
            height = sheet.row_dimensions[r + 1].height
            if height is None or abs(height - table["headRowHeight"] * 0.75) > 0.01:
                fail(here, f"head row {r + 1} is {height} points high, expected {table['headRowHeight']} px")
        expected_freeze = f"A{heads + 1}" if heads else None
        if sheet.freeze_panes != expected_freeze:
            fail(here, f"frozen at {sheet.freeze_panes}, expected {expected_freeze}")
        titles = (sheet.print_title_rows or "").replace("$", "") or None
        if titles != (f"1:{heads}" if heads else None):
            fail(here, f"printed head rows {titles}, expected {heads}")
        if (sheet.sheet_view.showGridLines is not False) != table["grid"]:
            fail(here, f"grid lines shown: {sheet.sheet_view.showGridLines}, expected {table['grid']}")

        converted_columns = decimal_columns(table)
        for r, (row_style, cells) in enumerate(table["rows"]):
            for c in range(max(len(cells), len(table["columns"]))):
                text, cell_style = cells[c] if c < len(cells) else ("", None)
                cell = sheet.cell(row=r + 1, column=c + 1)
                if (r, c) in covered:
                    if cell.value is not None:
                        fail(here, f"{cell.coordinate} under a merge block holds {cell.value!r}")
                    continue
                number = float(text) if numbers and text and r >= heads and c in converted_columns else None
                expected = number if number is not None else (cut(text) or None)
                value = unescape(cell.value) if isinstance(cell.value, str) else cell.value
                if value != expected or (number is None and cell.data_type not in ("s", "n")):
                    fail(here, f"{cell.coordinate} holds {str(value)[:40]!r}, expected {str(expected)[:40]!r}")
                if number is None and expected is not None and cell.data_type != "s":
                    fail(here, f"{cell.coordinate} is of type {cell.data_type}, expected a text")
                style = combined(styles, table, c, row_style, cell_style)
                if number is not None and not style.get("numberFormat"):
                    decimals = len(text.partition(".")[2])
                    style = dict(style, numberFormat="0." + "0" * decimals if decimals else "0")
                want = expected_format(style)
                have = actual_format(cell)
                for key in want:
                    if want[key] != have[key]:
                        fail(here, f"{cell.coordinate} {key} {have[key]}, expected {want[key]}")


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def convert(dez, document, output, *extra, expect=0):
    done = run([dez, "to-xlsx", document, "-o", output, *extra])
    if done.returncode != expect:
        fail(os.path.basename(document), f"dez to-xlsx exited {done.returncode}, expected {expect}: {done.stderr}")
    return done


def check_failures(dez, work):
    # Too many columns, then too many rows: exit 1 naming the table, the
    # existing output untouched and nothing left beside it.
    rows = os.path.join(work, "too_tall.xml")
    with open(rows, "w") as out:
        out.write('<?xml version="1.0"?>\n<DocRoot xmlns:c="http://dez.invalid/Common" '
                  'xmlns:t="http://dez.invalid/Table"><DocInfo/><Styles/><Table id="Tall"><t:Sheet>'
                  '<t:Table t:rowHeight="20" t:headRowHeight="22" t:columnWidth="100"><t:ColumnGroup>'
                  '<t:Column t:width="-1"/></t:ColumnGroup><t:Body>\n')
        row = "<t:Row><t:Cell>x</t:Cell></t:Row>\n"
        for _ in range(1048577 // 1024):
            out.write(row * 1024)
        out.write(row * (1048577 % 1024))
        out.write("</t:Body></t:Table><t:SheetOptions/></t:Sheet></Table></DocRoot>\n")
    for document, table in ((os.path.join(work, "too_wide.xml"), "Wide"), (rows, "Tall")):
        output = os.path.join(work, "kept", "existing.xlsx")
        os.makedirs(os.path.dirname(output), exist_ok=True)
        with open(output, "wb") as out:
            out.write(b"the old file")
        done = convert(dez, document, output, expect=1)
        if f'"{table}"' not in done.stderr or "worksheet holds" not in done.stderr:
            fail(table, f"the error does not name the table and the limit: {done.stderr!r}")
        with open(output, "rb") as kept:
            if kept.read() != b"the old file":
                fail(table, "the existing output was changed")
        if os.listdir(os.path.dirname(output)) != ["existing.xlsx"]:
            fail(table, f"files left beside the output: {os.listdir(os.path.dirname(output))}")
    os.remove(rows)

    names = os.path.join(work, "names.xml")
    copy = os.path.join(work, "same.xml")
    shutil.copy(names, copy)
    done = convert(dez, copy, copy, expect=1)
    with open(names, "rb") as a, open(copy, "rb") as b:
        if a.read() != b.read():
            fail("same", "the input was overwritten")
    for argv, status in (([dez, "to-xlsx", "-"], 2), ([dez, "to-xlsx", names, "-o", "-"], 2)):
        with open(names) as stdin:
            done = run(argv, stdin=stdin)
        if done.returncode != status:
            fail(" ".join(argv[1:]), f"exited {done.returncode}, expected {status}")
    # Standard input with -o, and the default output name.
    with open(names) as stdin:
        done = run([dez, "to-xlsx", "-", "-o", os.path.join(work, "stdin.xlsx")], stdin=stdin)
    if done.returncode != 0:
        fail("stdin", done.stderr)
    else:
        check_workbook(names, os.path.join(work, "stdin.xlsx"), NAMES)
    done = run([dez, "to-xlsx", copy])
    if done.returncode != 0 or not os.path.exists(os.path.join(work, "same.xlsx")):
        fail("default output", f"exit {done.returncode}, no same.xlsx: {done.stderr}")


NAMES = ["Data", "data (2)", "a_b_c", "Table 4", "quoted", "A name far longer than thirty-o", "Grüße"]


def make_documents(fixtures, examples, work):
    """Writes the fixture documents and each example's into a fresh `work`; returns their names."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([fixtures, work], check=True, stdout=subprocess.DEVNULL)
    documents = ["names", "cells", "merges", "styles"]
    for program in examples:
        name = os.path.basename(program)
        subprocess.run([program, os.path.join(work, name + ".xml")], check=True, stdout=subprocess.DEVNULL)
        documents.append(name)
    return documents


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dez", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--examples", nargs="*", default=[])
    args = parser.parse_args()

    documents = make_documents(args.fixtures, args.examples, args.work)

    for name in documents:
        document = os.path.join(args.work, name + ".xml")
        output = os.path.join(args.work, name + ".xlsx")
        done = convert(args.dez, document, output)
        if done.returncode == 0:
            check_workbook(document, output, NAMES if name == "names" else None)
        if name == "names" and done.stderr.count("warning") != 5:
            fail(name, f"expected five warnings on renamed tables: {done.stderr}")
        if name == "merges" and done.stderr.count("; left out") != 5:
            fail(name, f"expected five warnings on merge blocks left out: {done.stderr}")
        if name == "cells" and 'table 2 "Long", row 1, column 1: text cut' not in done.stderr:
            fail(name, f"no warning on the cut text: {done.stderr}")
    cells = os.path.join(args.work, "cells.xml")
    done = convert(args.dez, cells, os.path.join(args.work, "numbers.xlsx"), "--numbers")
    if done.returncode == 0:
        check_workbook(cells, os.path.join(args.work, "numbers.xlsx"), numbers=True)
        converted = [line for line in done.stderr.splitlines() if "numbers in column" in line]
        expected = ['dez: warning: table 3 "Numbers": numbers in columns 1 "Price", 3 "Quantity", 4 "Own format"']
        if converted != expected:
            fail("numbers", f"warned {converted}, expected {expected}")

    check_failures(args.dez, args.work)

    for failure in failures:
        print(failure)
    print(f"{len(documents) + 1} workbooks checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
