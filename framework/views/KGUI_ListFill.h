// Reads an opened record set into a read-only list's in-memory rows, adding a subtotal row after each
// group of the break-by levels named in the totals list and one total row at the end. Level k (from
// 1) is break-by item k, the outermost first; the record set delivers each break-by item as a column
// named by the item's text and comes ordered by them. Level 0 is the whole list.
//
// The fill can run in slices (Step), so that a list shows its first rows while the rest are still
// being read: rows are only appended, so rows already read never change.
//
// A row of a database record set is not copied: the in-memory set keeps its number in the record set
// (QX_RSEdit::AddSourceRow), and only the columns that are summed or that break groups are read here.
//
// No widget here: the list view drives it and draws its rows.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

class QX_IRecordset;
class QX_RecordSet;
class QX_RSEdit;
class QX_DataMembers;

class KGUI_ListFill {
public:
    // The most break-by levels and columns the running sums hold.
    static constexpr int kMaxFields = 99;
    // Status is reported once in this many passes.
    static constexpr int kStatusEvery = 191;

    KGUI_ListFill(std::shared_ptr<QX_IRecordset> source, OP_ExpressionsPtr outputs, OP_ExpressionsPtr breakBy,
                  OP_ExpressionsPtr totals, std::shared_ptr<QX_RSEdit> target);
    ~KGUI_ListFill();

    // Checks the record set (10600 for a missing break-by column, 18777 for too many columns) and
    // gives the in-memory set the record set's columns. Raises with the source "KGUI_ListEdit::Fill_Grid".
    void Start();
    // Reads rows (and adds the total rows that fall due) for at most maxPasses passes; a pass reads
    // one row or adds one total row. True once the fill has ended; raises what reading raises.
    bool Step(long maxPasses);
    bool Done() const { return done_; }
    // Ends the fill where it stands (an error or a newer request).
    void Abandon() { done_ = true; }

    // Rows read from the record set so far (total rows not counted).
    long RowsRead() const { return rowsRead_; }
    int Levels() const { return int(levelNames_.size()); }
    // Whether the column (1-based) gets running sums.
    bool IsSummable(int col) const;

    // Yield to the user interface once per pass (CheckEvents); on for a fill that runs in one go.
    void setCheckEvents(bool on) { checkEvents_ = on; }
    // Report the rows read and the total through the application's status (its wait window); off
    // for a list refreshed in the background, which no command's end would take the wait window from.
    void setReportStatus(bool on) { reportStatus_ = on; }

    // What the total rows added so far hold in a column: its smallest and largest figure and its
    // longest text (a "Total: n" label, a group's value), the cells whose texts are the widest a total
    // row shows there. Empty values where no total row has a value in the column.
    struct TotalCells {
        rt::Variant low, high, longest;
    };
    // By column, from 1.
    const QVector<TotalCells>& TotalsSeen() const { return totalsSeen_; }

    // The text by which the list compares values: Null and Empty give "", others their invariant text.
    static QString compareText(const rt::Variant& v);
    // True when two values show the same (compared as text without regard to case).
    static bool sameValue(const rt::Variant& a, const rt::Variant& b);

private:
    int breakLevel();
    void closeLevel(int level);
    void addRow();
    void noteTotalCells();
    bool totalsHold(const QString& text) const;
    bool noTotalBy(const QX_FieldPtr& field, int uptoLevel) const;
    rt::Variant totalFor(int col, int level);
    void reportProgress();

    std::shared_ptr<QX_IRecordset> source_;
    std::shared_ptr<QX_RecordSet> rowSource_;  // source_ when its rows can be kept by number
    OP_ExpressionsPtr outputs_;
    OP_ExpressionsPtr breakBy_;
    OP_ExpressionsPtr totals_;
    std::shared_ptr<QX_RSEdit> target_;
    std::shared_ptr<QX_DataMembers> sourceFields_;
    std::shared_ptr<QX_DataMembers> rowBuffer_;

    QStringList levelNames_;        // texts of the break-by items
    QVector<int> levelCols_;        // 1-based column of each level's field
    QVector<QString> groupTexts_;   // the group's value of each level, as compared
    QVector<rt::Variant> groupValues_;
    int cols_ = 0;
    QVector<bool> summable_;        // by column, from 1
    QVector<QVector<rt::Variant>> sums_;  // [level][column]; column 0 holds the group's row count
    QVector<TotalCells> totalsSeen_;
    long passes_ = 0;
    long rowsRead_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool checkEvents_ = true;
    bool reportStatus_ = true;
};
