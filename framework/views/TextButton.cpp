/*
 * Joins a text box and a "..." button in one control. Each resize turns the new size into twips,
 * lets Arrange work out both rectangles without touching a widget, and rounds them back to pixels.
 */
#include "framework/views/TextButton.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr int kButtonSize = 360;  // twips

int toPixels(int twips) { return int(std::lround(twips / kTwipsPerPixel)); }

QRect toPixels(const QRect& twips)
{
    return QRect(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()), toPixels(twips.height()));
}

}  // namespace

TextButton::TextButton(QWidget* parent)
    : KGUI_TextControl(QStringLiteral("TextButton"), parent), cmd_(new QPushButton(QStringLiteral("..."), this))
{
    setObjectName(QStringLiteral("TextButton"));
    QFont own(QStringLiteral("Arial"));
    own.setPointSizeF(9.75);
    own.setBold(true);
    setFont(own);
    QFont box(QStringLiteral("MS Sans Serif"));
    box.setPointSizeF(8.25);
    box.setBold(false);  // not the control's bold
    txt()->setFont(box);
    cmd_->setObjectName(QStringLiteral("cmd"));
    // Without this, Enter in a surrounding dialog could press the button.
    cmd_->setAutoDefault(false);
    connect(cmd_, &QPushButton::clicked, this, [this] { Q_EMIT DblClick(); });
    // Design size 4020 x 480 twips.
    resize(268, 32);
    if (parent)
        InitProperties();
}

// At the design size of 4020 x 480 the button gets left 3660 and 360 x 360, the box 3655 x 480. In
// pixels that is 244 for both the button's left and the box's width, so the gap of 5 twips rounds
// away. Below a width of 365 the box has no width left.
TextButton::Layout TextButton::Arrange(int width, int height)
{
    Layout l;
    const int cmdHeight = std::clamp(height, 0, kButtonSize);
    const int cmdLeft = width - kButtonSize;
    l.cmd = QRect(cmdLeft, 0, kButtonSize, cmdHeight);
    l.txt = QRect(0, 0, std::max(cmdLeft - 5, 0), std::max(height, 0));
    return l;
}

void TextButton::resizeEvent(QResizeEvent* event)
{
    const Layout l = Arrange(int(event->size().width() * kTwipsPerPixel), int(event->size().height() * kTwipsPerPixel));
    cmd_->setGeometry(toPixels(l.cmd));
    txt()->setGeometry(toPixels(l.txt));
    KGUI_TextControl::resizeEvent(event);
}
