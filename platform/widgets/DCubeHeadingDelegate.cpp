/*
 * Paints a spanned row heading in two steps: the style draws the cell without its text, then the
 * text is drawn in the part of the span that is on screen. Cells that isRowHeading_ rejects go to
 * the base class.
 */
#include "platform/widgets/DCubeHeadingDelegate.h"
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

DCubeHeadingDelegate::DCubeHeadingDelegate(QTableView* table, std::function<bool(int, int)> isRowHeading)
    : QStyledItemDelegate(table), table_(table), isRowHeading_(std::move(isRowHeading))
{
    // The text moves with the view's top while the span scrolls: the whole view is drawn again.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, table->viewport(), [table] { table->viewport()->update(); });
}

void DCubeHeadingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isRowHeading_(index.row(), index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    // The text is kept aside and cleared here; otherwise the style would draw it too, placed by
    // the full span.
    o.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    if (text.isEmpty())
        return;
    // The first row of the span that is on screen.
    const QRect visible = option.rect.intersected(table_->viewport()->rect());
    if (visible.isEmpty())
        return;
    QRect line = visible;
    // Limits the text to one row's height at the top of the visible part. With rows 20 high and 50
    // pixels of the span showing, the line is 20 high; with 8 showing, it is 8.
    line.setHeight(std::min(visible.height(), table_->rowHeight(index.row())));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    line.adjust(margin, 0, -margin, 0);
    painter->save();
    painter->setFont(o.font);
    painter->setPen(o.palette.color(QPalette::Text));
    painter->drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter), o.fontMetrics.elidedText(text, Qt::ElideRight, line.width()));
    painter->restore();
}
