// Cuts of a text to a number of UTF-16 units, as field widths, editors' length limits and export
// limits make them: a cut never ends between the two halves of a character outside the Basic
// Multilingual Plane (an emoji): a character that does not fit whole is left out whole.
#pragma once

#include <QString>
#include <QStringView>

namespace rt {

class TextCut {
public:
    // How many UTF-16 units of text a cut to at most units keeps: all of them when they fit, else
    // units, one fewer when the last kept unit would be the first half of a pair. A first half that
    // ends the text with no second half (another length limit has already cut it off) is left out too.
    static qsizetype Fit(QStringView text, qsizetype units);
    // The text cut to at most units UTF-16 units (Fit).
    static QString Left(const QString& text, qsizetype units);
    // The text without the halves of pairs that stand alone: what a length limit that cuts by units
    // (a line editor's) leaves of a character it split.
    static QString WholeCharacters(const QString& text);
};

}  // namespace rt
