/*
 * Lays out a two-column field list, composes its rows and moves through it by typed letter.
 * SetColumns and RowText share one separator, so rows split correctly only in a grid that
 * SetColumns has prepared.
 */
#include "framework/views/KGUI_FieldList.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/widgets/SSDBGrid.h"
#include <algorithm>

namespace {

const QString kFieldListSeparator = QStringLiteral("\t");

}  // namespace

void KGUI_FieldList::SetColumns(SSDBGrid& grid)
{
    grid.setFieldSeparator(kFieldListSeparator);
    SSColumns& columns = grid.Columns();
    columns.RemoveAll();
    SSColumn& name = columns.Add();
    name.setName(QStringLiteral("Name"));
    name.setCaption(QStringLiteral("Name"));
    name.setVisible(false);
    SSColumn& caption = columns.Add();
    caption.setName(QStringLiteral("Description"));
    caption.setCaption(QStringLiteral("Field"));
    // Kept from going negative in a narrow list: a width of 3000 gives 2300, a width of 500 gives
    // 0 instead of -200.
    caption.setWidth(std::max(0.0, CaptionWidth(grid.Width())));
}

QString KGUI_FieldList::RowText(const OP_ExpressionPtr& item)
{
    const QString text = item ? item->toString() : QString();
    QString caption = OP_Lib::OP_GetCaption(item).trimmed();
    // A field without a caption shows its text, so no row looks blank.
    if (caption.isEmpty())
        caption = text;
    return text + kFieldListSeparator + caption;
}

bool KGUI_FieldList::JumpToLetter(SSDBGrid& grid, int keyAscii)
{
    if (keyAscii <= 32 || keyAscii >= int('z') || grid.Columns().Count() <= kCaptionColumn)
        return false;
    const QChar typed = QChar(keyAscii);
    const rt::Variant bookmark = grid.Bookmark();
    // No current row counts as 0, so the search starts at row 1. With row 3 current it runs from
    // row 4 to the last and does not wrap; without a match the current row stays, and the key
    // still counts as handled.
    const int current = bookmark.isEmpty() || bookmark.isNull() ? 0 : int(bookmark.toLong());
    for (int b = current + 1; b <= grid.Rows(); ++b)
        if (grid.Columns().Item(kCaptionColumn).CellText(rt::Variant(b)).startsWith(typed, Qt::CaseInsensitive)) {
            grid.setBookmark(rt::Variant(b));
            break;
        }
    return true;
}
