#!/usr/bin/python3
"""Figures for the Python package dez, each beside its reference, same run.

1. Writing ROWS x COLS text cells from Python (rows built as lists before the
   clock starts; one fill() call, then save) beside dez-bench, which builds
   and saves the same document in C++; the two files must be the same bytes.
2. Reading that file into a DataFrame beside `dez to-csv` of the same file.
3. Peak memory of dez.stream() over a file of TABLES tables beside dez.read()
   of the whole file, each in a process of its own.
4. OPENPYXL_ROWS x COLS written and read by dez and by openpyxl's write-only
   and read-only modes.

Run from the source tree after building it:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py --build build
"""

import argparse
import gc
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import dez


def cells(rows: int, cols: int) -> list:
    return [[f"r{r}c{c}" for c in range(cols)] for r in range(rows)]


def write_dez(rows: list, cols: int, path: Path) -> tuple:
    """Seconds to fill and to save the document dez-bench writes."""
    start = time.perf_counter()
    document = dez.Document()
    table = document.add_table(len(rows), cols, head_rows=1)
    table.fill(rows)
    table.head_style = dez.Style(bold=True)
    table.set_column_style(0, dez.Style(background="#ffffcc"))
    built = time.perf_counter()
    document.save(path)
    return built - start, time.perf_counter() - built


def run_dez_bench(program: Path, rows: int, cols: int, path: Path) -> tuple:
    out = subprocess.run([str(program), str(rows), str(cols), str(path)], check=True, capture_output=True,
                         text=True).stdout
    seconds = {m.group(1): float(m.group(2)) for m in re.finditer(r"^(build|save) +([0-9.]+) s$", out, re.M)}
    return seconds["build"], seconds["save"]


def masked(data: bytes) -> bytes:
    """The bytes without the time stamp and the table's serial name, which
    counts the tables a process made."""
    data = re.sub(rb"<c:LastModified>[^<]*</c:LastModified>", b"", data)
    return re.sub(rb'<Table id="ID[0-9]+">', b"<Table>", data)


def timed(function, *args, **keywords):
    start = time.perf_counter()
    result = function(*args, **keywords)
    return time.perf_counter() - start, result


def peak_mib(code: str) -> float:
    """Peak resident memory of a fresh interpreter running `code`."""
    # VmHWM starts anew with the program; ru_maxrss would keep this process's peak.
    script = code + "\nprint(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])"
    out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True).stdout
    return int(out.split()[-1]) / 1024


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=Path("build"), help="the CMake build directory")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--cols", type=int, default=10)
    parser.add_argument("--openpyxl-rows", type=int, default=100_000)
    parser.add_argument("--tables", type=int, default=10, help="tables of the streaming file")
    parser.add_argument("--runs", type=int, default=3, help="runs of each measurement; the best is shown")
    args = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="dez-python-bench-"))
    bench = args.build / "bench" / "dez-bench"
    command = args.build / "tools" / "dez"
    runs = range(args.runs)
    print(f"dez {dez.__version__}, Python {sys.version.split()[0]}, {os.cpu_count()} cores; best of {args.runs}")

    # 1. Writing.
    rows = cells(args.rows, args.cols)
    python_file, cpp_file = work / "python.xml", work / "cpp.xml"
    python_times = min((write_dez(rows, args.cols, python_file) for _ in runs), key=sum)
    cpp_times = min((run_dez_bench(bench, args.rows, args.cols, cpp_file) for _ in runs), key=sum)
    same = masked(python_file.read_bytes()) == masked(cpp_file.read_bytes())
    del rows
    gc.collect()
    print(f"\nwrite {args.rows} x {args.cols}        fill/build s  save s  total s")
    print(f"  Python fill() + save        {python_times[0]:8.3f} {python_times[1]:7.3f} {sum(python_times):8.3f}")
    print(f"  C++ dez-bench               {cpp_times[0]:8.3f} {cpp_times[1]:7.3f} {sum(cpp_times):8.3f}")
    print(f"  Python / C++: {sum(python_times) / sum(cpp_times):.2f} (at most 3); same bytes: {same}")

    # 2. Reading into a DataFrame, pandas imported before.
    import pandas  # noqa: F401

    csv_file = work / "python.csv"
    frame_seconds = min(timed(lambda: dez.read(python_file).tables[0].to_dataframe())[0] for _ in runs)
    csv_seconds = min(timed(subprocess.run, [str(command), "to-csv", str(python_file), "-o", str(csv_file)],
                            check=True)[0] for _ in runs)
    print(f"\nread {args.rows} x {args.cols}                        s")
    print(f"  dez.read() + to_dataframe() {frame_seconds:8.3f}")
    print(f"  dez to-csv                  {csv_seconds:8.3f}")
    print(f"  DataFrame / to-csv: {frame_seconds / csv_seconds:.2f} (at most 2)")

    # 3. Streaming memory.
    many = work / "tables.xml"
    per_table = max(1, args.rows // args.tables)
    document = dez.Document()
    for number in range(args.tables):
        document.add_table(per_table, args.cols, name=f"T{number}").fill(cells(per_table, args.cols))
    document.save(many)
    del document
    gc.collect()
    base = peak_mib("import dez")
    one_table = peak_mib(f"import dez\nfor t in dez.stream({str(many)!r}):\n    rows = t.rows\n    break")
    streamed = peak_mib(f"import dez\nfor t in dez.stream({str(many)!r}):\n    rows = t.rows")
    whole = peak_mib(f"import dez\nd = dez.read({str(many)!r})\nrows = [t.rows for t in d.tables]")
    size = many.stat().st_size / 2**20
    print(f"\nmemory, {args.tables} tables of {per_table} x {args.cols} ({size:.0f} MiB)   peak MiB")
    print(f"  the interpreter with dez imported        {base:8.1f}")
    print(f"  dez.stream(), the first table's rows     {one_table:8.1f}")
    print(f"  dez.stream(), every table's rows in turn {streamed:8.1f}")
    print(f"  dez.read(), every table's rows at once   {whole:8.1f}")

    # 4. Beside openpyxl.
    try:
        import openpyxl
    except ImportError:
        print("\nopenpyxl is not installed (python3-openpyxl): no comparison")
        return 0 if same else 1
    small = cells(args.openpyxl_rows, args.cols)
    dez_file, xlsx_file = work / "small.xml", work / "small.xlsx"

    def write_openpyxl():
        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet()
        for row in small:
            sheet.append(row)
        book.save(xlsx_file)

    def read_openpyxl():
        book = openpyxl.load_workbook(xlsx_file, read_only=True)
        values = [list(row) for row in book.worksheets[0].iter_rows(values_only=True)]
        book.close()
        return values

    dez_write = min(sum(write_dez(small, args.cols, dez_file)) for _ in runs)
    dez_read = min(timed(lambda: dez.read(dez_file).tables[0].rows)[0] for _ in runs)
    pyxl_write = min(timed(write_openpyxl)[0] for _ in range(1))
    pyxl_read = min(timed(read_openpyxl)[0] for _ in range(1))
    print(f"\n{args.openpyxl_rows} x {args.cols} beside openpyxl {openpyxl.__version__}       s   openpyxl/dez")
    print(f"  write: dez {dez_write:7.3f}   openpyxl write-only {pyxl_write:7.3f}   {pyxl_write / dez_write:6.1f}")
    print(f"  read:  dez {dez_read:7.3f}   openpyxl read-only  {pyxl_read:7.3f}   {pyxl_read / dez_read:6.1f}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
