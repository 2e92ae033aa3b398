/*
 * Collects free helper functions for a desktop program: scanning text into tokens and lists,
 * wrapping and formatting text, taking file names apart, reading and writing INI settings, copying
 * files, logging, and opening files or pages on the desktop. The settings and log functions depend
 * on three module strings, so the application name and the program folder have to be set before
 * settings are written. The token readers share a 1-based position which the caller passes from
 * call to call and which moves only on success. Failures come back as a return value or as a
 * raised runtime error, depending on the function.
 */
#include "common/Proc.h"

#include "platform/runtime/CopyFault.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Product.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <cstring>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Proc {

namespace {

// Module state: one set per library that links this module.
QString g_applicationName;
// Kept without trailing separators by setProgramFolder, so paths are built by adding "/" and a
// name. While it is empty, WriteIni writes nothing.
QString g_programFolder;
// Empty until it is set or until the first WriteLog, which fills it from the environment or with a
// newly created default file.
QString g_logPath;

// The characters that end an unquoted token. Unlike DataTokenStops this set lacks ":" and "@", so
// "10:30" is one token here but stops after "10" there.
const QString kFrameworkStops = QStringLiteral("*,/\\+()';.<>-?|= ");

bool isBlankChar(QChar c) { return c == QLatin1Char(' '); }

// Trims the blank character (code 32) only, as the old Trim did.
QString trimBlanks(const QString& s)
{
    // The range b..e only ever shrinks, and both loops test b < e, so a text of blanks alone ends
    // with b equal to e and gives an empty string. Tabs and line breaks stay.
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankChar(s[b]))
        ++b;
    while (e > b && isBlankChar(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// 0-based index of the first non-blank character at or after the 1-based position.
qsizetype skipBlanks(const QString& text, int pos)
{
    // Positions below 1 count as 1. The result equals text.size() when only blanks are left and is
    // larger when the position already lies past the end, so callers have to compare with >= and
    // not with ==.
    qsizetype i = pos < 1 ? 0 : pos - 1;
    while (i < text.size() && isBlankChar(text[i]))
        ++i;
    return i;
}

// The colon counts as well, so a drive prefix such as the one in "C:a.txt" is split off from the
// file name.
bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// The answer -1 for "no separator" is chosen to fit the callers, which add 1: mid(0) is then the
// whole path and left(0) an empty folder.
qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path[i]))
            return i;
    return -1;
}

QString twoDigits(long long n)
{
    // The magnitude is padded first and the sign put in front afterwards, so -5 becomes "-05".
    // Numbers with more digits are not cut: 123 stays "123", which FormatDuration needs for long
    // durations.
    QString s = QString::number(n < 0 ? -n : n);
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + s : s;
}

// Splits at every occurrence of a separator found without regard to case; the last piece included.
QStringList splitNoCase(const QString& text, const QString& separator)
{
    QStringList pieces;
    // An empty separator would be found at the same place again and again, so the text is returned
    // as the single piece.
    if (separator.isEmpty()) {
        pieces << text;
        return pieces;
    }
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty
    // piece. There is one piece more than there are separators.
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start, Qt::CaseInsensitive);
        if (at < 0) {
            pieces << text.mid(start);
            return pieces;
        }
        pieces << text.mid(start, at - start);
        start = at + separator.size();
    }
}

}  // namespace

// The stop set GetToken falls back to when its caller passes an empty one.
const QString DataTokenStops = QStringLiteral("*,/\\+()':;.<>-?|=@ ");

// ---- Module state ------------------------------------------------------------------------------------

void setApplicationName(const QString& name) { g_applicationName = name; }
QString applicationName() { return g_applicationName; }
void setProgramFolder(const QString& folder)
{
    QString f = folder;
    // The length test keeps a lone "/" as it is. "/opt/app//" becomes "/opt/app".
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    g_programFolder = f;
}
QString programFolder() { return g_programFolder; }
QString HomeFolder()
{
    // A relative or missing HOME is ignored in favour of the account database. When that has no
    // entry either, the result is empty, and callers test for a leading "/" before they build on
    // it.
    QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(QLatin1Char('/'))) {
        // No usable HOME: the account's own home folder, as the launcher takes it.
        home.clear();
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = QFile::decodeName(pw->pw_dir);
    }
    // The root folder stays "/" instead of becoming empty; UserDataFolder handles that case
    // separately.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

QString UserDataFolder()
{
    // Qt's location is used only in test mode or when an absolute environment path backs it.
    // Otherwise the folder is built from HomeFolder, with a home of "/" dropped so that the path
    // does not begin with two slashes. Without any usable home the result is empty, which the
    // settings code takes as "no user file".
    QString data;
    if (QStandardPaths::isTestModeEnabled() || qEnvironmentVariable("XDG_DATA_HOME").startsWith(QLatin1Char('/')) ||
        qEnvironmentVariable("HOME").startsWith(QLatin1Char('/')))
        data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    else if (const QString home = HomeFolder(); home.startsWith(QLatin1Char('/')))
        data = (home == QLatin1String("/") ? QString() : home) + QStringLiteral("/.local/share");
    return data.isEmpty() ? QString() : data + QLatin1Char('/') + rt::Product::DefaultTitle();
}
void setLogPath(const QString& path) { g_logPath = path; }
QString logPath() { return g_logPath; }

// ---- Blank test --------------------------------------------------------------------------------------

bool IsBlank(const rt::Variant& value, Flavour flavour)
{
    // The order of these tests matters: Null, Empty, errors, byte arrays and objects are settled
    // before the value is turned into text. An error value is not blank, and for the Framework
    // flavour a byte array is blank whatever it holds.
    if (value.isNull() || value.isEmpty())
        return true;
    if (value.isError())
        return false;
    if (value.isByteArray() && flavour == Flavour::Framework)
        return true;
    if (value.isObject()) {
        // An object reference that is not set is an absent value.
        if (value.isNothing())
            return true;
        // An object that is set is judged by its default value, which goes through the same tests
        // again and may itself be an object.
        return IsBlank(value.toObject()->defaultValue(), flavour);
    }
    const QString text = value.toString();
    // The contacts form compares the trimmed text with the marker.
    const QString compared = flavour == Flavour::Contacts ? trimBlanks(text) : text;
    // The marker counts as blank in any letter case. With surrounding blanks, as in " **blank** ",
    // it is recognised only for the Contacts flavour, because only there is the trimmed text
    // compared.
    if (compared.compare(QLatin1String("**BLANK**"), Qt::CaseInsensitive) == 0)
        return true;
    return trimBlanks(text).isEmpty();
}

// ---- Tokens ------------------------------------------------------------------------------------------

bool MatchWord(const QString& text, int& pos, const QString& word)
{
    // Only the beginning of the remaining text is compared, with no check for a word end: "and"
    // also matches at the start of "Android". On a mismatch pos stays where it was, so the caller
    // can try the next word.
    const qsizetype i = skipBlanks(text, pos);
    // An empty word asks whether nothing but blanks is left; pos is not moved.
    if (word.isEmpty())
        return i >= text.size();
    if (QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    // The new position is 1-based and lies just behind the word. For "  Select x" with pos 1 and
    // the word "select", i is 2 and pos becomes 2 + 6 + 1 = 9, the blank before "x".
    pos = int(i + word.size()) + 1;
    return true;
}

namespace {

// The framework's reader over a set of stop characters: a double-quoted string (no escapes) or a run
// up to a stop.
bool readFrameworkToken(const QString& text, int& pos, QString& token, const QString& stops)
{
    // Cleared before anything can fail, so a false answer comes with an empty token.
    token.clear();
    qsizetype i = skipBlanks(text, pos);
    if (i >= text.size())
        return false;
    qsizetype next;
    if (text[i] == QLatin1Char('"')) {
        // Without a closing quote the token runs to the end of the text. The quotes themselves are
        // left out, and the next position lies behind the closing one.
        const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
        token = close < 0 ? text.mid(i + 1) : text.mid(i + 1, close - i - 1);
        next = close < 0 ? text.size() : close + 1;
    } else {
        qsizetype e = i;
        while (e < text.size() && !stops.contains(text[e]))
            ++e;
        token = text.mid(i, e - i);
        next = e;
    }
    // A stop character at the position, or an empty quoted string, gives no token and leaves pos
    // alone. The caller has to step over the stop itself: in "a,b" the first call gives "a" and
    // pos 2, and a second call at pos 2 answers false because of the comma.
    if (token.isEmpty())
        return false;
    pos = int(next) + 1;
    return true;
}

}  // namespace

bool GetToken(const QString& text, int& pos, QString& token)
{
    return readFrameworkToken(text, pos, token, kFrameworkStops);
}

bool GetToken(const QString& text, int& pos, QString& token, Flavour flavour)
{
    // The empty stop string selects DataTokenStops in the overload below. That overload also
    // understands doubled quotes inside a quoted string, which readFrameworkToken does not.
    if (flavour == Flavour::DataLibrary)
        return GetToken(text, pos, token, QString());
    if (flavour == Flavour::Framework)
        return GetToken(text, pos, token);
    // The contacts library's reader stops at "#" too.
    static const QString contactsStops = kFrameworkStops + QLatin1Char('#');
    return readFrameworkToken(text, pos, token, contactsStops);
}

bool GetToken(const QString& text, int& pos, QString& token, const QString& stops)
{
    const QString& stopSet = stops.isEmpty() ? DataTokenStops : stops;
    token.clear();
    qsizetype i = skipBlanks(text, pos);
    // A stop character is refused before the quote test, so a stop set that contains the double
    // quote switches quoted strings off.
    if (i >= text.size() || stopSet.contains(text[i]))
        return false;
    qsizetype next;
    if (text[i] == QLatin1Char('"')) {
        // Two quotes in a row stand for one quote in the token. In "a""b" with its outer quotes, k
        // passes a, the doubled quote and b, stops behind the closing quote at 6, and the token is
        // a"b with pos 7.
        qsizetype k = i + 1;
        for (;;) {
            if (k >= text.size())
                break;  // unterminated: runs to the end
            if (text[k] == QLatin1Char('"')) {
                if (k + 1 < text.size() && text[k + 1] == QLatin1Char('"')) {
                    token += QLatin1Char('"');
                    k += 2;
                    continue;
                }
                ++k;  // past the closing quote
                break;
            }
            token += text[k++];
        }
        next = k;
    } else {
        qsizetype e = i;
        while (e < text.size() && !stopSet.contains(text[e]))
            ++e;
        token = text.mid(i, e - i);
        next = e;
    }
    // An empty quoted string is treated like no token at all: false, and pos does not move past
    // it. GetEscapedToken differs in this.
    if (token.isEmpty())
        return false;
    pos = int(next) + 1;
    return true;
}

bool GetEscapedToken(const QString& text, int& pos, QString& token, const QString& stops)
{
    // Differs from GetToken in three ways: a backslash inside quotes takes the next character
    // literally, an empty quoted string is a valid token, and an empty stop set has no default but
    // lets an unquoted token run to the end of the text.
    token.clear();
    qsizetype i = skipBlanks(text, pos);
    if (i >= text.size())
        return false;
    if (text[i] == QLatin1Char('"')) {
        qsizetype k = i + 1;
        while (k < text.size()) {
            const QChar c = text[k];
            // The character after the backslash is taken as it is, so \" adds a quote without
            // ending the string and \n adds the letter n, not a line break.
            if (c == QLatin1Char('\\')) {
                if (k + 1 < text.size()) {
                    token += text[k + 1];
                    k += 2;
                } else {
                    token += c;  // a final backslash is itself
                    ++k;
                }
            } else if (c == QLatin1Char('"')) {
                // A doubled quote is accepted as one quote here too, next to the backslash form; a
                // single one ends the string.
                if (k + 1 < text.size() && text[k + 1] == QLatin1Char('"')) {
                    token += c;
                    k += 2;
                } else {
                    ++k;
                    break;
                }
            } else {
                token += c;
                ++k;
            }
        }
        // Reached for an unterminated string as well, with k at the end of the text and pos one
        // past it, so the next call finds nothing.
        pos = int(k) + 1;
        return true;
    }
    // Stops are compared without regard to case, so a letter in the stop set ends the token in
    // both its forms. A blank ends it only when the set contains one.
    qsizetype e = i;
    while (e < text.size() && !stops.contains(text[e], Qt::CaseInsensitive))
        ++e;
    // The position already stands on a stop: nothing is consumed and the caller deals with the
    // stop.
    if (e == i)
        return false;
    token = text.mid(i, e - i);
    pos = int(e) + 1;
    return true;
}

bool NextField(const QString& text, int& start, const QString& separator, QString& field)
{
    // Fields are handed out one call at a time, neither trimmed nor unquoted, with start as the
    // 1-based beginning of the next one.
    if (start < 1)
        start = 1;
    // Ends the iteration. Because the test is on the position, a separator at the very end gives
    // no further empty field: "a;" yields "a", start becomes 3, and the next call answers false.
    // An empty field in the middle, as in "a;;b", is delivered.
    if (start > text.size())
        return false;
    const qsizetype from = start - 1;
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator, from, Qt::CaseInsensitive);
    if (at < 0) {
        field = text.mid(from);
        // One past the end, which makes the next call answer false after the last field.
        start = int(text.size()) + 1;
    } else {
        field = text.mid(from, at - from);
        start = int(at + separator.size()) + 1;
    }
    return true;
}

// ---- Text --------------------------------------------------------------------------------------------

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement)
{
    // An empty search text would match at the same position forever.
    if (find.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // The search goes on behind the match in the source text, never in the result, so a
        // replacement that contains the search text, such as "a" by "aa", is not replaced again.
        from = at + find.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString Quote(const QString& text, const QString& quote)
{
    if (quote.isEmpty())
        return text;
    QString inner = text;
    // Doubling the inner quotes keeps them from ending the quoted text early: O'Neil with a single
    // quote becomes 'O''Neil'.
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

QString Unquote(const QString& text)
{
    const QString t = trimBlanks(text);
    // The length has to exceed 2, so a text of just two quotes is returned as it is, while the
    // overload with a quote argument turns it into an empty text. Doubled quotes inside stay
    // doubled in both.
    if (t.size() > 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return trimBlanks(t.mid(1, t.size() - 2));
    return t;
}

QString Unquote(const QString& text, const QString& quote)
{
    const QString t = trimBlanks(text);
    if (quote.isEmpty())
        return t;
    // Only the first character of quote is looked at, even when a longer text is passed.
    const QChar q = quote.front();
    // The length test keeps a lone quote character from being taken as its own opening and closing
    // quote.
    if (t.size() > 1 && t.front() == q && t.back() == q)
        return trimBlanks(t.mid(1, t.size() - 2));
    return t;
}

QString TrimWhitespace(const QString& text)
{
    // Removes everything up to code 32, so tabs, line breaks and other control characters go too,
    // unlike in trimBlanks. A no-break space, code 160, stays.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString PadRight(const rt::Variant& value, int width, const QString& fill)
{
    // The fill has to be exactly one character; anything else gives a null string instead of an
    // error.
    if (fill.size() != 1)
        return QString();
    if (width < 0)
        width = 0;
    // Null becomes a column of fill characters, handled before toString is asked for a text.
    if (value.isNull())
        return QString(width, fill[0]);
    const QString s = value.toString();
    const QString t = trimBlanks(s);
    // The padding is measured on the trimmed text: " ab " to width 4 with "." gives "ab..". A text
    // whose trimmed length reaches the width is cut from the untrimmed value instead.
    if (t.size() < width)
        return t + QString(width - t.size(), fill[0]);
    return rt::TextCut::Left(s, width);
}

QString StripPunctuation(const QString& text)
{
    // The blank is in the set as well, so "J. O'Neil" becomes "JONeil".
    static const QString gone = QStringLiteral(" .:,;'");
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!gone.contains(c))
            out += c;
    return out;
}

void AddToList(QString& list, const QString& item, const QString& separator)
{
    // Blank items, the "**BLANK**" marker included, are skipped, so the list never gains an empty
    // entry or a doubled separator from here.
    if (IsBlank(item))
        return;
    // A blank list is replaced rather than extended, which avoids a leading separator.
    if (IsBlank(list))
        list = item;
    else
        list += separator + item;
}

double NullToZero(const rt::Variant& value)
{
    if (value.isNull())
        return 0;
    return value.toDouble();
}

QString WrapText(const QString& text, int width)
{
    // A width below 1 could never make progress, and a text that fits needs no break; both come
    // back unchanged.
    if (width >= text.size() || width < 1)
        return text;
    // Positions into the text instead of cutting copies off the rest: each character is looked at a
    // bounded number of times, so long texts wrap in linear time.
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + n / width + 1);
    qsizetype start = 0;
    // The condition guarantees more than width characters ahead, so the index start + width - 1
    // computed below stays inside the text.
    while (n - start > width) {
        // The last blank of the next width characters, not counting the line's first character.
        qsizetype blank = start + width - 1;
        while (blank > start && text[blank] != QLatin1Char(' '))
            --blank;
        // The blank stays at the end of its line. "aaa bbb ccc" at width 5 finds blanks at 3 and 7
        // and gives lines of 4, 4 and 3 characters: "aaa ", "bbb " and "ccc". Without a blank the
        // line is cut at exactly width characters, so length is at least 1 and the loop ends.
        const qsizetype length = blank > start ? blank - start + 1 : width;
        out += QStringView(text).mid(start, length);
        out += QLatin1Char('\n');
        start += length;
    }
    out += QStringView(text).mid(start);
    return out;
}

QString WrapLongText(const QString& text, Flavour flavour)
{
    // The line length used when no blank is found in the window. 100 characters without a blank
    // become 76 + 24 for the data library and 86 + 14 for the others.
    const qsizetype hardBreak = flavour == Flavour::DataLibrary ? 76 : 86;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + 2 * (n / 50 + 1));
    qsizetype start = 0;
    while (n - start > 50) {
        // A blank from the 61st to the 71st character ends the line (the blank stays on it); only
        // those eleven characters are looked at.
        qsizetype length = hardBreak;
        for (qsizetype i = start + 60; i <= start + 70 && i < n; ++i)
            if (text[i] == QLatin1Char(' ')) {
                // The first blank in the window wins, not the last, so a line that ends at a blank
                // is 61 to 71 characters long, that blank included.
                length = i - start + 1;
                break;
            }
        if (start > 0)
            out += QLatin1String("\r\n");
        // The loop starts with as few as 51 characters left, fewer than the break length, so the
        // piece is limited to what is there. start may then pass n, and the test after the loop
        // adds no further line.
        out += QStringView(text).mid(start, std::min(length, n - start));
        start += length;
    }
    // The remainder is the last line; a text of at most 50 characters is one line as it is.
    if (start < n || start == 0) {
        if (start > 0)
            out += QLatin1String("\r\n");
        out += QStringView(text).mid(start);
    }
    return out;
}

QString FormatDuration(const rt::Variant& value, const QString& pattern, Flavour flavour)
{
    // The named time formats are known only to the data library flavour and show the time of day.
    // Any other pattern is treated as a duration, where whole days turn into hours.
    const rt::DateValue date = value.toDate();
    if (flavour == Flavour::DataLibrary) {
        const rt::Locale& locale = rt::Locale::current();
        if (pattern.compare(QLatin1String("Long Time"), Qt::CaseInsensitive) == 0)
            return locale.formatLongTime(date);
        if (pattern.compare(QLatin1String("Short Time"), Qt::CaseInsensitive) == 0)
            return locale.formatShortTime(date);
        if (pattern.compare(QLatin1String("Medium Time"), Qt::CaseInsensitive) == 0) {
            int y, mo, d, h, mi, s;
            rt::DateParts(date, y, mo, d, h, mi, s);
            // Hours 0 and 12 both show as 12 on a twelve-hour clock, and 13 becomes 1; the
            // designator then follows from the original hour.
            const int h12 = h % 12 == 0 ? 12 : h % 12;
            return twoDigits(h12) + QLatin1Char(':') + twoDigits(mi) + QLatin1Char(' ') +
                   (h < 12 ? locale.amDesignator : locale.pmDesignator);
        }
    }
    const QString fmt = trimBlanks(pattern).isEmpty() ? QStringLiteral("hh:nn:ss") : pattern;

    // Whole days count 24 hours each; the fraction is the time of day, rounded to the second.
    double whole = std::trunc(date.serial);
    // A serial of 1.5 has whole 1 and 43200 seconds, so the hours are 24 + 12 = 36 and the default
    // pattern gives "36:00:00".
    long long seconds = std::llround(std::fabs(date.serial - whole) * 86400.0);
    // Rounding can reach a full day. It is then moved into the whole days, away from zero:
    // 0.999999 rounds to 86400 seconds and becomes one day and 0 seconds, shown as "24:00:00".
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += date.serial < 0 ? -1 : 1;
    }
    const long long hours = static_cast<long long>(whole) * 24 + seconds / 3600;
    // The three replacements can follow one another because each puts in digits, which none of the
    // later searches can match. Letter case in the pattern does not matter, since ReplaceAll
    // ignores it.
    QString out = ReplaceAll(fmt, QStringLiteral("hh"), twoDigits(hours));
    out = ReplaceAll(out, QStringLiteral("nn"), twoDigits((seconds / 60) % 60));
    out = ReplaceAll(out, QStringLiteral("ss"), twoDigits(seconds % 60));
    return out;
}

bool CheckDate(rt::Variant& value, bool dateOnly)
{
    // Turns a date, or a shorthand for one, into text in the locale's short format. On success
    // value holds that text and not a date value; on failure it keeps what the caller passed.
    const rt::Variant original = value;
    rt::Variant candidate = value;
    // The shorthand is tried only when the value is not a date already. Its length alone chooses
    // the form; whether the result makes sense is left to the IsDate test below.
    if (!rt::IsDate(value) && (value.isString() || value.isNumber())) {
        const QString t = value.toString();
        int y, mo, d, h, mi, s;
        rt::DateParts(rt::HostServices::clock().now(), y, mo, d, h, mi, s);
        const QString slash = QStringLiteral("/");
        switch (t.size()) {
        case 2:
            // The current month and year complete a two-character text: in June 2024 "15" becomes
            // "15/6/2024".
            candidate = t + slash + QString::number(mo) + slash + QString::number(y);
            break;
        case 4:
            // The first two characters are followed by the last two and the current year: in 2024
            // "1506" becomes "15/06/2024".
            candidate = t.left(2) + slash + t.right(2) + slash + QString::number(y);
            break;
        case 6:
        case 8:
            // Six and eight characters share this branch because the year is whatever follows the
            // fourth: "150624" becomes "15/06/24" and "15062024" becomes "15/06/2024".
            candidate = t.left(2) + slash + t.mid(2, 2) + slash + t.mid(4);
            break;
        default:
            // "Now" has three characters, so it lands in the default branch. It stands for today's
            // date without the time.
            if (t.compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0)
                candidate = rt::Variant(rt::DateSerial(y, mo, d));
            break;
        }
    }
    if (!rt::IsDate(candidate)) {
        value = original;
        return false;
    }
    const rt::Locale& locale = rt::Locale::current();
    const rt::DateValue date = candidate.toDate();
    value = dateOnly ? locale.formatShortDate(date)
                     : locale.formatShortDate(date) + QLatin1Char(' ') + locale.formatShortTime(date);
    return true;
}

bool ScanConstant(QString& text, const rt::ObjectPtr& field, rt::Variant& value)
{
    static const QString source = QStringLiteral("ScanConstant");
    // Starts as Null, so a false answer, given when the text holds no token, leaves no old value
    // behind. Text that is there but does not fit the field's type is raised as an error instead.
    value = rt::Variant::null();
    int pos = 1;
    QString token;
    // The minus sign is a stop character for GetToken, which would find no token here. The text is
    // therefore matched directly, and pos 3 is the place just behind it.
    if (text.startsWith(QLatin1String("-1"))) {
        token = QStringLiteral("-1");
        pos = 3;
    } else if (!GetToken(text, pos, token)) {
        return false;
    }
    const int type = rt::CallByName(field, QStringLiteral("dataType"), rt::CallType::Get).toLong();
    const QString name = rt::CallByName(field, QStringLiteral("Name"), rt::CallType::Get).toString();
    auto isWord = [&token](const char* word) { return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    // The field's own dataType number decides how the text is read. Some types use only the token,
    // while the date and text types go back to the whole text.
    switch (type) {
    case 1: {
        if (rt::IsNumeric(rt::Variant(token))) {
            // 0 gives 0, and both 1 and -1 give 1. Any other number leaves value at Null, which
            // the test after the chain turns into the "Boolean expected" error, just as for an
            // unknown word.
            const double rounded = std::nearbyint(rt::Variant(token).toDouble());
            if (rounded == 0)
                value = rt::Variant(std::int16_t(0));
            else if (rounded == -1 || rounded == 1)
                value = rt::Variant(std::int16_t(1));
        } else if (isWord("False") || isWord("No")) {
            value = rt::Variant(std::int16_t(0));
        } else if (isWord("True") || isWord("Yes")) {
            value = rt::Variant(std::int16_t(1));
        }
        if (value.isNull())
            rt::raise(13344, source, QStringLiteral("Boolean expected in field ") + name);
        break;
    }
    case 3:
    case 4:
    case 6:
    case 7: {
        QString number = token;
        // The point is a stop character, so a decimal number arrives in two tokens. For "12.5" the
        // first is "12" with pos 3; index 2 holds the point, reading goes on at position 4, and
        // the parts are joined again to "12.5".
        const qsizetype at = pos - 1;
        if (at < text.size() && text[at] == QLatin1Char('.')) {
            int next = pos + 1;
            QString fraction;
            GetToken(text, next, fraction);
            number += QLatin1Char('.') + fraction;
        }
        // Checked after joining, so a fraction that is not made of digits is refused together with
        // the number in front of it.
        if (!rt::IsNumeric(rt::Variant(number)))
            rt::raise(13344, source, QStringLiteral("Number expected in field ") + name);
        value = rt::Variant(rt::Variant(number).toDouble());
        break;
    }
    case 8:
    case 22: {
        // The whole text is used and not the token, because "/" and "-" would have cut a date
        // apart.
        rt::Variant date(text);
        const bool ok = CheckDate(date, false);
        // The caller's text is replaced too, so on success it shows the date in the locale's form.
        // On failure CheckDate has left its value unchanged.
        text = date.toString();
        if (!ok || !rt::IsDate(date))
            rt::raise(13333, source, QStringLiteral("Date or time expected in field ") + name);
        value = rt::CDate(date);
        break;
    }
    case 10:
    case 18:
        // The complete text is the value, including anything behind the first token.
        value = rt::Variant(text);
        break;
    default:
        rt::raise(12334, source, QStringLiteral("Unknown datatype ") + QString::number(type) + QStringLiteral(" for variable ") + name);
    }
    return true;
}

// ---- Collections and arrays --------------------------------------------------------------------------

bool ItemExists(const rt::Variant& container, const rt::Variant& key)
{
    try {
        const rt::ObjectPtr obj = container.toObject();
        // A value that holds no object contains nothing, so there is no need to try the access.
        if (!obj)
            return false;
        // A lenient keyed list answers Empty for a missing key instead of failing: ask it directly.
        if (auto coll = std::dynamic_pointer_cast<rt::Collection>(obj)) {
            if (key.isString()) {
                if (!coll->Exists(key.toString()))
                    return false;
            } else {
                // Any key that is not a string is taken as an index, valid from 1 to Count.
                const int index = key.toLong();
                if (index < 1 || index > coll->Count())
                    return false;
            }
        }
        const rt::Variant item = obj->item(key);
        // An entry that is an unset object reference counts as missing.
        return !(item.isObject() && item.isNothing());
    } catch (const rt::RuntimeError& e) {
        // These two errors still count as "exists": the access failed in its form, not for want of
        // the entry. Any other runtime error number answers false.
        return e.number() == rt::errNoSuchMember || e.number() == rt::errWrongArguments;
    }
}

void SplitToArray(const QString& text, const QString& separator, QVector<QString>& items, int& count)
{
    // The array keeps the size the caller gave it. Pieces go into indexes 1 and up, and element 0
    // is never written.
    const int ubound = int(items.size()) - 1;
    const QString sep = separator.left(1);
    qsizetype start = 0;
    for (int i = 1;; ++i) {
        // The array is full. count is then its size, one more than the last index, which differs
        // from the normal result: "a,b,c" into 3 elements fills 1 and 2 and sets count to 3,
        // although the third piece is not stored.
        if (i > ubound) {
            count = ubound + 1;
            return;
        }
        const qsizetype at = sep.isEmpty() ? -1 : text.indexOf(sep, start, Qt::CaseInsensitive);
        if (at < 0) {
            items[i] = Unquote(text.mid(start));
            count = i;
            return;
        }
        items[i] = Unquote(text.mid(start, at - start));
        // Advancing by 1 is right because only the first character of the separator is searched
        // for.
        start = at + 1;
    }
}

rt::CollectionPtr SplitToCollection(const QString& text, const QString& separator, const QString& quote)
{
    // Leaves the choice of quotes to the Contacts rules, under which pieces are unquoted with the
    // caller's quote character.
    return SplitToCollection(text, separator, quote, Flavour::Contacts);
}

rt::CollectionPtr SplitToCollection(const QString& text, const QString& separator, const QString& quote, Flavour flavour)
{
    auto coll = rt::Collection::create();
    // Without a quote character a separator always splits, even between double quotes; the pieces
    // are still freed of surrounding double quotes afterwards.
    if (quote.isEmpty()) {
        for (const QString& piece : splitNoCase(text, separator.left(1)))
            coll->Add(Unquote(piece));
        return coll;
    }
    const auto unquote = [&](const QString& piece) {
        // For the other flavours the quote argument only protects separators; what is removed from
        // the pieces is a pair of double quotes.
        return flavour == Flavour::Contacts ? Unquote(piece, quote) : Unquote(piece);
    };
    // A null character stands for "no separator"; the loop checks for it, so the text stays in one
    // piece.
    const QChar sep = separator.isEmpty() ? QChar() : separator.front();
    const QChar q = quote.front();
    bool inside = false;
    QString piece;
    for (const QChar c : text) {
        // The quote stays part of the piece and is removed by unquote later. A doubled quote
        // switches twice and leaves the state as it was. With a comma and double quotes, a,"b,c"
        // gives the two items a and b,c.
        if (c == q)
            inside = !inside;
        if (!inside && !sep.isNull() && c == sep) {
            coll->Add(unquote(piece));
            piece.clear();
            continue;
        }
        piece += c;
    }
    // The last piece has no separator behind it and is added here, so even an empty text gives a
    // collection with one item.
    coll->Add(unquote(piece));
    return coll;
}

void InsertFirst(rt::Collection& collection, const rt::Variant& item)
{
    // Adding before position 1 needs an item at that position, which an empty collection does not
    // have.
    if (collection.Count() == 0)
        collection.Add(item);
    else
        collection.Add(item, QString(), rt::Variant(1));
}

rt::CollectionPtr RecordToCollection(const QStringList& names, const QVector<rt::Variant>& values)
{
    auto coll = rt::Collection::create();
    // Values are stored under the name at the same index. The shorter list sets the number of
    // entries, so surplus names or values are dropped.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        coll->Add(values[i], names[i]);
    return coll;
}

rt::CollectionPtr JoinCollections(const rt::CollectionPtr& first, const rt::CollectionPtr& second)
{
    auto coll = rt::Collection::create();
    // A null collection is treated like an empty one. Only the values are carried over; the keys
    // of the originals are not.
    for (const auto& part : {first, second})
        if (part)
            for (const rt::Variant& v : *part)
                coll->Add(v);
    return coll;
}

rt::CollectionPtr ArrayToCollection(const QVector<rt::Variant>& items)
{
    auto coll = rt::Collection::create();
    for (const rt::Variant& v : items)
        coll->Add(v);
    return coll;
}

rt::CollectionPtr ArrayToKeyedCollection(const QVector<rt::Variant>& items)
{
    auto coll = rt::Collection::create();
    for (const rt::Variant& v : items) {
        if (!(v.isString() || v.isNumber() || v.isBool() || v.isDate()))
            continue;  // cannot serve as a key
        const QString key = v.toString();
        // The text of a value is its key. An empty text is skipped, and of several values with the
        // same key the first one stays.
        if (key.isEmpty() || coll->Exists(key))
            continue;
        coll->Add(v, key);
    }
    return coll;
}

void ReplaceItem(rt::Collection& collection, int position, const rt::Variant& item)
{
    // Replacing means removing and inserting again at the same place, without a key. The count is
    // read after the removal: with nothing left there is no neighbour to refer to. Position 1 goes
    // before the new first item, and any other goes after its predecessor, so replacing item 3
    // adds after item 2.
    collection.Remove(rt::Variant(position));
    if (collection.Count() == 0)
        collection.Add(item);
    else if (position == 1)
        collection.Add(item, QString(), rt::Variant(1));
    else
        collection.Add(item, QString(), rt::Variant(), rt::Variant(position - 1));
}

rt::Variant ArrayToVariant(const QVector<rt::Variant>& items) { return rt::Variant::array(0, items); }

// n is the last index and not the size: 3 gives four elements, 0 to 3. A negative n gives an array
// without elements.
rt::Variant NewArray(int n) { return rt::Variant::array(0, QVector<rt::Variant>(n < 0 ? 0 : n + 1)); }

// ---- File names --------------------------------------------------------------------------------------

QString RemoveExtension(const QString& path)
{
    // Going backwards, a separator met before a dot means that the last part has no extension, so
    // dots in folder names are left alone: "/a.b/c" stays whole, and "/x/f.tar.gz" loses only
    // ".gz".
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path[i]))
            return path;
        if (path[i] == QLatin1Char('.'))
            return path.left(i);
    }
    return path;
}

QString GetExtension(const QString& path)
{
    // The extension comes without its dot. A name without a dot and a name that ends with one both
    // give an empty text.
    const QString last = path.mid(lastSeparator(path) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

QString GetBaseName(const QString& path)
{
    const QString last = path.mid(lastSeparator(path) + 1);
    // Only the last dot counts, so "C:\dir\a.b.txt" gives "a.b".
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? last : last.left(dot);
}

// The separator at the end is kept, so a file name can be added directly. A bare file name gives
// an empty text.
QString GetDirectory(const QString& path) { return path.left(lastSeparator(path) + 1); }

QString ExpandFileNames(const QString& text)
{
    // Texts of up to five characters are answered with a null string, whether or not they hold a
    // NUL.
    if (text.size() <= 5)
        return QString();
    const QChar nul(0);
    if (!text.contains(nul))
        return text;
    // A multiple selection arrives as the folder followed by the names, divided by NUL characters:
    // "/d", "a", "b" becomes "/d/a;/d/b". A text without a NUL is a single path and was returned
    // above.
    const QStringList parts = text.split(nul);
    QString folder = parts.first();
    if (!folder.isEmpty() && !isPathSeparator(folder.back()))
        folder += QLatin1Char('/');
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts[i].isEmpty())  // the list ends with NULs
            paths << folder + parts[i];
    return paths.join(QLatin1Char(';'));
}

int SetFileDates(const QString& path, const rt::Variant& created, const rt::Variant& accessed,
                 const rt::Variant& written, bool isLocal)
{
    // Answers 0 on success and -1 for a missing file, a folder, a value that cannot be read as a
    // date, or a refusal by the system; runtime errors do not leave this function.
    try {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return -1;
        auto toTimespec = [isLocal](const rt::Variant& v) {
            int y, mo, d, h, mi, s;
            rt::DateParts(v.toDate(), y, mo, d, h, mi, s);
            std::tm parts{};
            parts.tm_year = y - 1900;
            parts.tm_mon = mo - 1;
            parts.tm_mday = d;
            parts.tm_hour = h;
            parts.tm_min = mi;
            parts.tm_sec = s;
            // Lets mktime work out for itself whether daylight saving applied on that date.
            parts.tm_isdst = -1;
            timespec ts{};
            // isLocal decides how the clock values are read: as local time or as UTC.
            ts.tv_sec = isLocal ? std::mktime(&parts) : timegm(&parts);
            ts.tv_nsec = 0;
            return ts;
        };
        (void)created;  // the file system keeps no settable creation time
        // utimensat expects the access time first and the modification time second.
        const timespec times[2] = {toTimespec(accessed), toTimespec(written)};
        const QByteArray native = QFile::encodeName(path);
        return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0 ? 0 : -1;
    } catch (const rt::RuntimeError&) {
        return -1;
    }
}

// ---- Settings ----------------------------------------------------------------------------------------

namespace {

// The program folder's settings file of an application: the defaults, read and never written.
QString iniPath(const QString& application) { return g_programFolder + QLatin1Char('/') + application + QStringLiteral(".INI"); }

// The user's own settings file of an application, in the user's data folder: what the user chose.
QString userIniPath(const QString& application)
{
    // An empty path means that the user's data folder is unknown; findIniValue and WriteIni both
    // test for it.
    const QString data = UserDataFolder();
    return data.isEmpty() ? QString() : data + QLatin1Char('/') + application + QStringLiteral(".INI");
}

QStringList readIniLines(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads like an empty one, so callers go on to the default or
    // build a new file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString content = QString::fromUtf8(f.readAll());
    // The pair has to be replaced first; otherwise its "\r" would become a second line break and
    // add an empty line.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = content.split(QLatin1Char('\n'));
    // A line break at the end leaves one empty piece. It is dropped because WriteIni adds the
    // final line break again, and the file would otherwise grow with every save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[name]" line, or a null string when the line is no section header.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

// The key of a "key=value" line (trimmed), or a null string.
QString keyOf(const QString& line, QString* value = nullptr)
{
    const QString t = line.trimmed();
    // Lines that start with ";" are comments and have no key, nor does a line whose "=" comes
    // first.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return QString();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return QString();
    // Everything after the first "=" belongs to the value, so "a=b=c" has the key "a" and the
    // value "b=c".
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return t.left(eq).trimmed();
}

// A stored value as it is read: without matching quotes, "$AppPath" standing for the program folder
// and "$UserData" for the user's data folder.
QString iniValue(QString value)
{
    // Only one pair of equal quotes is removed, single or double; a quote on one side alone stays.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (value.contains(QStringLiteral("$UserData"), Qt::CaseInsensitive))
        value = ReplaceAll(value, QStringLiteral("$UserData"), UserDataFolder());
    return ReplaceAll(value, QStringLiteral("$AppPath"), g_programFolder);
}

// The stored value of key in the section of one settings file; false when the file lacks it.
bool findIniValue(const QString& path, const QString& wanted, const QString& key, QString& found)
{
    // The empty key is turned away because keyOf answers comments and blank lines with a null
    // string, which would compare equal to it.
    if (path.isEmpty() || key.trimmed().isEmpty())
        return false;
    const QStringList lines = readIniLines(path);
    bool inSection = false;
    for (const QString& line : lines) {
        const QString header = sectionOf(line);
        // A null string means "no header", which is why isNull is asked here. Each header sets the
        // state anew, so a section that occurs twice is searched in both places, and the first
        // matching key wins.
        if (!header.isNull()) {
            inSection = header.compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        if (keyOf(line, &value).compare(key.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        found = iniValue(value);
        return true;
    }
    return false;
}

}  // namespace

QString IniFile() { return iniPath(g_applicationName); }

QString UserIniFile() { return userIniPath(g_applicationName); }

QString IniFileHolding(const QString& key, const QString& section)
{
    // A blank section means the one named after the application.
    const QString wanted = trimBlanks(section).isEmpty() ? g_applicationName : section;
    QString value;
    const QString own = userIniPath(g_applicationName);
    // When the user's file lacks the key, the answer is the program folder's file, without a check
    // that the key is in there.
    return findIniValue(own, wanted, key, value) ? own : iniPath(g_applicationName);
}

QString ReadIni(const QString& key, const QString& section)
{
    // The user's own choice first, then the program folder's default.
    const QString wanted = trimBlanks(section).isEmpty() ? g_applicationName : section;
    QString value;
    // A key stored with an empty value counts as found, so an empty entry in the user's file hides
    // the default.
    if (findIniValue(userIniPath(g_applicationName), wanted, key, value) ||
        findIniValue(iniPath(g_applicationName), wanted, key, value))
        return value;
    return QString();
}

void WriteIni(const QString& key, const QString& value, const QString& application)
{
    const QString k = key.trimmed();
    // The application names both the file and the section inside it; a blank one means the
    // module's own.
    const QString app = trimBlanks(application).isEmpty() ? g_applicationName : application.trimmed();
    // Without a program folder and application name there is no settings file to write (the path
    // would otherwise fall back to the root folder).
    if (k.isEmpty() || g_programFolder.isEmpty() || app.isEmpty())
        return;
    // A line break in a value would start new keys: keep the value on its line.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = k + QLatin1Char('=') + v;

    // The user's choice goes into the user's own file; the program folder's file stays as shipped. A
    // value the user's file lacks and the default already gives costs no write.
    const QString path = userIniPath(app);
    if (path.isEmpty())
        return;
    // findIniValue leaves current alone when it fails, so the comparison is made only with a
    // default that was really found, in its expanded form.
    QString current;
    if (!findIniValue(path, app, k, current) && findIniValue(iniPath(app), app, k, current) && current == v)
        return;
    if (!MakePrivateFolder(QFileInfo(path).absolutePath()))
        return;
    QStringList lines = readIniLines(path);
    // lastInSection is the last line of the section that is not blank. A new key goes right behind
    // it, ahead of the blank lines that set off the next section.
    qsizetype sectionAt = -1, lastInSection = -1, keyAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString section = sectionOf(lines[i]);
        if (!section.isNull()) {
            // The next header ends the search, so only the first section of this name is edited.
            if (inSection)
                break;
            inSection = section.compare(app, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionAt = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
        if (keyOf(lines[i]).compare(k, Qt::CaseInsensitive) == 0) {
            keyAt = i;
            break;
        }
    }
    if (keyAt >= 0) {
        // A value the file already holds, in whatever form it is read, leaves the file as it is: the
        // program folder's "$AppPath" stays, and an unchanged setting costs no write.
        QString stored;
        keyOf(lines[keyAt], &stored);
        // Compared after quotes and placeholders have been resolved, because that is the form in
        // which callers know the value.
        if (iniValue(stored) == v)
            return;
        lines[keyAt] = entry;
    } else if (sectionAt >= 0) {
        lines.insert(lastInSection + 1, entry);
    } else {
        // Sets the new section off with a blank line, unless the file is empty or already ends
        // with one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + app + QLatin1Char(']') << entry;
    }

    // QSaveFile writes to a temporary file and puts it in place on commit, so a write that fails
    // leaves the existing settings as they were.
    QSaveFile f(path);
    const bool created = !QFileInfo::exists(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // A new settings file is the user's own (it may come to hold a password); an existing one keeps
    // the access it has.
    if (created)
        f.setPermissions(NewFileMode(QFileInfo(path).absolutePath()) == 0660
                             ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                             : QFile::ReadOwner | QFile::WriteOwner);
    f.write(lines.join(QLatin1String("\r\n")).toUtf8() + "\r\n");
    f.commit();
}

// ---- Environment -------------------------------------------------------------------------------------

// ---- Text files --------------------------------------------------------------------------------------

QString EnsureSuffix(const QString& text, const QString& suffix)
{
    // The comparison ignores case, so "LIST.TXT" with the suffix ".txt" is not extended.
    if (suffix.isEmpty() || text.endsWith(suffix, Qt::CaseInsensitive))
        return text;
    return text + suffix;
}

QByteArray Utf16FileBytes(const QString& text)
{
    // The byte order mark for little-endian UTF-16. The length is given because the bytes are
    // meant as an array and not as text.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Low byte first, to agree with the mark: "A" becomes 41 00 in hexadecimal. A character
        // outside the basic plane is written as its two surrogate units.
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

int CreateFileForWriting(const QString& path)
{
    // Returns an open descriptor to an emptied file, which the caller has to close. The mode 0600
    // applies only when the file is newly created; an existing one keeps its permissions.
    const QByteArray native = QFile::encodeName(path);
    // Never through a link: a planted link must not redirect the write.
    const int fd = native.isEmpty() ? -1 : ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Saved at once, since later calls may change errno.
    const int err = errno;
    const QString source = QStringLiteral("Proc::CreateFileForWriting");
    // With an empty path open was never called and errno says nothing, so the path is tested as
    // well. A symbolic link at the end of the path matches neither group and is raised as error 75
    // below.
    if (err == ENOENT || err == ENOTDIR || native.isEmpty())
        rt::raise(76, source, QStringLiteral("Path not found"));
    if (err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY)
        rt::raise(70, source, QStringLiteral("Permission denied"));
    rt::raise(75, source, QStringLiteral("Path/File access error"));
}

void WriteTextFile(const QString& path, const QString& text)
{
    const int fd = CreateFileForWriting(path);
    const QByteArray bytes = Utf16FileBytes(text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from what is done. An
        // interruption by a signal is simply tried again.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            // The descriptor is closed before raising, because nothing after this point would
            // release it.
            rt::raise(75, QStringLiteral("Proc::WriteTextFile"), QStringLiteral("Path/File access error"));
        }
        done += n;
    }
    ::close(fd);
}

// ---- Work folder and references ------------------------------------------------------------------------

QString UserWorkFolder(QString* tried)
{
    // TEMP goes before TMP, and Qt's temporary folder is the last choice. Only the last level is
    // created below, so the base folder has to exist.
    QString base = GetEnvVar(QStringLiteral("TEMP"));
    if (base.isEmpty())
        base = GetEnvVar(QStringLiteral("TMP"));
    if (base.isEmpty())
        base = QDir::tempPath();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString folder = base + QStringLiteral("/orvo-") + QString::number(::geteuid());
    // Filled in before any check, so a caller that gets a null string can still name the folder in
    // its message.
    if (tried)
        *tried = folder;
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry of that name is no failure yet; the test below decides whether it can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A folder in a shared temporary area must be this user's own, and no link to elsewhere.
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link, so a link fails the folder test
    // even when its target would pass.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QString();
    // An existing folder may have been made with wider access; the rights of group and others are
    // taken away again.
    if ((st.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    return folder;
}

QString CanonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder gives a null
    // string.
    if (canonical.isEmpty())
        return QString();
    // The slash at the end makes the result usable as a prefix: "/a/b/" does not match "/a/bc/x",
    // which "/a/b" would.
    return canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

bool IsInsideFolder(const QString& canonicalFile, const QString& folder)
{
    // canonicalFile has to be resolved by the caller already, since only the folder is resolved
    // here. A folder is not inside itself, and a missing folder contains nothing.
    const QString root = CanonicalFolder(folder);
    return !root.isEmpty() && !canonicalFile.isEmpty() && canonicalFile.startsWith(root);
}

// ---- Lookups -----------------------------------------------------------------------------------------

QString LookupSql(const QString& field, const QString& table, const QString& condition)
{
    // The parts go into the statement as they stand, so text values have to be quoted by the
    // caller. A blank condition, the marker included, leaves out the where clause and selects from
    // the whole table.
    QString sql = QStringLiteral("Select ") + field + QStringLiteral(" from ") + table;
    if (!IsBlank(rt::Variant(condition), Flavour::Contacts))
        sql += QStringLiteral(" where ") + condition;
    return sql;
}

rt::Variant LookupValue(const std::function<rt::Variant(const QString& sql)>& readFirst, const QString& field,
                        const QString& table, const QString& condition)
{
    // The database access comes in as a function, and its answer is passed on unchanged, including
    // whatever it gives for "no record".
    return readFirst(LookupSql(field, table, condition));
}

// ---- File copy with progress -------------------------------------------------------------------------

namespace {

constexpr qint64 kCopyBlock = 10000;
constexpr qint64 kCopyShortBlock = 1000;

[[noreturn]] void raiseCopyFailure(const QString& path, const QString& what)
{
    rt::raise(75, QStringLiteral("Proc::CopyFileWithProgress"),
              QStringLiteral("Path/File access error: ") + what + QLatin1Char(' ') + path);
}

}  // namespace

void CopyFileWithProgress(const QString& source, const QString& target, const CopyProgress& progress)
{
    QFile in(source);
    // Raised before the target is touched, and with its own error number, so callers can tell a
    // missing source from an access failure.
    if (!in.exists())
        rt::raise(rt::errFileNotFound, QStringLiteral("Proc::CopyFileWithProgress"),
                  QStringLiteral("File not found: ") + source);
    if (!in.open(QIODevice::ReadOnly))
        raiseCopyFailure(source, QStringLiteral("cannot read"));
    // The old target stays until the new copy is complete.
    QSaveFile out(target);
    // Without this, QSaveFile could write straight into the target when no temporary file can be
    // made beside it, and a broken copy would then damage the old file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        raiseCopyFailure(target, QStringLiteral("cannot write"));
    const qint64 total = in.size();
    qint64 copied = 0;
    try {
        for (;;) {
            const QByteArray block = in.read(kCopyBlock);
            // read gives an empty block both at the end and on a failure; only error() tells the
            // two apart.
            if (block.isEmpty()) {
                if (in.error() != QFileDevice::NoError)
                    raiseCopyFailure(source, QStringLiteral("cannot read"));
                break;
            }
            if (out.write(block) != block.size())
                raiseCopyFailure(target, QStringLiteral("cannot write"));
            copied += block.size();
            // A short block is taken as the last one and ends the copy without a progress call.
            // 20500 bytes report 10000 and 20000 only, while 25500 bytes report 10000, 20000 and
            // 25500 and then stop at an empty block. Progress therefore need not reach the total.
            if (block.size() < kCopyShortBlock)
                break;
            if (progress)
                progress(copied, total);
        }
        if (!out.commit())
            raiseCopyFailure(target, QStringLiteral("cannot write"));
    } catch (...) {
        out.cancelWriting();  // the temporary file goes; the old target is untouched
        throw;
    }
}

QString GetEnvVar(const QString& name)
{
    // No environment variable can have "=" in its name, and an empty name cannot be set; both
    // answer a null string, as an unset variable does.
    if (name.isEmpty() || name.contains(QLatin1Char('=')))
        return QString();
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString GetLoginName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit, hence the fixed size as a fallback. The strings
    // in entry point into this buffer, so the name is converted before the buffer goes away.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even when there is no such account, so found has to be tested too. The
    // environment is asked only after that.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("LOGNAME") : name;
}

int GetPlatformId() { return 2; }

// True for odd platform ids. With the fixed id 2 the remainder is 0 and the answer is false.
bool IsWin9x() { return GetPlatformId() % 2 == 1; }

// ---- Log ---------------------------------------------------------------------------------------------

QString StateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG rules for base folders ask, and the usual place
    // below the home folder is taken.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = HomeFolder() + QStringLiteral("/.local/state");
    return base;
}

namespace {

QString logName()
{
    if (!g_applicationName.trimmed().isEmpty())
        return g_applicationName.trimmed();
    // Without an application name the log is named after the running program, found through the
    // kernel's link to its file.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString name = QFileInfo(exe).completeBaseName();
    return name.isEmpty() ? QStringLiteral("Clientbook") : name;
}

}  // namespace

namespace {

// The injected failure of a step of MakeOwnCopy (an errno value), 0 for none.
int injectedFault(const QString& step) { return rt::CopyFault::At(step); }

QString causeOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool makeFolder(const QString& folder, QString* why)
{
    const QByteArray native = QFile::encodeName(folder);
    if (!native.startsWith('/')) {
        if (why)
            *why = QStringLiteral("the folder \"") + folder + QStringLiteral("\" is no full path");
        return false;
    }
    QByteArray partial;
    // Creates the path level by level from the root, so missing parents are made too, each for the
    // user alone. Levels that exist already keep their permissions.
    for (const QByteArray& piece : native.split('/')) {
        if (piece.isEmpty())
            continue;
        partial += '/' + piece;
        const int injected = injectedFault(QStringLiteral("folder"));
        if (injected != 0 || (::mkdir(partial.constData(), 0700) != 0 && errno != EEXIST)) {
            // An injected error takes the place of the real one; otherwise errno is read before
            // another call can change it.
            const int error = injected != 0 ? injected : errno;
            if (why) {
                // A file where a folder should be is told as such, naming it.
                QByteArray above = partial;
                struct stat st {};
                // Goes back up to find the level that is no folder. With a file at "/a/f", making
                // "/a/f" passes as existing, "/a/f/b" fails with ENOTDIR, and the first step
                // upwards finds the file and names it.
                while (error == ENOTDIR && above.lastIndexOf('/') > 0) {
                    above.truncate(above.lastIndexOf('/'));
                    if (::stat(above.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                        *why = QFile::decodeName(above) + QStringLiteral(" is a file, not a folder");
                        return false;
                    }
                }
                *why = QStringLiteral("cannot make the folder ") + QFile::decodeName(partial) + QStringLiteral(": ") +
                       causeOf(error);
            }
            return false;
        }
    }
    struct stat st {};
    // The last level may exist as something else, since EEXIST was let through above. lstat does
    // not follow links, so a link in the last place is refused even when it leads to a folder.
    if (::lstat(partial.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (why)
        *why = QFile::decodeName(partial) + QStringLiteral(" is a file, not a folder");
    return false;
}

}  // namespace

bool MakePrivateFolder(const QString& folder) { return makeFolder(folder, nullptr); }

bool MakeOwnCopy(const QString& source, const QString& copy, QString* why)
{
    QString ignored;
    // Lets the code below set a reason without asking each time whether the caller wants one.
    QString& reason = why ? *why : ignored;
    const QFileInfo target(copy);
    // A copy that is already there is left untouched and counts as success; it is not compared
    // with the source.
    if (target.exists())
        return true;
    if (!QFileInfo(source).isFile()) {
        reason = source + QStringLiteral(" is missing");
        return false;
    }
    if (!makeFolder(target.absolutePath(), &reason))
        return false;
    // The partial file is made in the target's own folder, because link() works only within one
    // file system.
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial-XXXXXX"));
    QFile from(source);
    // An injected fault is tested first, so the real open is not even tried in that case. The same
    // pattern is used for reading.
    if (const int injected = injectedFault(QStringLiteral("create")); injected != 0 || !partial.open()) {
        reason = QStringLiteral("cannot write in ") + target.absolutePath() + QStringLiteral(": ") +
                 (injected != 0 ? causeOf(injected) : partial.errorString());
        return false;
    }
    if (const int injected = injectedFault(QStringLiteral("read")); injected != 0 || !from.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot read ") + source + QStringLiteral(": ") +
                 (injected != 0 ? causeOf(injected) : from.errorString());
        return false;
    }
    // The partial file goes with the object on every failure below: no half copy is left to open.
    auto writeFailed = [&](int error) {
        reason = QStringLiteral("cannot write ") + copy + QStringLiteral(": ") + causeOf(error);
        return false;
    };
    while (!from.atEnd()) {
        const QByteArray piece = from.read(1 << 20);
        // The loop is entered only before the end of the file, so an empty piece means a read
        // error.
        if (piece.isEmpty()) {
            reason = QStringLiteral("cannot read ") + source + QStringLiteral(": ") + from.errorString();
            return false;
        }
        if (const int injected = injectedFault(QStringLiteral("write")); injected != 0)
            return writeFailed(injected);
        // Cleared so that a value found after the call comes from this write. When Qt reports a
        // failure without setting errno, EIO stands in for it.
        errno = 0;
        if (partial.write(piece) != piece.size())
            return writeFailed(errno != 0 ? errno : EIO);
    }
    errno = 0;
    // flush empties Qt's buffer and fsync brings the data to the disk, so the copy does not get
    // its final name before its content is stored.
    if (!partial.flush() || ::fsync(partial.handle()) != 0)
        return writeFailed(errno != 0 ? errno : EIO);
    partial.setPermissions(NewFileMode(target.absolutePath()) == 0660
                               ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                               : QFile::ReadOwner | QFile::WriteOwner);
    // link() rather than rename(): a copy made meanwhile by another start is kept, never replaced.
    if (::link(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(copy).constData()) != 0) {
        // Saved before the exists test, which may overwrite errno.
        const int error = errno;
        if (QFileInfo::exists(copy))
            return true;
        return writeFailed(error);
    }
    // The content now has two names. The temporary one is removed along with the QTemporaryFile
    // object, and the copy remains.
    return true;
}

int NewFileMode(const QString& folder)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Group access is given only where the folder itself is writable for its group but not for
    // everyone. In any other case, including a folder that cannot be examined, the mode is for the
    // owner alone.
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWGRP) && !(st.st_mode & S_IWOTH))
        return 0660;
    return 0600;
}

bool MakeFilePrivate(const QString& path)
{
    const QFileInfo info(path);
    // Follows the same rule as new files, so in a folder shared by a group the group keeps read
    // and write access. Execute rights are removed either way.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(NewFileMode(info.absolutePath()))) == 0;
}

QString defaultLogPath()
{
    // The name is used twice, for the folder and for the file: "Desk" gives "Desk/DeskLog.txt"
    // below the state folder.
    const QString name = logName();
    return StateFolder() + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral("Log.txt");
}

void WriteLog(const QString& text)
{
    try {
        // The path is looked for in the module first and then in the environment. Each library has
        // its own g_logPath, so the variable is what brings them all to the same file.
        if (trimBlanks(g_logPath).isEmpty())
            g_logPath = qEnvironmentVariable("LogFileXX");
        if (trimBlanks(g_logPath).isEmpty()) {
            // The first library of the process to log starts a fresh file and publishes it.
            const QString path = defaultLogPath();
            if (!MakePrivateFolder(QFileInfo(path).path()))
                return;
            const QByteArray native = QFile::encodeName(path);
            ::unlink(native.constData());
            // With O_EXCL the file has to be a new one: if something appears under the name after
            // the unlink, open fails and nothing is logged.
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            ::close(fd);
            // Set only after the file could be created, so a failed attempt is repeated at the
            // next call.
            g_logPath = path;
            qputenv("LogFileXX", native);
        }

        int y, mo, d, h, mi, s;
        rt::DateParts(rt::HostServices::clock().now(), y, mo, d, h, mi, s);
        const QByteArray line = (twoDigits(h) + QLatin1Char(':') + twoDigits(mi) + QLatin1Char(':') + twoDigits(s) +
                                 QLatin1Char(' ') + text + QStringLiteral("\r\n"))
                                    .toUtf8();
        const QByteArray native = QFile::encodeName(g_logPath);
        // The file is opened in append mode and closed again for each line, so lines from several
        // libraries follow one another without a shared descriptor.
        const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const char* p = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            // Any error other than an interruption drops the rest of the line; the descriptor is
            // still closed below.
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::close(fd);
    } catch (...) {
        // Logging never fails towards its caller.
    }
}

// ---- Desktop opening ---------------------------------------------------------------------------------

bool IsExecutableFile(const QString& path)
{
    // The extension is checked even when the file does not exist, and the permission bits only
    // after that. The entries have to be in lower case, because the extension is lowered before
    // the lookup.
    static const QSet<QString> programExtensions = {
        QStringLiteral("exe"),     QStringLiteral("com"),     QStringLiteral("bat"),     QStringLiteral("cmd"),
        QStringLiteral("sh"),      QStringLiteral("bash"),    QStringLiteral("csh"),     QStringLiteral("ksh"),
        QStringLiteral("zsh"),     QStringLiteral("fish"),    QStringLiteral("desktop"), QStringLiteral("py"),
        QStringLiteral("pyw"),     QStringLiteral("pyc"),     QStringLiteral("pl"),      QStringLiteral("rb"),
        QStringLiteral("php"),     QStringLiteral("js"),      QStringLiteral("jse"),     QStringLiteral("mjs"),
        QStringLiteral("vbs"),     QStringLiteral("vbe"),     QStringLiteral("wsf"),     QStringLiteral("wsh"),
        QStringLiteral("ps1"),     QStringLiteral("psm1"),    QStringLiteral("msi"),     QStringLiteral("msp"),
        QStringLiteral("scr"),     QStringLiteral("pif"),     QStringLiteral("cpl"),     QStringLiteral("hta"),
        QStringLiteral("jar"),     QStringLiteral("appimage"), QStringLiteral("run"),    QStringLiteral("bin"),
        QStringLiteral("so"),      QStringLiteral("dll"),     QStringLiteral("lnk"),     QStringLiteral("reg"),
        QStringLiteral("command"), QStringLiteral("deb"),     QStringLiteral("rpm"),     QStringLiteral("flatpakref"),
        QStringLiteral("elf"),     QStringLiteral("out"),     QStringLiteral("tcl"),     QStringLiteral("lua"),
    };
    if (programExtensions.contains(GetExtension(path).toLower()))
        return true;
    const QFileInfo info(path);
    // Folders are left out because their execute bits mean the right to enter them. A missing file
    // with an unlisted extension is not a program.
    return info.exists() && !info.isDir() &&
           (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

namespace {

void refuseExecutable(const QString& path, const char* source)
{
    // Returns normally only when the file may be opened, so callers place it ahead of the opening.
    if (IsExecutableFile(path))
        rt::raise(errExecutableRefused, QString::fromLatin1(source),
                  QStringLiteral("File ") + path + QStringLiteral(" is a program and is not opened."));
}

}  // namespace

namespace {

// Tells the user which file or page the desktop could not open, and why.
void tellNotOpened(const QString& pathOrUrl, rt::DesktopOpenOutcome outcome)
{
    const QUrl url(pathOrUrl);
    // Anything that begins with "/" or is a file URL is described as a file; a page needs some
    // other scheme.
    const bool page = !pathOrUrl.startsWith(QLatin1Char('/')) && !url.isLocalFile() && !url.scheme().isEmpty();
    QString prompt;
    if (page) {
        prompt = QStringLiteral("Web Page could not be opened: ") + pathOrUrl + QStringLiteral("\r\n") +
                 (outcome == rt::DesktopOpenOutcome::NoProgram ? QStringLiteral("No web browser is set up on this computer.")
                                                               : QStringLiteral("The web browser could not open it."));
    } else {
        const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : pathOrUrl);
        prompt = QStringLiteral("The file ") + info.fileName() +
                 (outcome == rt::DesktopOpenOutcome::NoProgram
                      ? QStringLiteral(" could not be opened: no program on this computer is set up to open it.")
                      : QStringLiteral(" could not be opened: the program set up to open it failed.")) +
                 QStringLiteral("\r\n") + QStringLiteral("It is in the folder ") + QDir::toNativeSeparators(info.absolutePath());
    }
    rt::MsgBox(prompt, rt::vbOKOnly | rt::vbExclamation, QString(), [](const QString& line) { WriteLog(line); });
}

// Starts opening on the desktop; `failed` runs when it did not open, told whether the caller still
// waits (the answer came before the return). Answers false when the failure was known before the return.
bool startOpening(const QString& target, std::function<void(rt::DesktopOpenOutcome, bool callerWaiting)> failed)
{
    // Marks the caller as waiting for as long as this function runs. The callback keeps the shared
    // flag and can therefore tell, even much later, whether anyone is still there to receive an
    // error.
    const rt::CallerWaiting waiting;
    // Shared, because the callback may run after this function has returned and its local
    // variables are gone.
    auto failedAtOnce = std::make_shared<bool>(false);
    rt::HostServices::desktopOpen().openLater(
        target, [waiting = waiting.flag(), failedAtOnce, failed = std::move(failed)](rt::DesktopOpenOutcome outcome) {
            if (outcome == rt::DesktopOpenOutcome::Opened)
                return;
            *failedAtOnce = *waiting;
            failed(outcome, *waiting);
        });
    // True also covers "not known yet": a failure that arrives later reaches only the failed
    // callback.
    return !*failedAtOnce;
}

}  // namespace

bool OpenOnDesktop(const QString& pathOrUrl)
{
    // The target is captured by value, since the answer may come after the caller's string is
    // gone. The user gets the message whether the failure is immediate or late.
    return startOpening(pathOrUrl, [pathOrUrl](rt::DesktopOpenOutcome outcome, bool) { tellNotOpened(pathOrUrl, outcome); });
}

int OpenDocument(const QString& path)
{
    const QFileInfo info(path);
    // The missing file is reported first, then a program is refused, and only then is anything
    // handed to the desktop.
    if (path.isEmpty() || !info.isFile())
        rt::raise(19344, QStringLiteral("Proc::OpenDocument"), QStringLiteral("File ") + path + QStringLiteral(" not found."));
    refuseExecutable(path, "Proc::OpenDocument");
    // The absolute path keeps the result independent of the working folder. ShellOk is also
    // returned while the desktop's answer is still open.
    return OpenOnDesktop(info.absoluteFilePath()) ? ShellOk : ShellNoAssociation;
}

int OpenWebPage(const QString& address)
{
    const QString source = QStringLiteral("Proc::OpenWebPage");
    const QString refused = QStringLiteral("Web Page could not be opened");
    // An address without a scheme ("www.example.com", "host:8080/page") is a web address, as a
    // browser would read it.
    QString text = address.trimmed();
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    // Tells a port from the rest of a real scheme. In "host:8080/page" the prefix pattern reads
    // "host" as a scheme, but the remainder "8080/page" is a number and a path, so it is a host
    // with a port.
    static const QRegularExpression portAndPath(QStringLiteral("^[0-9]+(/.*)?$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = schemePrefix.match(text);
    // An empty address gets no prefix, so it stays invalid and is refused below.
    if (!text.isEmpty() && (!m.hasMatch() || portAndPath.match(m.captured(1)).hasMatch()))
        text.prepend(QStringLiteral("http://"));

    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // http and https need a host, a file address needs an absolute path to something that is not a
    // program, and mailto only has to be valid. Any other scheme is refused.
    bool allowed = url.isValid();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        allowed = allowed && !url.host().isEmpty();
    else if (scheme == QLatin1String("file"))
        allowed = allowed && QFileInfo(url.toLocalFile()).isAbsolute() && !IsExecutableFile(url.toLocalFile());
    else if (scheme != QLatin1String("mailto"))
        allowed = false;
    if (!allowed)
        rt::raise(18789, source, refused);
    // A page that does not open is an error naming it: raised to the caller when the answer came at
    // once, reported when it comes later.
    const QString shown = url.toDisplayString();
    // The encoded form goes to the desktop, while the callback holds copies of the texts it needs
    // because it may run later. A missing browser has an error number of its own.
    startOpening(url.toString(QUrl::FullyEncoded), [source, refused, shown](rt::DesktopOpenOutcome outcome, bool callerWaiting) {
        if (outcome == rt::DesktopOpenOutcome::NoProgram)
            rt::raiseOrReportLate(callerWaiting, 18788, source, QStringLiteral("Could not find default Internet browser: ") + shown);
        else
            rt::raiseOrReportLate(callerWaiting, 18789, source, refused + QStringLiteral(": ") + shown);
    });
    // Failures travel as errors, so a normal return gives this one value, even if the page has not
    // been opened yet.
    return ShellOk;
}

int RunAssociatedProgram(const QString& path, int windowStyle)
{
    const QString source = QStringLiteral("Proc::RunAssociatedProgram");
    const QFileInfo info(path);
    // An existing program is refused before anything else; a path that is no file passes this step
    // and is raised just below with error 15000.
    if (info.isFile())
        refuseExecutable(path, "Proc::RunAssociatedProgram");
    const QString refused = QStringLiteral("No program associated with file ") + path;
    if (!info.isFile())
        rt::raise(15000, source, refused);
    // Raised when the desktop answered at once, reported when it answers later.
    startOpening(info.absoluteFilePath(), [source, refused](rt::DesktopOpenOutcome, bool callerWaiting) {
        rt::raiseOrReportLate(callerWaiting, 15000, source, refused);
    });
    // Means only that no failure was raised before the return; a later one is reported by the
    // callback.
    return ShellOk;
}

}  // namespace Proc
