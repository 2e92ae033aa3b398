#include "framework/core/KGUI_ErrorText.h"

#include "datalib/engine/QX_Lib.h"

#include <QRegularExpression>

namespace {

// The start of an enquiry ("get (", "put (", a filter "@(") or of an SQL statement (written in capitals,
// as the system writes them; "select" in a sentence is no statement).
qsizetype queryStart(const QString& text)
{
    static const QRegularExpression enquiry(QStringLiteral("\\b(get|put)\\s*\\(|@\\("), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sql(QStringLiteral(
        "\\b(SELECT\\b.*\\bFROM|INSERT\\s+INTO|UPDATE\\s+\\S+\\s+SET|DELETE\\s+(\\*\\s+)?FROM|CREATE\\s+(TEMPORARY\\s+)?(TABLE|VIEW|INDEX)|"
        "DROP\\s+(TABLE|VIEW|INDEX)|ALTER\\s+TABLE)\\b"));
    qsizetype start = -1;
    for (const QRegularExpression* re : {&enquiry, &sql}) {
        const QRegularExpressionMatch m = re->match(text);
        if (m.hasMatch() && (start < 0 || m.capturedStart() < start))
            start = m.capturedStart();
    }
    return start;
}

}  // namespace

bool KGUI_ErrorText::HoldsQueryText(const QString& text) { return queryStart(text) >= 0; }

QString KGUI_ErrorText::ForUser(int number, const QString& description)
{
    const qsizetype start = queryStart(description);
    if (start < 0)
        return description;
    // No rule of the data engine answers the enquiry, or none can within the user's filter (named).
    if (number == 15205) {
        const qsizetype within = description.lastIndexOf(QLatin1String(QX_Lib::WithinUsersFilter));
        if (within >= 0)
            return QStringLiteral("The data asked for cannot be reported within your filter ") +
                   description.mid(within + qsizetype(qstrlen(QX_Lib::WithinUsersFilter)));
        return QStringLiteral("The data asked for cannot be reported");
    }
    QString head = description.left(start).trimmed();
    // The words that led into the cut text: "... after", "... in '", "...:".
    static const QRegularExpression lead(QStringLiteral("(\\s*(['\"(:]|\\b(after|in|of|for|on|by|from)\\b))+\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    head.remove(lead);
    if (!head.isEmpty())
        return head;
    // "<enquiry> is not a Details enquiry": the words after the enquiry say what is wrong with it.
    const qsizetype close = description.lastIndexOf(QLatin1Char(')'));
    const QString tail = close >= start ? description.mid(close + 1).trimmed() : QString();
    static const QRegularExpression words(QStringLiteral("^[A-Za-z][A-Za-z ,'-]*$"));
    if (!tail.isEmpty() && words.match(tail).hasMatch())
        return QStringLiteral("The enquiry ") + tail;
    return QStringLiteral("The command could not be carried out");
}
