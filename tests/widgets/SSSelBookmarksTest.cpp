// The grid's row selection kept as runs of rows: the bookmarks read back in the order the rows were
// selected, whatever runs they are kept in, and a long range held as one run.
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSSelBookmarks.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A grid of rows whose bookmarks are their 1-based positions; other bookmarks have no row.
class PositionalRows : public SSGridHost {
public:
    explicit PositionalRows(int rows) : rows_(rows) {}
    void selectionChanged() override { ++changes; }
    int selectionRowOf(const rt::Variant& bookmark) override
    {
        if (!bookmark.isNumber())
            return -1;
        const long pos = bookmark.toLong();
        return pos >= 1 && pos <= rows_ ? int(pos - 1) : -1;
    }
    rt::Variant selectionBookmarkOf(int row) override { return rt::Variant(row + 1); }
    int changes = 0;

private:
    int rows_;
};

QString text(const rt::Variant& v)
{
    return v.isNull() ? QStringLiteral("N") : v.toString();
}

// Steps, separated by blanks: "+a-b" selects rows a to b (from 0, in that order); "a5" adds the bookmark
// 5, "aN" the Null bookmark, "ax" the text bookmark x; "-3" takes row 3 away; "r2" removes the entry at
// position 2; "b7" removes the bookmark 7; "D2:3" says rows 2 to 4 were deleted from the grid, "I2:3"
// that three rows were put in at row 2; "c" clears.
void act(SSSelBookmarks& s, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = step.at(0);
        const QString rest = step.mid(1);
        if (kind == '+') {
            const QStringList ends = rest.split(QLatin1Char('-'));
            s.addRowsQuietly(ends[0].toInt(), ends[1].toInt());
        } else if (kind == 'a') {
            s.Add(rest == "N" ? rt::Variant::null() : rest.front().isDigit() ? rt::Variant(rest.toInt()) : rt::Variant(rest));
        } else if (kind == '-') {
            s.removeRowQuietly(rest.toInt());
        } else if (kind == 'r') {
            s.Remove(rest.toInt());
        } else if (kind == 'b') {
            s.RemoveBookmark(rt::Variant(rest.toInt()));
        } else if (kind == 'D' || kind == 'I') {
            const QStringList p = rest.split(QLatin1Char(':'));
            kind == 'D' ? s.rowsRemoved(p[0].toInt(), p[1].toInt()) : s.rowsInserted(p[0].toInt(), p[1].toInt());
        } else if (kind == 'c') {
            s.clearQuietly();
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }
}

}  // namespace

TEST(SSSelBookmarksTest, RunsReadBackAsTheBookmarksInTheOrderSelected)
{
    const struct {
        const char* steps;
        const char* bookmarks;  // in order, blank-separated
        int runs;
    } cases[] = {
        {"+2-6", "3 4 5 6 7", 1},
        {"+6-2", "7 6 5 4 3", 1},                       // a range reached upwards reads from its anchor
        {"a3 a4 a5 a2", "3 4 5 2", 2},                  // neighbours on the run's way lengthen it
        {"a5 a4 a3", "5 4 3", 1},
        {"a3 a3 +2-3", "3 4", 1},                       // a row already selected is not added again
        {"+0-9 -4", "1 2 3 4 6 7 8 9 10", 2},           // taking a row out splits its run
        {"+9-0 -4", "10 9 8 7 6 4 3 2 1", 2},
        {"+0-9 -0 -9", "2 3 4 5 6 7 8 9", 1},
        {"+0-4 r2", "1 2 4 5", 2},
        {"+0-4 b3", "1 2 4 5", 2},
        {"a7 aN ax +0-1", "7 N x 1 2", 4},              // bookmarks without a row stand on their own
        {"aN ax b7 +3-3 r1", "N 4", 2},
        {"+2-8 D0:2", "1 2 3 4 5 6 7", 1},                // rows deleted before the run move it up
        {"+2-8 D4:2", "3 4 5 6 7", 1},                  // inside it: the run closes up
        {"+8-2 D4:2", "7 6 5 4 3", 1},
        {"+2-8 D1:3", "2 3 4 5 6", 1},                  // across its start
        {"+2-8 D7:5", "3 4 5 6 7", 1},                  // across its end
        {"+8-2 D1:3", "6 5 4 3 2", 1},
        {"+2-4 D2:3", "", 0},                           // the whole run gone
        {"+2-8 I4:2", "3 4 7 8 9 10 11", 2},            // rows put in inside the run split it
        {"+8-2 I4:2", "11 10 9 8 7 4 3", 2},
        {"+2-3 I0:2", "5 6", 1},
        {"+0-9 c a2", "2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        PositionalRows host(100);
        SSSelBookmarks s(&host);
        act(s, QString::fromLatin1(c.steps));
        QStringList got;
        for (const auto& v : s.items())
            got << text(v);
        EXPECT_EQ(got.join(' ').toStdString(), c.bookmarks);
        EXPECT_EQ(s.runCount(), c.runs);
        ASSERT_EQ(s.Count(), got.size());
        // Every way of reading the selection agrees with the list.
        for (int i = 0; i < s.Count(); ++i) {
            const rt::Variant b = s.Item(i);
            EXPECT_EQ(text(b), got[i]);
            EXPECT_TRUE(s.Contains(b));
            EXPECT_EQ(s.IndexOf(b), i);
            if (b.isNumber()) {
                EXPECT_TRUE(s.containsRow(int(b.toLong()) - 1));
            }
        }
        for (int row = 0; row < 20; ++row)
            EXPECT_EQ(s.containsRow(row), got.contains(QString::number(row + 1))) << "row " << row;
        EXPECT_THROW(s.Item(s.Count()), rt::RuntimeError);
        EXPECT_THROW(s.Remove(-1), rt::RuntimeError);
    }
}

TEST(SSSelBookmarksTest, AMillionRowRangeIsOneRunWhateverItsLength)
{
    PositionalRows host(1000000);
    SSSelBookmarks s(&host);
    const std::uint64_t before = s.revision();
    // The user marks from row 10 to the end, then reaches back and forth from the same anchor.
    for (int end : {999999, 999998, 999997, 999998, 500000, 11}) {
        s.clearQuietly();
        s.addRowsQuietly(10, end);
        EXPECT_EQ(s.Count(), end - 10 + 1);
        EXPECT_EQ(s.runCount(), 1);
        EXPECT_LT(s.memoryBytes(), 1024u);
    }
    EXPECT_GT(s.revision(), before) << "readers can tell the selection changed";
    EXPECT_EQ(s.Item(0).toLong(), 11);
    EXPECT_EQ(s.Item(1).toLong(), 12);
    EXPECT_EQ(s.IndexOf(rt::Variant(12)), 1);

    s.clearQuietly();
    s.addRowsQuietly(10, 999999);
    EXPECT_EQ(s.Item(999989).toLong(), 1000000);
    EXPECT_TRUE(s.containsRow(654321));
    EXPECT_FALSE(s.containsRow(9));
    // A limit on the rows stops the range.
    s.clearQuietly();
    s.addRowsQuietly(999999, 0, 3);
    QStringList got;
    for (const auto& v : s.items())
        got << text(v);
    EXPECT_EQ(got.join(' '), "1000000 999999 999998");
    // Reading every entry in order costs no search per entry: a million of them come back in order.
    s.clearQuietly();
    s.addRowsQuietly(0, 999999);
    long sum = 0;
    for (int i = 0; i < s.Count(); ++i)
        sum += s.Item(i).toLong() - i;
    EXPECT_EQ(sum, 1000000L);
}

TEST(SSSelBookmarksTest, TheHostHearsOfChangesMadeThroughTheContract)
{
    PositionalRows host(10);
    SSSelBookmarks s(&host);
    s.Add(rt::Variant(3));
    s.Add(rt::Variant(3));
    EXPECT_EQ(host.changes, 1) << "adding a selected bookmark again changes nothing";
    EXPECT_FALSE(s.RemoveBookmark(rt::Variant(4)));
    EXPECT_TRUE(s.RemoveBookmark(rt::Variant(3)));
    s.addRowsQuietly(0, 5);
    EXPECT_EQ(host.changes, 2) << "the grid's own changes are told by the grid";
    s.RemoveAll();
    s.RemoveAll();
    EXPECT_EQ(host.changes, 3);
    EXPECT_EQ(s.Count(), 0);
    s.detach();
    s.Add(rt::Variant(4));  // without a host a bookmark stands on its own
    EXPECT_TRUE(s.Contains(rt::Variant(4)));
    EXPECT_EQ(s.runCount(), 1);
}
