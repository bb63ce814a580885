"""End-to-end tests of the dez command: exit codes, to-csv, check, info, to-html's page, from-csv.
Run as: python3 cli_test.py DEZ_BINARY"""
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import quoteattr

from docs import document, table

DEZ = None


def dez(*args, stdin=None, stdout=subprocess.PIPE):
    """stdin: bytes, or an open file to be the command's standard input."""
    if stdin is None or isinstance(stdin, bytes):
        return subprocess.run([DEZ, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE)
    return subprocess.run([DEZ, *args], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text, mode='w'):
        path = os.path.join(self.dir.name, name)
        with open(path, mode, **({} if 'b' in mode else {'newline': ''})) as f:
            f.write(text)
        return path


class ExitCodes(Files):
    def test_statuses(self):
        doc = self.write('a.xml', document([table('T', [['1']])]))
        bad = self.write('bad.xml', '<DocRoot><oops>')
        cases = [
            (['--version'], 0),
            (['to-csv', '--help'], 0),
            ([], 2),
            (['frobnicate'], 2),
            (['to-csv', doc, '--bogus'], 2),
            (['to-csv'], 2),
            (['to-csv', os.path.join(self.dir.name, 'missing.xml')], 1),
            (['to-csv', bad], 1),
            (['to-html', bad], 1),
            (['info', bad], 1),
            (['check', '--recover', doc], 2),  # check cannot recover: it must report
            (['to-csv', doc], 0),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                result = dez(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 1:
                    # one line on stderr naming the file and the place
                    self.assertEqual(result.stderr.decode().count('\n'), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith(b'dez: '))

    def test_the_readers_messages_are_passed_on_unchanged(self):
        cases = [(os.path.join(self.dir.name, 'nothere.xml'), '%s: cannot open: No such file or directory'),
                 (self.write('empty.xml', ''), '%s: the file is empty'),
                 (self.write('x.csv', 'a,b\r\n'), '%s:1:1: not an XML document')]
        for path, message in cases:
            for command in ('to-csv', 'to-html', 'to-xlsx', 'info'):
                with self.subTest(path=os.path.basename(path), command=command):
                    result = dez(command, path, '-o', os.path.join(self.dir.name, 'out'))
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(), 'dez: %s\n' % (message % path))

    def test_a_file_in_another_code_page_is_told_the_commands_switch(self):
        doc = self.write('latin.xml', document([table('Caf\u00e9', [['x']])]).encode('latin-1'), 'wb')
        for command in ('to-csv', 'to-html', 'to-xlsx', 'info'):
            with self.subTest(command=command):
                result = dez(command, doc, '-o', os.path.join(self.dir.name, 'out'))
                self.assertEqual(result.returncode, 1)
                self.assertIn(b'--code-page NAME', result.stderr)
                self.assertNotIn(b'ReadOptions', result.stderr)

    def test_version_names_the_command(self):
        self.assertTrue(dez('--version').stdout.startswith(b'dez '))


class Outputs(Files):
    def test_an_output_that_is_an_input_is_refused_and_left_alone(self):
        text = document([table('T', [['x']])])
        doc = self.write('a.xml', text)
        link = os.path.join(self.dir.name, 'link.xml')
        os.symlink(doc, link)
        for command in ('to-csv', 'to-html', 'info'):
            with self.subTest(command=command):
                self.assertEqual(dez(command, doc, '-o', link).returncode, 1)
                with open(doc, 'rb') as f:  # standard input is the output
                    self.assertEqual(dez(command, '-', '-o', doc, stdin=f).returncode, 1)
                with open(doc, 'ab') as out:  # standard output appends to the input
                    result = dez(command, doc, stdout=out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b'is the input', result.stderr)
                with open(doc, newline='') as f:
                    self.assertEqual(f.read(), text)

    def test_a_failed_write_leaves_nothing_behind(self):
        doc = self.write('a.xml', document([table('T', [['x']])]))
        target = os.path.join(self.dir.name, 'out.csv')
        self.assertEqual(dez('to-csv', doc, '-o', target).returncode, 0)
        with open(target, 'rb') as f:
            before = f.read()
        bad = self.write('bad.xml', document([table('T', [['y']])])[:-30])  # cut short
        self.assertEqual(dez('to-csv', bad, '-o', target).returncode, 1)
        with open(target, 'rb') as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ['a.xml', 'bad.xml', 'out.csv'])


class ToCsv(Files):
    def test_fields(self):
        doc = self.write('a.xml', document([table('T', [
            ['plain', 'a "quote"', 'comma,', 'two\nlines', 'ünï €', '=1+2', '', '-3', '@x', '+y', 'x=1'],
        ], head=0)]))
        out = dez('to-csv', doc).stdout
        self.assertEqual(out, 'plain,"a ""quote""","comma,","two\nlines",ünï €,=1+2,,-3,@x,+y,x=1\r\n'.encode())
        safe = dez('to-csv', doc, '--safe-formulas', '--bom').stdout
        self.assertEqual(safe, '\ufeffplain,"a ""quote""","comma,","two\nlines",ünï €,\'=1+2,,-3,\'@x,\'+y,x=1\r\n'
                         .encode())

    def test_safe_formulas_spare_plain_numbers_only(self):
        cases = [('-3523.34', '-3523.34'), ('+7', '+7'), ('-0.5', '-0.5'), ('12', '12'),
                 ('-', "'-"), ('-.5', "'-.5"), ('-3.', "'-3."), ('-1e5', "'-1e5"), ('-3 ', "'-3 "), ('+-1', "'+-1"),
                 ('=1+1', "'=1+1"), ('\t=1+1', "'\t=1+1"), ('\r=1+1', '"\'\r=1+1"'), ('@SUM(A1)', "'@SUM(A1)"),
                 (' =1', ' =1')]
        text = document([table('T', [[text] for text, _ in cases])])
        doc = self.write('f.xml', text.replace('<t:Cell>\r', '<t:Cell>&#13;'))  # XML reads a bare CR as LF
        lines = dez('to-csv', doc, '--safe-formulas').stdout.decode().split('\r\n')
        self.assertEqual(lines[:-1], [field for _, field in cases])

    def test_a_row_whose_only_field_is_empty_is_a_quoted_empty_field(self):
        doc = self.write('e.xml', document([table('T', [['a'], [''], ['b']])]))
        out = dez('to-csv', doc).stdout
        self.assertEqual(out, b'a\r\n""\r\nb\r\n')
        self.assertEqual(list(csv.reader(io.StringIO(out.decode(), newline=''))), [['a'], [''], ['b']])

    def test_rows_are_as_wide_as_the_widest_row_head_first(self):
        doc = self.write('a.xml', document([table('T', [['h1', 'h2', 'h3'], ['a'], ['b', 'c', 'd', 'e']], head=1,
                                                  widths=[-1, -1, -1])]))
        result = dez('to-csv', doc)
        self.assertEqual(result.stdout, b'h1,h2,h3,\r\na,,,\r\nb,c,d,e\r\n')
        self.assertEqual(result.stderr.count(b'warning'), 1, result.stderr)
        self.assertIn(b'widened to 4 columns', result.stderr)

    def test_choosing_the_table(self):
        doc = self.write('a.xml', document([table('one', [['1']]), table('2', [['two']]), table('one', [['3']]),
                                            table('x', [['4']])]))
        cases = [
            ([], 2, b'4 tables'),
            (['--table', 'one'], 2, b'named "one"'),
            (['--table', '2'], 0, b'two\r\n'),   # a name wins over a position
            (['--table', '4'], 0, b'4\r\n'),
            (['--table', '1'], 0, b'1\r\n'),
            (['--table', 'x'], 0, b'4\r\n'),
            (['--table', '5'], 2, b'no table'),
            (['--table', 'nope'], 2, b'no table'),
        ]
        for args, status, expected in cases:
            with self.subTest(args=args):
                result = dez('to-csv', doc, *args)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 0:
                    self.assertEqual(result.stdout, expected)
                else:
                    self.assertEqual(result.stdout, b'')
                    self.assertIn(expected, result.stderr)
                    self.assertIn(b'  4  x', result.stderr)  # the list of tables with positions

    def test_round_trip_through_csv2dez(self):
        alphabet = ['a', 'Z', '0', ' ', ',', '"', '\n', '\r\n', '\r', "'", '=', '-', '&', '<', '>', 'é', '€', '😀', '\t',
                    ';', '\\', ']]>', '&amp;']
        rng = random.Random(15)
        for trial in range(8):
            columns = rng.randint(1, 6)
            rows = [[''.join(rng.choice(alphabet) for _ in range(rng.randint(0, 6))) for _ in range(columns)]
                    for _ in range(rng.randint(1, 12))]
            buffer = io.StringIO()
            csv.writer(buffer, lineterminator='\r\n').writerows(rows)
            source = self.write('x%d.csv' % trial, buffer.getvalue())
            doc = os.path.join(self.dir.name, 'x%d.xml' % trial)
            converted = dez('from-csv', source, '-o', doc, '--head-rows', '0', '-q')
            self.assertEqual(converted.returncode, 0, converted.stderr)
            result = dez('to-csv', doc)
            self.assertEqual(result.returncode, 0, result.stderr)
            back = list(csv.reader(io.StringIO(result.stdout.decode(), newline='')))
            expected = [[field.replace('\r\n', '\n').replace('\r', '\n') for field in row] for row in rows]
            self.assertEqual(back, expected)


class Check(Files):
    STYLE = '<c:Style id="s0"><c:Font bold="true" /></c:Style>'

    def check(self, text, *args):
        result = dez('check', *args, self.write('c.xml', text))
        return result.returncode, result.stdout.decode()

    def test_a_valid_document_passes(self):
        status, out = self.check(document([table('T', [['a', ('b', 's0')]], head=0)], [self.STYLE]))
        self.assertEqual((status, out), (0, ''))

    def test_problems(self):
        good = document([table('T', [['h', 'h'], ['a', 'b'], ['c', 'd']], head=1)], [self.STYLE])
        cases = [
            # (description, text, status, expected line fragment)
            ('colour', good.replace('bold="true"', 'color="red"'), 1, 'error: schema'),
            ('boolean', good.replace('bold="true"', 'bold="yes"'), 1, 'error: schema'),
            ('missing style', good.replace('<t:Cell>a', '<t:Cell t:styleID="s7">a'), 1,
             'error: t:styleID="s7" names no style'),
            ('style gap', good.replace('id="s0"', 'id="s1"'), 1, 'error: style ids skip s0'),
            ('short row', good.replace('<t:Cell>b</t:Cell>', ''), 1, 'error: the row has 1 cells; the table has 2'),
            ('not XML', good[:-20], 1, 'error:'),
            ('unknown element', good.replace('<t:PrintInfo />', '<t:PrintInfo /><t:Freeze />'), 0,
             'warning: unknown element t:Freeze'),
            ('unknown attribute', good.replace('bold="true"', 'bold="true" glow="1"'), 0,
             'warning: unknown attribute glow on c:Font'),
            ('duplicate table', good.replace('</DocRoot>', table('T', [['x', 'y']]) + '</DocRoot>'), 0,
             'warning: table id "T"'),
        ]
        blocks = [((1, 0, 1, 3, 'body'), 'outside'), ((1, 1, 0, 1, 'body'), 'inverted'),
                  ((0, 0, 1, 0, 'body'), 'outside'), ((0, 0, 2, 0, 'head'), 'outside')]
        for block, word in blocks:
            cases.append(('block ' + word, document([table('T', [['h', 'h'], ['a', 'b'], ['c', 'd']], head=1,
                                                           blocks=[block])]), 0, word))
        cases.append(('overlap', document([table('T', [['a', 'b'], ['c', 'd']], blocks=[
            (0, 0, 1, 0, 'body'), (0, 1, 1, 1, 'body')])]), 0, 'overlaps an earlier block'))
        for name, text, status, fragment in cases:
            with self.subTest(name):
                got, out = self.check(text)
                self.assertEqual(got, status, out)
                self.assertIn(fragment, out)
                for line in out.splitlines():
                    self.assertRegex(line, r'^.+:\d+:\d+: (error|warning): .+$')
                if status == 0:
                    self.assertEqual(self.check(text, '--strict')[0], 1)

    def test_files_that_are_no_documents_are_named_plainly(self):
        cases = [
            (self.write('x.csv', 'a,b\r\n1,2\r\n'), ':1:1: error: not an XML document'),
            (self.write('empty.xml', ''), 'empty.xml: error: the file is empty'),
            (os.path.join(self.dir.name, 'nothere.xml'), 'nothere.xml: error: cannot open: No such file'),
            (self.dir.name, ': error: cannot open: Is a directory'),
        ]
        for path, expected in cases:
            with self.subTest(path=os.path.basename(path)):
                result = dez('check', path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stdout.decode())
                self.assertEqual(result.stderr, b'')

    def test_code_page(self):
        text = document([table('Caf\u00e9', [['na\u00efve']])]).replace('<?xml version="1.0"?>',
                                                                         '<?xml version="1.0"?>')
        path = self.write('latin.xml', text.encode('latin-1'), 'wb')
        self.assertEqual(dez('check', path).returncode, 1)
        self.assertEqual(dez('check', '--code-page', 'ISO-8859-1', path).returncode, 0)


class Info(Files):
    def test_json(self):
        doc = self.write('a.xml', document([
            table('first', [['h', 'h'], ['a', 'b'], ['c', 'd']], head=1, blocks=[(1, 0, 1, 1, 'body')]),
            table('second', [['x']])], [Check.STYLE]))
        data = json.loads(dez('info', '--json', doc).stdout)
        self.assertEqual(data['styles'], 1)
        self.assertEqual(data['lastModified'], '12/12/26 14:16:34')
        self.assertEqual(data['bytes'], os.path.getsize(doc))
        self.assertEqual([(t['name'], t['rows'], t['columns'], t['headRows'], t['mergeBlocks']) for t in data['tables']],
                         [('first', 3, 2, 1, 1), ('second', 1, 1, 0, 0)])
        text = dez('info', doc).stdout.decode()
        self.assertIn('first: 3 rows (1 head), 2 columns, 1 merge blocks', text)


class ToHtml(Files):
    def page(self, text):
        result = dez('to-html', self.write('p.xml', text))
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode(), result.stderr.decode()

    def test_merge_blocks_become_spans_and_bad_ones_are_left_out(self):
        rows = [['a', 'b', 'c'], ['d', 'e', 'f'], ['g', 'h', 'i']]
        page, errors = self.page(document([table('T', rows, blocks=[
            (0, 0, 1, 1, 'body'),   # kept
            (1, 1, 2, 1, 'body'),   # overlaps the first
            (2, 2, 1, 2, 'body'),   # inverted
            (2, 0, 0, 3, 'body'),   # below the last row
            (2, 1, 2, 2, 'body'),   # kept
        ])]))
        self.assertIn('<tr><td rowspan="2" colspan="2">a</td><td>c</td></tr>', page)
        self.assertIn('<tr><td>f</td></tr>', page)
        self.assertIn('<tr><td>g</td><td colspan="2">h</td></tr>', page)
        self.assertEqual(errors.count('warning'), 4, errors)
        for word in ('overlaps', 'inverted', 'outside', 'the texts of 4 cells under merge blocks are left out'):
            self.assertIn(word, errors)

    def test_nothing_from_the_file_becomes_markup_or_css(self):
        evil = 'x;}</style><script>document.title=\'pwned\'</script>'
        styles = ['<c:Style id=%s><c:Font fontName=%s size="12" />'
                  '<c:NumberFormat>&lt;/style&gt;</c:NumberFormat></c:Style>' % (quoteattr(evil), quoteattr(evil))]
        page, _ = self.page(document([table('<b>T</b>', [[('<img src=x onerror="document.title=\'pwned\'">', evil)]],
                                            table_style=evil)], styles))
        self.assertNotIn('<script', page)
        self.assertNotIn('<img', page)
        self.assertNotIn('<b>', page)
        self.assertIn('&lt;img src=x onerror=&quot;', page)
        self.assertIn('font-family:"xstylescriptdocumenttitlepwnedscript"', page)
        self.assertIn('<meta http-equiv="Content-Security-Policy" content="default-src \'none\';', page)
        self.assertIn('class="s1"', page)
        self.assertNotIn('class="x', page)

    def test_tables_are_anchored_by_position(self):
        page, _ = self.page(document([table('One', [['1']]), table('One', [['2']])]))
        self.assertIn('<a href="#table-1">One</a>', page)
        self.assertIn('<a href="#table-2">One</a>', page)
        self.assertIn('<section id="table-2">', page)


class FromCsv(Files):
    def test_is_csv2dez(self):
        source = self.write('in.csv', 'a,b\r\n1,2\r\n')
        result = dez('from-csv', source, '--name', 'Sheet', '-q')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(dez('to-csv', os.path.join(self.dir.name, 'in.xml'), '--table', 'Sheet').stdout,
                         b'a,b\r\n1,2\r\n')
        self.assertIn(b'dez from-csv', dez('from-csv', '--help').stdout)
        self.assertEqual(dez('from-csv', '--no-such-option', source).returncode, 2)


@unittest.skipUnless(os.geteuid() == 0, 'needs root to act as another user')
class SharedStickyDirectory(Files):
    """No output follows another user's link or replaces another user's file in /tmp or alike."""

    def as_nobody(self, *command):
        subprocess.run(command, check=True, user=65534, group=65534, extra_groups=[])

    def test_every_output_refuses(self):
        sticky = tempfile.mkdtemp(dir='/tmp')
        self.addCleanup(subprocess.run, ['rm', '-rf', sticky])
        os.chmod(sticky, 0o1777)
        victim = self.write('victim.txt', 'old\n')
        doc = self.write('a.xml', document([table('T', [['1']])]))
        source = self.write('in.csv', 'a,b\r\n1,2\r\n')
        link, planted = os.path.join(sticky, 'out'), os.path.join(sticky, 'pre')
        self.as_nobody('ln', '-s', victim, link)
        self.as_nobody('sh', '-c', 'umask 077; echo theirs > ' + planted)
        commands = [['to-csv', doc], ['to-html', doc], ['from-csv', source, '-q']]
        if dez('to-xlsx', '--help').returncode == 0:
            commands.append(['to-xlsx', doc])
        for command in commands:
            for output in (link, planted):
                with self.subTest(command=command[0], output=output):
                    result = dez(*command, '-o', output)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(b'belongs to another user', result.stderr)
        self.assertEqual(open(victim).read(), 'old\n')
        self.assertEqual(open(planted).read(), 'theirs\n')
        self.assertEqual(os.stat(planted).st_uid, 65534)
        self.assertEqual(sorted(os.listdir(sticky)), ['out', 'pre'])


if __name__ == '__main__':
    DEZ = sys.argv.pop(1)
    unittest.main(verbosity=1)
