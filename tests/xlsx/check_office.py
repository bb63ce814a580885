#!/usr/bin/python3
"""Converts the documents of the workbook tests with `dez to-xlsx`, has
LibreOffice in headless mode turn every sheet of each workbook back into CSV,
and compares every text with the document's. Run by scripts/check-office.sh.

Usage: check_office.py --dez DEZ --fixtures PROGRAM --work DIR [--soffice SOFFICE] [--examples PROGRAM...]
"""

import argparse
import csv
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_workbooks import NAMES, cut, kept_blocks, make_documents, read_document  # noqa: E402


def expected_rows(table):
    blocks = kept_blocks(table)
    covered = {(r, c) for t, l, b, rt in blocks for r in range(t, b + 1) for c in range(l, rt + 1)} - \
              {(t, l) for t, l, b, rt in blocks}
    rows = []
    for r, (_, cells) in enumerate(table["rows"]):
        rows.append(["" if (r, c) in covered else cut(text) for c, (text, _) in enumerate(cells)])
    return trimmed(rows)


def trimmed(rows):
    """Without empty cells at the end of a row and empty rows at the end: a
    CSV export stops at the last cell that holds something."""
    rows = [list(row) for row in rows]
    for row in rows:
        while row and row[-1] == "":
            row.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dez", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--soffice", default="soffice")
    parser.add_argument("--examples", nargs="*", default=[])
    args = parser.parse_args()

    documents = make_documents(args.fixtures, args.examples, args.work)

    problems = []
    sheets = texts = 0
    profile = "file://" + os.path.join(os.path.abspath(args.work), "profile")
    for name in documents:
        document = os.path.join(args.work, name + ".xml")
        workbook = os.path.join(args.work, name + ".xlsx")
        done = subprocess.run([args.dez, "to-xlsx", document, "-o", workbook], capture_output=True, text=True)
        if done.returncode != 0:
            problems.append(f"{name}: dez to-xlsx failed: {done.stderr}")
            continue
        out = os.path.join(args.work, name + "-csv")
        os.makedirs(out)
        # UTF-8, comma, double quotes, every sheet to a file of its own (token 12: -1).
        subprocess.run([args.soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                        "--outdir", out, workbook], check=True, capture_output=True)
        _, tables = read_document(document)
        names = NAMES if name == "names" else [t["name"] for t in tables]
        produced = sorted(glob.glob(os.path.join(out, "*.csv")))
        if len(produced) != len(tables):
            problems.append(f"{name}: {len(produced)} CSV files for {len(tables)} tables")
        for table, sheet in zip(tables, names):
            path = os.path.join(out, f"{name}-{sheet}.csv")
            if not os.path.exists(path):
                problems.append(f"{name}: no CSV for the sheet {sheet!r}: {os.listdir(out)}")
                continue
            with open(path, newline="", encoding="utf-8") as f:
                actual = trimmed(csv.reader(f))
            expected = expected_rows(table)
            sheets += 1
            texts += sum(1 for row in expected for text in row if text)
            if actual != expected:
                for r in range(max(len(actual), len(expected))):
                    a = actual[r] if r < len(actual) else None
                    e = expected[r] if r < len(expected) else None
                    if a != e:
                        problems.append(f"{name}[{sheet}] row {r + 1}: {str(a)[:120]} != {str(e)[:120]}")
                        break

    for problem in problems:
        print(problem)
    print(f"{len(documents)} workbooks, {sheets} sheets, {texts} texts compared: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
