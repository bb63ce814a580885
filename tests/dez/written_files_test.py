"""Every document the test suite writes passes `dez check` without a warning: the examples' saves,
csv2dez conversions of the sample data, and the reference documents in tests/expected.
Run as: python3 written_files_test.py --dez DEZ --csv-samples DIR --expected DIR WRITER..."""
import argparse
import glob
import os
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dez', required=True)
    parser.add_argument('--csv-samples', required=True)
    parser.add_argument('--expected', required=True)
    parser.add_argument('writers', nargs='*', help='programs that save a document to the path they are given')
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        files = []
        for writer in args.writers:
            out = os.path.join(work, os.path.basename(writer) + '.xml')
            subprocess.run([writer, out], check=True, stdout=subprocess.DEVNULL)
            files.append(out)
        samples = sorted(glob.glob(os.path.join(args.csv_samples, '*.csv')))
        for i, options in enumerate([[], ['--no-grid', '--head-rows', '2'], ['--head-rows', '0', '--no-auto-width']]):
            out = os.path.join(work, 'samples%d.xml' % i)
            subprocess.run([args.dez, 'from-csv', '-q', *samples, *options, '-o', out], check=True)
            files.append(out)
        # Reference files that are whole documents (the rest are single tables).
        for path in sorted(glob.glob(os.path.join(args.expected, '*.xml'))):
            with open(path, 'rb') as f:
                if f.read(5) == b'<?xml':
                    files.append(path)
        if len(files) < 4:
            print('too few documents to check: %s' % files)
            return 1
        result = subprocess.run([args.dez, 'check', '--strict', *files], stdout=subprocess.PIPE, text=True)
        print('checked %d documents' % len(files))
        if result.returncode != 0 or result.stdout:
            print(result.stdout)
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
