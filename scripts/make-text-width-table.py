#!/usr/bin/python3
"""Writes src/layout/text_width_table.cpp: the advance widths of the page's font.

The page draws cells in DejaVu Sans; this reads the horizontal advances of the
regular and the bold face from the font files (Debian's fonts-dejavu-core) with
fontTools (python3-fonttools) and writes them as C++ tables, one entry per code
point of each range below. A code point the font lacks gets the default width.

Run as: /usr/bin/python3 scripts/make-text-width-table.py > src/layout/text_width_table.cpp
"""
import sys

from fontTools.ttLib import TTFont

FONTS = '/usr/share/fonts/truetype/dejavu/'
REGULAR = FONTS + 'DejaVuSans.ttf'
BOLD = FONTS + 'DejaVuSans-Bold.ttf'

# Latin, Latin-1, Latin Extended-A and -B, IPA, spacing and combining marks,
# Greek and Cyrillic; punctuation, super- and subscripts, currency signs;
# letterlike symbols, number forms, arrows and mathematical operators.
RANGES = [(0x0000, 0x052F), (0x2000, 0x20CF), (0x2100, 0x22FF)]
UNITS_PER_EM = 2048
DEFAULT = UNITS_PER_EM  # one em for a character the font does not have


def advances(path):
    font = TTFont(path)
    if font['head'].unitsPerEm != UNITS_PER_EM:
        sys.exit('%s: %d units per em, expected %d' % (path, font['head'].unitsPerEm, UNITS_PER_EM))
    cmap = font.getBestCmap()
    metrics = font['hmtx']
    return lambda cp: metrics[cmap[cp]][0] if cp in cmap else DEFAULT


def table(name, advance, first, last):
    values = [advance(cp) for cp in range(first, last + 1)]
    lines = ['const std::uint16_t %s[%d] = {' % (name, len(values))]
    for at in range(0, len(values), 12):
        lines.append('    ' + ', '.join('%d' % v for v in values[at:at + 12]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def main():
    regular, bold = advances(REGULAR), advances(BOLD)
    out = ['// Advance widths of DejaVu Sans (regular and bold) in font units, %d to the em.' % UNITS_PER_EM,
           '// Made by scripts/make-text-width-table.py from Debian\'s fonts-dejavu-core; do not edit.',
           '#include "text_width_table.h"', '', 'namespace dez::layout {', '', '// clang-format off']
    blocks = []
    for first, last in RANGES:
        suffix = '%04X' % first
        out.append(table('kRegular' + suffix, regular, first, last))
        out.append(table('kBold' + suffix, bold, first, last))
        out.append('')
        blocks.append('    {0x%04X, 0x%04X, kRegular%s, kBold%s},' % (first, last, suffix, suffix))
    out.append('const AdvanceBlock kAdvanceBlocks[] = {')
    out.extend(blocks)
    out.append('};')
    out.append('const int kAdvanceBlockCount = %d;' % len(RANGES))
    out.append('// clang-format on')
    out.append('')
    out.append('}  // namespace dez::layout')
    print('\n'.join(out))


main()
