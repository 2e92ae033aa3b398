// The pivot results window: the enquiry's caption as its title, a button bar (Print, Excel, Inquire
// and Graph as the standard menus are in use, the menu's own buttons, Freeze and Close), the pivot
// control that the pivot handler (mHandler) fills, and a footnote below it. The window answers its
// own commands (closing, requery, printing, the footnote, the menu's buttons) and passes the rest to
// the handler; it re-titles itself when the handler's description changes. It prints through the print
// engine: the pivot table in table view, the graph as a picture in graph view.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class DCubeWidget;
class GraphChartOle;
class GraphChartWidget;
class KGUI_PivotGraph;
class OP_Description;
class QLabel;

class frmResults2 : public QWidget {
    Q_OBJECT
public:
    explicit frmResults2(QWidget* parent = nullptr);
    ~frmResults2() override;

    const std::shared_ptr<KGUI_PivotGraph>& mHandler() const { return handler_; }
    DCubeWidget* Grid() const { return grid_; }
    // The embedded chart (the handler's chart host) and its view; shown in place of the grid in
    // graph view.
    const std::shared_ptr<GraphChartOle>& GraphOle() const { return ole_; }
    GraphChartWidget* Graph() const { return graph_; }

    QString TitleStr() const { return titleStr_; }
    void setTitleStr(const QString& title);

    // Shows the enquiry through the handler; errors of the handler reach the caller.
    void ShowEnquiry(const std::shared_ptr<OP_Description>& description);
    // The window's commands (names compared exactly); true when handled.
    bool Execute(const QString& command, const QString& tag);
    // Prints (or previews) what the window shows through the print engine: the pivot table under its
    // print heading, or the graph as a picture.
    void PrintView(bool preview);
    // True for "cmdEditPaste" only.
    bool Assess(const QString& command, const QString& tag) const;
    void LayoutWindow();
    const QString& MenuName() const { return menuName_; }
    void setMenuName(const QString& name) { menuName_ = name; }

    QLabel* Title;
    QWidget* picButtonBar;
    QLabel* txt1FootNote;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retitle();
    void buildButtonBar();
    void wireButtons();

    void openSeriesFormat();

    DCubeWidget* grid_;
    std::shared_ptr<GraphChartOle> ole_;
    GraphChartWidget* graph_;
    std::shared_ptr<KGUI_PivotGraph> handler_;
    std::shared_ptr<OP_Description> shown_;
    QString titleStr_;
    QString menuName_;
};
