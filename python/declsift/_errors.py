"""The exception that the extension raises for a source that does not parse."""


class ParseError(ValueError):
    """A Go source did not parse.

    ``str(error)`` is the failure line of the ``declsift`` program without
    its ``ERR: `` prefix. The attributes describe the first error in
    position order, after line directives:

    - ``filename``: the file name, ``''`` when the position has none;
    - ``line`` and ``column``: 1-based, 0 when the position has none;
    - ``msg``: the message alone;
    - ``more``: how many further errors there were.

    Texts are decoded as the document's are: each byte that does not begin
    a well-formed UTF-8 sequence reads as U+FFFD. The file name is decoded
    as ``os.fsdecode`` does, so a name that is not UTF-8 is kept exactly.
    """

    def __init__(self, text: str, filename: str, line: int, column: int, msg: str, more: int):
        super().__init__(text)
        self.filename = filename
        self.line = line
        self.column = column
        self.msg = msg
        self.more = more

    def __str__(self) -> str:
        return self.args[0]

    def __reduce__(self):
        # Errors travel between processes (a cluster's workers) by pickle.
        return (type(self), (self.args[0], self.filename, self.line, self.column, self.msg, self.more))
