// Helpers the clause controls' widgets share: twips to pixels at 15 twips per pixel, and the font of
// a widget's parent as the grids take it.
#pragma once

#include "platform/widgets/SSFontSpec.h"
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <functional>

class Edit_ClauseWidgets {
public:
    static int px(double twips) { return int(std::lround(twips / 15.0)); }
    static double tw(int pixels) { return pixels * 15.0; }
    // Places a child by twips; failures (a missing child) are ignored.
    static void place(QWidget* w, double left, double top, double width, double height)
    {
        if (w)
            w->setGeometry(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
    }
    // The font name and size of the widget's parent (of the widget itself without one).
    static std::function<SSFontSpec()> parentFontOf(QWidget* widget)
    {
        QPointer<QWidget> guard(widget);
        return [guard]() {
            SSFontSpec spec;
            if (!guard)
                return spec;
            const QFont font = guard->parentWidget() ? guard->parentWidget()->font() : guard->font();
            spec.Name = font.family();
            spec.Size = font.pointSizeF();
            return spec;
        };
    }
};
