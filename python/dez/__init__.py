"""dez: spreadsheet-like documents of text tables, saved as one UTF-8 XML file.

Writing::

    import dez
    doc = dez.Document()
    table = doc.add_table(rows=3, cols=2, head_rows=1)
    table.head_style = dez.Style(bold=True, background="#dbe9f6")
    table.fill([["Name", "Price"], ["Apple", "0.50"], ["Pear", "0.75"]])
    table.set_column_style(1, dez.Style(align="right"))
    doc.save("fruit.xml")

Reading::

    for table in dez.read("fruit.xml").tables:
        print(table.name, table.rows)

pandas: dez.from_dataframe(df) makes a document of a DataFrame, and
ReadTable.to_dataframe() turns a table read back into one.

Classes: Document, Table (writing); Style, Border (style values);
ReadDocument, ReadTable, Column, MergeBlock, Stream (reading); ReadError.
Functions: read, stream, from_dataframe.
"""

from ._dez import (
    Border,
    Column,
    Document,
    MergeBlock,
    ReadDocument,
    ReadTable,
    Stream,
    Style,
    Table,
    library_version,
    read,
    stream,
)
from ._errors import ReadError
from ._pandas import from_dataframe

__version__: str = library_version()

__all__ = [
    "Border",
    "Column",
    "Document",
    "MergeBlock",
    "ReadDocument",
    "ReadError",
    "ReadTable",
    "Stream",
    "Style",
    "Table",
    "__version__",
    "from_dataframe",
    "read",
    "stream",
]
