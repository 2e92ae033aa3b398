/*
 * Shows tabs as checkable buttons laid out in a grid of equal cells, with a frame painted under
 * them. The captions list decides how many tabs there are; rebuild brings the buttons into line
 * with it, and placeButtons sets their geometry after a change of count, row length or width.
 * Clicks go through setTab like calls from code, but only they reach the handler.
 */
#include "platform/widgets/WrapTabStrip.h"
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int kWrapTabRowHeight = 24;
}

WrapTabStrip::WrapTabStrip(QWidget* parent) : QWidget(parent)
{
    captions_ << QString();
    rebuild();
}

WrapTabStrip::~WrapTabStrip() = default;

void WrapTabStrip::setTabs(int count)
{
    count = std::max(1, count);
    while (captions_.size() < count)
        captions_ << QString();
    while (captions_.size() > count)
        captions_.removeLast();
    current_ = std::clamp(current_, 0, count - 1);
    rebuild();
}

void WrapTabStrip::setTabsPerRow(int perRow)
{
    // At least 1, since the row, column and width calculations divide by it.
    tabsPerRow_ = std::max(1, perRow);
    placeButtons();
}

void WrapTabStrip::setTab(int tab)
{
    if (tab < 0 || tab >= Tabs())
        return;
    current_ = tab;
    // The buttons are not in an exclusive group, so each one is set here. setChecked does not emit
    // clicked, so the handler stays silent.
    for (int t = 0; t < int(buttons_.size()); ++t)
        buttons_[size_t(t)]->setChecked(t == current_);
}

QString WrapTabStrip::TabCaption(int tab) const { return tab >= 0 && tab < Tabs() ? captions_[tab] : QString(); }

void WrapTabStrip::setTabCaption(int tab, const QString& caption)
{
    if (tab < 0 || tab >= Tabs())
        return;
    captions_[tab] = caption;
    buttons_[size_t(tab)]->setText(caption);
}

// Rounds up: 7 tabs at 3 per row give (7 + 2) / 3 = 3 rows, and tab 5 stands in row 1, column 2.
int WrapTabStrip::Rows() const { return (Tabs() + tabsPerRow_ - 1) / tabsPerRow_; }
int WrapTabStrip::RowOf(int tab) const { return tab / tabsPerRow_; }
int WrapTabStrip::ColumnOf(int tab) const { return tab % tabsPerRow_; }
int WrapTabStrip::TabAreaHeight() const { return Rows() * kWrapTabRowHeight; }

QToolButton* WrapTabStrip::TabButton(int tab) const
{
    return tab >= 0 && tab < int(buttons_.size()) ? buttons_[size_t(tab)] : nullptr;
}

void WrapTabStrip::rebuild()
{
    // Buttons are removed and added only at the end, so the index each click handler captured
    // stays the number of its tab.
    while (int(buttons_.size()) > Tabs()) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (int(buttons_.size()) < Tabs()) {
        const int t = int(buttons_.size());
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Tab%1").arg(t));
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, [this, t] { clicked(t); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
        buttons_.push_back(b);
    }
    for (int t = 0; t < Tabs(); ++t) {
        buttons_[size_t(t)]->setText(captions_[t]);
        buttons_[size_t(t)]->setChecked(t == current_);
    }
    placeButtons();
}

void WrapTabStrip::placeButtons()
{
    // Whole pixels only: a width of 200 with 3 tabs per row gives 66 each and leaves 2 unused at
    // the right.
    const int w = std::max(1, width() / tabsPerRow_);
    for (int t = 0; t < int(buttons_.size()); ++t)
        buttons_[size_t(t)]->setGeometry(ColumnOf(t) * w, RowOf(t) * kWrapTabRowHeight, w, kWrapTabRowHeight);
    update();
}

void WrapTabStrip::clicked(int tab)
{
    // Read before setTab overwrites it. A click on the current tab has already unchecked its
    // button, so setTab must run even then to check it again.
    const int previous = current_;
    setTab(tab);
    if (tab != previous && onClick_)
        onClick_(previous);
}

void WrapTabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void WrapTabStrip::paintEvent(QPaintEvent*)
{
    // The page's frame below the rows of tabs.
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, TabAreaHeight(), width(), std::max(0, height() - TabAreaHeight()));
    frame.lineWidth = 1;
    frame.frameShape = QFrame::StyledPanel;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
}
