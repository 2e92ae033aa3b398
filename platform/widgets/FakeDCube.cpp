/*
 * Builds the hits a mouse would give over a pivot grid and plays them through the core's own mouse
 * calls, so that a test runs the code a user's gesture runs. The hit builders only fill in a
 * DCubeHit; click and rightClick then send one as move, press and release. Nothing is stored here:
 * names, items and texts are read from the core at each call.
 */
#include "platform/widgets/FakeDCube.h"

DCubeHit FakeDCube::cellHit(int col, int row)
{
    DCubeHit h;
    h.area = dcAreaData;
    h.col = col;
    h.row = row;
    if (DCubeField* f = DataFieldOfCol(col))
        h.field = f->Name();
    return h;
}

DCubeHit FakeDCube::rowHeadingHit(int level, int row)
{
    DCubeHit h;
    h.area = dcAreaRowHeadings;
    h.row = row;
    const auto fields = areaFields(dcRow);
    // Levels count from 1, the field list from 0: with two row fields, level 2 takes fields[1],
    // while levels 0 and 3 name no field.
    if (level >= 1 && level <= int(fields.size()))
        h.field = fields[size_t(level - 1)]->Name();
    return h;
}

DCubeHit FakeDCube::colHeadingHit(int level, int col)
{
    DCubeHit h;
    h.area = dcAreaColHeadings;
    h.col = col;
    const auto fields = areaFields(dcColumn);
    // Past the column fields comes the data field's own heading: with one column field, level 2
    // names the data field of that column.
    if (level >= 1 && level <= int(fields.size()))
        h.field = fields[size_t(level - 1)]->Name();
    else if (DCubeField* f = DataFieldOfCol(col))
        h.field = f->Name();
    return h;
}

DCubeHit FakeDCube::fieldHeadingHit(const QString& field)
{
    DCubeHit h;
    DCubeField* f = findField(field);
    if (!f)
        return h;
    h.field = f->Name();
    switch (f->Orientation()) {
    case dcRow: h.area = dcAreaRowHeadings; break;
    case dcColumn: h.area = dcAreaColHeadings; break;
    case dcPage: h.area = dcAreaPages; break;
    default: h.area = dcAreaData; break;
    }
    return h;
}

void FakeDCube::click(const DCubeHit& hit, int shift)
{
    mouseMove(hit, 0, shift);
    mouseDown(hit, dcLeftButton, shift);
    mouseUp(hit, dcLeftButton, shift);
}

void FakeDCube::rightClick(const DCubeHit& hit, int shift)
{
    mouseMove(hit, 0, shift);
    mouseDown(hit, dcRightButton, shift);
    mouseUp(hit, dcRightButton, shift);
}

void FakeDCube::hideItems(const QString& field, const QStringList& valueTexts, bool hide)
{
    DCubeField* f = findField(field);
    if (!f)
        return;
    // Starts from what is shown now, so items not named keep their state; a text that matches no
    // item changes nothing.
    QVector<bool> visible;
    for (int i = 0; i < f->ItemCount(); ++i) {
        bool v = f->Item(i).Visible();
        for (const QString& t : valueTexts)
            if (f->Item(i).ValueText().compare(t, Qt::CaseInsensitive) == 0)
                v = !hide;
        visible.push_back(v);
    }
    showItems(field, visible);
}

QStringList FakeDCube::shownTexts()
{
    QStringList lines;
    const int cols = ColCount(), rows = RowCount();
    for (int level = 1; level <= ColHeadingLevels(); ++level) {
        QStringList cells;
        // GetNextCol decides the step, so columns it passes over add no text.
        for (int c = 0; c < cols; c = GetNextCol(c))
            cells << ColHeading(level, c);
        lines << QStringLiteral("|") + cells.join(QLatin1Char(' '));
    }
    for (int r = 0; r < rows; r = GetNextRow(r)) {
        QStringList heads, cells;
        for (int level = 1; level <= RowHeadingLevels(); ++level)
            heads << RowHeading(level, r);
        for (int c = 0; c < cols; c = GetNextCol(c))
            cells << (IsCellEmpty(c, r) ? QStringLiteral("-") : CellText(c, r));
        lines << heads.join(QLatin1Char('/')) + QStringLiteral("|") + cells.join(QLatin1Char(' '));
    }
    return lines;
}
