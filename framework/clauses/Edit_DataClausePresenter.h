// The logic of the data clause control: a record type chosen in the entity box cmbEntities ("None"
// for free expressions) and the chosen fields or expressions of the field chooser. A Details clause
// reads back as one Details(record type, fields...) operation; with "None" the chosen items are the
// clause. Insert and Edit take an expression typed into the expression dialog: the whole text, or a
// syntax error reported and the dialog shown again with the cursor where the reading stopped.
//
// Leaving or confirming the entity box empties the chosen fields when the record type changed; a
// record type that is no field of the data dictionary beeps and keeps the focus in the box.
#pragma once

#include "framework/clauses/Edit_FieldsClausePresenter.h"
#include "platform/runtime/Event.h"
#include <QHash>
#include <functional>
#include <vector>

class SSDBCombo;

class Edit_DataClausePresenter : public Edit_FieldsClausePresenter {
public:
    // The expression dialog: shown modal with text in its box, the cursor at faultAt (from 0) after a
    // syntax error, at the end when it is -1; true with the typed text after OK.
    using ExpressionDialog = std::function<bool(QString& text, int faultAt)>;
    using Beeper = std::function<void()>;

    Edit_DataClausePresenter(const rt::CollectionPtr& controls, std::shared_ptr<SSDBCombo> cmbEntities);
    ~Edit_DataClausePresenter() override;
    static std::shared_ptr<Edit_DataClausePresenter> create(const rt::CollectionPtr& controls,
                                                            std::shared_ptr<SSDBCombo> cmbEntities)
    {
        return std::make_shared<Edit_DataClausePresenter>(controls, std::move(cmbEntities));
    }

    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;

    // The entity box: "None", then every enquirable field that is an entity (name and caption).
    void Fill_Entities();
    // The record type the box names (its caption or a typed name).
    QString entityInBox() const;
    // Insert (true) or edit (false) an expression of the chosen list through the expression dialog.
    void EditExpression(bool insert);

    // The entity box may be changed; True when the control is made.
    bool AllowChangeEntity = true;
    bool InsertNew = false;

    void setExpressionDialog(ExpressionDialog dialog) { dialog_ = std::move(dialog); }
    void setBeeper(Beeper beeper) { beeper_ = std::move(beeper); }
    const std::shared_ptr<SSDBCombo>& cmbEntities() const { return cmbEntities_; }

    QString className() const override { return QStringLiteral("Edit_DataClause"); }
    const rt::MemberTable* memberTable() const override;

private:
    // The record type the box names now was confirmed: the chosen fields go when it changed.
    void entityConfirmed();
    void entityLeft();
    void showEntity(const QString& text);
    int currentSelectedRow() const;

    std::shared_ptr<SSDBCombo> cmbEntities_;
    std::vector<rt::Connection> connections_;
    ExpressionDialog dialog_;
    Beeper beeper_;
    // The record type whose fields the chooser holds.
    QString entity_;
    // The record types of the box: names by caption and captions by name (keys in lower case).
    QHash<QString, QString> entityNames_;
    QHash<QString, QString> entityCaptions_;
};
