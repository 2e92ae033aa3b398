// The logic of the list-of-values control: one grid (LstFrom) listing either the values a field takes
// in the database (a value-list enquiry shown through a list controller) or a fixed list of fields
// (name and caption), with the selected values marked. A double click asks the host to take the
// choice as OK. Headless: it works on SSDBGrid.
#pragma once

#include "framework/clauses/Edit_ClausePresenter.h"
#include "platform/runtime/Event.h"
#include <QSet>
#include <QString>
#include <vector>

class SSDBGrid;
class KGUI_ListEdit;

class Edit_ListOfValuesPresenter : public Edit_ClausePresenter {
public:
    // Rows above which marking shows a status text that lets the user stop it.
    static constexpr int kMarkingStatusRows = 1500;

    explicit Edit_ListOfValuesPresenter(std::shared_ptr<SSDBGrid> grid);
    ~Edit_ListOfValuesPresenter() override;
    static std::shared_ptr<Edit_ListOfValuesPresenter> create(std::shared_ptr<SSDBGrid> grid)
    {
        return std::make_shared<Edit_ListOfValuesPresenter>(std::move(grid));
    }

    // "Constant" (one row may be marked), "Range", "List" or empty (several rows).
    QString SelectType() const { return selectType_; }
    void setSelectType(const QString& type);

    // Written: an OP_Description (the value-list enquiry), an OP_List (the fixed list) or nothing
    // (the list controller lets go of the grid). Read: the enquiry, else the fixed list as an OP_List.
    OP_ExpressionPtr DataDisplayed() override;
    void setDataDisplayed(const OP_ExpressionPtr& value) override;
    // Written: the values to mark (parameters are dropped); fills the list and marks them. Read: the
    // marked rows (fields of the fixed list, or the listed field's marked values); with none marked,
    // the row that carries the row marker is marked and read.
    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;

    // Marks the rows of the selected values and brings the first into view.
    void ShowSelected();

    // The list controller of a value-list enquiry; nothing for a fixed list.
    const std::shared_ptr<KGUI_ListEdit>& controller() const { return controller_; }
    // The selected values (a copy).
    OP_ExpressionsPtr selectedValues() const;
    // How the control lays itself out before a fixed list is filled.
    void setLayout(std::function<void()> layout) { layout_ = std::move(layout); }
    // Releases the list controller and the notification object; errors ignored.
    void Release();

    QString className() const override { return QStringLiteral("Edit_ListOfValues"); }
    const rt::MemberTable* memberTable() const override;

private:
    void FillList();
    bool rowMatchesFixed(int bookmark, const QSet<QString>& keys) const;

    std::shared_ptr<SSDBGrid> grid_;
    OP_ExpressionsPtr selected_;
    QX_FieldPtr listedField_;
    OP_DescriptionPtr valueList_;
    OP_ExpressionsPtr fixedList_;
    std::shared_ptr<KGUI_ListEdit> controller_;
    QString selectType_;
    std::function<void()> layout_;
    std::vector<rt::Connection> connections_;
};
