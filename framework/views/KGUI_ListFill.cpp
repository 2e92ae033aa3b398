/*
 * Turns an ordered record set into list rows with group totals by comparing the source's current
 * row with the group remembered from the row before. Step runs Start on first use, then in a loop
 * finds the outermost level that changed, closes the levels from the innermost up to it and
 * appends the current row. Closing comes before appending, because addRow overwrites the
 * remembered group values and adds to the sums that the total rows show. Sums, groups and pass
 * count stay in the object between calls, so a later Step goes on where the last one stopped.
 */
#include "framework/views/KGUI_ListFill.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>

namespace {

const QString kSource = QStringLiteral("KGUI_ListEdit::Fill_Grid");

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

}  // namespace

// Keeps the pieces without reading anything; the checks and the column setup wait for Start.
KGUI_ListFill::KGUI_ListFill(std::shared_ptr<QX_IRecordset> source, OP_ExpressionsPtr outputs, OP_ExpressionsPtr breakBy,
                             OP_ExpressionsPtr totals, std::shared_ptr<QX_RSEdit> target)
    : source_(std::move(source)), outputs_(std::move(outputs)), breakBy_(std::move(breakBy)), totals_(std::move(totals)),
      target_(std::move(target))
{
}

KGUI_ListFill::~KGUI_ListFill() = default;

QString KGUI_ListFill::compareText(const rt::Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return QString();
    if (v.isString())
        return std::get<QString>(v.raw());
    // A value that has no invariant text compares as blank instead of ending the fill, so it falls
    // into the same group as Null.
    try {
        return v.toInvariantString();
    } catch (...) {
        return QString();
    }
}

// Null, Empty and a zero-length string count as one value here, and "abc" equals "ABC".
bool KGUI_ListFill::sameValue(const rt::Variant& a, const rt::Variant& b)
{
    return compareText(a).compare(compareText(b), Qt::CaseInsensitive) == 0;
}

void KGUI_ListFill::Start()
{
    if (!source_ || !target_)
        rt::raise(rt::errObjectNotSet, kSource);
    sourceFields_ = source_->Fields();
    cols_ = sourceFields_ ? sourceFields_->Count() : 0;
    // Null for any other kind of record set; addRow then reads and copies the row's values instead
    // of keeping its number.
    rowSource_ = std::dynamic_pointer_cast<QX_RecordSet>(source_);

    // Each break-by level is read from the column named by its item's text.
    const int levels = breakBy_ ? breakBy_->Count() : 0;
    for (int k = 1; k <= levels; ++k) {
        const QString text = textOf(breakBy_->item(k));
        const QX_DataMemberPtr m = sourceFields_ ? sourceFields_->item(text) : nullptr;
        int col = 0;
        // The member found by name is looked up again by identity to get its position, since the
        // fill addresses columns by number. A missing member leaves col at 0, which raises below.
        for (int i = 1; m && i <= cols_ && !col; ++i)
            if (sourceFields_->item(i) == m)
                col = i;
        if (!col)
            rt::raise(10600, kSource,
                      QStringLiteral("Field <") + text + QStringLiteral("> was expected but not found in resulting recordset"));
        levelNames_ << text;
        levelCols_ << col;
        // Seeding the group from the current row makes the first comparison in breakLevel find no
        // change, so no total row precedes the first data row.
        const rt::Variant v = m->Value();
        groupValues_ << v;
        groupTexts_ << compareText(v);
    }
    if (cols_ > kMaxFields)
        rt::raise(18777, kSource,
                  QX_Lib2::FormatString(QStringLiteral("Too many fields in resulting table (%s1 fields, max allowed %s2)"),
                                        {rt::Variant(cols_), rt::Variant(kMaxFields)}));

    // The row buffer: a copy of each column, Null; the in-memory set gets the same members, so that it
    // has the record set's columns in their order. A repeated column name is still a column of its own.
    rowBuffer_ = target_->Fields();
    for (int i = 1; i <= cols_; ++i) {
        const QX_DataMemberPtr m = sourceFields_->item(i);
        QX_DataMemberPtr copy = m ? m->Copy() : QX_DataMember::create();
        copy->setValue(rt::Variant::null());
        // The first column of a name is added under that name; a later one with the same name is
        // still added, so positions keep matching the source's.
        rowBuffer_->Add(copy, rowBuffer_->item(copy->Name()) ? QString() : copy->Name());
    }

    summable_.fill(false, cols_ + 1);
    // The first columns, as many as there are levels, get no sums.
    for (int col = levels + 1; col <= cols_; ++col) {
        const QX_DataMemberPtr m = sourceFields_->item(col);
        const QX_FieldPtr f = m ? m->Field() : nullptr;
        summable_[col] = f && same(f->AggrMethod(), "SUM") && !f->IsEntity() && !noTotalBy(f, levels);
    }
    // One row of sums per level plus row 0 for the whole list. Sums start Empty and not 0, so a
    // column without a numeric value totals to a blank; the count in column 0 does start at 0.
    sums_.fill(QVector<rt::Variant>(cols_ + 1), levels + 1);
    for (auto& level : sums_)
        level[0] = 0;
    started_ = true;
}

bool KGUI_ListFill::IsSummable(int col) const { return col >= 1 && col < summable_.size() && summable_[col]; }

// Without a totals list no group gets a total row; the closing row of level 0 does not depend on
// this test.
bool KGUI_ListFill::totalsHold(const QString& text) const
{
    if (!totals_)
        return false;
    for (const auto& item : *totals_)
        if (textOf(item).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// True when the field's own list names one of the first uptoLevel break-by items. With levels
// Region and City and a list holding City, uptoLevel 1 gives false and 2 gives true.
bool KGUI_ListFill::noTotalBy(const QX_FieldPtr& field, int uptoLevel) const
{
    const OP_ExpressionsPtr& list = field->NoTTLBy();
    if (!list || list->Count() == 0)
        return false;
    for (int k = 0; k < uptoLevel && k < levelNames_.size(); ++k)
        for (const auto& item : *list)
            if (textOf(item).compare(levelNames_[k], Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// Gives 0 at the end of the source, the number of the outermost changed level, or the number of
// levels plus 1 when the row belongs to the same group.
int KGUI_ListFill::breakLevel()
{
    if (source_->Eof())
        return 0;
    // Outer levels are tested first, so going from (North, Main) to (South, Main) gives 1 although
    // the second text is equal, and both groups are closed.
    for (int k = 0; k < levelCols_.size(); ++k) {
        const QX_DataMemberPtr m = sourceFields_->item(levelCols_[k]);
        const rt::Variant v = m ? m->Value() : rt::Variant();
        if (compareText(v).compare(groupTexts_[k], Qt::CaseInsensitive) != 0)
            return k + 1;
    }
    return levelCols_.size() + 1;
}

// A plain column gives its running sum. A computed one is worked out again from the sums: for a
// formula Amount / Qty with summed columns of 300 and 20 the total is 15, not the sum of the rows'
// quotients.
rt::Variant KGUI_ListFill::totalFor(int col, int level)
{
    const QX_DataMemberPtr m = rowBuffer_->item(col);
    const QX_FieldPtr f = m ? m->Field() : nullptr;
    if (!f || !f->formula())
        return sums_[level][col];
    // A computed column totals its formula over the group's sums (a count of 0, as the list always did).
    OP_ExpressionPtr formula;
    // The formula of the output's variable takes precedence over the one held by the field.
    if (outputs_ && col <= outputs_->Count())
        if (const OP_VariablePtr var = OP_Lib::OP_GetVariable(outputs_->item(col)))
            formula = var->expr();
    if (!formula)
        formula = f->formula();
    auto values = rt::Collection::create(rt::Collection::Policy::Lenient);
    values->Add(rt::Variant(0), QStringLiteral("Count"));
    for (int i = 1; i <= cols_; ++i)
        if (const QX_DataMemberPtr c = sourceFields_->item(i))
            values->Add(sums_[level][i], c->Name());
    try {
        return QX_Lib::QX_Compute(formula, values);
    } catch (const rt::RuntimeError&) {
        return rt::Variant();  // a formula that cannot be computed leaves its total blank
    }
}

// Writes the level's total row if one is wanted and clears its sums in either case. It runs while
// the source already stands on the next group's row or at the end, so the group's values come from
// groupValues_, not from the source.
void KGUI_ListFill::closeLevel(int level)
{
    QVector<rt::Variant>& sums = sums_[level];
    const long count = sums[0].toLong();
    const bool wanted = level == 0 || totalsHold(levelNames_[level - 1]);
    if (wanted) {
        // Every total row starts from empty cells: nothing of an earlier total row shows in it.
        for (int i = 1; i <= cols_; ++i)
            if (const QX_DataMemberPtr m = rowBuffer_->item(i))
                m->setValue(rt::Variant::null());
        auto set = [&](int col, const rt::Variant& v) {
            if (col >= 1 && col <= cols_)
                if (const QX_DataMemberPtr m = rowBuffer_->item(col))
                    m->setValue(v);
        };
        for (int k = 1; k <= level; ++k)
            set(k, groupValues_[k - 1]);
        // These cells become Empty before the totals are set, so a total that belongs in one of
        // them still replaces it. Positions past the last column are ignored by set.
        for (int col = level + 2; col <= level + 4; ++col)
            set(col, rt::Variant());
        const int levels = levelCols_.size();
        QVector<bool> totalled(cols_ + 2, false);
        for (int col = levels + 1; col <= cols_; ++col) {
            const QX_DataMemberPtr m = rowBuffer_->item(col);
            const QX_FieldPtr f = m ? m->Field() : nullptr;
            // The test reaches one level deeper than the one being closed: closing level 1 of 3
            // checks the names of levels 1 and 2.
            if (!f || f->IsEntity() || same(f->AggrMethod(), "NONE") || noTotalBy(f, std::min(levels, level + 1)))
                continue;
            set(col, totalFor(col, level));
            totalled[col] = true;
        }
        // The label goes after the group's own columns. When that column holds a total, the label
        // takes the group's column instead (where the group's value shows only as a repeat), so that
        // the row still reads as a total row and keeps its figure.
        int labelCol = level + 1;
        // With one level and a total in column 2, the label moves to column 1 and replaces the
        // group's value there.
        if (level >= 1 && totalled.value(labelCol))
            labelCol = level;
        // At level 0 there is no group column to fall back on, so a total in column 1 stays and
        // the label is left out.
        if (!totalled.value(labelCol))
            set(labelCol, QStringLiteral("Total: ") + QString::number(count));
    }
    // Cleared even when no row is written, or the next group would start with this one's figures.
    std::fill(sums.begin(), sums.end(), rt::Variant());
    sums[0] = 0;
    if (wanted) {
        // Noted while the buffer still holds this total row. The row also counts as a pass, so
        // slices full of totals stay short.
        noteTotalCells();
        target_->AddRecord(rowBuffer_);
        ++passes_;
    }
}

void KGUI_ListFill::noteTotalCells()
{
    totalsSeen_.resize(cols_ + 1);
    for (int col = 1; col <= cols_; ++col) {
        const QX_DataMemberPtr m = rowBuffer_->item(col);
        const rt::Variant v = m ? m->Value() : rt::Variant();
        if (v.isNull() || v.isEmpty())
            continue;
        TotalCells& seen = totalsSeen_[col];
        if (v.isNumber()) {
            // The first figure sets both low and high, since both are still Empty.
            const double d = v.toDouble();
            if (seen.low.isEmpty() || d < seen.low.toDouble())
                seen.low = v;
            if (seen.high.isEmpty() || d > seen.high.toDouble())
                seen.high = v;
        } else if (compareText(v).size() > compareText(seen.longest).size()) {
            seen.longest = v;
        }
    }
}

void KGUI_ListFill::addRow()
{
    QX_RSEdit::Row values;
    // A source that cannot be kept by row number has all its values read once, for the sums as
    // well as for the stored row.
    if (!rowSource_) {
        values.reserve(cols_);
        for (int i = 1; i <= cols_; ++i) {
            const QX_DataMemberPtr m = sourceFields_->item(i);
            values.push_back(m ? m->Value() : rt::Variant());
        }
    }
    auto valueOf = [&](int col) {
        if (!rowSource_)
            return values[col - 1];
        const QX_DataMemberPtr m = sourceFields_->item(col);
        return m ? m->Value() : rt::Variant();
    };
    for (int col = 1; col <= cols_; ++col) {
        if (!summable_[col])
            continue;
        rt::Variant v = valueOf(col);
        if (v.isNull() || !rt::IsNumeric(v) || v.isEmpty())
            continue;
        // Numeric text is converted first, so that the sum receives a double.
        if (v.isString())
            v = v.toDouble();
        // Each value goes into every level at once, so closing a group has nothing to carry
        // outward.
        for (auto& level : sums_)
            level[col] = rt::add(level[col], v);
    }
    for (auto& level : sums_)
        level[0] = level[0].toLong() + 1;
    // Refreshed with each row, so when spellings differ only in case the total row shows the last
    // one read.
    for (int k = 0; k < levelCols_.size(); ++k) {
        groupValues_[k] = valueOf(levelCols_[k]);
        groupTexts_[k] = compareText(groupValues_[k]);
    }
    // The row must be stored before MoveNext, because its number is the source's current position.
    if (rowSource_)
        target_->AddSourceRow(rowSource_, rowSource_->AbsolutePosition());
    else
        target_->AddValues(values);
    ++rowsRead_;
    source_->MoveNext();
}

void KGUI_ListFill::reportProgress()
{
    // Reports fall on passes 1, 192, 383 and so on.
    if (!reportStatus_ || passes_ % kStatusEvery != 1)
        return;
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString::number(source_->AbsolutePosition()) + QStringLiteral(" rows read "), true);
}

bool KGUI_ListFill::Step(long maxPasses)
{
    if (done_)
        return true;
    if (!started_)
        Start();
    // Rows are appended: the in-memory set stands past its last row while the fill runs.
    target_->setAbsolutePosition(target_->RecordCount() + 1);
    const auto app = QX_LibGlobals::QX_Application();
    // At least one pass is made even for 0 or less. Total rows can carry the count past the limit:
    // starting a turn at 9 with stop 10 and writing two total rows ends at 12.
    const long stop = passes_ + std::max(1L, maxPasses);
    while (passes_ < stop) {
        ++passes_;
        if (checkEvents_ && app)
            app->CheckEvents();
        reportProgress();
        const int level = breakLevel();
        // Innermost first, so subtotals stand above the totals that enclose them. With 3 levels a
        // change at 2 closes 3 and 2, an unchanged group (4) closes none, and the end (0) closes
        // 3, 2, 1 and 0.
        for (int l = levelCols_.size(); l >= level; --l)
            closeLevel(l);
        if (level == 0) {
            done_ = true;
            if (app && reportStatus_)
                app->ReportStatus(QStringLiteral("Total rows: ") + QString::number(target_->AbsolutePosition()), false);
            return true;
        }
        addRow();
    }
    return false;
}
