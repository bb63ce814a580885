"""DataFrames to documents and back."""

import datetime
import subprocess
import sys

import pandas as pd
import pytest

import dez


def frame() -> pd.DataFrame:
    return pd.DataFrame(
        {
            "name": ["Ada", None, "Grace"],
            "score": [0.1, float("nan"), 1 / 3],
            "count": [1, 2, 3],
            "day": pd.to_datetime(["2024-01-02", None, "2024-03-04"]),
            "at": pd.to_datetime(["2024-01-02 03:04:05", "2024-01-02 00:00:00", None]),
            "flag": [True, False, True],
            "when": [datetime.date(2020, 5, 6), None, datetime.time(7, 8)],
        },
        index=pd.Index(["x", "y", "z"], name="key"),
    )


def test_from_dataframe_writes_heads_texts_widths_and_alignment():
    read = dez.read(dez.from_dataframe(frame(), name="scores").to_bytes())
    table = read.tables[0]
    assert table.name == "scores" and table.head_row_count == 1
    assert table.rows == [
        ["name", "score", "count", "day", "at", "flag", "when"],
        ["Ada", "0.1", "1", "2024-01-02", "2024-01-02T03:04:05", "True", "2020-05-06"],
        ["", "", "2", "", "2024-01-02T00:00:00", "False", ""],
        ["Grace", "0.3333333333333333", "3", "2024-03-04", "", "True", "07:08:00"],
    ]
    right = [style is not None and style.align == "right" for style in table.cell_styles[1]]
    assert right == [False, True, True, False, False, False, False]
    assert table.cell_styles[0][0].bold
    widths = [column.width for column in table.columns]
    assert all(40 <= width <= 400 for width in widths) and widths[1] > widths[2]


def test_the_index_is_written_only_when_asked():
    assert dez.read(dez.from_dataframe(frame()).to_bytes()).tables[0].rows[0][0] == "name"
    rows = dez.read(dez.from_dataframe(frame(), index=True).to_bytes()).tables[0].rows
    assert [row[0] for row in rows] == ["key", "x", "y", "z"]


def test_to_dataframe_gives_strings_with_empty_cells_as_empty_strings():
    df = dez.read(dez.from_dataframe(frame()).to_bytes()).tables[0].to_dataframe()
    assert list(df.columns) == list(frame().columns)
    assert df.dtypes.eq(object).all()
    assert df.loc[1].tolist() == ["", "", "2", "", "2024-01-02T00:00:00", "False", ""]


def test_round_trip_of_a_dataframe_of_strings():
    original = pd.DataFrame({"a": ["1", "", "x & y"], "b": ["Grüße", "<tag>", " space "]})
    back = dez.read(dez.from_dataframe(original).to_bytes()).tables[0].to_dataframe()
    pd.testing.assert_frame_equal(back, original)


@pytest.mark.parametrize("head_rows", [0, 1, 2])
def test_head_rows_name_the_columns(head_rows):
    original = pd.DataFrame([["1", "2"], ["3", "4"]],
                            columns=pd.MultiIndex.from_tuples([("A", "x"), ("A", "y")]))
    table = dez.read(dez.from_dataframe(original).to_bytes()).tables[0]
    assert table.head_row_count == 2
    df = table.to_dataframe(head_rows=head_rows)
    assert len(df) == 4 - head_rows
    if head_rows == 0:
        assert list(df.columns) == [0, 1]
    elif head_rows == 1:
        assert list(df.columns) == ["A", "A"]
    else:
        pd.testing.assert_frame_equal(df, original.astype(object))
    with pytest.raises(ValueError):
        table.to_dataframe(head_rows=-1)


def test_pandas_is_imported_only_when_used():
    code = "import sys, dez; dez.read(dez.Document().to_bytes()); print('pandas' in sys.modules)"
    assert subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout == "False\n"
