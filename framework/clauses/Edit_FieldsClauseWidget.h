// The layout the data and group-by clause controls share: the available list "lst", the chosen list
// "lst_Selected" and the field chooser's buttons "cmd_Include" (">"), "cmd_Exclude" ("<"),
// "cmd_Up" ("&Up") and "cmd_Down" ("&Down"), laid out again whenever the control is resized.
#pragma once

#include "platform/runtime/Collection.h"
#include <QWidget>
#include <initializer_list>
#include <memory>

class QPushButton;
class SSDBGridWidget;
class Edit_FieldsClausePresenter;

class Edit_FieldsClauseWidget : public QWidget {
public:
    explicit Edit_FieldsClauseWidget(const QString& controlType, double listTop, QWidget* parent = nullptr);
    ~Edit_FieldsClauseWidget() override;

    SSDBGridWidget* lst() const { return lst_; }
    SSDBGridWidget* lst_Selected() const { return lstSelected_; }
    QPushButton* button(const QString& name) const;

protected:
    // The chooser's controls by name, for the presenter.
    rt::CollectionPtr chooserControls() const;
    // Puts the widgets one after the other in the order of Tab.
    static void setTabChain(std::initializer_list<QWidget*> widgets);
    // Connects the chooser's buttons to the presenter's chooser and keeps the presenter.
    void attach(std::shared_ptr<Edit_FieldsClausePresenter> presenter);
    // Lays out the lists and the chooser's buttons; subclasses place their own controls after it.
    virtual void layOut();
    void resizeEvent(QResizeEvent* event) override;

    SSDBGridWidget* lst_;
    SSDBGridWidget* lstSelected_;
    QPushButton* include_;
    QPushButton* exclude_;
    QPushButton* up_;
    QPushButton* down_;
    double listTop_;
    std::shared_ptr<Edit_FieldsClausePresenter> fieldsPresenter_;
};
