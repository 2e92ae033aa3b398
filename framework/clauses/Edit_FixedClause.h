// The user control "Orvo2.Edit_FixedClause": rows of a numbered label Lbl(n), a text box Txt(n), a
// "..." button cmd(n) and a delete button Del(n), loaded at run time below one another; the button
// "&Also filter by ...", the help label lblHelp and the footnote txt1FootNote. Its logic is
// Edit_FixedClausePresenter, which drives the rows through Edit_IFixedClauseView.
#pragma once

#include "framework/clauses/Edit_IFixedClauseView.h"
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Edit_FixedClausePresenter;

class Edit_FixedClause : public QWidget, public Edit_IFixedClauseView {
public:
    explicit Edit_FixedClause(QWidget* parent = nullptr);
    ~Edit_FixedClause() override;

    const std::shared_ptr<Edit_FixedClausePresenter>& presenter() const { return presenter_; }

    // The widgets of row n (nothing when it is not loaded).
    QLabel* Lbl(int n) const;
    QLineEdit* Txt(int n) const;
    QPushButton* cmd(int n) const;
    QToolButton* Del(int n) const;
    QPushButton* cmdFilterMore;
    QLabel* lblHelp;
    QLabel* txt1FootNote;

    // Edit_IFixedClauseView
    int LoadedRows() const override { return int(rows_.size()); }
    void LoadRow(int n, const RowLook& look) override;
    void UnloadRow(int n) override;
    QString RowText(int n) const override;
    void setRowText(int n, const QString& text) override;
    void setRowSelection(int n, int start, int length) override;
    bool RowPickerVisible(int n) const override;
    int FocusedRow() const override;
    void FocusRow(int n) override;
    void ProcessEvents() override;
    void setFilterMore(bool visible, const QString& caption) override;
    void setHelp(const QString& text) override;
    void setFootNote(const QString& text) override;
    QString FootNote() const override;
    void LayOut() override;
    void CopyParentFont() override;
    bool AskBoolean(bool& yes) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct RowWidgets {
        QPointer<QLabel> label;
        QPointer<QLineEdit> text;
        QPointer<QPushButton> picker;
        QPointer<QToolButton> remove;
    };
    int rowOf(QObject* widget) const;

    // Places a row's "..." and delete buttons (and the end of its text box) for the control's width.
    void placeRowEnd(RowWidgets& r);
    QVector<RowWidgets> rows_;
    bool filterMore_ = false;
    std::shared_ptr<Edit_FixedClausePresenter> presenter_;
};
