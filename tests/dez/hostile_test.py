"""Hostile documents whose cost once grew faster than their size, run through the dez command.
Big inputs: labelled "large" in CTest and left out of the sanitizer runs.
Run as: python3 hostile_test.py DEZ_BINARY"""
import os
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
        wide = self.fixture('wide_blocks', 20000, 100000)
        for document, commands in ((down, ('to-html', 'to-xlsx', 'check')), (below, ('to-html', 'to-xlsx', 'check')),
                                   (wide, ('to-html', 'check'))):
            for command in commands:
                with self.subTest(document=os.path.basename(document), command=command):
                    args = [command, document]
                    if command != 'check':
                        args += ['-o', self.out('merged.' + command[3:])]
                    status, out, errors = run(*args, timeout=60)
                    # The wide table's rows are shorter than its columns, which check reports.
                    self.assertEqual(status, 1 if (document, command) == (wide, 'check') else 0, errors[-500:])
                    self.assertFalse(b'overlaps' in out or 'overlaps' in errors, 'a block is said to overlap')
        with open(self.out('merged.html')) as page:  # the last page written: the wide one
            self.assertEqual(page.read().count('<td colspan="100000">'), 20000)


if __name__ == '__main__':
    DEZ = sys.argv.pop(1)
    unittest.main(verbosity=1)
