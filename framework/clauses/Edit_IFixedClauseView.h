// What the filter clause control's logic asks of its widgets: rows of a label Lbl(n), a text box
// Txt(n), a "..." button cmd(n) and a delete button Del(n), loaded and unloaded by number from 1;
// the button "Also filter by ...", the help label and the footnote; the focus and the yes/no dialog.
// The widget implements it over Qt widgets; tests implement it in memory.
#pragma once

#include <QString>

class Edit_IFixedClauseView {
public:
    virtual ~Edit_IFixedClauseView() = default;

    // How a row looks after it was built.
    struct RowLook {
        QString caption;      // "&n " + the field's caption
        bool bold = false;    // a mandatory parameter
        QString text;
        QString textTip;      // the field description, when the field has one
        bool locked = false;  // disabled and read-only ("Selected ..." of a hidden fixed field)
        bool pickerVisible = false;
        QString deleteTip;
    };

    // The highest loaded row number (0: none).
    virtual int LoadedRows() const = 0;
    // Loads row n (the rows before it are loaded) and shows it as look says.
    virtual void LoadRow(int n, const RowLook& look) = 0;
    virtual void UnloadRow(int n) = 0;

    virtual QString RowText(int n) const = 0;
    virtual void setRowText(int n, const QString& text) = 0;
    // Selects length characters from start (0-based); a length of -1 selects to the end.
    virtual void setRowSelection(int n, int start, int length) = 0;
    virtual bool RowPickerVisible(int n) const = 0;

    // The row whose label, text box or buttons hold the focus (0: none of them).
    virtual int FocusedRow() const = 0;
    // Puts the focus into row n's text box.
    virtual void FocusRow(int n) = 0;
    // Lets pending window events run.
    virtual void ProcessEvents() = 0;

    virtual void setFilterMore(bool visible, const QString& caption) = 0;
    virtual void setHelp(const QString& text) = 0;
    virtual void setFootNote(const QString& text) = 0;
    virtual QString FootNote() const = 0;
    // Lays the control out for its size (the footnote, "Also filter by ..." and the help label).
    virtual void LayOut() = 0;
    // Copies the font of the control's parent to the control.
    virtual void CopyParentFont() = 0;

    // The yes/no dialog with "Yes/True" set as yes says; false when it was not closed with OK.
    virtual bool AskBoolean(bool& yes) = 0;
};
