// Tab-separated text on the clipboard, as the lists and pivot tables copy it and paste it back and as
// spreadsheet programs put rows there: records end at a line break (CR LF or LF), values are separated
// by tabs, and a value that opens with a double quote is quoted (its tabs and line breaks kept, two
// double quotes standing for one), while a double quote elsewhere is text. Plain text work, kept apart
// from the lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace rt {
class DelimitedText;
}

class KGUI_PasteText {
public:
    // The most items taken from one record.
    static constexpr int MaxItems = 500;

    // The records of the text, each as its items from index 1 (index 0 is not used), trimmed of
    // blanks, at most MaxItems; an empty text has none.
    static QList<QVector<QString>> Records(const QString& text);
    // A record as a line of clipboard text again (items from index 1), quoted where it needs to be.
    static QString Line(const QVector<QString>& items);
    // The cells of one copied row joined by tabs, a cell quoted when it holds a tab, a line break or
    // another control character, or opens with a double quote.
    static QString CopyLine(const QStringList& cells);
    // The format of such text.
    static const rt::DelimitedText& Format();
};
