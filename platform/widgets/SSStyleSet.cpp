/*
 * Each setter stores its value and then tells the host, even when the value is unchanged; after
 * detach() values are still stored but no one is told.
 */
#include "platform/widgets/SSStyleSet.h"

void SSStyleSet::setBackColor(std::uint32_t colour)
{
    back_ = colour;
    changed();
}

void SSStyleSet::setForeColor(std::uint32_t colour)
{
    fore_ = colour;
    changed();
}

void SSStyleSet::setFont(const SSFontSpec& font)
{
    font_ = font;
    changed();
}

void SSStyleSet::setFontName(const QString& name)
{
    font_.Name = name;
    changed();
}

void SSStyleSet::setFontSize(double points)
{
    // A size of zero or less leaves the old size in place.
    if (points > 0)
        font_.Size = points;
    changed();
}

void SSStyleSet::setFontBold(bool bold)
{
    font_.Bold = bold;
    changed();
}

void SSStyleSet::setFontItalic(bool italic)
{
    font_.Italic = italic;
    changed();
}
