"""A document built in Python is the document the C++ API builds (every_feature.cpp)."""

import os
import subprocess

import dez
from conftest import masked


def build() -> dez.Document:
    every = dez.Style(
        font="DejaVu Sans", size=11, color="#ff0000", bold=True, italic=True, underline=False,
        strikethrough=True,
        border_top=dez.Border(width=1, line_style=0, color="#808080"),
        border_left=dez.Border(width=2, line_style="solid", color="#808080"),
        border_bottom=dez.Border(width=3, line_style="dashed", color="#808080"),
        border_right=dez.Border(width=4, line_style="dotted", color="#808080"),
        border_diagonal_left=dez.Border(width=5, line_style="double", color="#808080"),
        border_diagonal_right=dez.Border(width=6, line_style="none", color="#808080"),
        background="#dbe9f6", pattern=2, pattern_color="#00aa00",
        align="center", valign="bottom", wrap=True, shrink=False, clip=True, rotation=45, line_spacing=3,
        number_format='#,##0.00 "€"', locked=False, hidden=True,
    )
    bold = dez.Style(bold=True)
    right = dez.Style(align="right")

    document = dez.Document(literal_text=True, show_grid=False)
    first = document.add_table(4, 3)
    first.name = "Prices & more"
    first.head_rows = 2
    first.row_height, first.head_row_height, first.column_width = 18, 24, 90
    first.set_column_width(0, 120)
    first.set_column_width(2, 60)
    first.fill([["Fruit", "Price", ""], ["", "net", "gross"],
                ["Äpfel <rot>", "1.50", "&amp; 1.80"], ["Birnen\nneu", "", "2.10"]])
    first.merge(0, 1, 0, 2, head=True)
    first.merge(2, 0, 3, 0)
    first.style = every
    first.head_style = bold
    first.set_column_style(1, right)
    first.set_column_style(2, right)
    first.set_row_style(3, bold)
    first.set_cell_style(2, 2, every)

    second = document.add_table(2, 2, name="second")
    second[0, 0] = "a"
    second[1, 1] = "b"
    second.rows = 3
    return document


def test_python_and_cpp_write_the_same_bytes(tmp_path):
    expected = tmp_path / "cpp.xml"
    subprocess.run([os.environ["DEZ_EVERY_FEATURE"], str(expected)], check=True)
    assert masked(build().to_bytes()) == masked(expected.read_bytes())
