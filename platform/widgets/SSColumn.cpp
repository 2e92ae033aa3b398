/*
 * Setters of a grid column that store a value and then report the kind of change through
 * changed(). The property setters return early on an equal value, so setting the same thing twice
 * reports once; the list methods report on each call.
 */
#include "platform/widgets/SSColumn.h"
#include "platform/runtime/TextCut.h"

void SSColumn::setCaption(const QString& v)
{
    if (v == caption_)
        return;
    caption_ = v;
    changed(SSGridHost::ColumnChange::Caption);
}

void SSColumn::setWidth(double twips)
{
    // Clamped before the comparison: -5 on a column already 0 wide reports nothing.
    if (twips < 0)
        twips = 0;
    if (twips == width_)
        return;
    width_ = twips;
    changed(SSGridHost::ColumnChange::Width);
}

void SSColumn::setVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    // Cleared directly, so Visible is the one change reported; showing the column again does not
    // select it.
    if (!v)
        selected_ = false;  // a hidden column cannot stay chosen
    changed(SSGridHost::ColumnChange::Visible);
}

void SSColumn::setLocked(bool v)
{
    if (v == locked_)
        return;
    locked_ = v;
    changed(SSGridHost::ColumnChange::Style);
}

void SSColumn::setAlignment(int v)
{
    if (v == alignment_)
        return;
    alignment_ = v;
    changed(SSGridHost::ColumnChange::Look);
}

void SSColumn::setStyle(int v)
{
    if (v == style_)
        return;
    style_ = v;
    changed(SSGridHost::ColumnChange::Style);
}

void SSColumn::setButtonsAlways(bool v)
{
    if (v == buttonsAlways_)
        return;
    buttonsAlways_ = v;
    changed(SSGridHost::ColumnChange::Style);
}

void SSColumn::setStyleSet(const QString& v)
{
    if (v == styleSet_)
        return;
    styleSet_ = v;
    changed(SSGridHost::ColumnChange::Look);
}

void SSColumn::setHeadStyleSet(const QString& v)
{
    if (v == headStyleSet_)
        return;
    headStyleSet_ = v;
    changed(SSGridHost::ColumnChange::Caption);
}

void SSColumn::setSelected(bool v)
{
    if (v == selected_)
        return;
    selected_ = v;
    changed(SSGridHost::ColumnChange::Selected);
}

void SSColumn::RemoveAll()
{
    list_.clear();
    // The old index would point into a list that is now empty.
    listIndex_ = -1;
    changed(SSGridHost::ColumnChange::List);
}

void SSColumn::AddItem(const QString& text)
{
    list_.append(text);
    changed(SSGridHost::ColumnChange::List);
}

void SSColumn::setListIndex(int index)
{
    // With three entries 0 to 2 are kept; 3 or -2 becomes -1, no entry chosen.
    listIndex_ = (index >= 0 && index < list_.size()) ? index : -1;
    changed(SSGridHost::ColumnChange::List);
}

QString SSColumn::cutToFieldLen(const QString& text) const
{
    // A limit of 0 or less means no limit. Text exactly at the limit still goes through the cut,
    // since its last unit may be half a pair: with a limit of 5, four units return unchanged and
    // five are checked.
    if (fieldLen_ <= 0 || text.size() < fieldLen_)
        return text;
    // A first half at the limit is dropped with its second half, or alone when an editor's own length
    // limit has already cut the second half off.
    return rt::TextCut::Left(text, fieldLen_);
}
