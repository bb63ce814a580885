"""The exception dez.read() and dez.stream() raise."""


class ReadError(Exception):
    """The input is not a document dez can read.

    ``file``, ``line`` and ``column`` say where reading stopped and ``message``
    what was wrong; ``str(error)`` is ``"FILE:LINE:COLUMN: message"``.
    """

    def __init__(self, file: str, line: int, column: int, message: str) -> None:
        super().__init__(file, line, column, message)
        self.file = file
        self.line = line
        self.column = column
        self.message = message

    def __str__(self) -> str:
        return f"{self.file}:{self.line}:{self.column}: {self.message}"
