// The generated multi-page detail window ("View/Edit Details"): the current record of one entity in a
// common area with a labelled control per field, and further pages made from the rows "Tab_" and
// "Split_" + the menu item that opened the window: tab pages of one tab control "SSTab1", or split
// areas below the common area. Every page holds a field form, a grid or a pivot table in a container
// of its own ("PictureBox_Container_" + page number), bound to a control object of its own (the
// factory's KGUI_IShowResults for its controls), and a button bar of its own ("PicButtonBar" + page
// number) with the page's buttons and the menu "Menu_" + the row's tag. The further pages fill from the
// refresh queue after the window appears. Page commands ("Page" + n + "_" + command) go to page n's
// control object, the items of a pivot table's menus to the page whose menu opened, the rest to the
// common area's.
//
// Every page row makes a page of its own, also when its caption repeats an earlier one (the page's key
// then gets " (2)", " (3)", ...); the window keeps which page each tab shows, whatever the order of the
// menu rows. Layout: KGUI_GenLayout, in twips, 15 to a pixel; the layout record is the details window's
// ("Details2: " and the enquiry's data clause). A page's controls stand in an unnamed scrolled area of
// its container, below its bar and title, that scrolls a page of fields too low for all of them.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "framework/views/KGUI_GenLayout.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class KGUI_DetailsView;
class KGUI_FormPage;
class KGUI_QtFormHost;
class QLabel;
class QScrollArea;
class QTabWidget;
class frmDetails2Layout;

class frmResultsGen : public QWidget {
    Q_OBJECT
public:
    explicit frmResultsGen(QWidget* parent = nullptr);
    ~frmResultsGen() override;

    // Empty collections and the form host; call once the window's handle is registered.
    void Load();
    // Lets the control objects go and releases the collections (the window unloads).
    void Unload();

    // ---- Public members ---------------------------------------------------------------------------
    rt::CollectionPtr formPages;   // KGUI_FormPage, keyed by page key; page 1 "Common Area"
    rt::CollectionPtr ctlObjects;  // one control object per page, keyed by its container's name
    rt::CollectionPtr AppObjects;  // not filled here
    const std::shared_ptr<KGUI_DetailsView>& ctlObject() const { return ctlObject_; }
    const std::shared_ptr<KGUI_QtFormHost>& host() const { return host_; }
    QString TitleStr;
    bool NoRequery() const;

    // ---- Results and commands -------------------------------------------------------------------
    void SetObjectToEdit(const rt::ObjectPtr& AppObj);
    // Generates the pages and shows the record; errors 9877, 9870, 9871 and those of building reach the
    // caller.
    void ShowEnquiry(const OP_DescriptionPtr& ReqDesc);
    // The marked rows of the page list whose row command runs (else of the page that holds the focus),
    // with the common area's record for what those rows leave out.
    OP_ExpressionsPtr selected();
    bool Execute(const QString& cmdControl, const QString& cmdTag);
    int Assess(const QString& cmdControl, const QString& cmdTag);
    QString GetTips() const;
    // Puts the controls of the containers named "NavigationBar" last in the tab order.
    void RetabControls();
    // Every command button shown, disabled or hidden as Assess answers for its name.
    void RefreshButtonStates();
    // The focus to the window's first field (after Add).
    void FocusFirstField();
    // The page number of a page command ("Page" + n + "_" + command) with 1 <= n <= pages; 0 otherwise.
    int PageOfCommand(const QString& command) const;

    // ---- Layout -----------------------------------------------------------------------------------
    void EditLayout();
    // The dialog's two texts applied: the columns as a whole number, the share when it is one of the
    // offered 10 % to 90 %. Arranges the pages and saves the layout.
    void ApplyLayoutChoice(const QString& columnsText, const QString& splitText);
    void ArrangePages();
    void LayoutPage(int pageNumber);
    // The tab control's tab chosen: its page to the front, laid out.
    void ShowTab(int tabIndex);
    using DialogRunner = std::function<void(frmDetails2Layout&)>;
    static void setDialogRunner(DialogRunner runner);

    // ---- State for tests ----------------------------------------------------------------------------
    int columnCount() const { return columns_; }
    double commonShare() const { return share_; }
    bool hasTabs() const { return hasTabs_; }
    bool editable() const { return editable_; }
    QString layoutKey() const { return layoutKey_; }
    QString menuItem() const { return menuItem_; }
    QX_FieldPtr entityField() const { return entityField_; }
    QTabWidget* tabControl() const;
    int pageCount() const;
    std::shared_ptr<KGUI_FormPage> page(int pageNumber) const;
    // The page a tab shows (0 for none).
    int pageOfTab(int tabIndex) const { return pageOfTab_.value(tabIndex, 0); }
    // The width table's value of a control (0 for none).
    int fieldWidth(const QString& name) const { return widths_.value(name.toLower(), 0); }
    // The scrolled area of a page's container that holds its controls.
    QScrollArea* fieldsArea(int pageNumber) const;
    // The last layout of a page (its places in the scrolled area's full height when it scrolls), and how
    // many times pages were laid out.
    KGUI_GenLayout::PageLayout lastLayout(int pageNumber) const { return lastLayouts_.value(pageNumber); }
    int layoutRuns(int pageNumber) const { return layoutRuns_.value(pageNumber, 0); }
    // A control of the window by name, without regard to case.
    QWidget* control(const QString& name) const;

signals:
    void unloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A row that describes one page.
    struct PageRow {
        bool common = false;
        QString menuItem;
        QString caption;
        QString command;
        QString params;
        bool hasFormType = false;
        QString formType;
        bool readOnly = true;
        QString desc;
    };

    void LoadLayout();
    void SaveLayout();
    void GenerateForm(const OP_DescriptionPtr& copy);
    // The number of the page made, 0 when the row makes none.
    int GeneratePage(QWidget* container, const PageRow& row);
    QStringList ControlsByDescription(const OP_ExpressionPtr& expression, const QString& kind);
    QStringList FieldControl(const OP_ExpressionPtr& expression);
    // Builds page n's bar; sets the page's ButtonBarName ("" when it has no buttons).
    void LoadButtonBar(int n, KGUI_FormPage& page, const QString& menuName, const rt::CollectionPtr& pairs,
                       const rt::CollectionPtr& more, const rt::CollectionPtr& tips);
    rt::ObjectPtr CreateControlObject(const QStringList& dataNames);
    void QueueFurtherPages();
    void wireButton(const QString& name);
    // The common area's title and the window caption name the record shown.
    void ShowCaption();
    QString nextControlNumber() const;
    rt::ObjectPtr pageObject(int pageNumber) const;
    // The number of the page (2 on) whose container holds the widget, 0 when none does.
    int pageHolding(const QWidget* widget) const;
    // Page n of the tab control fills its tab's page area and is laid out in it.
    void FitTabPage(int pageNumber);

    std::shared_ptr<KGUI_DetailsView> ctlObject_;
    std::shared_ptr<KGUI_QtFormHost> host_;
    OP_DescriptionPtr requested_;
    rt::ScopedConnection recordShown_;
    rt::ObjectPtr appObject_;
    QX_FieldPtr entityField_;
    bool editable_ = false;
    bool hasTabs_ = false;
    bool shown_ = false;
    int columns_ = 2;
    double share_ = 0.5;
    QString menuItem_;
    QString layoutKey_;
    QHash<QString, int> widths_;   // lower-cased control names
    QVector<int> pageOfTab_;       // page number each tab shows
    QHash<int, int> tabOfPage_;    // tab index of each tab page
    QHash<int, KGUI_GenLayout::PageLayout> lastLayouts_;
    QHash<int, int> layoutRuns_;
    int pivotMenuPage_ = 0;  // the page whose pivot table opened a menu last
};
