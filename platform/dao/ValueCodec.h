// Values between the system's variants and the stored forms: dates and times as ISO text
// 'YYYY-MM-DD HH:MM:SS' (a time alone on 1899-12-30), Booleans as -1/0, currency as a number.
#pragma once

#include "platform/dao/RowCache.h"
#include "platform/runtime/Variant.h"
#include <QString>

namespace dao {

class ValueCodec {
public:
    // The stored text of a serial date (days since 1899-12-30, time as the fraction), to the second.
    static QString isoFromSerial(double serial);
    static void isoFromSerial(double serial, char out[20]);  // 19 characters and a terminating zero
    // Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" (or with "T", with a fraction), or "HH:MM:SS".
    static bool serialFromIso(const char* text, int length, double& serial);
    static bool serialFromIso(const QString& text, double& serial);
    static double serialFromParts(int year, int month, int day, int hour, int minute, double second);
    static void partsFromSerial(double serial, int& year, int& month, int& day, int& hour, int& minute, int& second);

    // The variant of a cell read from a column of the given type code: Booleans, dates, currency and
    // sizes of integers follow the code; a value stored in another form keeps its own kind.
    static rt::Variant toVariant(const Cell& cell, int typeCode);

    // Stored UTF-8 as text, exactly: a byte-order mark at its start stays the character U+FEFF that was
    // stored (QString::fromUtf8 would drop it).
    static QString textOf(const char* utf8, qsizetype bytes);

    // Characters [offset, offset + length) of a stored UTF-8 text, counted as the system counts them
    // (UTF-16 units), decoding only what is asked for; Null when offset is past the end.
    static rt::Variant textChunk(const char* utf8, int bytes, long offset, long length);

    // The UTF-8 form of a text, each UTF-16 unit that is not half of a pair (a lone surrogate) written
    // as U+FFFD, so that the characters around it are kept as they are.
    static QByteArray utf8Of(QStringView text);
    // The same UTF-8 written to out, which has room for 3 * text.size() bytes; gives the bytes written.
    static qsizetype utf8Into(QStringView text, char* out);
    // The text with each lone surrogate replaced by U+FFFD: well-formed UTF-16 that text searches
    // (regular expressions refuse ill-formed text) read as it will be stored.
    static QString wellFormed(const QString& text);

    // The text form a value is stored in when it is written as text (dates ISO, Booleans "-1"/"0").
    static QString storedText(const rt::Variant& value);
};

}  // namespace dao
