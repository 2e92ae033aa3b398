// A combo without widgets for headless tests: the combo's contract and protocol (SSComboCore) with a
// hand for the test to type, press keys, open the list, look at the rows it shows and pick one.
#pragma once

#include "platform/widgets/SSComboCore.h"
#include <QStringList>
#include <memory>

class FakeSSDBCombo : public SSComboCore {
public:
    explicit FakeSSDBCombo(const QString& name = QStringLiteral("Combo"));
    static std::shared_ptr<FakeSSDBCombo> create(const QString& name = QStringLiteral("Combo"))
    {
        return std::make_shared<FakeSSDBCombo>(name);
    }

    // Types text at the caret (replacing the selection), a key at a time.
    void type(const QString& text);
    void pressKey(int keyCode, int shift = 0, QChar ch = QChar());
    // Opens the list as the user does (DropDown first) and reads the rows it shows.
    void openList();
    // Texts of the display column of the rows the open list shows.
    QStringList shownTexts();
    // Picks a row (from 0) of the list and closes it; -1 closes it without a pick.
    void pick(int row);
    void focus() { gotFocus(); }
    void loseFocus() { lostFocus(); }

protected:
    void viewSetDroppedDown(bool open) override;
    void viewText(const QString& text) override;
};
