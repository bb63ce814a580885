"""The dez command's quick look and data out: head, info's column names, to-csv --all, to-json, and
the progress line on a terminal. Run as: python3 data_out_test.py DEZ_BINARY"""
import csv
import io
import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import unicodedata
import unittest

from docs import document, table

DEZ = None


def dez(*args):
    return subprocess.run([DEZ, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def in_pty(args, columns=None, stdout_too=False):
    """Runs dez with stderr (and stdout when asked) on a pseudo-terminal of `columns` columns.
    Returns (status, what the terminal received, stdout when it was a pipe)."""
    master, slave = pty.openpty()
    if columns:
        import fcntl
        import struct
        import termios
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
    process = subprocess.Popen([DEZ, *args], stdin=subprocess.DEVNULL, stderr=slave,
                               stdout=slave if stdout_too else subprocess.PIPE)
    os.close(slave)
    seen = b''
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    out = b''
    if not stdout_too:
        out = process.stdout.read()
        process.stdout.close()
    process.wait()
    return process.returncode, seen, out


def width(text):
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in text)


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, text):
        with open(self.path(name), 'w', newline='') as f:
            f.write(text)
        return self.path(name)

    def csv_rows(self, doc, number):
        result = dez('to-csv', doc, '--table', str(number))
        self.assertEqual(result.returncode, 0, result.stderr)
        return list(csv.reader(io.StringIO(result.stdout.decode(), newline='')))


HOSTILE = ['tab\there', 'line\nbreak', 'csi\u009b31m', 'bidi\u202eevil', 'del\u007f', 'quote"back\\slash',
           '\u2028sep', '中文字', 'e\u0301']


class Head(Files):
    def setUp(self):
        super().setUp()
        body = [['r%d' % i, 'x' * (i % 3), str(i)] for i in range(30)]
        self.doc = self.write('a.xml', document([
            table('first', [['id', 'name', 'n'], *body], head=1),
            table('x', [['by position']]),
            table('2', [['by name']]),
        ]))

    def lines(self, *args):
        result = dez('head', self.doc, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().splitlines()

    def test_choosing_the_table_and_the_rows(self):
        cases = [
            ([], 'id', 1 + 1 + 10),  # head, rule, ten body rows
            (['-n', '3'], 'id', 1 + 1 + 3),
            (['-n', '0'], None, 0),
            (['--table', 'x'], 'by position', 1),
            (['--table', '3'], 'by name', 1),
            (['--table', '2'], 'by name', 1),  # a name wins over a position met before it
        ]
        for args, first, count in cases:
            with self.subTest(args=args):
                lines = self.lines(*args)
                self.assertEqual(len(lines), count, lines)
                if first:
                    self.assertTrue(lines[0].startswith(first), lines)

    def test_columns_line_up_and_the_rule_follows_the_head(self):
        lines = self.lines('-n', '3')
        self.assertEqual(lines[1], '--  ----  -')
        self.assertEqual(lines[3], 'r1  x     1')

    def test_an_unknown_table_is_a_usage_error_naming_the_tables(self):
        result = dez('head', self.doc, '--table', 'nope')
        self.assertEqual(result.returncode, 2)
        self.assertIn(b'  3  2', result.stderr)

    def test_control_characters_never_reach_the_terminal_raw(self):
        doc = self.write('h.xml', document([table('T', [HOSTILE])]))
        out = dez('head', doc).stdout.decode()
        for raw in ('\t', '\u009b', '\u202e', '\u007f'):
            self.assertNotIn(raw, out)
        self.assertEqual(out.count('\n'), 1)
        for shown in ('tab\\there', 'line\\nbreak', 'csi\\u009b31m', 'bidi\\u202eevil', 'del\\x7f',
                      'quote"back\\slash', '中文字', 'e\u0301'):
            self.assertIn(shown, out)

    def test_wide_characters_count_as_two(self):
        doc = self.write('w.xml', document([table('T', [['中文字', 'a'], ['x', 'b'], ['e\u0301e\u0301', 'c']])]))
        lines = dez('head', doc).stdout.decode().splitlines()
        self.assertEqual([width(line[:-1]) for line in lines], [8, 8, 8], lines)

    def test_on_a_terminal_every_line_fits_its_width(self):
        long = 'L' * 300
        doc = self.write('t.xml', document([table('T', [['name', 'text', '宽' * 40], ['short', long, '中' * 50]],
                                                  head=1)]))
        for columns in (40, 80, 7):
            with self.subTest(columns=columns):
                status, seen, _ = in_pty(['head', '-q', doc], columns=columns, stdout_too=True)
                self.assertEqual(status, 0, seen)
                lines = seen.decode().replace('\r\n', '\n').splitlines()
                self.assertEqual(len(lines), 3, lines)
                for line in lines:
                    self.assertLessEqual(width(line), max(columns, 3 * 1 + 2 * 2), line)
                self.assertIn('…', lines[2])
                self.assertTrue(lines[2].startswith('short' if columns > 7 else '…'))
        # Not a terminal: nothing is cut.
        self.assertIn(long, dez('head', doc).stdout.decode())


class InfoColumns(Files):
    def test_the_last_head_rows_texts_name_the_columns(self):
        doc = self.write('a.xml', document([
            table('two heads', [['Group', '', ''], ['id', 'na"me', ''], ['1', '2', '3']], head=2),
            table('no head', [['1', '2']]),
        ]))
        info = json.loads(dez('info', '--json', doc).stdout)
        self.assertEqual([t['columnNames'] for t in info['tables']], [['id', 'na"me', ''], []])
        text = dez('info', doc).stdout.decode()
        self.assertIn('columns: id, na"me, \n', text)
        self.assertEqual(text.count('columns:'), 1)


class ToCsvAll(Files):
    def test_every_table_in_its_own_file(self):
        names = ['plain', '', 'a/b', '..hidden', 'tab\there', 'x' * 300, 'plain', '中文', 'é.csv', 'last']
        doc = self.write('a.xml', document([table(n, [['t%d' % i, 'a,b'], ['"q"', '']]) for i, n in
                                            enumerate(names)]))
        out = self.path('deep/er/out')
        result = dez('to-csv', '--all', doc, '-o', out)
        self.assertEqual(result.returncode, 0, result.stderr)
        files = sorted(os.listdir(out))
        self.assertEqual(files[:9], ['01-plain.csv', '02-table.csv', '03-a_b.csv', '04-__hidden.csv',
                                     '05-tab_here.csv', '06-' + 'x' * 200 + '.csv', '07-plain.csv', '08-中文.csv',
                                     '09-é.csv.csv'])
        self.assertEqual(files[9], '10-last.csv')
        for number, name in enumerate(files, 1):
            with self.subTest(file=name):
                with open(os.path.join(out, name), newline='') as f:
                    self.assertEqual(list(csv.reader(f)), self.csv_rows(doc, number))

    def test_usage_errors(self):
        doc = self.write('a.xml', document([table('T', [['1']])]))
        for args in (['--all', '--table', '1', '-o', self.path('o')], ['--all'], ['--all', '-o', '-']):
            with self.subTest(args=args):
                result = dez('to-csv', doc, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertFalse(os.path.exists(self.path('o')))

    def test_a_file_in_the_way_of_the_folder_fails(self):
        doc = self.write('a.xml', document([table('T', [['1']])]))
        blocker = self.write('blocker', 'x')
        result = dez('to-csv', '--all', doc, '-o', blocker)
        self.assertEqual(result.returncode, 1)
        with open(blocker) as f:
            self.assertEqual(f.read(), 'x')


class ToJson(Files):
    def setUp(self):
        super().setUp()
        self.doc = self.write('a.xml', document([
            table('texts', [['id', 'text', ''], *[[str(i), t, ''] for i, t in enumerate(HOSTILE)]], head=1),
            table('two heads, merged', [['Group', '', ''], ['a', 'b', 'c'], ['1', 'covered', '3'], ['4', '5', '6']],
                  head=2, blocks=[(0, 0, 2, 0, 'head'), (2, 0, 1, 2, 'body')]),
            table('no head', [['x']]),
            table('long rows', [['a', 'b'], ['1', '2', '3', '4']], head=1, widths=[10, 10]),
            table('empty', []),
        ]))

    def json_of(self, *args):
        result = dez('to-json', self.doc, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_every_cell_as_to_csv_has_it(self):
        data = self.json_of()
        self.assertEqual(data['file'], self.doc)
        self.assertEqual(len(data['tables']), 5)
        for number, t in enumerate(data['tables'], 1):
            with self.subTest(table=t['name']):
                expected = self.csv_rows(self.doc, number) if t['name'] != 'empty' else []
                self.assertEqual(t['head'] + t['rows'], expected)
                self.assertEqual(t['columns'], t['head'][-1] if t['head'] else [])
        self.assertEqual([r[1] for r in data['tables'][0]['rows']], HOSTILE)

    def test_records_are_keyed_by_unique_column_names(self):
        cases = [
            (['a', 'b'], ['a', 'b']),
            (['a', '', 'a', 'a_2', ''], ['a', 'column_2', 'a_2', 'a_2_2', 'column_5']),
            (['column_2', ''], ['column_2', 'column_2_2']),
        ]
        for names, keys in cases:
            with self.subTest(names=names):
                doc = self.write('r.xml', document([table('T', [names, [str(i) for i in range(len(names))]],
                                                          head=1)]))
                result = dez('to-json', '--records', doc)
                self.assertEqual(result.returncode, 0, result.stderr)
                rows = json.loads(result.stdout)['tables'][0]['rows']
                self.assertEqual(list(rows[0].keys()), keys)
                self.assertEqual(list(rows[0].values()), [str(i) for i in range(len(names))])

    def test_records_beyond_the_names_and_without_a_head(self):
        tables = self.json_of('--records')['tables']
        self.assertEqual(tables[2]['rows'], [{'column_1': 'x'}])
        self.assertEqual(tables[3]['rows'], [{'a': '1', 'b': '2', 'column_3': '3', 'column_4': '4'}])
        self.assertEqual(tables[3]['head'], [['a', 'b', '', '']])
        self.assertEqual(tables[4], {'name': 'empty', 'columns': [], 'head': [], 'rows': []})

    def test_a_file_that_is_not_utf8_is_refused_not_passed_on(self):
        doc = self.path('bad.xml')
        with open(doc, 'wb') as f:
            f.write(document([table('T', [['ok']])]).replace('ok', 'o\udcffk').encode('utf-8', 'surrogateescape'))
        result = dez('to-json', doc)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b'')


class Progress(Files):
    def test_a_progress_line_on_a_terminal_only(self):
        rows = [['row %d' % i, 'x' * 40, str(i)] for i in range(40000)]
        doc = self.write('big.xml', document([table('T', rows)]))
        out = self.path('out')
        commands = [['info', doc], ['to-csv', doc, '-o', out], ['to-json', doc, '-o', out], ['head', doc],
                    ['to-html', doc, '-o', out + '.html'], ['check', doc]]
        if dez('to-xlsx', '--help').returncode == 0:
            commands.append(['to-xlsx', doc, '-o', out + '.xlsx'])
        for command in commands:
            with self.subTest(command=command[0]):
                status, seen, _ = in_pty(command)
                self.assertEqual(status, 0, seen)
                self.assertIn(b'dez: ', seen)
                self.assertIn(b'of %s bytes' % format(os.path.getsize(doc), ',').encode(), seen)
                if command[0] != 'check':  # check reads once, the reader twice
                    self.assertIn(b'pass 1 of 2', seen)
                    self.assertIn(b'pass 2 of 2', seen)
                self.assertTrue(seen.endswith(b'\r\x1b[K'), seen[-80:])  # the line is taken away
                status, seen, _ = in_pty([*command, '-q'])
                self.assertEqual((status, seen), (0, b''))
                result = dez(*command)
                self.assertEqual((result.returncode, result.stderr), (0, b''))


if __name__ == '__main__':
    DEZ = sys.argv.pop(1)
    unittest.main(verbosity=1)
