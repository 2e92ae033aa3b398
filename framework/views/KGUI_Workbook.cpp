#include "framework/views/KGUI_Workbook.h"
#include "platform/runtime/Locale.h"
#include <xlsxwriter.h>
#include <cmath>

namespace {

// The locale's short date pattern in the spreadsheet's notation (months "mm", years "yyyy").
QByteArray dateFormat(bool withTime)
{
    QString pattern = rt::Locale::current().shortDatePattern;
    pattern.replace(QLatin1Char('M'), QLatin1Char('m'));
    if (withTime)
        pattern += QStringLiteral(" hh:mm");
    return pattern.toUtf8();
}

// Most characters a cell holds.
constexpr int kMaxText = 32767;

}  // namespace

KGUI_Workbook::~KGUI_Workbook()
{
    if (book_)
        lxw_workbook_free(book_);
}

bool KGUI_Workbook::Open(const QString& path)
{
    if (book_)
        return false;
    book_ = workbook_new(path.toUtf8().constData());
    if (!book_) {
        error_ = QStringLiteral("The spreadsheet file could not be started");
        return false;
    }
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
    format_set_num_format(date_, dateFormat(false).constData());
    format_set_num_format(dateTime_, dateFormat(true).constData());
    format_set_pattern(red_, LXW_PATTERN_SOLID);
    format_set_bg_color(red_, LXW_COLOR_RED);
    return true;
}

bool KGUI_Workbook::WriteText(int row, int col, const QString& text, bool red)
{
    if (!sheet_ || row < 1 || col < 1)
        return false;
    const QByteArray utf8 = text.left(kMaxText).toUtf8();
    return worksheet_write_string(sheet_, lxw_row_t(row - 1), lxw_col_t(col - 1), utf8.constData(),
                                  red ? red_ : nullptr) == LXW_NO_ERROR &&
           text.size() <= kMaxText;
}

bool KGUI_Workbook::WriteDate(int row, int col, double serial)
{
    // The spreadsheet counts days the same way from 1 March 1900 on; earlier dates it cannot show.
    if (!sheet_ || row < 1 || col < 1 || !std::isfinite(serial) || serial < 61)
        return false;
    const bool withTime = serial != std::floor(serial);
    return worksheet_write_number(sheet_, lxw_row_t(row - 1), lxw_col_t(col - 1), serial,
                                  withTime ? dateTime_ : date_) == LXW_NO_ERROR;
}

bool KGUI_Workbook::DefineName(const QString& name, int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!book_ || firstRow < 1 || firstCol < 1 || lastRow < firstRow || lastCol < firstCol)
        return false;
    const QString ref = QStringLiteral("=%1!$%2$%3:$%4$%5")
                            .arg(SheetName(), ColumnLetters(firstCol))
                            .arg(firstRow)
                            .arg(ColumnLetters(lastCol))
                            .arg(lastRow);
    return workbook_define_name(book_, name.toUtf8().constData(), ref.toUtf8().constData()) == LXW_NO_ERROR;
}

bool KGUI_Workbook::Close()
{
    if (!book_)
        return false;
    const lxw_error result = workbook_close(book_);  // frees the workbook in every case
    book_ = nullptr;
    sheet_ = nullptr;
    if (result != LXW_NO_ERROR) {
        error_ = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

QString KGUI_Workbook::ColumnLetters(int col)
{
    QString letters;
    for (int n = col; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}
