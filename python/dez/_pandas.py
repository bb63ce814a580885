"""DataFrames to documents and back. pandas is imported only when used."""

from __future__ import annotations

from typing import TYPE_CHECKING, Optional

from ._dez import Border, Document, ReadTable, Style

if TYPE_CHECKING:
    import pandas

# The head row's look, as csv2dez gives it: bold on a light fill, a grey line below.
_HEAD_STYLE = Style(
    bold=True,
    background="#ddebf7",
    border_bottom=Border(width=1, line_style="solid", color="#808080"),
)
_NUMBER_STYLE = Style(align="right")


def _column_values(series: "pandas.Series") -> list:
    """The cell values of one column: None for missing ones, dates without a
    time of day as dates; the table converts the rest."""
    import pandas as pd

    if pd.api.types.is_datetime64_any_dtype(series) and series.dt.tz is None:
        present = series.dropna()
        if len(present) and (present.dt.normalize() == present).all():
            series = series.dt.strftime("%Y-%m-%d")
    return series.astype(object).where(series.notna(), None).tolist()


def from_dataframe(
    df: "pandas.DataFrame",
    *,
    index: bool = False,
    name: Optional[str] = None,
    document: Optional[Document] = None,
) -> Document:
    """A document holding the DataFrame as one table.

    The column names form the head row (one head row per level of a
    MultiIndex), columns are as wide as their widest text, numbers are aligned
    right, NaN and None become empty cells, floats are written in their
    shortest round-trip form and dates and times in ISO 8601. The index is
    written as the first columns only with ``index=True``. With ``document``
    the table is added to that document, which is returned.
    """
    import pandas as pd

    if index:
        df = df.reset_index()
    if document is None:
        document = Document()
    head_rows = df.columns.nlevels
    table = document.add_table(
        head_rows + len(df), len(df.columns), name=name, head_rows=head_rows, fit_widths=True
    )
    table.head_style = _HEAD_STYLE
    labels = [label if isinstance(label, tuple) else (label,) for label in df.columns]
    table.fill_columns([[str(part) for part in label] for label in labels])
    table.fill_columns([_column_values(df.iloc[:, i]) for i in range(len(df.columns))], row=head_rows)
    for i in range(len(df.columns)):
        dtype = df.dtypes.iloc[i]
        if pd.api.types.is_numeric_dtype(dtype) and not pd.api.types.is_bool_dtype(dtype):
            table.set_column_style(i, _NUMBER_STYLE)
    return document


def to_dataframe(table: ReadTable, head_rows: int = 1) -> "pandas.DataFrame":
    """The implementation of ReadTable.to_dataframe()."""
    import numpy as np
    import pandas as pd

    if head_rows < 0:
        raise ValueError("head_rows must not be negative")
    columns = table.column_texts()
    data = {i: np.array(column[head_rows:], dtype=object) for i, column in enumerate(columns)}
    df = pd.DataFrame(data, copy=False)
    if head_rows == 0:
        return df
    labels = [column[:head_rows] + [""] * (head_rows - len(column[:head_rows])) for column in columns]
    if head_rows == 1:
        df.columns = pd.Index([label[0] for label in labels], dtype=object)
    else:
        df.columns = pd.MultiIndex.from_tuples([tuple(label) for label in labels])
    return df


