// A tab strip whose tabs wrap into rows of at most TabsPerRow tabs (QTabBar keeps one row), with a
// page area below the rows for the controls of the tabs. Only the tab buttons are drawn here: the
// owner places and shows its controls. A click on a tab makes it current and calls the click
// handler with the tab that was current before; setting the tab from code calls nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;

class WrapTabStrip : public QWidget {
public:
    explicit WrapTabStrip(QWidget* parent = nullptr);
    ~WrapTabStrip() override;

    int Tabs() const { return int(captions_.size()); }
    // At least one tab; captions of new tabs are empty, the current tab stays inside the count.
    void setTabs(int count);
    int TabsPerRow() const { return tabsPerRow_; }
    void setTabsPerRow(int perRow);
    int Tab() const { return current_; }
    void setTab(int tab);
    QString TabCaption(int tab) const;
    void setTabCaption(int tab, const QString& caption);

    // Number of rows of tabs, and the row (from 0, top first) and column of a tab.
    int Rows() const;
    int RowOf(int tab) const;
    int ColumnOf(int tab) const;
    // Height of the rows of tabs; the page area starts below it.
    int TabAreaHeight() const;
    // The tab button of a tab (for tests and the focus).
    QToolButton* TabButton(int tab) const;

    // Called after a click made another tab current, with the previous tab.
    void setClickHandler(std::function<void(int)> handler) { onClick_ = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void placeButtons();
    void clicked(int tab);

    QStringList captions_;
    std::vector<QToolButton*> buttons_;
    int tabsPerRow_ = 1;
    int current_ = 0;
    std::function<void(int)> onClick_;
};
