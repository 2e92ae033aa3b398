// The user control "Orvo2.Edit_DataClause": the entity box cmbEntities beside "Listing of:", the
// field chooser's two lists and buttons, and "&Insert" and "&Edit" for typed expressions; its logic
// is Edit_DataClausePresenter. The expression dialog is frmEditExpression, shown modal.
#pragma once

#include "framework/clauses/Edit_FieldsClauseWidget.h"

class QLabel;
class SSDBComboWidget;
class Edit_DataClausePresenter;

class Edit_DataClause : public Edit_FieldsClauseWidget {
public:
    explicit Edit_DataClause(QWidget* parent = nullptr);

    const std::shared_ptr<Edit_DataClausePresenter>& presenter() const { return presenter_; }
    SSDBComboWidget* cmbEntities() const { return cmbEntities_; }

protected:
    void layOut() override;

private:
    // The expression dialog, modal: true with the typed text after OK.
    bool askExpression(QString& text, int faultAt);

    QLabel* label_;
    SSDBComboWidget* cmbEntities_;
    QPushButton* cmdInsert_;
    QPushButton* cmdEdit_;
    std::shared_ptr<Edit_DataClausePresenter> presenter_;
};
