// The workbook reader over a workbook written by libxlsxwriter: dates and times in several formats,
// formulas with saved results, Booleans, rich and plain strings, blanks (formatted ones too), wide
// and sparse rows, the active tab on the second sheet. The expected values are checked once more
// against openpyxl, an independent reader, when it is installed.
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "runtime/Printers.h"
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using office::XlsxRange;
using office::XlsxReader;

namespace {

// Days are counted from 30 December 1899, so dates from 1 March 1900 on get the serial a workbook
// of the 1900 system stores: 5 March 2024 gives 45356. Earlier dates come out one higher than the
// stored serial, because that system counts a 29 February 1900 that never was.
double fixtureDay(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// 300 columns end at KN, so the wide row needs two-letter cell references.
constexpr int kWideColumns = 300;

// Writes the fixture workbook; gives the values expected of its active sheet's used range.
std::vector<std::vector<rt::Variant>> writeFixture(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    lxw_worksheet* intro = workbook_add_worksheet(wb, "Intro");
    worksheet_write_string(intro, 0, 0, "not the active sheet", nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    // The reader's sheet indexes start at 0, so this makes index 1 the active one; a reader that
    // just took the first sheet would find only the text in "Intro".
    worksheet_activate(ws);

    // Formats belong to the workbook and are freed by workbook_close, so nothing here releases
    // them.
    auto numberFormat = [&](const char* code) {
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, code);
        return f;
    };
    // A built-in format is stored as its number alone, without a format code, so the reader has to
    // know by itself that 14 and 22 are dates.
    auto builtIn = [&](int index) {
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format_index(f, uint8_t(index));
        return f;
    };
    lxw_format* isoDate = numberFormat("yyyy-mm-dd");
    lxw_format* hhmm = numberFormat("hh:mm");
    lxw_format* stamp = numberFormat("dd/mm/yyyy hh:mm:ss");
    lxw_format* money = numberFormat("#,##0.00 \"EUR\"");
    // Square brackets mean something different in each of the next three codes: a locale before a
    // real date, elapsed hours that still count as a date value, and a colour whose "d" must not
    // be taken for a day.
    lxw_format* longDate = numberFormat("[$-409]mmmm d, yyyy");
    lxw_format* elapsed = numberFormat("[h]:mm");
    lxw_format* red = numberFormat("[Red]0.00");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    const char* headings[] = {"Name", "When", "Time", "Stamp", "Amount", "Flag", "Twice", "Greeting", "Blank", "Rich"};
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], bold);

    lxw_datetime when = {2024, 3, 5, 0, 0, 0};
    // With no year, month or day only the fraction of a day is stored: 13:30 becomes 13.5 / 24 =
    // 0.5625.
    lxw_datetime time = {0, 0, 0, 13, 30, 0};
    lxw_datetime both = {2024, 3, 5, 13, 30, 15};
    worksheet_write_string(ws, 1, 0, "Ann", nullptr);
    worksheet_write_datetime(ws, 1, 1, &when, isoDate);
    worksheet_write_datetime(ws, 1, 2, &time, hhmm);
    worksheet_write_datetime(ws, 1, 3, &both, stamp);
    worksheet_write_number(ws, 1, 4, 12.5, money);
    worksheet_write_boolean(ws, 1, 5, 1, nullptr);
    // libxlsxwriter does not calculate; the last argument is stored as the formula's saved result.
    // 25 is what 12.5 * 2 gives, so openpyxl and the reader can both be held to it.
    worksheet_write_formula_num(ws, 1, 6, "=E2*2", nullptr, 25);
    worksheet_write_formula_str(ws, 1, 7, "=A2&\"!\"", nullptr, "Ann!");
    // A blank with a format is still a cell in the file; its expected value stays empty.
    worksheet_write_blank(ws, 1, 8, bold);
    lxw_format* italic = workbook_add_format(wb);
    format_set_italic(italic);
    lxw_rich_string_tuple run1 = {bold, (char*)"Rich "};
    lxw_rich_string_tuple run2 = {italic, (char*)"text"};
    // The list of runs must end with a null pointer. The reader is expected to join the runs into
    // "Rich text" and drop their formats.
    lxw_rich_string_tuple* runs[] = {&run1, &run2, nullptr};
    worksheet_write_rich_string(ws, 1, 9, runs, nullptr);

    // Row 3 stays empty; row 4 is sparse and reaches column L.
    worksheet_write_string(ws, 3, 0, "Bob", nullptr);
    lxw_datetime may = {2023, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 3, 2, &may, builtIn(14));
    worksheet_write_number(ws, 3, 11, 7, nullptr);

    worksheet_write_boolean(ws, 4, 5, 0, nullptr);
    worksheet_write_datetime(ws, 4, 1, &when, longDate);
    worksheet_write_number(ws, 4, 2, 1.5, elapsed);
    // 45000 would be a day in March 2023 under a date format; under the red number format it has
    // to stay a number.
    worksheet_write_number(ws, 4, 3, 45000, red);
    worksheet_write_datetime(ws, 4, 4, &both, builtIn(22));
    worksheet_write_string(ws, 4, 6, "a tab\there", nullptr);

    // A wide row of numbers.
    for (int c = 0; c < kWideColumns; ++c)
        worksheet_write_number(ws, 5, lxw_col_t(c), c + 0.25, nullptr);
    // Formatting alone, below and right of the data: not part of the used range.
    worksheet_write_blank(ws, 9, 400, bold);
    // This gives row 13 a height and a format but no cells, so it too must leave the used range at
    // row 6.
    worksheet_set_row(ws, 12, 30, bold);
    // Closing writes the file and frees the workbook with its sheets and formats, so none of these
    // pointers may be used after this line.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);

    // Each cell starts as an empty Variant, and only those assigned below change. The untouched
    // ones, such as all of row 3 and the formatted blank I2, are therefore checked to read back
    // empty.
    std::vector<std::vector<rt::Variant>> rows(6, std::vector<rt::Variant>(kWideColumns));
    const double day = fixtureDay(2024, 3, 5);
    for (int c = 0; c < 10; ++c)
        rows[0][std::size_t(c)] = rt::Variant(QString::fromUtf8(headings[c]));
    rows[1][0] = rt::Variant(QStringLiteral("Ann"));
    rows[1][1] = rt::Variant::date(day);
    rows[1][2] = rt::Variant::date(13.5 / 24);
    // The time part is 48615 seconds of 86400, about 0.56267 of a day.
    rows[1][3] = rt::Variant::date(day + (13 * 3600 + 30 * 60 + 15) / 86400.0);
    rows[1][4] = rt::Variant(12.5);
    rows[1][5] = rt::Variant(true);
    rows[1][6] = rt::Variant(25.0);
    rows[1][7] = rt::Variant(QStringLiteral("Ann!"));
    rows[1][9] = rt::Variant(QStringLiteral("Rich text"));
    rows[3][0] = rt::Variant(QStringLiteral("Bob"));
    rows[3][2] = rt::Variant::date(fixtureDay(2023, 5, 1));
    rows[3][11] = rt::Variant(7.0);
    rows[4][1] = rt::Variant::date(day);
    // The cell holds 1.5, noon on 1 January 1900, but fixtureDay counts that day as 2. The
    // expected serial is therefore 2.5: the reader must shift dates before March 1900 by one day.
    rows[4][2] = rt::Variant::date(fixtureDay(1900, 1, 1) + 0.5);  // serial 1.5 of the 1900 system
    rows[4][3] = rt::Variant(45000.0);
    rows[4][4] = rt::Variant::date(day + (13 * 3600 + 30 * 60 + 15) / 86400.0);
    rows[4][5] = rt::Variant(false);
    rows[4][6] = rt::Variant(QStringLiteral("a tab\there"));
    for (int c = 0; c < kWideColumns; ++c)
        rows[5][std::size_t(c)] = rt::Variant(c + 0.25);
    return rows;
}

// A value in the notation of openpyxl_dump.py.
QString dumpText(const rt::Variant& v)
{
    // The order matters only at the end: whatever no test has caught is written as a number, so
    // Booleans and dates must be picked out before that.
    if (v.isEmpty())
        return QStringLiteral("E");
    if (v.isBool())
        return QStringLiteral("B:%1").arg(v.toBool() ? 1 : 0);
    if (v.isDate()) {
        const double serial = v.toDate().serial;
        // A time such as 13:30:15 has no exact binary fraction; rounding to whole seconds keeps it
        // from slipping to 13:30:14. UTC below means no clock change can move the result.
        const qint64 seconds = qRound64(serial * 86400.0);
        const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addSecs(seconds);
        return QStringLiteral("D:") + t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    if (v.isString()) {
        QString s = v.toString();
        // Backslashes are doubled first; done last, this would also double the ones added for line
        // breaks. Escaping the breaks keeps each value on one line, which the split of the
        // script's output relies on.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return QStringLiteral("S:") + s;
    }
    return QStringLiteral("N:") + QString::asprintf("%.15g", v.toDouble());
}

TEST(XlsxWriterFixture, ActiveSheetValuesAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.xlsx"));
    const auto expected = writeFixture(path);

    auto reader = XlsxReader::openFile(path);
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->activeSheet(), 1);
    EXPECT_FALSE(reader->date1904());
    auto sheet = reader->openSheet(reader->activeSheet());
    EXPECT_EQ(sheet->name(), QStringLiteral("Data"));
    // Rows and columns count from 1 here, in the order first row, first column, last row, last
    // column. The formatted blank in row 10 must not widen the range.
    ASSERT_EQ(sheet->usedRange(), (XlsxRange{1, 1, 6, kWideColumns}));
    for (int r = 1; r <= 6; ++r) {
        const QVector<rt::Variant> row = sheet->readRow(r, 1, kWideColumns);
        ASSERT_EQ(row.size(), kWideColumns);
        for (int c = 1; c <= kWideColumns; ++c) {
            const rt::Variant& want = expected[std::size_t(r - 1)][std::size_t(c - 1)];
            // The tolerance of 1e-8 day is about 0.0009 seconds.
            if (want.isDate())  // written through a decimal text: equal to the millisecond
                EXPECT_NEAR(row[c - 1].toDate().serial, want.toDate().serial, 1e-8) << "R" << r << "C" << c;
            else
                EXPECT_EQ(row[c - 1], want) << "R" << r << "C" << c;
        }
    }

    // The same values through openpyxl.
    // The system's Python, where the Debian package installs openpyxl.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                        : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral(CB_TESTS_DIR "/office/openpyxl_dump.py"), path, QStringLiteral("1"),
                                             QStringLiteral("1"), QStringLiteral("6"), QString::number(kWideColumns)});
    // This covers an interpreter that cannot start, one that runs over a minute and one that
    // crashes. Skipping loses only the cross-check, since the reader's values have been compared
    // above.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "python3 did not run";
    // Exit code 3 is taken as the script's sign that openpyxl is missing; any other code but 0
    // fails the test and shows the script's error output.
    if (python.exitCode() == 3)
        GTEST_SKIP() << "openpyxl is not installed";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    // One line for the sheet name and 1800 for the cells; more are allowed, as a final line break
    // leaves an empty string after the split.
    ASSERT_GE(lines.size(), 1 + 6 * kWideColumns);
    EXPECT_EQ(lines[0], QStringLiteral("Data"));
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= kWideColumns; ++c) {
            // openpyxl gives an elapsed-time format ([h]:mm) as a duration: 1.5 days.
            const QString want = r == 5 && c == 3 ? QStringLiteral("X:129600") : dumpText(expected[std::size_t(r - 1)][std::size_t(c - 1)]);
            // Cells come row by row after the name line: R2C3 is at index 1 + 300 + 2 = 303.
            EXPECT_EQ(lines[1 + (r - 1) * kWideColumns + (c - 1)], want) << "R" << r << "C" << c;
        }
}

}  // namespace
