"""Hostile documents whose cost once grew faster than their size, run through the dez command.
Big inputs: labelled "large" in CTest and left out of the sanitizer runs.
Run as: python3 hostile_test.py DEZ_BINARY"""
import os
import re
import resource
import subprocess
import sys
import tempfile
import unittest
import zipfile

import hostile

DEZ = None
MiB = 1 << 20


def run(*args, timeout=120, limits=None):
    """Runs dez; returns (status, stdout, stderr). limits: {resource: (soft, hard)} set in the child."""
    def prepare():
        for which, value in (limits or {}).items():
            resource.setrlimit(which, value)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([DEZ, *args], stdout=out, stderr=err, preexec_fn=prepare)
        try:
            child.wait(timeout)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            raise AssertionError('dez %s took more than %d s' % (' '.join(args), timeout))
        out.seek(0)
        err.seek(0)
        return child.returncode, out.read(), err.read().decode()


def peak(*args, timeout=120):
    """Runs dez and returns (status, its peak resident bytes): in a helper process of its own, whose
    largest child it is."""
    helper = ('import resource, subprocess, sys\n'
              'status = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n'
              'print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)\n')
    result = subprocess.run([sys.executable, '-c', helper, DEZ, *args], stdout=subprocess.PIPE, timeout=timeout,
                            check=True)
    status, rss = result.stdout.split()
    return int(status), int(rss)


class Hostile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def fixture(self, name, *args):
        path = os.path.join(self.dir.name, '%s%s.xml' % (name, ''.join('-%d' % a for a in args)))
        if not os.path.exists(path):
            hostile.write(name, path, *args)
        return path

    def out(self, name):
        return os.path.join(self.dir.name, name)

    def test_merge_blocks_cost_their_number_not_their_sizes(self):
        # Quadratic in the blocks, or blocks x columns, these took minutes.
        down = self.fixture('blocks_down_the_rows', 160000)
        below = self.fixture('blocks_below_the_table', 160000)
        wide = self.fixture('wide_blocks', 50000, 100000)
        for document, commands in ((down, ('to-html', 'to-xlsx', 'check')), (below, ('to-html', 'to-xlsx', 'check')),
                                   (wide, ('check',))):
            for command in commands:
                with self.subTest(document=os.path.basename(document), command=command):
                    args = [command, document]
                    if command != 'check':
                        args += ['-o', self.out('merged.' + command[3:])]
                    status, out, errors = run(*args, timeout=60)
                    # The wide table's rows are shorter than its columns, which check reports.
                    self.assertEqual(status, 1 if (document, command) == (wide, 'check') else 0, errors[-500:])
                    self.assertFalse(b'overlaps' in out or 'overlaps' in errors, 'a block is said to overlap')

    # A row under one block across 100,000 columns costs its shown cells, not the table's width.
    def test_a_page_of_wide_blocks_costs_the_blocks_not_the_columns(self):
        wide = self.fixture('wide_blocks', 50000, 100000)
        status, _, errors = run('to-html', wide, '-o', self.out('wide.html'), timeout=20)
        self.assertEqual(status, 0, errors[-500:])
        with open(self.out('wide.html')) as page:
            self.assertEqual(page.read().count('<td colspan="100000">'), 50000)

    def test_a_block_reaching_far_below_the_rows_holds_none_of_them(self):
        # Undecided until the table's end, such a block once kept every row of the page in memory.
        status, rss = peak('to-html', self.fixture('undecided_block', 200000), '-o', self.out('undecided.html'))
        self.assertEqual(status, 0)
        self.assertLess(rss, 32 * MiB)

    def test_styles_cost_the_converters_little_beyond_reading(self):
        # A million styles, and a million cells naming styles that do not exist, once cost the page
        # and the workbook 70-90 MiB beyond what reading the same file costs.
        cases = [(self.fixture('many_styles', 1000000), 'info'), (self.fixture('undefined_styles', 1000000), 'to-csv')]
        for document, baseline in cases:
            status, reading = peak(baseline, document, '-o', self.out('baseline'))
            self.assertEqual(status, 0)
            for command, suffix in (('to-html', 'html'), ('to-xlsx', 'xlsx')):
                with self.subTest(document=os.path.basename(document), command=command):
                    status, converting = peak(command, document, '-o', self.out('styles.' + suffix))
                    self.assertEqual(status, 0)
                    self.assertLess(converting, reading + 24 * MiB, '%s: %.0f MiB, %s: %.0f MiB' % (
                        command, converting / MiB, baseline, reading / MiB))

    def test_many_tables_make_a_workbook_under_the_usual_file_limit(self):
        # Each sheet holds an open file while the workbook is written; 2,000 tables of one name
        # once took cubic time to name.
        document = self.fixture('many_tables', 5000)
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < 5100:
            self.skipTest('the hard limit of open files is %d' % hard)
        workbook = self.out('tables.xlsx')
        status, _, errors = run('to-xlsx', document, '-o', workbook, timeout=120,
                                limits={resource.RLIMIT_NOFILE: (1024, hard)})
        self.assertEqual(status, 0, errors[-500:])
        with zipfile.ZipFile(workbook) as archive:
            names = re.findall(r'<sheet name="([^"]*)"', archive.read('xl/workbook.xml').decode())
        self.assertEqual(names, ['a'] + ['a (%d)' % n for n in range(2, 5001)])

        # Where the limit cannot be raised, the conversion says why before it writes anything.
        refused = self.out('refused.xlsx')
        status, _, errors = run('to-xlsx', document, '-o', refused, limits={resource.RLIMIT_NOFILE: (1024, 1024)})
        self.assertEqual(status, 1)
        self.assertIn('may open 1024 files (ulimit -n)', errors)
        self.assertFalse(os.path.exists(refused))

    def test_more_formats_than_a_workbook_holds_are_merged_with_a_warning(self):
        # libxlsxwriter's own cost grows with the square of the fonts: about a minute for the most it may hold.
        status, _, errors = run('to-xlsx', self.fixture('many_formats', 70000), '-o', self.out('formats.xlsx'),
                                timeout=600)
        self.assertEqual(status, 0, errors[-500:])
        self.assertIn('more than the 64000 distinct formats a workbook holds: the cells of 6001 further styles have '
                      'the default format', errors)
        import openpyxl  # Debian's python3-openpyxl: the workbook's styles must load
        workbook = openpyxl.load_workbook(self.out('formats.xlsx'), read_only=True)
        self.assertEqual(len(workbook._cell_styles), 64000)


if __name__ == '__main__':
    DEZ = sys.argv.pop(1)
    unittest.main(verbosity=1)
