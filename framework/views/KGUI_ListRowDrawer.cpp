/*
 * Works out a row's cells from left to right with two flags, total and differs, which once set
 * hold for the rest of the row.
 */
#include "framework/views/KGUI_ListRowDrawer.h"
#include "framework/views/KGUI_ListFill.h"

bool KGUI_ListRowDrawer::IsTotalLabel(const rt::Variant& value)
{
    return value.isString() && value.toString().startsWith(QLatin1String("Total:"), Qt::CaseInsensitive);
}

QVector<KGUI_ListRowDrawer::Cell> KGUI_ListRowDrawer::Draw(const Row& row)
{
    // One cell more than there are columns, so that cells[i] is column i.
    QVector<Cell> cells(row.columns + 1);
    auto value = [&](const QVector<rt::Variant>& values, int col) {
        return col < values.size() ? values[col] : rt::Variant();
    };
    auto visible = [&](int col) { return col < row.visible.size() && row.visible[col]; };
    bool total = false;
    bool differs = false;
    for (int i = 1; i <= row.columns; ++i) {
        const rt::Variant v = value(row.values, i);
        if (IsTotalLabel(v)) {
            // The label shows in the first visible column from its own; the columns it passes are hidden.
            int j = i;
            while (j <= row.columns && !visible(j))
                ++j;
            if (j > row.columns)
                break;
            cells[j].kind = Kind::Text;
            cells[j].text = v.toString();
            cells[j].style = QStringLiteral("Total");
            total = true;
            differs = true;  // a total row's figures after its label always show
            // Goes on after the column that took the label: with the label in hidden column 2 and
            // column 3 hidden too, it lands in column 4 and the loop continues at 5.
            i = j;
            continue;
        }
        Cell& c = cells[i];
        // Only leading repeats are blanked. With A, B, 1 above A, C, 1, the first cell is a
        // repeat, and the equal 1 still shows, because C differs.
        if (row.above && i <= row.dataColumns && !differs && KGUI_ListFill::sameValue(value(*row.above, i), v)) {
            c.kind = Kind::Repeat;
        } else {
            c.kind = Kind::Text;
            c.text = row.text ? row.text(i, v) : v.toString();
            differs = true;
        }
        if (total)
            c.style = QStringLiteral("Total");
        else if (!differs)
            c.style = QStringLiteral("Duplicate");
        else if (row.editStyle)
            c.style = row.editStyle(i);
    }
    return cells;
}
