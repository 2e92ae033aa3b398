#include "framework/views/KGUI_Workbook.h"
#include "platform/dao/JetFormat.h"
#include "platform/runtime/Locale.h"
#include <cmath>

namespace {

// The fill of a value that could not go in as it was.
constexpr std::uint32_t kWorkbookRed = 0xFF0000;

bool workbookNamed(const QString& format, const char* name) { return format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// A Qt date pattern of the locale in the sheet's letters (months "m", 24-hour "hh").
QString workbookFromQtPattern(QString pattern)
{
    pattern.replace(QLatin1Char('M'), QLatin1Char('m'));
    pattern.replace(QLatin1Char('H'), QLatin1Char('h'));
    pattern.replace(QLatin1String("AP"), QLatin1String("AM/PM"));
    pattern.replace(QLatin1String("ap"), QLatin1String("am/pm"));
    return pattern;
}

QString workbookDefaultDate(bool withTime)
{
    const rt::Locale& loc = rt::Locale::current();
    QString f = workbookFromQtPattern(loc.shortDatePattern);
    if (withTime)
        f += QLatin1Char(' ') + workbookFromQtPattern(loc.shortTimePattern);
    return f;
}

// A user date format of the system in the sheet's letters; empty when it uses a part the sheet has
// no letter for.
QString workbookDateFormat(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            out += c;
            out += format.at(++i);
            continue;
        }
        const QChar l = c.toLower();
        if (format.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AM/PM");
            i += 3;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == l)
            ++run;
        // Weeks, quarters, the day of the year and the general date have no letter in the sheet.
        if (l == QLatin1Char('w') || l == QLatin1Char('q') || l == QLatin1Char('c') ||
            (l == QLatin1Char('y') && run != 2 && run != 4))
            return QString();
        out += (l == QLatin1Char('n') ? QString(run, QLatin1Char('m')) : format.mid(i, run));
        i += run - 1;
    }
    return out;
}

}  // namespace

bool KGUI_Workbook::ShowsWords(const QString& format)
{
    const QString f = format.trimmed();
    return workbookNamed(f, "Yes/No") || workbookNamed(f, "True/False") || workbookNamed(f, "On/Off");
}

QString KGUI_Workbook::SheetFormat(const QString& format, bool date, bool withTime)
{
    const QString f = format.trimmed();
    const rt::Locale& loc = rt::Locale::current();
    if (date) {
        if (f.isEmpty() || workbookNamed(f, "General Date"))
            return workbookDefaultDate(withTime);
        if (workbookNamed(f, "Short Date"))
            return workbookDefaultDate(false);
        if (workbookNamed(f, "Long Date"))
            return workbookFromQtPattern(loc.longDatePattern);
        if (workbookNamed(f, "Medium Date"))
            return QStringLiteral("dd-mmm-yy");
        if (workbookNamed(f, "Long Time"))
            return workbookFromQtPattern(loc.timePattern);
        if (workbookNamed(f, "Medium Time"))
            return QStringLiteral("hh:mm AM/PM");
        if (workbookNamed(f, "Short Time"))
            return workbookFromQtPattern(loc.shortTimePattern);
        if (!dao::JetFormat::isDateFormat(f))
            return workbookDefaultDate(withTime);
        const QString sheet = workbookDateFormat(f);
        return sheet.isEmpty() ? workbookDefaultDate(withTime) : sheet;
    }
    if (f.isEmpty() || workbookNamed(f, "General Number"))
        return QString();
    if (workbookNamed(f, "Currency"))
        return QLatin1Char('"') + loc.currencySymbol + QStringLiteral("\"#,##0.00");
    if (workbookNamed(f, "Fixed"))
        return QStringLiteral("0.00");
    if (workbookNamed(f, "Standard"))
        return QStringLiteral("#,##0.00");
    if (workbookNamed(f, "Percent"))
        return QStringLiteral("0.00%");
    if (workbookNamed(f, "Scientific"))
        return QStringLiteral("0.00E+00");
    // A date format given to a number, or a text format: the number in the general format.
    if (dao::JetFormat::isDateFormat(f) || f.contains(QLatin1Char('@')) || f.contains(QLatin1Char('&')) ||
        f.startsWith(QLatin1Char('<')) || f.startsWith(QLatin1Char('>')))
        return QString();
    return f;
}


bool KGUI_Workbook::PutValue(int row, int col, const rt::Variant& value, const QString& format, const QString& shown)
{
    if (value.isNull() || value.isEmpty())
        return true;
    const auto asText = [&](const QString& text) {
        const qsizetype fits = CellTextLength(text);
        if (fits == text.size()) {
            Put(row, col, text);
            return true;
        }
        // Cut before the character that does not fit (never inside a surrogate pair).
        Put(row, col, text.left(fits));
        SetFill(row, col, kWorkbookRed);
        return false;
    };
    if (value.isDate()) {
        const double serial = value.toDate().serial;
        // The sheet counts days the same way from 1 March 1900 on; earlier dates it cannot show.
        if (!std::isfinite(serial) || serial < 61) {
            asText(shown);
            SetFill(row, col, kWorkbookRed);
            return false;
        }
        Put(row, col, serial);
        LookAt(row, col).NumberFormat = SheetFormat(format, true, serial != std::floor(serial));
        return true;
    }
    if (value.isNumber() && !ShowsWords(format)) {
        double number = 0;
        try {
            number = value.toDouble();
        } catch (...) {
            return asText(shown);
        }
        if (!std::isfinite(number))
            return asText(shown);
        Put(row, col, number);
        const QString sheet = SheetFormat(format, false);
        if (!sheet.isEmpty())
            LookAt(row, col).NumberFormat = sheet;
        return true;
    }
    return asText(shown);
}
