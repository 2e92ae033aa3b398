// The delimited-text reader and writer together: what the writer puts into a line comes back from
// the reader unchanged, and the clipboard's rule reads a qualifier inside a value as text.
#include "platform/runtime/DelimitedText.h"
#include "platform/runtime/TextStream.h"
#include "support/QStringPrinter.h"
#include <gtest/gtest.h>

using rt::DelimitedText;

namespace {

using Quoting = DelimitedText::Quoting;

// Values other programs and users put into fields.
const QStringList kAwkwardValues = {
    QStringLiteral("37°36'37.8\"N"),
    QStringLiteral("Hello, \"World\""),
    QStringLiteral("\"leading quote"),
    QStringLiteral("trailing quote\""),
    QStringLiteral("\""),
    QStringLiteral("\"\""),
    QStringLiteral("tab\tinside"),
    QStringLiteral("two lines\r\nwith CR LF"),
    QStringLiteral("two lines\nwith LF"),
    QStringLiteral("a lone\rCR"),
    QStringLiteral("comma, inside"),
    QStringLiteral(";|,"),
    QStringLiteral("Zoë Zürich € \U0001F600"),
    QString(),
    QStringLiteral("  blanks around  "),
    QStringLiteral("\x01" "control"),
    QStringLiteral("plain"),
};

}  // namespace

TEST(DelimitedText, WhatTheWriterWritesTheReaderGivesBack)
{
    for (const QString& delimiter : {QStringLiteral("\t"), QStringLiteral(","), QStringLiteral(";")})
        for (const Quoting quoting : {Quoting::Anywhere, Quoting::AtValueStart}) {
            const DelimitedText format(delimiter, QStringLiteral("\""), quoting);
            // One record per value between two plain ones, and one record of all of them, as lines
            // of a UTF-8 file ending in CR LF.
            QList<QStringList> records;
            for (const QString& v : kAwkwardValues)
                records << QStringList{QStringLiteral("x"), v, QStringLiteral("y")};
            records << kAwkwardValues;
            QString text;
            for (const QStringList& r : records)
                text += format.Line(r) + QStringLiteral("\r\n");
            const auto stream = rt::TextStream::FromBytes(text.toUtf8());
            QList<QStringList> read;
            while (const rt::CollectionPtr r = format.ReadRecord(*stream)) {
                QStringList values;
                for (const rt::Variant& v : *r)
                    values << v.toString();
                read << values;
            }
            ASSERT_EQ(read.size(), records.size()) << "delimiter " << delimiter << " quoting " << int(quoting);
            for (qsizetype i = 0; i < records.size(); ++i)
                EXPECT_EQ(read[i], records[i]) << "delimiter " << delimiter << " quoting " << int(quoting);
        }
}

TEST(DelimitedText, OnlyValuesTheReaderWouldMisreadAreQuoted)
{
    const DelimitedText file(QStringLiteral("\t"), QStringLiteral("\""));
    const DelimitedText clipboard(QStringLiteral("\t"), QStringLiteral("\""), Quoting::AtValueStart);
    EXPECT_EQ(file.Cell(QStringLiteral("Mill Lane, Unit 4")), "Mill Lane, Unit 4");
    EXPECT_EQ(file.Cell(QStringLiteral("a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(clipboard.Cell(QStringLiteral("a\"b")), "a\"b");
    EXPECT_EQ(clipboard.Cell(QStringLiteral("\"b")), "\"\"\"b\"");
    EXPECT_EQ(clipboard.Cell(QStringLiteral("a\r\nb")), "\"a\r\nb\"");
    // Without a qualifier nothing can be quoted.
    EXPECT_EQ(DelimitedText(QStringLiteral(","), QString()).Cell(QStringLiteral("a,\"b")), "a,\"b");
}

TEST(DelimitedText, OnTheClipboardOnlyAQualifierOpeningAValueQuotes)
{
    const DelimitedText clipboard(QStringLiteral("\t"), QStringLiteral("\""), Quoting::AtValueStart);
    EXPECT_EQ(clipboard.ReadAll(QStringLiteral("37°36'37.8\"N\tx\r\n\"a\"\"b\"\tc\r\na\"\"b\t\"two\r\nlines\"\r\nlast")),
              (QList<QStringList>{{"37°36'37.8\"N", "x"}, {"a\"b", "c"}, {"a\"\"b", "two\r\nlines"}, {"last"}}));
    // A copied row whose last cell is empty ends the text with a tab: that cell is there too.
    EXPECT_EQ(clipboard.ReadAll(QStringLiteral("a\tb\r\nc\t")), (QList<QStringList>{{"a", "b"}, {"c", ""}}));
    // Read by the import rule, the same quote opens a section that runs on.
    EXPECT_EQ(DelimitedText(QStringLiteral("\t"), QStringLiteral("\"")).ReadAll(QStringLiteral("37.8\"N\tx\r\ny\"\r\n")),
              (QList<QStringList>{{"37.8N\tx\r\ny"}}));
}
