// The rich text of tips converted to HTML. Checks that the HTML holds no markup but the converter's
// own (text from the input never opens a tag). Inputs are cut at 16 KiB (tips are short).
#include "framework/views/KGUI_RtfToHtml.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// True when every "<" of html opens one of the converter's tags, and style values hold only the
// characters of the styles it writes.
bool onlyOwnMarkup(const QString& html)
{
    static const QString fixed[] = {
        QStringLiteral("<html>"), QStringLiteral("</html>"),
        QStringLiteral("<body style=\"font-family:Arial; font-size:9pt\">"), QStringLiteral("</body>"),
        QStringLiteral("<br>"), QStringLiteral("</span>"),
    };
    const QString span = QStringLiteral("<span style=\"");
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        bool known = false;
        for (const QString& tag : fixed)
            known = known || QStringView(html).mid(at).startsWith(tag);
        if (known)
            continue;
        if (!QStringView(html).mid(at).startsWith(span))
            return false;
        const qsizetype close = html.indexOf(QStringLiteral("\">"), at);
        if (close < 0)
            return false;
        for (qsizetype i = at + span.size(); i < close; ++i) {
            const QChar c = html[i];
            if (!(c.isLetterOrNumber() || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('-') ||
                  c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char(' ')))
                return false;
        }
    }
    return html.count(QLatin1Char('>')) == html.count(QLatin1Char('<'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    const QString rtf = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString html = KGUI_RtfToHtml::Convert(rtf);
    if (!onlyOwnMarkup(html)) {
        std::fprintf(stderr, "markup from the input: %s\n -> %s\n", qPrintable(rtf), qPrintable(html));
        std::abort();
    }
    return 0;
}
