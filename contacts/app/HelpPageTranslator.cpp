/*
 * Splits HTML into tags and the text between them, replaces the texts the translation table knows
 * and writes the results as a parallel folder of pages. Translated() does this for the whole
 * folder of the requested page and returns the path of its copy; where there is no language, no
 * folder or no copy, it returns the path it was given, so the caller has a page to open either
 * way.
 */
#include "contacts/app/HelpPageTranslator.h"

#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Lib2.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace Clientbook {

namespace {

QString helpUnescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and replacing it first
    // would turn it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The language the texts are translated into; empty for the program's own.
QString helpLanguage()
{
    const QString language = QX_Lib2::TranslateLanguage().trimmed();
    // The name becomes a folder name: only a name the table could have as a column.
    if (language.isEmpty() || language.compare(QLatin1String("NativeLang"), Qt::CaseInsensitive) == 0 || !DB_Object::isSafeName(language))
        return QString();
    return language;
}

}  // namespace

QString HelpPageTranslator::TranslateHtml(const QString& html)
{
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    bool preformatted = false;
    while (i < html.size()) {
        if (html[i] == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            // A tag that is never closed takes in the rest of the page, which is copied unchanged
            // and ends the loop.
            const qsizetype stop = end < 0 ? html.size() : end + 1;
            const QString tag = html.mid(i, stop - i);
            if (tag.startsWith(QLatin1String("<pre"), Qt::CaseInsensitive))
                preformatted = true;
            else if (tag.startsWith(QLatin1String("</pre"), Qt::CaseInsensitive))
                preformatted = false;
            out += tag;
            i = stop;
            continue;
        }
        qsizetype next = html.indexOf(QLatin1Char('<'), i);
        if (next < 0)
            next = html.size();
        const QString run = html.mid(i, next - i);
        i = next;
        // Line breaks and repeated blanks are collapsed before the lookup, so a sentence wrapped
        // in the HTML source is looked up as a single line.
        const QString native = helpUnescaped(run.simplified());
        // Runs without a letter, digit or underscore, such as lone punctuation, are not looked up.
        if (preformatted || native.isEmpty() || !native.contains(QRegularExpression(QStringLiteral("\\w")))) {
            out += run;
            continue;
        }
        QString translated = native;
        rt::tryRun([&] { translated = QX_Lib2::TranslateString(native); });
        // The original run is written rather than the normalised text, so its entities and line
        // breaks survive.
        if (translated == native) {
            out += run;
            continue;
        }
        // Blanks around the run are kept: they separate it from the markup beside it.
        const qsizetype lead = run.size() - QString(run).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
        const qsizetype trail = run.size() - QString(run).remove(QRegularExpression(QStringLiteral("\\s+$"))).size();
        // For a run of a line break, two spaces, "Open" and one space, lead is 3 and trail is 1.
        // The translation is plain text and is escaped again, undoing what helpUnescaped did.
        out += run.left(lead) + translated.toHtmlEscaped() + run.right(trail);
    }
    return out;
}

QString HelpPageTranslator::Translated(const QString& page)
{
    const QString language = helpLanguage();
    if (page.isEmpty() || language.isEmpty())
        return page;
    const QFileInfo info(page);
    // One private folder per user and language; the pages are written anew each time (the table may
    // have changed since).
    const QString base = QDir::tempPath() + QStringLiteral("/Clientbook-help-") + QString::number(::getuid());
    const QString folder = base + QLatin1Char('/') + language + QLatin1Char('/') + info.dir().dirName();
    // The base folder is made first; mkpath would otherwise create it itself, with ordinary
    // permissions.
    if (!Proc::MakePrivateFolder(base) || !QDir().mkpath(folder))
        return page;
    bool written = false;
    for (const QFileInfo& source : info.dir().entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile in(source.absoluteFilePath());
        // A page that cannot be read is skipped, while a copy that cannot be opened for writing
        // abandons the translation altogether.
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(in.readAll());
        QFile out(folder + QLatin1Char('/') + source.fileName());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return page;
        out.write(TranslateHtml(html).toUtf8());
        // Becomes true only once the requested page itself has been copied; its neighbours alone
        // are not enough to return a path in the new folder.
        written = written || source.fileName() == info.fileName();
    }
    return written ? folder + QLatin1Char('/') + info.fileName() : page;
}

}  // namespace Clientbook
