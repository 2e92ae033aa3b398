/*
 * Plays the keyboard and the list of a combo straight on its core. A typed key has to pass keyDown
 * and keyPress before it edits the text, and rows are loaded only as far as the open list shows
 * them.
 */
#include "platform/widgets/FakeSSDBCombo.h"

FakeSSDBCombo::FakeSSDBCombo(const QString& name)
{
    setNameInternal(name);
}

void FakeSSDBCombo::viewText(const QString& text)
{
    viewSetSelection(int(text.size()), 0);
}

void FakeSSDBCombo::viewSetDroppedDown(bool open)
{
    if (open)
        ensureRows(firstListRow() + shownRows());
}

void FakeSSDBCombo::type(const QString& text)
{
    for (QChar ch : text) {
        QChar u = ch.toUpper();
        // Other characters go with key code 0, for which pressKey leaves keyDown out.
        int code = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' ? u.unicode() : 0;
        pressKey(code, ch.isUpper() ? ssShiftMask : 0, ch);
    }
}

void FakeSSDBCombo::pressKey(int keyCode, int shift, QChar ch)
{
    int code = keyCode;
    if (code != 0 && keyDown(code, shift))
        return;
    if (ch.isNull())
        return;
    int ascii = ch.unicode();
    // Control characters reach keyPress but not the text: Backspace (8) is reported and deletes
    // nothing.
    if (keyPress(ascii) || ascii < 32)
        return;
    QString t = Text();
    // Clamped to the text: with "abc", start 1 and length 5, the length becomes 2, and typing x
    // gives "ax".
    int start = qBound(0, SelStart(), int(t.size()));
    int len = qBound(0, SelLength(), int(t.size()) - start);
    t.replace(start, len, QString(QChar(ascii)));
    setTextState(t);
    viewSetSelection(start + 1, 0);
    userTyped(t);
}

void FakeSSDBCombo::openList()
{
    dropDownOpening();
    if (DroppedDown())
        ensureRows(firstListRow() + shownRows());
}

QStringList FakeSSDBCombo::shownTexts()
{
    QStringList texts;
    if (!DroppedDown())
        return texts;
    ensureRows(firstListRow() + shownRows());
    for (int r = firstListRow(); r < firstListRow() + shownRows() && r < loadedRows(); ++r)
        texts << cellText(r, displayColumn());
    return texts;
}

void FakeSSDBCombo::pick(int row)
{
    if (row >= 0)
        ensureRows(row + 1);
    listClosed(row);
}
