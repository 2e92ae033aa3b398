// Pieces of the mail store's commands that need no database: the enquiry e-mail's layout, the cut of
// long texts, the sending time to the minute and the folder lists of the ini file.
#include "contacts/records/IntOutlook.h"
#include <QDateTime>
#include <gtest/gtest.h>

using Clientbook::IntOutlook;

namespace {

// Calls the text and time helpers of IntOutlook directly, with no mail folder and no database
// behind them. ReadEnquiry takes a message body and a list of labels and gives back the sender's
// name and address and one answer per label, in the order of the labels. CutText, TrimControl and
// ToMinute each turn one value into another. The tests share no state and may run in any order.
TEST(IntOutlookPiecesTest, EnquiryLayouts)
{
    const QStringList labels{"Email", "Phone", "City", "Comments"};
    struct Case {
        const char* what;
        QString body;
        QString name, address, first, last;
        QStringList answers;  // null: label not found
    };
    // In the first row the name keeps its two blanks, yet it splits into Edna and Mae Enquirer.
    // The City answer stops where the next label begins, and the footer's City lies beyond the end
    // mark and counts for nothing.
    const Case cases[] = {
        {"name and address, labels, end mark",
         "Hello\r\nIt was submitted by:\r\nEdna  Mae Enquirer (edna@enq.example)\r\nPhone: 0123 456\r\nCity:Kendal\r\n"
         "Comments: first\r\nsecond\r\n----------------\r\nfooter City",
         "Edna  Mae Enquirer", "edna@enq.example", "Edna", "Mae Enquirer",
         {QString(), " 0123 456\r\n", "Kendal\r\n", " first\r\nsecond\r\n"}},
        {"no submitted-by line: no name", "Phone: 1\nEmail: e@x.example", "", "", "", "", {" e@x.example", " 1\n", QString(), QString()}},
        {"name without parentheses runs to the end of the next line", "it was SUBMITTED BY\nGina Guest\nrest", "Gina Guest", "", "Gina",
         "Guest", {QString(), QString(), QString(), QString()}},
        {"an unclosed parenthesis runs to the end of the line", "It was submitted by\nHal (hal@x.example\nCity: York", "Hal",
         "hal@x.example", "Hal", "", {QString(), QString(), " York", QString()}},
        {"the mark at the very end of the body", "It was submitted by", "", "", "", "", {QString(), QString(), QString(), QString()}},
        {"labels in another order than the map", "City: Leeds\r\nPhone: 9", "", "", "", "", {QString(), " 9", " Leeds\r\n", QString()}},
    };
    for (const Case& c : cases) {
        const IntOutlook::Enquiry q = IntOutlook::ReadEnquiry(c.body, labels);
        EXPECT_EQ(q.Name, c.name) << c.what;
        EXPECT_EQ(q.Address, c.address) << c.what;
        EXPECT_EQ(q.FirstName, c.first) << c.what;
        EXPECT_EQ(q.LastName, c.last) << c.what;
        ASSERT_EQ(q.Answers.size(), c.answers.size()) << c.what;
        for (qsizetype i = 0; i < c.answers.size(); ++i) {
            // A null and an empty QString compare equal, so isNull is needed to tell a missing
            // label from one with no text after it.
            EXPECT_EQ(q.Answers[i].isNull(), c.answers[i].isNull()) << c.what << " label " << i;
            EXPECT_EQ(q.Answers[i], c.answers[i]) << c.what << " label " << i;
        }
    }
}

TEST(IntOutlookPiecesTest, TextsAreCutWithoutSplittingACharacter)
{
    const QString smile = QString::fromUtf8("\U0001F600");  // two UTF-16 units
    EXPECT_EQ(IntOutlook::CutText("abcdef", 4), "abcd");
    // Three letters and the pair make five units; a cut at four would leave half a pair.
    EXPECT_EQ(IntOutlook::CutText("abc" + smile, 4), "abc") << "the pair is dropped whole";
    EXPECT_EQ(IntOutlook::CutText("ab" + smile, 4), "ab" + smile);
    EXPECT_EQ(IntOutlook::CutText("abc", 0), "abc") << "no width: kept";
    EXPECT_EQ(IntOutlook::TrimControl(QString("\t\r\n answer \x01\r\n")), "answer");
}

TEST(IntOutlookPiecesTest, TheSendingTimeIsTruncatedToTheMinuteAsAValue)
{
    // With 59.999 seconds past, rounding would give 10:16; the expected 10:15 shows that the
    // seconds are dropped.
    const QDateTime t(QDate(2023, 11, 14), QTime(10, 15, 59, 999));
    EXPECT_EQ(IntOutlook::ToMinute(t), QDateTime(QDate(2023, 11, 14), QTime(10, 15)));
    EXPECT_FALSE(IntOutlook::ToMinute(QDateTime()).isValid());
}

}  // namespace
