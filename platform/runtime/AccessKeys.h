// Access keys of captions ("&Save": Alt+S), as menus, buttons, tabs and labels read them: the character
// after the first "&" that does not stand for itself ("&&" shows one "&"). One menu, or one window with
// the menu bar over it, gives each key to one item only, so that a key does the same thing on every
// press; these helpers keep the captions of one menu apart and give keys to captions that have none.
// Text only: the windows apply them to their menus and labels.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace rt {

class AccessKeys {
public:
    // The caption's access key in upper case; a null character when it has none.
    static QChar Of(const QString& caption);
    // The keys of the captions that have one, each once, in upper case.
    static QString Held(const QStringList& captions);

    // The captions of one menu in their order, with no key held twice: the first caption holding a key
    // keeps it; a later one whose key is already held (or among `taken`) has its mark moved to a free
    // letter of its own words (see Marked), and loses it when none is free. Captions without a key,
    // and the words of every caption, stay as they are.
    static QStringList Distinct(const QStringList& captions, const QString& taken = QString());

    // A plain text (an "&" in it is shown as such) as a caption with an access key on the first of its
    // letters or digits that `taken` does not hold: the first letters of its words before the others.
    // The key is added to `taken`; with none free the caption has no key.
    static QString Marked(const QString& text, QString& taken);

    // The caption as it reads on the screen: without its key mark, "&&" as "&".
    static QString Shown(const QString& caption);

    // The caption of the n-th numbered button of a panel (from 1): "&1" to "&9", the number alone from
    // 10 on, where one digit no longer names the button.
    static QString Numbered(int n);

private:
    // The caption without its key mark (an "&&" stays).
    static QString Unmarked(const QString& caption);
};

}  // namespace rt
