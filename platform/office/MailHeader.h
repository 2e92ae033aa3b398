// Header texts of mail messages as they stand in the file: unfolded, and their encoded-words (RFC 2047,
// "=?UTF-8?B?...?=") decoded one by one. GMime 3.2 as Debian 12 ships it joins the base64 text of
// adjacent encoded-words of one character set before it decodes them, so that everything after a
// word ending in "=" padding is lost ("=?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?=" gives "ab"); these routines
// decode each word on its own and hand GMime, where it must still parse a header, one word per run.
#pragma once

#include <QByteArray>
#include <QString>

namespace office {

class MailHeader {
public:
    // The value with its folding undone: every line break (CR LF, LF or CR) removed, the blank that
    // begins the next line kept, and the blanks at both ends trimmed.
    static QByteArray Unfold(const QByteArray& raw);
    // The unfolded value as text: encoded-words decoded (the blanks between adjacent ones dropped,
    // the bytes of adjacent words of one character set joined before they are read, so that a
    // character split between two words comes out whole); other bytes read as UTF-8, a stray byte as
    // Windows-1252. A word that does not decode stays as it stands.
    static QString DecodeText(const QByteArray& raw);
    // The unfolded value with every run of adjacent encoded-words replaced by one UTF-8 encoded-word
    // of the same text, for a parser (GMime's address parser) that decodes the words itself.
    static QByteArray NormaliseEncodedWords(const QByteArray& raw);
    // A date header's value in the form a date reader takes: unfolded, its comments (in parentheses,
    // nested, with quoted characters) dropped, blanks run together and none around the colons of the
    // time ("Fri, 21 Nov 1997 09(comment):   55  :  06 -0600" gives "Fri, 21 Nov 1997 09:55:06 -0600").
    static QByteArray DateText(const QByteArray& raw);
};

}  // namespace office
