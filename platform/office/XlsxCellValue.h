// How the text of a workbook cell becomes a runtime value: the date serials of the two date systems,
// number formats that show dates or times, error texts, ISO dates and the _xHHHH_ escapes of strings.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <string_view>

namespace office {

class XlsxCellValue {
public:
    // A serial of the workbook's date system as a Date, or the number itself (Double) when it is no
    // day the date system has. In the 1900 system serial 1 is 1900-01-01 and serials below 60 run one
    // day behind the Date epoch; 60 is the 29 February 1900 that never was and gives the 28th.
    // Serials from 0 to below 1 are times of day in both systems.
    static rt::Variant fromSerial(double serial, bool date1904);
    // True for a number format that shows a date or a time: built-in formats 14 to 22 and 45 to 47,
    // and formats whose code holds a date or time token outside quotes, brackets and escapes.
    static bool isDateFormat(int numFmtId, const QString& code);
    static bool isDateFormatCode(const QString& code);
    static bool isBuiltInDateFormat(int numFmtId);
    // The error value of an error text ("#N/A" gives 2042); unknown texts give #VALUE! (2015).
    static int errorCode(const QString& text);
    // An ISO 8601 date, date and time, or time (t="d" cells) as a Date; Empty when the text is none.
    static rt::Variant fromIsoDate(const QString& text);
    // Decodes _xHHHH_ escapes (_x005F_ stands for the underscore itself).
    static QString unescape(const QString& text);
    // The other way: each "_x" with four hex digits and "_" that unescape would decode gets its
    // underscore written as _x005F_, so that the text reads back as it was ("_x0041_" stays itself).
    static QString escape(const QString& text);
    // Whether unescape decodes an escape "_xHHHH_" that starts at i of text.
    static bool isEscapeAt(const QString& text, qsizetype i);
    // A cell's text from its UTF-8, every character kept (a byte-order mark at its start is the
    // character U+FEFF there, which QString::fromUtf8 drops), its _xHHHH_ escapes decoded.
    static QString text(std::string_view utf8);
    // A cell reference's column ("AB12" gives 28) and row (12); 0 when the part is missing or invalid.
    static int columnOf(std::string_view ref);
    static int rowOf(std::string_view ref);
};

}  // namespace office
