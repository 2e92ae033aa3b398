// The list results window: the enquiry's caption as its title, a button bar (Print, Excel and Inquire
// as the standard menus are in use, the menu's own buttons, Freeze and Close), the grid bound to a
// list view (its control object ctlObject) that shows the enquiry's rows, a footnote below the grid
// and the mark of the left print border above it. It answers the list window's commands (printing,
// copying, the footnote, the menu's buttons, closing) and passes the rest to its list view. The
// window carries its old-style name and type as objectName.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class KGUI_ListEdit;
class QLabel;
class QPushButton;
class SSDBGridWidget;
class OP_Description;

class frmResults : public QWidget {
    Q_OBJECT
public:
    explicit frmResults(QWidget* parent = nullptr);
    ~frmResults() override;

    // The list view that answers for the window (results and commands).
    const std::shared_ptr<KGUI_ListEdit>& ctlObject() const { return ctlObject_; }
    SSDBGridWidget* Grid() const { return grid_; }

    // The title: the window's caption, and the list's layout name.
    QString TitleStr() const;
    void setTitleStr(const QString& title);

    // Shows the enquiry: the list fills the grid, the title and caption become the enquiry's caption
    // (with the title text), the button bar is built for the menu the window was opened from, and the
    // log gets a line. Errors of the list reach the caller.
    void ShowEnquiry(const std::shared_ptr<OP_Description>& description);

    // The window's commands (names in any case); true when handled. What the window does not know
    // goes to the list view.
    bool Execute(const QString& command, const QString& tag);
    // True for "cmdEditPaste" when the list has no record editor (the menu item stays as it is).
    bool Assess(const QString& command, const QString& tag) const;
    // Puts the print border mark at the print module's current border width.
    void SetPrintBorders();
    // Lays the title, bar, grid, footnote and print border mark out for the window's size.
    void LayoutWindow();
    // The menu the window was shown from (its button bar's and "Sub_" rows').
    const QString& MenuName() const { return menuName_; }
    void setMenuName(const QString& name) { menuName_ = name; }

    QLabel* Title;
    QWidget* picButtonBar;
    QLabel* txt1FootNote;
    QPushButton* PrintBorder;

    // Data column numbers left to right as the header shows them, and putting them in an order.
    QVector<int> columnOrder() const;
    void applyColumnOrder(const QVector<int>& order);
    // Sizes the window (its sub-window in the main window) to the visible columns and some rows.
    void fitToColumns();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SSDBGridWidget* grid_;
    std::shared_ptr<KGUI_ListEdit> ctlObject_;
    void buildButtonBar();
    void wireButtons();

    QString menuName_;
    bool sized_ = false;
};
