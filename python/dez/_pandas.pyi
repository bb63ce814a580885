from typing import Any, Optional

from ._dez import Document, ReadTable

def from_dataframe(
    df: Any,
    *,
    index: bool = False,
    name: Optional[str] = None,
    document: Optional[Document] = None,
) -> Document: ...
def to_dataframe(table: ReadTable, head_rows: int = 1) -> Any: ...
