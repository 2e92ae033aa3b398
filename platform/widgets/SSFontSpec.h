// A font as the grid's style sets and fonts describe it. In a style set every part is optional: a part
// that is not set leaves the look underneath unchanged.
#pragma once

#include <QString>
#include <optional>

struct SSFontSpec {
    std::optional<QString> Name;
    std::optional<double> Size;  // points
    std::optional<bool> Bold;
    std::optional<bool> Italic;

    // Parts set here replace those of base.
    SSFontSpec over(const SSFontSpec& base) const
    {
        SSFontSpec r = base;
        if (Name)
            r.Name = Name;
        if (Size)
            r.Size = Size;
        if (Bold)
            r.Bold = Bold;
        if (Italic)
            r.Italic = Italic;
        return r;
    }
    bool isEmpty() const { return !Name && !Size && !Bold && !Italic; }
    friend bool operator==(const SSFontSpec&, const SSFontSpec&) = default;
};
