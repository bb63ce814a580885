"""The page, the CSV files and the workbook of one document show the same texts, spans and styles.
Run as: python3 outputs_agree_test.py DEZ_BINARY (exit 77 when openpyxl is missing)"""
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest
from html.parser import HTMLParser

from docs import document, table

DEZ = None

STYLES = [
    '<c:Style id="t"><c:Interior color="#dddddd" /></c:Style>',
    '<c:Style id="c"><c:Font bold="true" /></c:Style>',
    '<c:Style id="r"><c:Alignment horizontal="2" /></c:Style>',
    '<c:Style id="x"><c:Font bold="false" /><c:Interior color="#ffff00" /><c:Alignment horizontal="1" /></c:Style>',
]

# name -> (table, spans expected as {(top, left): (rows, columns)})
TABLES = {
    'long rows': (table('long rows', [['h1', 'h2'], ['a'], ['b', 'c', 'd', 'e'], ['f', 'g', 'h']], head=1,
                        widths=[-1, -1], blocks=[(1, 2, 3, 1, 'body')]),
                  {(1, 2): (1, 2)}),
    'merges': (table('merges', [[f'r{r}c{c}' for c in range(4)] for r in range(6)], head=2, blocks=[
        (0, 0, 0, 1, 'head'),            # kept: two head rows
        (1, 1, 3, 2, 'head'),            # reaches into the body: left out
        (2, 0, 1, 3, 'body'),            # kept: 2 x 2
        (3, 1, 2, 4, 'body'),            # overlaps the block before
        (4, 3, 2, 4, 'body'),            # inverted
        (4, 3, 4, 5, 'body'),            # outside the columns
        (5, 0, 0, 2147483646, 'body'),   # undecided until the end: below the last row
        (4, 2, 2, 4, 'body'),            # one cell: merges nothing
        (4, 2, 3, 5, 'body'),            # kept: 2 x 2, the one cell before blocks nothing
        (0, 2, 2, 0, 'body'),            # a body block in the head rows
    ]), {(0, 0): (2, 1), (2, 0): (2, 2), (4, 2): (2, 2)}),
    'styles': (table('styles', [['plain', ('own', 'x'), 'c'], ['row', ('own', 'x'), 'c'],
                                ['nowhere', ('undefined', 'zz'), '']],
                     widths=[-1, -1, -1], table_style='t', column_styles=[None, 'c', 'c'],
                     row_styles={1: 'r'}), {}),
    'empty': (table('empty', [], widths=[]), {}),
    'no rows': (table('no rows', [], widths=[-1, -1]), {}),
}


def run(*args):
    done = subprocess.run([DEZ, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise AssertionError(f'dez {" ".join(args)}: {done.stderr.decode()}')
    return done


class Page(HTMLParser):
    """Each table of the page as rows of cells {text, rowspan, colspan, css}."""

    def __init__(self):
        super().__init__()
        self.tables, self.css, self.cell, self.style = [], {}, None, False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'table':
            self.tables.append([])
        elif tag == 'tr':
            self.tables[-1].append([])
        elif tag == 'td':
            self.cell = {'text': '', 'rowspan': int(attrs.get('rowspan', 1)), 'colspan': int(attrs.get('colspan', 1)),
                         'class': attrs.get('class')}
            self.tables[-1][-1].append(self.cell)
        elif tag == 'style':
            self.style = True

    def handle_endtag(self, tag):
        if tag == 'td':
            self.cell = None
        elif tag == 'style':
            self.style = False

    def handle_data(self, data):
        if self.cell is not None:
            self.cell['text'] += data
        elif self.style:
            for name, body in re.findall(r'\.(s\d+)\{([^}]*)\}', data):
                self.css[name] = dict(d.split(':', 1) for d in body.split(';') if d)


def page_grid(rows, css):
    """{(row, column): (text, span, look)} for the cells the page shows."""
    grid, taken = {}, set()
    for r, row in enumerate(rows):
        c = 0
        for cell in row:
            while (r, c) in taken:
                c += 1
            span = (cell['rowspan'], cell['colspan'])
            for dr in range(span[0]):
                for dc in range(span[1]):
                    taken.add((r + dr, c + dc))
            decl = css.get(cell['class'], {})
            look = (decl.get('font-weight') == 'bold', decl.get('background-color'), decl.get('text-align'))
            grid[(r, c)] = (cell['text'], span, look)
            c += span[1]
    return grid


def sheet_grid(sheet):
    spans, hidden = {}, set()
    for merged in sheet.merged_cells.ranges:
        spans[(merged.min_row - 1, merged.min_col - 1)] = (merged.max_row - merged.min_row + 1,
                                                            merged.max_col - merged.min_col + 1)
        for row in range(merged.min_row - 1, merged.max_row):
            for column in range(merged.min_col - 1, merged.max_col):
                if (row, column) != (merged.min_row - 1, merged.min_col - 1):
                    hidden.add((row, column))
    grid = {}
    for row in sheet.iter_rows():
        for cell in row:
            at = (cell.row - 1, cell.column - 1)
            if at in hidden:
                continue
            fill = cell.fill
            background = ('#' + fill.fgColor.rgb[2:].lower()) if fill.patternType == 'solid' else None
            look = (bool(cell.font.b), background, cell.alignment.horizontal)
            grid[at] = ('' if cell.value is None else str(cell.value), spans.get(at, (1, 1)), look)
    return grid


class OutputsAgree(unittest.TestCase):
    def test_page_csv_and_workbook_show_the_same(self):
        import openpyxl
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, 'odd.xml')
            with open(source, 'w', newline='') as f:
                f.write(document([t for t, _ in TABLES.values()], STYLES))
            page = Page()
            html = run('to-html', source)
            page.feed(html.stdout.decode())
            book = os.path.join(work, 'odd.xlsx')
            xlsx = run('to-xlsx', source, '-o', book)
            workbook = openpyxl.load_workbook(book)
            for output in (html, xlsx):
                warnings = output.stderr.decode()
                self.assertIn('"long rows": 2 rows have more cells than the table\'s 2 columns; the table is widened '
                              'to 4 columns', warnings)
                self.assertEqual(warnings.count('; left out'), 6, warnings)
            self.assertEqual(len(page.tables), len(TABLES))
            self.assertEqual(len(workbook.worksheets), len(TABLES))

            for number, (name, (_, spans)) in enumerate(TABLES.items(), 1):
                with self.subTest(table=name):
                    shown = page_grid(page.tables[number - 1], page.css)
                    self.assertEqual(shown, sheet_grid(workbook.worksheets[number - 1]))
                    self.assertEqual({at: s for at, (_, s, _) in shown.items() if s != (1, 1)}, spans)
                    text = run('to-csv', '--table', str(number), source).stdout.decode()
                    rows = list(csv.reader(io.StringIO(text)))
                    # The CSV keeps every text, those under a block too; the page and the workbook
                    # show the same texts wherever they show a cell.
                    width = max((len(r) for r in rows), default=0)
                    self.assertTrue(all(len(r) == width for r in rows))
                    for (r, c), (shown_text, _, _) in shown.items():
                        self.assertEqual(rows[r][c], shown_text)

            styles = page_grid(page.tables[2], page.css)
            self.assertEqual(styles[(0, 0)][2], (False, '#dddddd', None))   # the table's
            self.assertEqual(styles[(0, 1)][2], (False, '#ffff00', 'center'))  # the cell's over the column's
            self.assertEqual(styles[(0, 2)][2], (True, '#dddddd', None))    # the column's
            self.assertEqual(styles[(1, 2)][2], (True, '#dddddd', 'right'))  # the row's too
            self.assertEqual(styles[(2, 1)][2], (True, '#dddddd', None))    # an undefined id is none
            long_rows = page_grid(page.tables[0], page.css)
            self.assertEqual(long_rows[(2, 3)][0], 'e')


def main():
    global DEZ
    DEZ = sys.argv.pop(1)
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        print('openpyxl is missing')
        sys.exit(77)
    unittest.main()


if __name__ == '__main__':
    main()
