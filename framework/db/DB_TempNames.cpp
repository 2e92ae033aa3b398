/*
 * Builds the names of a connection's temporary objects and recognises them again for clean-up. The
 * suffix from ConnectionSuffix goes into Name for each new object, and the same suffix must be
 * handed to LikeCondition and BelongsTo, or the objects are not found. Nothing is stored here
 * between calls.
 */
#include "framework/db/DB_TempNames.h"

#include "framework/db/DB_Dialect.h"

#include <QRandomGenerator>

namespace {

constexpr int kTokenLength = 6;
const QString kDigits36 = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Fills from the right, so short values get leading zeros and digits beyond width are lost: 53 at
// width 6 gives "00001H".
QString base36(quint64 value, int width)
{
    QString out(width, QLatin1Char('0'));
    for (int i = width - 1; i >= 0; --i) {
        out[i] = kDigits36[int(value % 36)];
        value /= 36;
    }
    return out;
}

}  // namespace

QString DB_TempNames::Name(const QString& prefix, const QString& suffix, long number)
{
    // Padding never cuts: 42 becomes "00042", while 100000 keeps its six digits.
    return prefix + suffix + QString::number(number).rightJustified(5, QLatin1Char('0'));
}

QString DB_TempNames::ConnectionSuffix(rt::DateValue openedAt, long sessionNumber)
{
    int y, m, d, h, n, s;
    rt::DateParts(openedAt, y, m, d, h, n, s);
    quint64 token = 0;
    if (sessionNumber > 0)
        token = quint64(sessionNumber);
    else
        token = QRandomGenerator::system()->generate64();
    // Six base-36 digits hold every session number a server gives (up to 2 176 782 335).
    static const quint64 kRange = 2176782336ULL;
    return QStringLiteral("_%1%2%3")
               .arg(h, 2, 10, QLatin1Char('0'))
               .arg(n, 2, 10, QLatin1Char('0'))
               .arg(s, 2, 10, QLatin1Char('0'))
           + base36(token % kRange, kTokenLength);
}

bool DB_TempNames::BelongsTo(const QString& name, const QString& suffix)
{
    for (const QString& prefix : {tablePrefix(), viewPrefix(), queryPrefix()}) {
        const QString head = prefix + suffix;
        // A name equal to the head has no counter; without this test the digit loop would not run
        // and would accept it.
        if (!name.startsWith(head, Qt::CaseInsensitive) || name.size() == head.size())
            continue;
        bool digits = true;
        // isDigit also accepts digits of other scripts, hence the ASCII bound.
        for (qsizetype i = head.size(); i < name.size(); ++i)
            digits = digits && name[i].isDigit() && name[i].unicode() < 128;
        if (digits)
            return true;
    }
    return false;
}

QString DB_TempNames::LikeCondition(const DB_Dialect& dialect, const QString& column, const QString& prefix,
                                    const QString& suffix)
{
    const bool clause = dialect.likeEscape == DB_Dialect::LikeEscape::EscapeClause;
    QString pattern;
    bool escaped = false;
    for (QChar ch : prefix + suffix) {
        if (ch == QLatin1Char('\'')) {
            pattern += QStringLiteral("''");
        } else if (dialect.likeSpecials.contains(ch) || (clause && ch == QLatin1Char('\\'))) {
            // With an escape clause "_" becomes "\_", otherwise "[_]"; a backslash needs escaping
            // only where it is the escape character.
            pattern += clause ? QStringLiteral("\\") + ch : QStringLiteral("[") + ch + QLatin1Char(']');
            escaped = true;
        } else {
            pattern += ch;
        }
    }
    QString condition = column + QStringLiteral(" LIKE '") + pattern + dialect.likeWildcard + QLatin1Char('\'');
    if (clause && escaped)
        condition += QStringLiteral(" ESCAPE '\\'");
    return condition;
}
