// A list window: one grid filling the window, bound to a list view (its control object ctlObject)
// that shows an enquiry's rows. The window carries its old-style name and type as objectName.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class KGUI_ListEdit;
class SSDBGridWidget;
class OP_Description;

class frmListView : public QWidget {
    Q_OBJECT
public:
    explicit frmListView(QWidget* parent = nullptr);
    ~frmListView() override;

    // The list view that answers for the window (results and commands).
    const std::shared_ptr<KGUI_ListEdit>& ctlObject() const { return ctlObject_; }
    SSDBGridWidget* Grid() const { return grid_; }

    // The title: the window's caption, and the list's layout name.
    QString TitleStr() const;
    void setTitleStr(const QString& title);

    // Shows the enquiry; the caption is the title, or the enquiry's caption without one. Errors of the
    // list reach the caller.
    void ShowEnquiry(const std::shared_ptr<OP_Description>& description);

    // Data column numbers left to right as the header shows them, and putting them in an order.
    QVector<int> columnOrder() const;
    void applyColumnOrder(const QVector<int>& order);
    // Sizes the window (its sub-window in the main window) to the visible columns and some rows.
    void fitToColumns();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SSDBGridWidget* grid_;
    std::shared_ptr<KGUI_ListEdit> ctlObject_;
    bool sized_ = false;
};
