/*
 * Turns RTF or plain text into one HTML page in a single pass over the characters. Control words
 * change the current State or write something themselves, and whatever is shown goes through
 * Writer with the format in force, so Writer alone decides when a span opens or closes. Braces
 * save and restore the State, which is how formats and hidden text end with their group. Text
 * without the RTF signature takes a shorter path through the same Writer, so escaping and blanks
 * come out alike.
 */
#include "framework/views/KGUI_RtfToHtml.h"
#include <QVector>

namespace {

// Characters 0x80 to 0x9F of the Windows Latin-1 code page (the rest is ISO Latin-1).
const char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Code 0x92, for instance, is entry 0x12 of the table and gives 0x2019, the right single quote.
// Codes outside 0x80 to 0x9F equal their Unicode value and are cast as they are.
QChar fromCp1252(int code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(kCp1252High[code - 0x80]);
    return QChar(char16_t(code));
}

// The default value means plain body text. Writer compares against it to leave out the span, so a
// new member needs a default that stands for no styling.
struct Format {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;  // 0: the body's size
    bool operator==(const Format&) const = default;
};

// Everything a closing brace must undo. A new group starts with a copy of the enclosing State, so
// skip passes down to nested groups and is cleared only by going back to a State saved before it
// was set.
struct State {
    Format format;
    bool skip = false;     // a destination whose text is not shown
    int unicodeSkip = 1;   // fallback characters after \uN
};

// Destinations that hold no text to show.
bool isHiddenDestination(const QString& word)
{
    static const char* const names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                        "footnote", "object", "listtable", "listoverridetable", "generator"};
    for (const char* n : names)
        if (word == QLatin1String(n))
            return true;
    return false;
}

class Writer {
public:
    void text(QChar c, const Format& f)
    {
        open(f);
        switch (c.unicode()) {
        case '&': out_ += QStringLiteral("&amp;"); break;
        case '<': out_ += QStringLiteral("&lt;"); break;
        case '>': out_ += QStringLiteral("&gt;"); break;
        case '"': out_ += QStringLiteral("&quot;"); break;
        case ' ':
            // Leading and repeated blanks keep their width.
            out_ += atLineStart_ || lastBlank_ ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            // Stays set through a run: of three blanks after a letter the first is plain and the
            // other two are non-breaking. The early return keeps the flags from being reset below
            // the switch.
            lastBlank_ = true;
            atLineStart_ = false;
            return;
        default: out_ += c;
        }
        lastBlank_ = false;
        atLineStart_ = false;
    }
    // Takes finished HTML and does not escape it, so callers must pass only markup or entities.
    void raw(const QString& html, const Format& f)
    {
        open(f);
        out_ += html;
        lastBlank_ = false;
        atLineStart_ = false;
    }
    void lineBreak()
    {
        // The span ends before the break and the next text opens it again, so no span reaches
        // across lines.
        close();
        out_ += QStringLiteral("<br>\n");
        atLineStart_ = true;
        lastBlank_ = false;
    }
    QString finish()
    {
        close();
        return QStringLiteral("<html><body style=\"font-family:Arial; font-size:9pt\">") + out_ +
               QStringLiteral("</body></html>");
    }

private:
    void open(const Format& f)
    {
        if (spanOpen_ && f == current_)
            return;
        close();
        if (f == Format())
            return;
        QStringList style;
        if (f.bold)
            style << QStringLiteral("font-weight:bold");
        if (f.italic)
            style << QStringLiteral("font-style:italic");
        if (f.underline)
            style << QStringLiteral("text-decoration:underline");
        // RTF counts font sizes in half points: 17 gives 8.5pt, 24 gives 12pt.
        if (f.halfPoints > 0)
            style << QStringLiteral("font-size:%1pt").arg(f.halfPoints / 2.0);
        out_ += QStringLiteral("<span style=\"") + style.join(QStringLiteral("; ")) + QStringLiteral("\">");
        current_ = f;
        spanOpen_ = true;
    }
    void close()
    {
        if (spanOpen_)
            out_ += QStringLiteral("</span>");
        spanOpen_ = false;
        current_ = Format();
    }

    QString out_;
    Format current_;
    bool spanOpen_ = false;
    bool atLineStart_ = true;
    bool lastBlank_ = false;
};

QString plainToHtml(const QString& text)
{
    Writer w;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            w.lineBreak();
        } else if (c == u'\n') {
            w.lineBreak();
        } else {
            w.text(c, Format());
        }
    }
    return w.finish();
}

}  // namespace

QString KGUI_RtfToHtml::Convert(const QString& rtf)
{
    if (!rtf.trimmed().startsWith(QLatin1String("{\\rtf")))
        return plainToHtml(rtf);

    Writer w;
    QVector<State> stack;
    State state;
    int pendingSkip = 0;  // fallback characters still to drop after \uN
    bool starNext = false;  // the group began with \*: an ignorable destination
    bool groupStart = false;
    const int n = int(rtf.size());

    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!state.skip)
            w.text(c, state.format);
    };

    for (int i = 0; i < n; ++i) {
        const QChar c = rtf[i];
        if (c == u'{') {
            // Saved before the group's first word can change anything, so the brace that closes it
            // restores the outer format, skip and fallback count.
            stack.push_back(state);
            groupStart = true;
            starNext = false;
            pendingSkip = 0;
            continue;
        }
        if (c == u'}') {
            if (!stack.isEmpty()) {
                state = stack.back();
                stack.pop_back();
            }
            groupStart = false;
            pendingSkip = 0;
            continue;
        }
        // Bare line ends only lay out the RTF source; a break comes from \par, \line or a
        // backslash before the line end.
        if (c == u'\r' || c == u'\n')
            continue;
        if (c != u'\\') {
            groupStart = false;
            put(c);
            continue;
        }
        // A control word or symbol.
        if (i + 1 >= n)
            break;
        const QChar next = rtf[i + 1];
        if (!next.isLetter()) {
            i += 1;
            switch (next.unicode()) {
            case '\\':
            case '{':
            case '}':
                put(next);
                break;
            case '~':
                if (!state.skip && pendingSkip == 0)
                    w.raw(QStringLiteral("&nbsp;"), state.format);
                break;
            // Leaves groupStart set, so the word that follows in {\*\generator ...} still counts
            // as the first of the group.
            case '*':
                if (groupStart)
                    starNext = true;
                break;
            case '\'': {
                bool ok = false;
                // i stands on the quote here, so the two digits begin at i + 1: \'e9 gives 0xE9.
                // If they are not hexadecimal, i stays and they are read as ordinary text.
                const int code = rtf.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    i += 2;
                    put(fromCp1252(code));
                }
                break;
            }
            // For a backslash before CR LF the CR makes the break, and the LF is then ignored as a
            // bare line end.
            case '\r':
            case '\n':
                if (!state.skip && pendingSkip == 0)
                    w.lineBreak();
                break;
            default:
                break;  // optional hyphen and other symbols
            }
            continue;
        }
        int j = i + 1;
        while (j < n && rtf[j].isLetter())
            ++j;
        const QString word = rtf.mid(i + 1, j - i - 1);
        bool hasParam = false;
        int param = 0;
        int k = j;
        if (k < n && (rtf[k] == u'-' || rtf[k].isDigit())) {
            int m = k + 1;
            while (m < n && rtf[m].isDigit())
                ++m;
            param = rtf.mid(k, m - k).toInt(&hasParam);
            k = m;
        }
        // Only one blank is taken, so of two blanks after \b the second is shown.
        if (k < n && rtf[k] == u' ')
            ++k;  // the delimiter belongs to the word
        i = k - 1;

        // Only a group's first word can name its destination; the same word later is treated as an
        // ordinary control word.
        const bool first = groupStart;
        groupStart = false;
        if (starNext && first) {
            // An ignorable destination: nothing of the group is shown.
            state.skip = true;
            starNext = false;
            continue;
        }
        if (first && isHiddenDestination(word)) {
            state.skip = true;
            continue;
        }
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        if (word == QLatin1String("b"))
            state.format.bold = on;
        else if (word == QLatin1String("i"))
            state.format.italic = on;
        else if (word == QLatin1String("ul"))
            state.format.underline = on;
        else if (word == QLatin1String("ulnone"))
            state.format.underline = false;
        else if (word == QLatin1String("plain"))
            state.format = Format();
        else if (word == QLatin1String("fs"))
            state.format.halfPoints = hasParam ? param : 0;
        else if (word == QLatin1String("par")) {
            if (!state.skip)
                w.lineBreak();
        } else if (word == QLatin1String("line")) {
            if (!state.skip)
                w.lineBreak();
        } else if (word == QLatin1String("tab")) {
            if (!state.skip && pendingSkip == 0)
                w.raw(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"), state.format);
        } else if (word == QLatin1String("uc")) {
            state.unicodeSkip = std::max(0, param);
        } else if (word == QLatin1String("u") && hasParam) {
            // N is a signed 16-bit number, so values from 0x8000 up arrive negative: -10179
            // becomes 55357, which is 0xD83D.
            const int code = param < 0 ? param + 65536 : param;
            const int skipAfter = state.unicodeSkip;
            pendingSkip = 0;
            put(QChar(char16_t(code)));
            pendingSkip = skipAfter;
        } else if (word == QLatin1String("bullet")) {
            put(QChar(0x2022));
        } else if (word == QLatin1String("emdash")) {
            put(QChar(0x2014));
        } else if (word == QLatin1String("endash")) {
            put(QChar(0x2013));
        } else if (word == QLatin1String("lquote")) {
            put(QChar(0x2018));
        } else if (word == QLatin1String("rquote")) {
            put(QChar(0x2019));
        } else if (word == QLatin1String("ldblquote")) {
            put(QChar(0x201C));
        } else if (word == QLatin1String("rdblquote")) {
            put(QChar(0x201D));
        }
        // Other words (fonts, languages, paragraph indents, view kinds) change nothing shown.
    }
    return w.finish();
}
