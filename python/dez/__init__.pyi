from ._dez import (
    Border as Border,
    Column as Column,
    Document as Document,
    MergeBlock as MergeBlock,
    ReadDocument as ReadDocument,
    ReadTable as ReadTable,
    Stream as Stream,
    Style as Style,
    Table as Table,
    library_version as library_version,
    read as read,
    stream as stream,
)
from ._errors import ReadError as ReadError
from ._pandas import from_dataframe as from_dataframe

__version__: str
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
