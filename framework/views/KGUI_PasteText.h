// Text pasted into a list, as other programs put rows on the clipboard: lines split at CR LF, the
// items of a line at tabs, each item unquoted. Plain text work, kept apart from the list.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class KGUI_PasteText {
public:
    // The most items taken from one line.
    static constexpr int MaxItems = 500;

    // The lines of the text, split at CR LF; a CR LF at the end starts no further line, and an
    // empty text has none.
    static QStringList Lines(const QString& text);
    // The items of a line from index 1 (index 0 is not used), each unquoted, at most MaxItems.
    static QVector<QString> Items(const QString& line);
};
