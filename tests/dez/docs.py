"""Small documents of the format, written by hand, for the dez command's tests."""
from xml.sax.saxutils import escape, quoteattr

HEAD = ('<?xml version="1.0"?>\r\n<DocRoot xmlns:c="http://dez.invalid/Common" xmlns:f="http://dez.invalid/Form" '
        'xmlns:t="http://dez.invalid/Table" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"  version="">\r\n'
        '<DocInfo><c:Created></c:Created><c:Company></c:Company><c:LastModified>12/12/26 14:16:34</c:LastModified></DocInfo>\r\n')


def styled(text, style):
    return (text, style)


def table(name, rows, head=0, widths=None, column_styles=None, table_style=None, blocks=(), grid=True,
          row_styles=None, extra_options=''):
    """rows: lists of cell texts or (text, styleId) pairs; the first `head` rows are head rows.
    blocks: (top, left, right, bottom, 'head'|'body')."""
    columns = max((len(r) for r in rows), default=len(widths or []))
    if widths:
        columns = len(widths)
    widths = widths or [-1] * columns
    column_styles = column_styles or [None] * columns
    row_styles = row_styles or {}
    out = ['<Table id=%s><t:DataStyles /><t:Sheet t:name="NotSupportedInThisVersion">' % quoteattr(name)]
    out.append('<t:Table t:rowHeight="20" t:headRowHeight="22" t:columnWidth="100"%s>' %
               (' t:styleID=%s' % quoteattr(table_style) if table_style else ''))
    out.append('<t:ColumnGroup>')
    for w, s in zip(widths, column_styles):
        out.append('<t:Column t:width="%d"%s />' % (w, ' t:styleID=%s' % quoteattr(s) if s else ''))
    out.append('</t:ColumnGroup>')

    def row(i, cells):
        rs = row_styles.get(i)
        parts = ['<t:Row%s>' % (' t:styleID=%s' % quoteattr(rs) if rs else '')]
        for cell in cells:
            text, style = cell if isinstance(cell, tuple) else (cell, None)
            parts.append('<t:Cell%s>%s</t:Cell>' % (' t:styleID=%s' % quoteattr(style) if style else '', escape(text)))
        parts.append('</t:Row>')
        return ''.join(parts)

    if head:
        out.append('<t:Head>' + '\r\n'.join(row(i, r) for i, r in enumerate(rows[:head])) + '</t:Head>')
    out.append('<t:Body>' + '\r\n'.join(row(head + i, r) for i, r in enumerate(rows[head:])) + '</t:Body>')
    out.append('</t:Table><t:SheetOptions>')
    flag = 'true' if grid else 'false'
    out.append('<t:GridLine t:headVertical="%s" t:headHorizon="%s" t:bodyVertical="%s" t:bodyHorizon="%s" />' %
               (flag, flag, flag, flag))
    out.append('<t:PrintInfo /><t:ActiveCell t:row="-1" t:column="-1" /><t:Selections />')
    groups = []
    for part in ('head', 'body'):
        mine = [b for b in blocks if b[4] == part]
        if mine:
            groups.append('<t:%s>%s</t:%s>' % (part.capitalize(), ''.join(
                '<t:Block t:top="%d" t:left="%d" t:right="%d" t:bottom="%d" />' % b[:4] for b in mine),
                part.capitalize()))
    out.append('<t:MergeBlocks>%s</t:MergeBlocks>' % ''.join(groups) if groups else '<t:MergeBlocks />')
    out.append(extra_options + '</t:SheetOptions></t:Sheet></Table>')
    return '\r\n'.join(out) + '\r\n'


def document(tables, styles=()):
    """styles: raw c:Style element texts."""
    return HEAD + '<Styles>' + ''.join(styles) + '</Styles>\r\n' + ''.join(tables) + '</DocRoot>\r\n'
