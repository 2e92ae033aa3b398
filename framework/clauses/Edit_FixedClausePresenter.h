// The logic of the filter clause control: one row per filter item (a variable and the values it may
// take), typed values read through the expression parser for the row's field, completion while
// typing, the value picker by field kind, delete, "Also filter by ..." from the offered filters,
// mandatory rows in bold with their defaults, and the value lists and footnote of the menu rows
// "Sub_" + MenuName. It drives its rows through Edit_IFixedClauseView.
//
// A value the parser refuses is reported and the focus goes back to the row with the typed text.
// The row's changed flag is cleared before the report, so that the focus the report takes away
// does not read the same text again (which would repeat the message without end).
#pragma once

#include "framework/clauses/Edit_ClausePresenter.h"
#include <QString>
#include <functional>
#include <vector>

class Edit_IFixedClauseView;

class Edit_FixedClausePresenter : public Edit_ClausePresenter {
public:
    // The framework's offer of values or fields for a place (KGUI_Application.SuggestValues).
    using Suggester = std::function<OP_ExpressionPtr(const QString& name, OP_ExpressionsPtr& params,
                                                     OP_ExpressionsPtr& fixed, int index)>;

    explicit Edit_FixedClausePresenter(Edit_IFixedClauseView* view);
    ~Edit_FixedClausePresenter() override;
    static std::shared_ptr<Edit_FixedClausePresenter> create(Edit_IFixedClauseView* view)
    {
        return std::make_shared<Edit_FixedClausePresenter>(view);
    }

    // Written: the items become a copy of the value's arguments (nothing keeps them); the rows are
    // built again. Read: the items as a list.
    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;
    // Written: a list gives the filters "Also filter by ..." offers; anything else offers none.
    OP_ExpressionPtr DataDisplayed() override;
    void setDataDisplayed(const OP_ExpressionPtr& value) override;
    void RefreshAlsoButton();
    // The declared form of a command parameter (a list of fixed items): mandatory, single and default
    // of each row, by position.
    void setParamSpec(const OP_ExpressionPtr& spec);
    const QString& MenuName() const { return menuName_; }
    void setMenuName(const QString& name) { menuName_ = name; }
    // The field tips of the focused row (RTF); empty when no row has the focus.
    QString GetTips();
    // Reads every row typed into and not yet read (a row reads its text as the focus leaves it; a
    // command run without the focus leaving, or while the window was not the active one, must
    // still get what was typed).
    void ReadTyped();

    void BuildFilterRows();

    // ---- What the user does in row n -----------------------------------------------------------
    void TextChanged(int n);
    // A key typed at the caret position (the selection's start). True when the key was taken (">"
    // and "<" at the start become ">=" and "<=").
    bool KeyPress(int n, QChar key, int caret);
    void FocusIn(int n);
    // A key released (completion): its key code and whether Ctrl or Alt is held.
    void KeyUp(int n, int keyCode, bool ctrlOrAlt);
    // The focus left the text box: the typed value is read.
    void FocusOut(int n);
    void PickerMouseDown(int n);
    void PickerClick(int n);
    void DeleteClick(int n);
    void FilterMoreClick();

    // ---- State -------------------------------------------------------------------------------
    OP_ExpressionsPtr items() const { return items_; }
    OP_ExpressionsPtr availableFilters() const { return available_; }
    bool AlsoFilter() const { return alsoFilter_; }
    bool RowMandatory(int n) const { return row(n).mandatory; }
    bool RowSingle(int n) const { return row(n).single; }
    bool RowChanged(int n) const { return row(n).changed; }
    OP_DescriptionPtr RowValueList(int n) const { return row(n).valueList; }
    OP_ExpressionPtr RowDefault(int n) const { return row(n).defaultValue; }
    // The position (from 1) of the first item on the variable (any case); 0 when none.
    int ItemIndexByName(const QString& name) const;
    int ItemOfRow(int n) const;

    void setSuggester(Suggester suggester) { suggest_ = std::move(suggester); }
    // The control's widgets are going: the logic no longer reaches them.
    void DetachView() { view_ = nullptr; }

    QString className() const override { return QStringLiteral("Edit_FixedClause"); }
    const rt::MemberTable* memberTable() const override;

private:
    struct Row {
        bool changed = false;
        bool mandatory = false;
        bool single = false;
        QString variableName;
        OP_DescriptionPtr valueList;
        OP_ExpressionPtr defaultValue;
    };
    Row& row(int n);
    const Row& row(int n) const;

    OP_OperationPtr itemOf(int n) const;
    QX_FieldPtr fieldOf(int n) const;
    OP_ExpressionPtr suggestion(const QString& name, int index);
    OP_DescriptionPtr filledValueList(int n) const;
    void readTypedValue(int n);
    static QString codeOfName(const QX_FieldPtr& field, const QString& text);
    void applyMenuRows();
    void refreshHelp();
    void report();
    void clearStatus();

    Edit_IFixedClauseView* view_;
    OP_ExpressionsPtr items_;
    OP_ExpressionsPtr available_;
    bool alsoFilter_ = false;
    std::vector<Row> rows_;
    bool refocusing_ = false;
    bool pickerPressed_ = false;
    bool keyTyped_ = false;
    bool reading_ = false;
    QString menuName_;
    Suggester suggest_;
};
