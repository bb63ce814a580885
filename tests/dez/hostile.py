"""Hostile documents for the dez command: inputs whose cost once grew faster than their size.
Each writer streams its document to a file. Run as a program to make one for measuring:
    python3 hostile.py NAME OUT [SIZE]"""
import sys

from docs import HEAD


def _table_start(out, name, columns):
    out.write('<Table id="%s"><t:DataStyles /><t:Sheet t:name="NotSupportedInThisVersion">'
              '<t:Table t:rowHeight="20" t:headRowHeight="22" t:columnWidth="100"><t:ColumnGroup>' % name)
    out.write('<t:Column t:width="-1" />' * columns)
    out.write('</t:ColumnGroup>\r\n')


def _table_end(out, body_blocks=''):
    out.write('</t:Table><t:SheetOptions><t:GridLine t:headVertical="true" t:headHorizon="true" '
              't:bodyVertical="true" t:bodyHorizon="true" /><t:PrintInfo /><t:ActiveCell t:row="-1" t:column="-1" />'
              '<t:Selections /><t:MergeBlocks><t:Head /><t:Body>')
    out.write(body_blocks)
    out.write('</t:Body></t:MergeBlocks></t:SheetOptions></t:Sheet></Table>\r\n')


def _block(top, left, right, bottom):
    return '<t:Block t:top="%d" t:left="%d" t:right="%d" t:bottom="%d" />' % (top, left, right, bottom)


def blocks_below_the_table(out, count=160000):
    """A two-row table with `count` blocks (i, 0, 1, i): all but the first two lie below its rows."""
    out.write(HEAD + '<Styles></Styles>\r\n')
    _table_start(out, 'T', 2)
    out.write('<t:Body><t:Row><t:Cell>a</t:Cell><t:Cell>b</t:Cell></t:Row>'
              '<t:Row><t:Cell>c</t:Cell><t:Cell>d</t:Cell></t:Row></t:Body>')
    _table_end(out, ''.join(_block(i, 0, 1, i) for i in range(count)))
    out.write('</DocRoot>\r\n')


def blocks_down_the_rows(out, count=160000):
    """`count` rows of two cells, each row merged by a block of its own: every block is kept."""
    out.write(HEAD + '<Styles></Styles>\r\n')
    _table_start(out, 'T', 2)
    out.write('<t:Body>')
    for _ in range(count):
        out.write('<t:Row><t:Cell>a</t:Cell><t:Cell>b</t:Cell></t:Row>\r\n')
    out.write('</t:Body>')
    _table_end(out, ''.join(_block(i, 0, 1, i) for i in range(count)))
    out.write('</DocRoot>\r\n')


def wide_blocks(out, count=50000, columns=100000):
    """`columns` columns and `count` one-cell rows, each row one block across every column."""
    out.write(HEAD + '<Styles></Styles>\r\n')
    _table_start(out, 'T', columns)
    out.write('<t:Body>')
    for i in range(count):
        out.write('<t:Row><t:Cell>%d</t:Cell></t:Row>\r\n' % i)
    out.write('</t:Body>')
    _table_end(out, ''.join(_block(i, 0, columns - 1, i) for i in range(count)))
    out.write('</DocRoot>\r\n')


def undecided_block(out, rows=1000000):
    """`rows` rows of ten cells and one body block that reaches row 2147483646."""
    out.write(HEAD + '<Styles></Styles>\r\n')
    _table_start(out, 'T', 10)
    out.write('<t:Body>')
    row = '<t:Row>' + ''.join('<t:Cell>cell %d</t:Cell>' % c for c in range(10)) + '</t:Row>\r\n'
    for _ in range(rows):
        out.write(row)
    out.write('</t:Body>')
    _table_end(out, _block(0, 0, 1, 2147483646))
    out.write('</DocRoot>\r\n')


def many_styles(out, count=1000000):
    """`count` empty styles and a one-cell table."""
    out.write(HEAD + '<Styles>')
    for i in range(count):
        out.write('<c:Style id="s%d" />\r\n' % i)
    out.write('</Styles>\r\n')
    _table_start(out, 'T', 1)
    out.write('<t:Body><t:Row><t:Cell t:styleID="s1">x</t:Cell></t:Row></t:Body>')
    _table_end(out)
    out.write('</DocRoot>\r\n')


def undefined_styles(out, count=1000000):
    """`count` rows of one cell, each naming a style id of its own that no style defines."""
    out.write(HEAD + '<Styles><c:Style id="s0"><c:Font bold="true" /></c:Style></Styles>\r\n')
    _table_start(out, 'T', 1)
    out.write('<t:Body>')
    for i in range(count):
        out.write('<t:Row><t:Cell t:styleID="u%d">x</t:Cell></t:Row>\r\n' % i)
    out.write('</t:Body>')
    _table_end(out)
    out.write('</DocRoot>\r\n')


def many_tables(out, count=5000, name='a'):
    """`count` one-cell tables, all named `name`."""
    out.write(HEAD + '<Styles></Styles>\r\n')
    for i in range(count):
        _table_start(out, name, 1)
        out.write('<t:Body><t:Row><t:Cell>%d</t:Cell></t:Row></t:Body>' % i)
        _table_end(out)
    out.write('</DocRoot>\r\n')


def many_formats(out, count=70000):
    """`count` cells, each with a style of a colour of its own."""
    out.write(HEAD + '<Styles>')
    for i in range(count):
        out.write('<c:Style id="s%d"><c:Font color="#%06x" /></c:Style>\r\n' % (i, i))
    out.write('</Styles>\r\n')
    _table_start(out, 'T', 1)
    out.write('<t:Body>')
    for i in range(count):
        out.write('<t:Row><t:Cell t:styleID="s%d">x</t:Cell></t:Row>\r\n' % i)
    out.write('</t:Body>')
    _table_end(out)
    out.write('</DocRoot>\r\n')


WRITERS = {f.__name__: f for f in (blocks_below_the_table, blocks_down_the_rows, wide_blocks, undecided_block,
                                   many_styles, undefined_styles, many_tables, many_formats)}


def write(name, path, *args):
    with open(path, 'w', newline='') as out:
        WRITERS[name](out, *args)


if __name__ == '__main__':
    if len(sys.argv) < 3 or sys.argv[1] not in WRITERS:
        sys.exit('usage: hostile.py {%s} OUT [SIZE]' % ','.join(WRITERS))
    write(sys.argv[1], sys.argv[2], *(int(a) for a in sys.argv[3:]))
