"""dez to-html pages in headless Chromium (Debian's chromium and chromium-driver, driven by
selenium): the DOM and the geometry a reader sees, never pixels.
Run as: python3 browser_test.py DEZ [--screenshot DOCUMENT.xml OUT.png]
Exits 77 (skipped) when chromium or its driver is not installed."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import quoteattr

from docs import document, table

DEZ = None
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples', 'data')
# Texts that need more than a few pixels a character: capitals, W, accents, CJK, digits, a bold head.
WIDE_TEXTS = (
    'WWWWWWWWWW,PTRATIO,MEDV,elevation_m,Assignment,opened,longitude,東京,address\n'
    'WWWWWWWWWWWWWWW,18.7,24.0,"1,234.5",ASSIGNMENT WWW,2024-12-31,-71.3940000,東京都千代田区丸の内,'
    '"1234 Wellington Boulevard West, Apartment 5678, Whitehorse, Yukon Territory, WWW MMM, Canada"\n'
    'MMMMMMMMMMMM,15.3,50.0,0.0,Québec Jean-Lesage,1999-01-01,-123.4567890,ＡＢＣ全角,"two\nlines"\n'
    'ÀÉÎÕÜ ŒŸ ĲŴŶ,0000000000123,SKU-0000001,@@@@@@@@,%%%%%%%%%%,—————,…………,한국어,short\n'
)
CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
DRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'


def start_browser(width=1000, height=700):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--hide-scrollbars', '--window-size=%d,%d' % (width, height), '--force-device-scale-factor=1'):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(executable_path=DRIVER), options=options)


class Pages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.browser = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.dir.cleanup()

    def open(self, name, text):
        source = os.path.join(self.dir.name, name + '.xml')
        with open(source, 'w', newline='') as f:
            f.write(text)
        page = os.path.join(self.dir.name, name + '.html')
        result = subprocess.run([DEZ, 'to-html', source, '-o', page], stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.browser.get('file://' + page)
        return page

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def box(self, selector):
        return self.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                       'return {left: r.left, right: r.right, top: r.top, bottom: r.bottom,'
                       ' width: r.width, height: r.height};', selector)

    def test_merged_cell_spans_its_block_and_columns_have_their_widths(self):
        rows = [['a', 'b', 'c', 'd'], ['e', 'f', 'g', 'h'], ['i', 'j', 'k', 'l'], ['m', 'n', 'o', 'p']]
        self.open('merge', document([table('M', rows, head=1, widths=[120, 60, 90, 45],
                                           blocks=[(1, 1, 2, 2, 'body'), (0, 0, 1, 0, 'head')])]))
        cell = 'tbody tr:nth-child(%d) td:nth-child(%d)'
        merged = self.box(cell % (1, 2))            # the block: body rows 1-2, columns 1-2
        self.assertEqual(self.js('return document.querySelector(arguments[0]).textContent', cell % (1, 2)), 'f')
        left = self.box(cell % (3, 2))             # row 3: j, column 1
        right = self.box(cell % (3, 3))            # row 3: k, column 2
        first_row = self.box('tbody tr:nth-child(1)')
        second_row = self.box('tbody tr:nth-child(2)')
        self.assertAlmostEqual(merged['left'], left['left'], delta=1)
        self.assertAlmostEqual(merged['right'], right['right'], delta=1)
        self.assertAlmostEqual(merged['top'], first_row['top'], delta=1)
        self.assertAlmostEqual(merged['bottom'], second_row['bottom'], delta=1)
        head = self.box('thead td:nth-child(1)')
        self.assertAlmostEqual(head['width'], 180, delta=1.5)
        for column, width in enumerate([120, 60, 90, 45], start=1):
            with self.subTest(column=column):
                self.assertAlmostEqual(self.box(cell % (3, column))['width'], width, delta=1.5)

    def test_head_row_stays_on_screen_when_the_body_scrolls(self):
        rows = [['Name', 'Value']] + [['row %d' % i, str(i)] for i in range(300)]
        self.open('scroll', document([table('Long', rows, head=1)]))
        self.js('window.scrollTo(0, 3000)')
        self.assertGreater(self.js('return window.scrollY'), 2000)
        head = self.box('thead tr')
        self.assertGreaterEqual(head['top'], -0.5)
        self.assertLess(head['bottom'], self.js('return window.innerHeight'))
        # and it sits on top of body rows that scrolled under it
        at = self.js('const r = document.querySelector("thead td").getBoundingClientRect();'
                     'return document.elementFromPoint(r.left + 2, r.top + 2).closest("thead") !== null')
        self.assertTrue(at)

    def test_grid_lines(self):
        rows = [['h', 'h'], ['a', 'b'], ['c', 'd']]
        for grid, expected in ((False, 0), (True, 1)):
            with self.subTest(grid=grid):
                self.open('grid%s' % grid, document([table('G', rows, head=1, grid=grid)]))
                widths = self.js('return [...document.querySelectorAll("td")].map(td => {'
                                 ' const s = getComputedStyle(td);'
                                 ' return [s.borderTopWidth, s.borderLeftWidth, s.borderBottomWidth, s.borderRightWidth]'
                                 '  .map(parseFloat).reduce((a, b) => Math.max(a, b)); })')
                self.assertEqual(len(widths), 6)
                self.assertTrue(all(w == 0 for w in widths) if expected == 0 else all(w > 0 for w in widths), widths)

    def test_a_styles_border_wins_over_grid_lines_and_hidden_grid(self):
        style = ('<c:Style id="s0"><c:Borders><c:Border position="bottom" width="3" color="#ff0000" lineStyle="1" />'
                 '</c:Borders></c:Style>')
        self.open('border', document([table('B', [['a', ('b', 's0')]], grid=False)], [style]))
        styles = self.js('return [...document.querySelectorAll("td")].map(td => getComputedStyle(td).borderBottom)')
        self.assertEqual(styles[0].split()[0], '0px')
        self.assertEqual(styles[1], '3px solid rgb(255, 0, 0)')

    def test_injected_markup_does_nothing(self):
        img = '<img src=x onerror="document.title=\'pwned\'">'
        evil = 'x;}</style><script>document.title=\'pwned\'</script>'
        styles = ['<c:Style id=%s><c:Font fontName=%s bold="true" /><c:NumberFormat>%s</c:NumberFormat></c:Style>' %
                  (quoteattr(evil), quoteattr(evil), evil.replace('<', '&lt;'))]
        self.open('evil', document([table(img, [[(img, evil), evil]], table_style=evil, column_styles=[evil, None])],
                                   styles))
        self.assertEqual(self.browser.title, 'evil.xml')
        self.assertEqual(self.js('return document.querySelectorAll("img, script, iframe, object").length'), 0)
        self.assertEqual(self.js('return document.querySelector("tbody td").textContent'), img)
        self.assertEqual(self.js('return document.querySelector("h2").textContent'), img)
        # the style still applies, under the page's own class name
        self.assertEqual(self.js('return getComputedStyle(document.querySelector("tbody td")).fontWeight'), '700')

    def page_from_csv(self, name, csv_path):
        source = os.path.join(self.dir.name, name + '.xml')
        result = subprocess.run([DEZ, 'from-csv', csv_path, '-o', source], stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        page = os.path.join(self.dir.name, name + '.html')
        result = subprocess.run([DEZ, 'to-html', source, '-o', page], stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.browser.get('file://' + page)

    def test_converted_texts_fit_their_columns_or_show_they_are_cut(self):
        wide = os.path.join(self.dir.name, 'wide.csv')
        with open(wide, 'w', encoding='utf-8', newline='') as f:
            f.write(WIDE_TEXTS)
        inputs = [os.path.join(SAMPLES, name) for name in sorted(os.listdir(SAMPLES)) if name.endswith('.csv')]
        self.assertTrue(inputs)
        cut_at_cap = 0
        for path in inputs + [wide]:
            name = os.path.splitext(os.path.basename(path))[0]
            self.page_from_csv('fit-' + name, path)
            cells = self.js('const widths = [...document.querySelectorAll("col")].map(c => parseFloat(c.style.width));'
                            'return [...document.querySelectorAll("td")].map(td => ({'
                            ' text: td.textContent, title: td.getAttribute("title"), head: !!td.closest("thead"),'
                            ' width: widths[td.cellIndex], scroll: td.scrollWidth, client: td.clientWidth,'
                            ' ellipsis: getComputedStyle(td).textOverflow === "ellipsis"}))')
            self.assertTrue(cells)
            for cell in cells:
                with self.subTest(file=name, text=cell['text'], head=cell['head']):
                    if cell['width'] < 400:
                        self.assertLessEqual(cell['scroll'], cell['client'])
                    elif cell['scroll'] > cell['client']:
                        cut_at_cap += 1
                        self.assertTrue(cell['ellipsis'])
                        self.assertEqual(cell['title'], cell['text'])
        self.assertGreater(cut_at_cap, 0)


def screenshot(source, out):
    page = os.path.splitext(out)[0] + '.html'
    subprocess.run([DEZ, 'to-html', source, '-o', page], check=True)
    browser = start_browser(480, 400)
    try:
        browser.get('file://' + os.path.abspath(page))
        browser.save_screenshot(out)
    finally:
        browser.quit()
        os.remove(page)


if __name__ == '__main__':
    DEZ = sys.argv.pop(1)
    if not (os.path.exists(CHROMIUM) and os.path.exists(DRIVER)):
        print('skipped: chromium or chromium-driver is not installed')
        sys.exit(77)
    if len(sys.argv) == 4 and sys.argv[1] == '--screenshot':
        screenshot(sys.argv[2], sys.argv[3])
        sys.exit(0)
    unittest.main(verbosity=1)
