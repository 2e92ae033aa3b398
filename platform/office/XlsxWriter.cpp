/*
 * Writes one sheet of a workbook through libxlsxwriter. WriteText and WriteDate go straight to the
 * sheet, while Put and LookAt collect a value and a look per cell in staged_, which flushStaged
 * later writes out. In InOrder mode, opening a later row flushes the staged rows before it, and
 * going back to an earlier row makes Close discard the workbook. Otherwise staged cells, like
 * widths and merges, wait for Close, so a staged value replaces a direct write to the same cell.
 * Open must succeed first, and the file is only produced by Close. Rows and columns count from 1
 * here and from 0 in the library.
 */
#include "platform/office/XlsxWriter.h"
#include "platform/office/XlsxCellValue.h"
#include "platform/runtime/Locale.h"
#include "platform/office/XlsxWriterCalls.h"
#include "platform/runtime/TextCut.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace office {

namespace {

// The locale's short date pattern in the spreadsheet's notation (months "mm", years "yyyy").
QByteArray xlsxWriterDateFormat(bool withTime)
{
    QString pattern = rt::Locale::current().shortDatePattern;
    // "dd/MM/yyyy" becomes "dd/mm/yyyy". In the time part added below, the format reads mm as
    // minutes because it follows hh.
    pattern.replace(QLatin1Char('M'), QLatin1Char('m'));
    if (withTime)
        pattern += QStringLiteral(" hh:mm");
    return pattern.toUtf8();
}

// A text as it goes into its cell: cut to the length the cell takes, escape-like parts escaped.
QByteArray xlsxWriterCellText(const QString& text)
{
    // The cut comes before the escaping, so an escape sequence is never cut in two; CellTextLength
    // already allows for the growth.
    return XlsxCellValue::escape(text.left(XlsxWriter::CellTextLength(text))).toUtf8();
}

}  // namespace

XlsxWriter::~XlsxWriter()
{
    // A workbook still open here is dropped without being saved. Close clears book_, so nothing is
    // freed twice.
    if (book_)
        lxw_workbook_free(book_);
}

bool XlsxWriter::Open(const QString& path, Rows rows)
{
    // One workbook at a time: a second Open leaves the current one and error_ as they are.
    if (book_)
        return false;
    inOrder_ = rows == Rows::InOrder;
    if (inOrder_) {
        // Each row goes to a temporary file beside the workbook as the next one starts.
        tmpdir_ = QFile::encodeName(QFileInfo(path).absolutePath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir_.data();
        book_ = workbook_new_opt(path.toUtf8().constData(), &options);
    } else {
        book_ = workbook_new(path.toUtf8().constData());
    }
    if (!book_) {
        error_ = QStringLiteral("The spreadsheet file could not be started");
        return false;
    }
    // With a null name the library picks its default sheet name. SheetName() has to give that same
    // name, as the references in DefineName and AddColumnChart are built from it.
    sheet_ = workbook_add_worksheet(book_, nullptr);
    date_ = workbook_add_format(book_);
    dateTime_ = workbook_add_format(book_);
    red_ = workbook_add_format(book_);
    if (!sheet_ || !date_ || !dateTime_ || !red_) {
        lxw_workbook_free(book_);
        book_ = nullptr;
        error_ = QStringLiteral("The spreadsheet file could not be started");
        return false;
    }
    format_set_num_format(date_, xlsxWriterDateFormat(false).constData());
    format_set_num_format(dateTime_, xlsxWriterDateFormat(true).constData());
    format_set_pattern(red_, LXW_PATTERN_SOLID);
    format_set_bg_color(red_, LXW_COLOR_RED);
    return true;
}

bool XlsxWriter::WriteText(int row, int col, const QString& text, bool red)
{
    // rowOpen comes last because it can flush and move on to the row; a call with a bad position
    // must not do that.
    if (!sheet_ || row < 1 || col < 1 || !rowOpen(row))
        return false;
    // False can also mean that the text was written but had to be cut, as the last condition
    // compares the length kept with the full length.
    const QByteArray utf8 = xlsxWriterCellText(text);
    return worksheet_write_string(sheet_, lxw_row_t(row - 1), lxw_col_t(col - 1), utf8.constData(),
                                  red ? red_ : nullptr) == LXW_NO_ERROR &&
           CellTextLength(text) == text.size();
}

bool XlsxWriter::WriteDate(int row, int col, double serial)
{
    // The spreadsheet counts days the same way from 1 March 1900 on; earlier dates it cannot show.
    if (!sheet_ || row < 1 || col < 1 || !std::isfinite(serial) || serial < 61 || !rowOpen(row))
        return false;
    // A fraction is a time of day: 45000 shows as a date only, 45000.5 with 12:00 after it.
    const bool withTime = serial != std::floor(serial);
    return worksheet_write_number(sheet_, lxw_row_t(row - 1), lxw_col_t(col - 1), serial,
                                  withTime ? dateTime_ : date_) == LXW_NO_ERROR;
}

bool XlsxWriter::DefineName(const QString& name, int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!book_ || firstRow < 1 || firstCol < 1 || lastRow < firstRow || lastCol < firstCol)
        return false;
    // The two-argument arg fills %1 and %2 together, then each further arg takes the lowest number
    // left, so the order matters. Rows 2 to 10 of columns 2 to 4 give $B$2:$D$10 after the sheet
    // name.
    const QString ref = QStringLiteral("=%1!$%2$%3:$%4$%5")
                            .arg(SheetName(), ColumnLetters(firstCol))
                            .arg(firstRow)
                            .arg(ColumnLetters(lastCol))
                            .arg(lastRow);
    return workbook_define_name(book_, name.toUtf8().constData(), ref.toUtf8().constData()) == LXW_NO_ERROR;
}

bool XlsxWriter::rowOpen(int row)
{
    if (!inOrder_)
        return true;
    // With row 5 open, a call for row 4 is refused and also dooms the workbook at Close, since row
    // 4 may already have left memory.
    if (row < firstOpenRow_) {
        outOfOrder_ = true;
        return false;
    }
    if (row > firstOpenRow_) {
        // The staged cells of earlier rows must be written before anything of the new row, because
        // in constant-memory mode the library closes a row once a later one starts.
        flushStaged(row);
        firstOpenRow_ = row;
    }
    return true;
}

void XlsxWriter::Put(int row, int col, const QVariant& value)
{
    if (row < 1 || col < 1 || !rowOpen(row))
        return;
    // Only the value is replaced; a look set earlier for the cell stays, so Put and LookAt may
    // come in either order.
    staged_[{row, col}].value = value;
}

// The caller changes the look through the reference, which in InOrder mode must not be used once a
// later row is opened, as the flush erases the cell. Positions below 1 are raised to 1, where Put
// ignores them.
XlsxWriter::Look& XlsxWriter::LookAt(int row, int col)
{
    row = std::max(1, row);
    if (!rowOpen(row)) {
        // The caller still needs something to write to, so it gets a fresh scratch look that
        // reaches no cell.
        discarded_ = Staged();
        return discarded_.look;
    }
    Staged& cell = staged_[{row, std::max(1, col)}];
    // Even an untouched look counts from here on, so a cell without a value is written as a
    // formatted blank.
    cell.styled = true;
    return cell.look;
}

void XlsxWriter::Merge(int firstRow, int firstCol, int lastRow, int lastCol)
{
    // A single cell is no merge and is passed over before the mode is checked, so it does no harm
    // in InOrder mode.
    if (firstRow < 1 || firstCol < 1 || lastRow < firstRow || lastCol < firstCol || (firstRow == lastRow && firstCol == lastCol))
        return;
    // The constant-memory mode cannot merge.
    if (inOrder_) {
        outOfOrder_ = true;
        return;
    }
    merges_.append({{firstRow, firstCol}, {lastRow, lastCol}});
}

void XlsxWriter::SetColumnWidth(int col, double width)
{
    // Negative or non-finite widths are ignored, and 255 is the widest column a spreadsheet takes.
    if (col >= 1 && std::isfinite(width) && width >= 0)
        widths_[col] = std::min(width, 255.0);
}

bool XlsxWriter::AddColumnChart(int firstRow, int firstCol, int lastRow, int lastCol, int labelColumns, bool legend)
{
    // At least one column must remain after the label columns. With columns 1 to 4 and one label
    // column, A gives the categories and B, C and D one series each.
    if (!book_ || firstRow < 1 || firstCol < 1 || lastRow < firstRow || lastCol < firstCol + labelColumns || labelColumns < 0)
        return false;
    lxw_chart* chart = workbook_add_chart(book_, LXW_CHART_COLUMN);
    if (!chart)
        return false;
    const auto range = [&](int c1, int c2) {
        return QStringLiteral("=%1!$%2$%3:$%4$%5")
            .arg(SheetName(), ColumnLetters(c1))
            .arg(firstRow)
            .arg(ColumnLetters(c2))
            .arg(lastRow)
            .toUtf8();
    };
    const QByteArray categories = labelColumns > 0 ? range(firstCol, firstCol + labelColumns - 1) : QByteArray();
    for (int c = firstCol + labelColumns; c <= lastCol; ++c) {
        const QByteArray values = range(c, c);
        lxw_chart_series* series = chart_add_series(chart, categories.isEmpty() ? nullptr : categories.constData(), values.constData());
        if (!series)
            return false;
    }
    chart_legend_set_position(chart, legend ? LXW_CHART_LEGEND_TOP : LXW_CHART_LEGEND_NONE);
    // lastRow + 1 counts from 0, so data ending in row 5 puts the chart at row 7, with row 6 left
    // free.
    return worksheet_insert_chart(sheet_, lxw_row_t(lastRow + 1), lxw_col_t(firstCol - 1), chart) == LXW_NO_ERROR;
}

std::uint32_t XlsxWriter::ToRgb(std::uint32_t colour)
{
    if (colour & 0x80000000u) {
        // The system colours of the usual light desktop theme, by index.
        static const std::uint32_t system[] = {0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
                                               0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
                                               0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
                                               0xFFFFE1};
        // The low byte picks the entry: 0x8000000D is index 13, 0x3399FF. An index past the table
        // gives white.
        const std::uint32_t index = colour & 0xFFu;
        return index < sizeof system / sizeof system[0] ? system[index] : 0xFFFFFF;
    }
    // 0x00BBGGRR to 0xRRGGBB.
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::uint32_t XlsxWriter::FromRgb(std::uint32_t rgb)
{
    // Swapping the outer bytes is its own inverse: 0xFF8000 becomes 0x0080FF and back. The top bit
    // is never set in the result, so ToRgb does not take it for a system colour.
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

lxw_format* XlsxWriter::formatOf(const Staged& cell)
{
    if (!cell.styled)
        return nullptr;
    const Look& l = cell.look;
    // Cells with equal looks share one format. Every field of Look that is applied below must be
    // in this key, or different looks would get the same format. An unset fill gives an empty
    // part, distinct from the "0" of fill value 0.
    const QString key = QStringList{l.NumberFormat, l.FontName, QString::number(l.FontSize), QString::number(l.Bold),
                                    QString::number(l.Italic), QString::number(l.Strikeout),
                                    l.Fill ? QString::number(*l.Fill) : QString(), QString::number(l.Borders),
                                    QString::number(l.AlignTop)}
                            .join(QChar(1));
    if (lxw_format* f = formats_.value(key))
        return f;
    lxw_format* f = workbook_add_format(book_);
    if (!f)
        return nullptr;
    if (!l.NumberFormat.isEmpty())
        format_set_num_format(f, l.NumberFormat.toUtf8().constData());
    if (!l.FontName.isEmpty())
        format_set_font_name(f, l.FontName.toUtf8().constData());
    if (l.FontSize > 0)
        format_set_font_size(f, l.FontSize);
    if (l.Bold)
        format_set_bold(f);
    if (l.Italic)
        format_set_italic(f);
    if (l.Strikeout)
        format_set_font_strikeout(f);
    if (l.Fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(ToRgb(*l.Fill)));
    }
    if (l.Borders)
        format_set_border(f, LXW_BORDER_THIN);
    if (l.AlignTop)
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    formats_.insert(key, f);
    return f;
}

void XlsxWriter::writeStaged(int row, int col, const Staged& cell)
{
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    const QVariant& v = cell.value;
    lxw_format* f = formatOf(cell);
    const auto type = v.metaType().id();
    // All numbers are written as doubles. NaN and infinity have no cell form and leave a blank;
    // types not handled here, and empty strings, leave only the look, if there is one.
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            worksheet_write_number(sheet_, r, c, d, f);
        else
            worksheet_write_blank(sheet_, r, c, f);
    } else if (type == QMetaType::Bool) {
        worksheet_write_boolean(sheet_, r, c, v.toBool() ? 1 : 0, f);
    } else if (type == QMetaType::QString && !v.toString().isEmpty()) {
        worksheet_write_string(sheet_, r, c, xlsxWriterCellText(v.toString()).constData(), f);
    } else if (f) {
        worksheet_write_blank(sheet_, r, c, f);
    }
}

void XlsxWriter::flushStaged(int beforeRow)
{
    // Rows start at 1, so 0 is free to mean everything; only this final flush applies widths and
    // merges.
    if (beforeRow == 0) {
        for (auto it = widths_.cbegin(); it != widths_.cend(); ++it)
            worksheet_set_column(sheet_, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
        // Merged ranges first (they write blanks over their cells), then every cell's own value and look.
        for (const auto& [first, last] : merges_) {
            // The look of the first cell covers the whole merged range. Its value is written by
            // the loop below, over the empty text given here.
            const Staged cell = staged_.value(first);
            worksheet_merge_range(sheet_, lxw_row_t(first.first - 1), lxw_col_t(first.second - 1), lxw_row_t(last.first - 1),
                                  lxw_col_t(last.second - 1), "", formatOf(cell));
        }
    }
    auto it = staged_.begin();
    // Keys sort by row, then column, so the loop can stop at the first row that is not yet due and
    // cells come out in sheet order.
    while (it != staged_.end() && (beforeRow == 0 || it.key().first < beforeRow)) {
        writeStaged(it.key().first, it.key().second, it.value());
        it = staged_.erase(it);
    }
}

bool XlsxWriter::Close()
{
    if (!book_)
        return false;
    flushStaged();
    // Checked before the library writes the file, so an incomplete sheet is given up instead of
    // saved.
    if (outOfOrder_) {
        lxw_workbook_free(book_);
        book_ = nullptr;
        sheet_ = nullptr;
        error_ = QStringLiteral("The spreadsheet's rows were written out of order");
        return false;
    }
    const lxw_error result = workbook_close(book_);  // frees the workbook in every case
    book_ = nullptr;
    sheet_ = nullptr;
    if (result != LXW_NO_ERROR) {
        error_ = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

qsizetype XlsxWriter::CellTextLength(const QString& text)
{
    if (text.size() <= MaxCellText && !text.contains(QLatin1String("_x")))
        return text.size();
    if (!text.contains(QLatin1String("_x")))
        return rt::TextCut::Fit(text, MaxCellText);
    // The cell holds MaxCellText UTF-16 units of the text; the writer takes as many characters (a
    // pair counting once) of the escaped form.
    qsizetype units = 0;
    qsizetype written = 0;
    while (units < text.size()) {
        // A surrogate pair is taken or left as a whole, so the cut cannot split a character.
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        const qsizetype n = pair ? 2 : 1;
        // An escape-like start takes one unit of the text but seven written characters, so either
        // limit can be reached first.
        const qsizetype w = XlsxCellValue::isEscapeAt(text, units) ? 7 : 1;
        if (units + n > MaxCellText || written + w > MaxCellText)
            break;
        units += n;
        written += w;
    }
    return units;
}

QString XlsxWriter::ColumnLetters(int col)
{
    QString letters;
    // There is no zero digit, hence n - 1: 26 gives Z, and 28 gives B, then A in front, so AB. A
    // column below 1 gives an empty string.
    for (int n = col; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

}  // namespace office
