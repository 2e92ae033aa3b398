#!/usr/bin/env python3
"""Writes the shipped mail-merge templates (a letter, an envelope and a label sheet) with the
customer list's merge fields. Run from this folder; the output is the same on every run."""
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'


def field(name, before=''):
    instr = ' MERGEFIELD %s ' % name
    if before:
        instr += '\\b &quot;%s&quot; ' % before
    return ('<w:fldSimple w:instr="%s"><w:r><w:t>&#171;%s&#187;</w:t></w:r></w:fldSimple>' % (instr, name))


def text(t):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % t


def para(*content):
    return '<w:p>' + ''.join(content) + '</w:p>'


def address():
    return (para(field('Name')) + para(field('Address')) + para(field('City'), field('Region', ', ')) +
            para(field('Postcode')) + para(field('Country')))


def package(path, body, merge_type, page):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
             '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="' + REL + 'settings" Target="settings.xml"/></Relationships>')
    settings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings ' + W + '>'
                '<w:mailMerge><w:mainDocumentType w:val="' + merge_type + '"/><w:dataType w:val="textFile"/>'
                '</w:mailMerge></w:settings>')
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ' + W + '><w:body>' + body +
                '<w:sectPr>' + page + '</w:sectPr></w:body></w:document>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in (('[Content_Types].xml', types), ('_rels/.rels', rels),
                           ('word/_rels/document.xml.rels', doc_rels), ('word/settings.xml', settings),
                           ('word/document.xml', document)):
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 21, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


A4 = '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/>'
# An envelope of 220 by 110 mm, the address towards the lower right.
DL = '<w:pgSz w:w="12474" w:h="6237" w:orient="landscape"/><w:pgMar w:top="2268" w:right="567" w:bottom="567" w:left="5670"/>'

letter = (address() + para() + para(text('Dear '), field('Salutation'), text(' '), field('Last_Name'), text(',')) + para() +
          para(text('Your text here.')) + para() + para(text('Yours sincerely,')))
package('Letter.docx', letter, 'formLetters', A4)
package('Envelope.docx', address(), 'formLetters', DL)

# Two labels across, seven down (99 by 38.1 mm); every label after the first starts with a NEXT field.
label = para(field('Name')) + para(field('Address')) + para(field('City'), text(' '), field('Postcode'))
next_label = para('<w:fldSimple w:instr=" NEXT "/>', field('Name')) + para(field('Address')) + para(field('City'), text(' '), field('Postcode'))
cell = '<w:tc><w:tcPr><w:tcW w:w="4819" w:type="dxa"/></w:tcPr>%s</w:tc>'
rows = []
for r in range(7):
    rows.append('<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val="2160" w:hRule="exact"/></w:trPr>' +
                (cell % (label if r == 0 else next_label)) + (cell % next_label) + '</w:tr>')
table = ('<w:tbl><w:tblPr><w:tblW w:w="9638" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4819"/>'
         '<w:gridCol w:w="4819"/></w:tblGrid>' + ''.join(rows) + '</w:tbl>')
# Seven rows of 38.1 mm fill an A4 page from its top margin; the merge repeats the table with the
# paragraph after it for every fourteen labels. That paragraph is a hairline, so it stays on the page,
# and a row is never split, so each repeated table starts on a page of its own.
hairline = '<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="20" w:lineRule="exact"/></w:pPr></w:p>'
package('Labels.docx', table + hairline, 'mailingLabels',
        '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="600" w:right="720" w:bottom="360" w:left="720"/>')

# A letter listing the customer's sales: the table's second row is the template row, filled once per sale.
def sales_cell(*content):
    return '<w:tc><w:tcPr><w:tcW w:w="3005" w:type="dxa"/></w:tcPr>' + para(*content) + '</w:tc>'


sales_table = ('<w:tbl><w:tblPr><w:tblW w:w="9015" w:type="dxa"/><w:tblBorders>'
               '<w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:insideH w:val="single" w:sz="4"/>'
               '</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="3005"/><w:gridCol w:w="3005"/><w:gridCol w:w="3005"/></w:tblGrid>'
               '<w:tr>' + sales_cell(text('Date')) + sales_cell(text('Status')) + sales_cell(text('Amount')) + '</w:tr>'
               '<w:tr>' + sales_cell(field('Sale_Date')) + sales_cell(field('Sale_Status')) + sales_cell(field('Amount')) + '</w:tr>'
               '</w:tbl>')
sales_letter = (address() + para() + para(text('Dear '), field('Salutation'), text(' '), field('Last_Name'), text(',')) + para() +
                para(text('Thank you for your custom. These are your purchases with us:')) + sales_table + para() +
                para(text('Yours sincerely,')))
package('SalesLetter.docx', sales_letter, 'formLetters', A4)
