"""Building documents: styles, texts, bulk fills, sizes, merges and saving."""

import copy
import datetime
import io
import pickle
import re

import pytest

import dez
from conftest import masked, round_trip


@pytest.mark.parametrize(
    "keywords, error",
    [
        ({"background": "dbe9f6"}, ValueError),
        ({"color": "#12345g"}, ValueError),
        ({"color": 0xFF0000}, TypeError),
        ({"bold": 1}, TypeError),
        ({"size": True}, TypeError),
        ({"size": 2**40}, ValueError),
        ({"align": "middle"}, ValueError),
        ({"border": "thin"}, TypeError),
        ({"colour": "#ffffff"}, TypeError),
    ],
)
def test_style_rejects_bad_arguments(keywords, error):
    with pytest.raises(error):
        dez.Style(**keywords)


def test_style_is_a_value():
    style = dez.Style(bold=True, background="#DBE9F6", align="right", number_format="0.00")
    assert style.background == "#dbe9f6" and style.align == "right" and style.italic is None
    assert style == dez.Style(number_format="0.00", align=2, bold=True, background="#dbe9f6")
    assert hash(style) == hash(dez.Style(**style.to_dict()))
    assert style != dez.Style(bold=True) and style != "bold"
    assert style.replace(bold=None, italic=True) == dez.Style(background="#dbe9f6", align="right",
                                                             number_format="0.00", italic=True)
    assert style.bold is True
    with pytest.raises(AttributeError):
        style.bold = False
    assert repr(style) == "Style(bold=True, background='#dbe9f6', align='right', number_format='0.00')"
    border = dez.Border(width=1, line_style="dashed", color="#808080")
    assert dez.Style(border=border).border_left == border and dez.Style(border=border).border_diagonal_left is None
    assert repr(border) == "Border(width=1, line_style='dashed', color='#808080')"
    framed = dez.Style(border=border, size=9)
    assert pickle.loads(pickle.dumps(framed)) == copy.deepcopy(framed) == framed


def test_one_style_serves_many_targets_and_documents():
    style = dez.Style(bold=True, color="#ff0000")
    documents = []
    for _ in range(2):
        document = dez.Document()
        table = document.add_table(2, 2, name="same")
        table.style = style
        table.set_column_style(0, style)
        table.set_cell_style(1, 1, style)
        documents.append(document)
    del style
    for document in documents:
        read = round_trip(document)
        assert list(read.styles.values()) == [dez.Style(bold=True, color="#ff0000")]
        table = read.tables[0]
        assert table.style_id == table.columns[0].style_id == "s0"
    assert masked(documents[0].to_bytes()) == masked(documents[1].to_bytes())


@pytest.mark.parametrize(
    "literal, given, read_back",
    [
        (True, "Tom &amp; Jerry <3", "Tom &amp; Jerry <3"),
        (False, "Tom &amp; Jerry <3", "Tom & Jerry <3"),
        (True, "Grüße, 東京, 🙂", "Grüße, 東京, 🙂"),
        (True, "line one\nline two", "line one\nline two"),
    ],
)
def test_texts_read_back(literal, given, read_back):
    document = dez.Document(literal_text=literal)
    document.add_table(1, 1).set(0, 0, given)
    assert round_trip(document).tables[0].rows == [[read_back]]


def test_literal_text_can_be_switched():
    document = dez.Document()
    document.add_table(1, 1).set(0, 0, "&lt;")
    document.literal_text = False
    assert round_trip(document).tables[0].rows == [["<"]]


def test_values_are_converted_like_str():
    document = dez.Document()
    table = document.add_table(0, 9)
    table.fill([["text", None, float("nan"), 0.1, 1e16, 7, True,
                 datetime.date(2024, 2, 29), datetime.datetime(2024, 2, 29, 13, 5, 9)]])
    assert round_trip(document).tables[0].rows == [
        ["text", "", "", "0.1", "1e+16", "7", "True", "2024-02-29", "2024-02-29T13:05:09"]]


def test_a_nul_character_is_refused():
    table = dez.Document().add_table(1, 1)
    with pytest.raises(ValueError, match="NUL"):
        table.set(0, 0, "a\0b")


def test_fill_places_rows_and_grows_the_table():
    document = dez.Document()
    table = document.add_table(1, 4)
    table.fill((["a", "b"] for _ in range(2)), row=2, col=1)
    table.fill_columns([["x", "y"], ["z"]], row=0, col=2)
    table[5, 0] = "last"
    assert table.rows == 6
    assert round_trip(document).tables[0].rows == [
        ["", "", "x", "z"], ["", "", "y", ""], ["", "a", "b", ""], ["", "a", "b", ""], ["", "", "", ""],
        ["last", "", "", ""]]


def test_fill_refuses_rows_longer_than_the_table_and_keeps_those_before():
    document = dez.Document()
    table = document.add_table(0, 2)
    with pytest.raises(ValueError, match="row 1 has 3 cells"):
        table.fill([["a", "b"], ["c", "d", "e"]])
    with pytest.raises(TypeError):
        table.fill([["a"], 5])
    assert table.rows == 1
    assert round_trip(document).tables[0].rows == [["a", "b"]]


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda t: t.set(0, 2, "x"), IndexError),
        (lambda t: t.set(-1, 0, "x"), IndexError),
        (lambda t: t.set_column_width(5, 10), IndexError),
        (lambda t: t.set_column_style(2, dez.Style()), IndexError),
        (lambda t: t.merge(1, 0, 0, 1), ValueError),
        (lambda t: t.merge(0, 1, 1, 2), IndexError),
        (lambda t: t.fill_columns([["a"], ["b"], ["c"]]), ValueError),
        (lambda t: t.fill(["ab"]), TypeError),
        (lambda t: t.fill_columns([b"ab"]), TypeError),
        (lambda t: dez.Document().add_table(-1, 2), ValueError),
    ],
)
def test_calls_outside_the_table_are_refused(call, error):
    table = dez.Document().add_table(2, 2)
    with pytest.raises(error):
        call(table)


def test_sizes_merges_and_styles_read_back():
    document = dez.Document(show_grid=False)
    table = document.add_table(4, 3, name="T", head_rows=1)
    table.row_height, table.head_row_height, table.column_width = 18, 25, 90
    table.set_column_width(1, 150)
    table.merge(0, 0, 0, 1, head=True)
    table.merge(1, 2, 3, 2)
    table.fill([["a", "b", "c"]] * 4)
    table.head_style = dez.Style(bold=True)
    table.set_row_style(2, dez.Style(italic=True))
    read = round_trip(document).tables[0]
    assert (read.name, read.row_height, read.head_row_height, read.column_width) == ("T", 18, 25, 90)
    assert [c.width for c in read.columns] == [None, 150, None]
    assert [(m.top, m.left, m.bottom, m.right, m.head) for m in read.merges] == [
        (0, 0, 0, 1, True), (1, 2, 3, 2, False)]
    assert not any(read.grid.values())
    assert (read.head_row_count, read.body_row_count) == (1, 3)
    assert read.cell_styles[0][0] == dez.Style(bold=True) and read.cell_styles[2][1] == dez.Style(italic=True)


def test_fitted_widths_follow_the_widest_text():
    document = dez.Document()
    table = document.add_table(0, 4, head_rows=1, fit_widths=True)
    table.head_style = dez.Style(bold=True)
    table.set_column_width(3, 77)
    table.fill([["Head", "H", "", "x"], ["a", "a much longer text than the head", "", "y" * 500]])
    widths = [c.width for c in round_trip(document).tables[0].columns]
    assert widths[1] > widths[0] >= 40
    assert widths[2] is None or widths[2] == 40
    assert widths[3] == 77


def test_saves_to_a_path_a_file_object_and_bytes(people, tmp_path):
    path = tmp_path / "people.xml"
    people.save(path)
    people.save(str(tmp_path / "again.xml"))
    stream = io.BytesIO()
    people.save(stream)
    assert masked(path.read_bytes()) == masked(stream.getvalue()) == masked(people.to_bytes())


def test_a_failed_save_raises_os_error_and_keeps_the_old_file(people, tmp_path):
    with pytest.raises(OSError) as failure:
        people.save(tmp_path / "missing" / "people.xml")
    assert str(failure.value)
    (tmp_path / "dir.xml").mkdir()
    with pytest.raises(OSError):
        people.save(tmp_path / "dir.xml")
    assert (tmp_path / "dir.xml").is_dir() and sorted(p.name for p in tmp_path.iterdir()) == ["dir.xml"]


def test_a_file_object_that_fails_ends_the_save_with_its_error(people):
    class Full(io.RawIOBase):
        def writable(self):
            return True

        def write(self, data):
            raise OSError(28, "No space left on device")

    with pytest.raises(OSError, match="No space left"):
        people.save(Full())

    class Short(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, data):
            self.data += bytes(data[:100])
            return min(len(data), 100)

    short = Short()
    people.save(short)
    assert masked(bytes(short.data)) == masked(people.to_bytes())


def test_reprs_say_what_objects_hold(people):
    table = people.tables[0]
    assert repr(people) == "<dez.Document: 1 table, literal texts, grid shown>"
    assert repr(table) == "<dez.Table 'People': 3 rows x 2 columns, 1 head row>"
    assert table.document is not None and re.match(r"\d+\.\d+\.\d+$", dez.__version__)
