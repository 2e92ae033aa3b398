// The generic record window ("View/Edit Details"), built at run time from a Details enquiry: one
// labelled control per field of the entity in columns in the common area at the top, and below it a
// grid of related records for each nested enquiry of the Details item and for each "Tab_" row of the
// current menu, on the pages of a tab control when there are two or more. The record logic is the
// details view (ctlObject); the window adds its controls, pages, button bar, layout dialog, pop-up
// menu and saved layout ("Details2: " and the enquiry's Data clause), and places everything on
// every resize (KGUI_DetailsGeometry, in twips, 15 to a pixel).
//
// Pages are keyed by the grid of their enquiry ("Grid_" and its position among the enquiries), so
// two nested enquiries on one entity keep a page and a grid each; the common area is "Common Area".
#pragma once

#include "datalib/expr/OP_Types.h"
#include "framework/views/KGUI_DetailsGeometry.h"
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
class KGUI_QtFormHost;
class KGUI_FormPage;
class QLabel;
class QScrollArea;
class QTabWidget;
class frmDetails2Layout;
class QX_ICommandHandler;

namespace dao {
class Database;
}

class frmDetails2 : public QWidget {
    Q_OBJECT
public:
    explicit frmDetails2(QWidget* parent = nullptr);
    ~frmDetails2() override;

    // Binds the details view to this window's controls; call once the window's handle is registered.
    void Load();
    // Releases the details view and the window's collections (the window unloads).
    void Unload();

    // ---- Public members ---------------------------------------------------------------------------
    const std::shared_ptr<KGUI_DetailsView>& ctlObject() const { return ctlObject_; }
    const std::shared_ptr<KGUI_QtFormHost>& host() const { return host_; }
    // Navigation bar and the Add, Delete, Undo and Save buttons.
    bool IncStdButtons = true;
    // The record editor of each grid, keyed by grid name; Nothing for read-only tabs.
    rt::CollectionPtr AppObjects;
    // Empty: the details view makes its own control objects.
    rt::CollectionPtr ctlObjects;
    // Page 1 "Common Area", then one page per enquiry (KGUI_FormPage).
    rt::CollectionPtr formPages;
    QString TitleStr() const;
    void setTitleStr(const QString& title);
    bool NoRequery() const;

    // ---- Results and commands -------------------------------------------------------------------
    void SetObjectToEdit(const rt::ObjectPtr& AppObj);
    // Builds the window for a single Details item and shows its record. Errors reach the caller.
    void ShowEnquiry(const OP_DescriptionPtr& ReqDesc);
    bool Execute(const QString& cmdControl, const QString& cmdTag);
    QString GetTips() const;

    // ---- Layout -----------------------------------------------------------------------------------
    // The layout dialog; changes the columns and share, arranges and saves when the user saves.
    void EditLayout();
    // What the dialog's two boxes say, applied: the columns as a whole number, the share when the first
    // two characters of its text are a number. Arranges the fields and saves the layout.
    void ApplyLayoutChoice(const QString& columnsText, const QString& splitText);
    // Places the buttons, navigation bar and title, then the fields (the window's resize).
    void ArrangeWindow();
    void ArrangeFields();
    void PlaceCurrentPage();
    // How the layout dialog is run (tests fill it and press a button); the default runs it modally.
    using DialogRunner = std::function<void(frmDetails2Layout&)>;
    static void setDialogRunner(DialogRunner runner);

    // ---- State for tests and the refresh queue ------------------------------------------------------
    int columnCount() const { return columnCount_; }
    double commonAreaShare() const { return commonAreaShare_; }
    bool hasSubLists() const { return hasSubLists_; }
    bool editable() const { return editable_; }
    QString layoutName() const { return layoutName_; }
    QString menuName() const { return menuName_; }
    QStringList dataControlNames() const { return dataNames_; }
    QVector<int> fieldWidths() const { return fieldWidths_; }
    // The grid of each page by position ("" for a page without a grid).
    QStringList pageGrids() const { return pageGrids_; }
    QX_FieldPtr entityField() const { return entityField_; }
    QTabWidget* tabControl() const;
    // The fields as last placed, in window coordinates of a common area tall enough for all of them
    // when it scrolls.
    const KGUI_DetailsGeometry::FieldsLayout& lastFields() const { return lastFields_; }
    // The common area: the fields and their labels stand in it, and it scrolls when the window is too
    // low for all of them.
    QScrollArea* fieldsArea() const { return fieldsArea_; }

    // The least size at which the fields keep their input boxes beside their labels (arrangements
    // and tiling give the window at least this).
    QSize minimumSizeHint() const override;

signals:
    void unloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LoadLayout();
    void SaveLayout();
    void CreateFieldControls(const OP_ExpressionsPtr& outputs);
    void BuildPages(const QVector<OP_DescriptionPtr>& nested);
    void RetabControls();
    void wireButtons();
    // The title and the window caption name the record shown (the title string and the enquiry as
    // requested, its filter on the entity following the record).
    void ShowCaption();
    void removeControl(const QString& name);
    std::shared_ptr<KGUI_FormPage> addPage(const QString& key, const QString& caption);
    std::shared_ptr<QX_ICommandHandler> windowHandler() const;
    // The window's size, font, title and columns as the fields' arrangement reads them.
    KGUI_DetailsGeometry::FieldsInput fieldsInput() const;

    std::shared_ptr<KGUI_DetailsView> ctlObject_;
    std::shared_ptr<KGUI_QtFormHost> host_;
    QLabel* title_;
    QWidget* navigationBar_;
    QWidget* buttonBar_;
    QScrollArea* fieldsArea_;
    QWidget* fields_;  // the scrolled widget holding the field controls and labels

    QX_FieldPtr entityField_;
    QStringList dataNames_;
    QStringList labelNames_;
    QVector<int> fieldWidths_;
    QStringList pageGrids_;
    int columnCount_ = 2;
    double commonAreaShare_ = 0.5;
    bool hasSubLists_ = false;
    bool editable_ = false;
    bool shown_ = false;
    QString menuName_;
    QString layoutName_;
    QString requestedData_;
    OP_DescriptionPtr requested_;
    rt::ScopedConnection recordShown_;
    QHash<QString, bool> savedVisible_;   // lower-cased field names
    QHash<QString, double> savedWidths_;  // lower-cased field names
    QVector<OP_DescriptionPtr> subDescs_;
    int barHeight_ = 0;  // twips, measured after the bar was built
    int barWidth_ = 0;
    KGUI_DetailsGeometry::FieldsLayout lastFields_;
};
