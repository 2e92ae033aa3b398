/*
 * Holds one pivot field's settings and tells its host when they change. Setters report through
 * changed(), passing true where the grid must be computed again and false where a redraw will do.
 * Orientation and position go to the host instead, since moving one field can shift its
 * neighbours.
 */
#include "platform/widgets/DCubeField.h"

DCubeField::DCubeField(Host* host, QString name, QString caption, int orientation)
    : host_(host), name_(std::move(name)), caption_(std::move(caption)), orientation_(orientation)
{
}

void DCubeField::changed(bool layout)
{
    // After detach() there is no host, so a field someone still holds can be altered without
    // calling into its control.
    if (host_)
        host_->fieldChanged(*this, layout);
}

void DCubeField::setCaption(const QString& caption)
{
    caption_ = caption;
    changed(false);
}

void DCubeField::setOrientation(int orientation)
{
    // With a host, orientation_ is not written here; placeAt() lets the host store it together
    // with the position.
    if (host_)
        host_->fieldOrientationSet(*this, orientation);
    else
        orientation_ = orientation;
}

void DCubeField::setposition(int position)
{
    if (host_)
        host_->fieldPositionSet(*this, position);
    else
        position_ = position;
}

void DCubeField::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    changed(true);
}

void DCubeField::setNumberFormat(const QString& format)
{
    numberFormat_ = format;
    changed(false);
}

void DCubeField::setAggregateFunc(int code)
{
    if (aggregate_ == code)
        return;
    aggregate_ = code;
    changed(true);
}

void DCubeField::setTotals(int code)
{
    if (totals_ == code)
        return;
    totals_ = code;
    changed(true);
}

void DCubeField::setCalculated(bool calculated, std::shared_ptr<DCubeFormula> formula)
{
    // There is no equality test, so a new formula is reported even when the flag stays the same.
    calculated_ = calculated;
    formula_ = std::move(formula);
    changed(true);
}

void DCubeField::setDisplayMode(int mode)
{
    if (display_ == mode)
        return;
    display_ = mode;
    changed(true);
}

void DCubeField::setWidth(double twips)
{
    width_ = twips;
    changed(false);
}

void DCubeField::setAlignment(int code)
{
    alignment_ = code;
    changed(false);
}

void DCubeField::setRankingMode(int mode)
{
    if (rankingMode_ == mode)
        return;
    rankingMode_ = mode;
    changed(true);
}

void DCubeField::setRankingDataPos(int position)
{
    if (rankingDataPos_ == position)
        return;
    rankingDataPos_ = position;
    changed(true);
}

int DCubeField::LevelAggregate(const QString& dataField) const
{
    return levelAggregates_.value(dataField.toLower(), -1);
}

void DCubeField::setLevelAggregate(const QString& dataField, int code)
{
    // An unset name reads as -1, so passing -1 for it stores nothing. Names differing only in case
    // share one entry.
    if (LevelAggregate(dataField) == code)
        return;
    levelAggregates_.insert(dataField.toLower(), code);
    changed(true);
}

int DCubeField::FindItem(const QString& valueText) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].ValueText().compare(valueText, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DCubeField::setItemVisible(int index, bool visible)
{
    // The range test comes first, so items_[index] is read only for a valid index; the -1 of a
    // failed FindItem() is ignored.
    if (index < 0 || index >= items_.size() || items_[index].Visible() == visible)
        return;
    items_[index].setVisible(visible);
    changed(true);
}

void DCubeField::setItemCaption(int index, const QString& caption)
{
    if (index < 0 || index >= items_.size())
        return;
    items_[index].setCaption(caption);
    changed(false);
}
