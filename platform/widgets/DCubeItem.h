// One distinct value of a pivot field: the stored value (Null, a number or a text), the caption shown
// in headings (the value's text until the caller sets another) and the visible flag that the user's
// item filter clears.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

class DCubeItem {
public:
    DCubeItem() = default;
    DCubeItem(rt::Variant value, QString valueText)
        : value_(std::move(value)), valueText_(std::move(valueText)), caption_(valueText_)
    {
    }

    const rt::Variant& Value() const { return value_; }
    // The value as text: "" for Null, numbers in the invariant form ("3653", "2.5").
    const QString& ValueText() const { return valueText_; }
    const QString& Caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    rt::Variant value_;
    QString valueText_;
    QString caption_;
    bool visible_ = true;
};
