/*
 * Generates a details window at run time: page 1 is the common area bound to one record, and the
 * Tab_ and Split_ menu rows add further pages with fields, grids or pivot tables. ShowEnquiry
 * checks the request, builds the pages through GenerateForm, shows the record and queues the
 * filling of the other pages. formPages and ctlObjects run in parallel, both numbered from 1, so a
 * page must enter both in the same order. Clicks return through GenWindowCommands to Execute,
 * which routes "Page<n>_" names to that page's control object. Geometry is computed in twips by
 * KGUI_GenLayout and applied by ArrangePages and LayoutPage once shown_ is set.
 */
#include "framework/views/frmResultsGen.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IPrint.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/core/KGUI_View.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_IRefreshRequests.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_MenuRows.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/TextBox1.h"
#include "framework/views/TextButton.h"
#include "framework/views/frmDetails2Layout.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/SaveKey.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kGenShowSource = QStringLiteral("frmResultsGen::KGUI_IShowResults_Show");
const QString kGenCommonKey = QStringLiteral("Common Area");
// Property that marks widgets generated here. LoadButtonBar empties a bar by this mark, so the
// Close button made in the constructor, which lacks it, stays.
const char* const kGenRunTime = "RunTimeControl";
// Marks the area of a page's container that scrolls the page's fields.
const char* const kGenFieldsArea = "genFieldsArea";
constexpr double kGenTwips = 15.0;

// Names of controls, commands and menus are compared without regard to case throughout the window.
bool genSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
int genPx(double twips) { return int(std::lround(twips / kGenTwips)); }
// A whole pixel count times 15 is exact, so genPx turns it back into the same number; the other
// direction rounds, as 100 twips become 7 pixels and then 105 twips.
int genTw(int pixels) { return pixels * int(kGenTwips); }
QRect genRect(const KGUI_GenLayout::Rect& r)
{
    // Negative widths and heights become zero, while a negative position is passed on as it is.
    return QRect(genPx(r.Left), genPx(r.Top), std::max(genPx(r.Width), 0), std::max(genPx(r.Height), 0));
}
// A null expression gives an empty string, so texts can be compared without a separate null test.
QString genText(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

frmResultsGen::DialogRunner& genDialogRunner()
{
    // One runner for the whole process, shared by the windows of this class and replaced through
    // setDialogRunner.
    static frmResultsGen::DialogRunner runner;
    return runner;
}

// Hands the clicks of the window's buttons to the window, while it exists.
class GenWindowCommands : public QX_ICommandHandler {
public:
    explicit GenWindowCommands(frmResultsGen* form) : form_(form) {}
    int Assess(const QString& c, const QString& t) override { return form_ ? form_->Assess(c, t) : cmdAvailable; }
    bool Execute(const QString& c, const QString& t) override { return form_ && form_->Execute(c, t); }

private:
    // Turns null when the window is destroyed. A click handler still held elsewhere then gets
    // false from Execute and cmdAvailable from Assess instead of reaching a dead window.
    QPointer<frmResultsGen> form_;
};

void genAddPair(const rt::CollectionPtr& pairs, const QString& name, const QString& caption)
{
    pairs->Add(rt::Variant(name));
    pairs->Add(rt::Variant(caption));
}

// The kind of a control for the layout, from its widget.
KGUI_GenLayout::Kind genKindOf(const QWidget* w)
{
    using K = KGUI_GenLayout::Kind;
    if (qobject_cast<const SSDBGridWidget*>(w))
        return K::Grid;
    if (qobject_cast<const DCubeWidget*>(w))
        return K::Pivot;
    if (qobject_cast<const SSDBComboWidget*>(w))
        return K::SSDBCombo;
    if (qobject_cast<const TextBox1*>(w))
        return K::TextBox1;
    if (qobject_cast<const TextButton*>(w))
        return K::TextButton;
    if (qobject_cast<const QCheckBox*>(w))
        return K::CheckBox;
    if (qobject_cast<const QComboBox*>(w))
        return K::ComboBox;
    // What matches no class above, such as the plain QLineEdit that FieldControl makes, is laid
    // out as a text box.
    return K::TextBox;
}

QStringList genCollectionTexts(const rt::CollectionPtr& list)
{
    QStringList out;
    // The collection counts from 1. An item that can't be read as text is skipped, so the result
    // may be shorter than Count; a null list gives an empty result.
    for (int i = 1; list && i <= list->Count(); ++i)
        rt::tryRun([&] { out << list->Item(rt::Variant(i)).toString(); });
    return out;
}

// The scrolled area of a page's container.
QScrollArea* genFieldsAreaOf(const QWidget* box)
{
    if (!box)
        return nullptr;
    // Just direct children with the mark count, so a scroll area deeper down, for instance inside
    // a field's own widget, is not taken for the page's.
    for (auto* area : box->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        if (area->property(kGenFieldsArea).toBool() && area->widget())
            return area;
    return nullptr;
}

// Scrolls the field holding `focus` (the whole field, not only the part of it that has the focus) into
// view in its page's scrolled area.
void genScrollIntoView(QWidget* focus)
{
    // Climbs from the focused widget until the parent is the scrolled widget of a marked area. In
    // Qt the chain is field, scrolled widget, viewport, scroll area, so an editor inside a
    // composite field leads up to the whole field.
    for (QWidget* child = focus; child; child = child->parentWidget()) {
        QWidget* fields = child->parentWidget();
        QWidget* viewport = fields ? fields->parentWidget() : nullptr;
        auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (area && area->widget() == fields && area->property(kGenFieldsArea).toBool()) {
            // The field's whole rectangle (a text box would offer only its cursor's).
            const QRect r = child->geometry();
            // The centre of the field is made visible with a margin of half its height plus 2: a
            // field 24 pixels high asks for 14. The margin is capped at half the viewport, so a
            // field of 300 in a viewport of 200 gets 100 rather than 152.
            area->ensureVisible(r.center().x(), r.center().y(), 0, std::min(r.height() / 2 + 2, viewport->height() / 2));
            return;
        }
    }
}

}  // namespace

void frmResultsGen::setDialogRunner(DialogRunner runner) { genDialogRunner() = std::move(runner); }

frmResultsGen::frmResultsGen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmResultsGen"));
    KGUI_HelpContext::Apply(this, KGUI_HelpContext::DetailsWindow);
    setWindowTitle(QStringLiteral("View/Edit Details"));
    // The starting size, 655 by 380 pixels.
    resize(genPx(9825), genPx(5700));

    // The designed bar of page 1 with its close button, and the measuring label.
    auto* bar = new QWidget(this);
    // LoadButtonBar looks for "PicButtonBar1" without regard to case, so page 1 takes over this
    // bar. The Close button is found again by its name in the same way.
    bar->setObjectName(QStringLiteral("picButtonBar1"));
    bar->setGeometry(genPx(3000), genPx(360), genPx(1815), genPx(375));
    auto* close = new QPushButton(QStringLiteral("Close"), bar);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAutoDefault(false);
    QFont closeFont(QStringLiteral("Arial"));
    closeFont.setPointSizeF(8.25);
    closeFont.setBold(true);
    close->setFont(closeFont);
    close->setGeometry(genPx(960), 0, genPx(735), genPx(330));
    bar->hide();
    auto* measure = new QLabel(this);
    measure->setObjectName(QStringLiteral("TTl__1"));
    measure->hide();

    // A field that gets the focus is scrolled, whole, into view in its page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The application reports focus changes of its other windows too, and passes null when the
        // focus leaves it altogether; both cases are filtered out here.
        if (now && isAncestorOf(now))
            genScrollIntoView(now);
    });
}

frmResultsGen::~frmResultsGen()
{
    // Cut first, so that a focus change caused by the destruction of child widgets no longer runs
    // the lambda on this window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (ctlObject_)
        rt::tryRun([&] { ctlObject_->Disconnect(); });
}

void frmResultsGen::Load()
{
    // The three collections come before the host, which publishes these same objects under their
    // names; pages added later are therefore seen through the host as well.
    ctlObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    AppObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    formPages = rt::Collection::create(rt::Collection::Policy::Lenient);
    rt::tryRun([&] {
        host_ = KGUI_QtFormHost::create(this);
        host_->setMember(QStringLiteral("ctlObjects"), rt::Variant(rt::ObjectPtr(ctlObjects)));
        host_->setMember(QStringLiteral("AppObjects"), rt::Variant(rt::ObjectPtr(AppObjects)));
        host_->setMember(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(formPages)));
    });
    // The common area's Save, the record's.
    SaveKey::Install(this, QStringLiteral("Page1_cmdSave"));
}

void frmResultsGen::Unload()
{
    // The record signal goes first, so that disconnecting the pages can't call ShowCaption while
    // the window is being taken apart.
    recordShown_.disconnect();
    rt::runIgnoringErrors({
        [&] {
            if (ctlObject_)
                ctlObject_->Disconnect();
        },
        [&] {
            // The other pages' control objects let go of their grids and pivot tables too.
            for (int i = 2; ctlObjects && i <= ctlObjects->Count(); ++i)
                rt::tryRun([&] {
                    // The count starts at 2 because page 1 is ctlObject_, handled above. Each page
                    // has its own tryRun, so one that fails to disconnect does not keep the
                    // following pages connected.
                    const rt::ObjectPtr o = ctlObjects->Item(rt::Variant(i)).toObject();
                    if (const auto list = std::dynamic_pointer_cast<KGUI_ListEdit>(o))
                        list->Disconnect();
                    else if (const auto pivot = std::dynamic_pointer_cast<KGUI_PivotGraph>(o))
                        pivot->Disconnect();
                    else if (const auto view = std::dynamic_pointer_cast<KGUI_DetailsView>(o))
                        view->Disconnect();
                });
        },
        [&] {
            // References are released after the disconnecting steps, which still need the
            // collections to reach the pages.
            ctlObject_.reset();
            AppObjects.reset();
            ctlObjects.reset();
            formPages.reset();
        },
    });
    // Sent last, when pageCount() already answers 0 and the control objects have been released by
    // this window.
    emit unloaded();
}

bool frmResultsGen::NoRequery() const { return ctlObject_ && ctlObject_->NoRequery; }

// A null object makes the window read-only. editable_ decides on page 1's edit buttons and on
// combo boxes while the controls are generated, so this must be called before ShowEnquiry.
void frmResultsGen::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    appObject_ = AppObj;
    editable_ = AppObj != nullptr;
}

QString frmResultsGen::GetTips() const { return ctlObject_ ? ctlObject_->GetTips() : QString(); }

// Null until GenerateForm meets the first row of the Tab_ menu that it turns into a tab.
QTabWidget* frmResultsGen::tabControl() const { return findChild<QTabWidget*>(QStringLiteral("SSTab1")); }

int frmResultsGen::pageCount() const { return formPages ? formPages->Count() : 0; }

// Page numbers start at 1. A number out of range or an unreadable entry gives null instead of an
// error, and callers test for it.
std::shared_ptr<KGUI_FormPage> frmResultsGen::page(int pageNumber) const
{
    std::shared_ptr<KGUI_FormPage> p;
    if (formPages && pageNumber >= 1 && pageNumber <= formPages->Count())
        rt::tryRun([&] { p = formPages->Item(rt::Variant(pageNumber)).as<KGUI_FormPage>(); });
    return p;
}

rt::ObjectPtr frmResultsGen::pageObject(int pageNumber) const
{
    rt::ObjectPtr o;
    if (ctlObjects && pageNumber >= 1 && pageNumber <= ctlObjects->Count())
        rt::tryRun([&] { o = ctlObjects->Item(rt::Variant(pageNumber)).toObject(); });
    return o;
}

// The search starts at page 2, so the common area is not reported: 0 stands both for page 1 and
// for a widget outside the pages. The key of each entry in ctlObjects is its container's name,
// which is how the container is found.
int frmResultsGen::pageHolding(const QWidget* widget) const
{
    for (int n = 2; widget && ctlObjects && n <= ctlObjects->Count(); ++n) {
        const QWidget* box = control(ctlObjects->KeyAt(n));
        // The page's own container, or the bar of its buttons.
        const QWidget* bar = control(QStringLiteral("PicButtonBar") + QString::number(n));
        if ((box && box != this && (box == widget || box->isAncestorOf(widget))) || (bar && (bar == widget || bar->isAncestorOf(widget))))
            return n;
    }
    return 0;
}

// Joins the rows marked in one list page with the selection of the common area. The two are
// fetched in separate tryRun calls, so if one fails the other is still returned.
OP_ExpressionsPtr frmResultsGen::selected()
{
    OP_ExpressionsPtr rows;
    rt::tryRun([&] {
        std::shared_ptr<KGUI_IShowResults> list;
        // The registered row list comes first, but it is accepted only if it is the very object of
        // one of this window's pages; a list belonging to another window is ignored.
        if (const auto rowList = KGUI_Interface::instance().RowList())
            for (int n = 2; ctlObjects && n <= ctlObjects->Count() && !list; ++n)
                if (std::dynamic_pointer_cast<KGUI_IShowResults>(pageObject(n)) == rowList)
                    list = rowList;
        // Otherwise the page holding the keyboard focus supplies the rows, provided its object can
        // show results.
        if (!list)
            if (const int n = pageHolding(QApplication::focusWidget()))
                list = std::dynamic_pointer_cast<KGUI_IShowResults>(pageObject(n));
        if (list)
            rows = list->selected();
    });
    OP_ExpressionsPtr own;
    rt::tryRun([&] {
        if (ctlObject_)
            own = ctlObject_->selected();
    });
    return KGUI_ViewHelpers::JoinSelections(rows, own);
}

QScrollArea* frmResultsGen::fieldsArea(int pageNumber) const
{
    const auto p = page(pageNumber);
    return p ? genFieldsAreaOf(control(p->ContainerName)) : nullptr;
}

QWidget* frmResultsGen::control(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Searches the whole widget tree and returns the first match. Field, button, bar and container
    // names thus share one name space within the window, and a second widget with the same name
    // would stay out of reach.
    for (QWidget* w : findChildren<QWidget*>())
        if (genSame(w->objectName(), name))
            return w;
    return nullptr;
}

// The number is the count of named widgets, padded to four digits: 37 of them give "0037". Named
// widgets that Qt creates internally count too, so the numbers are not consecutive; adding a named
// control raises the next one.
QString frmResultsGen::nextControlNumber() const
{
    int count = 0;
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().isEmpty())
            ++count;
    return QStringLiteral("%1").arg(count, 4, 10, QLatin1Char('0'));
}

// ---- Show ----------------------------------------------------------------------------------------------

void frmResultsGen::ShowEnquiry(const OP_DescriptionPtr& ReqDesc)
{
    // Exactly one data item is accepted. A null request, an empty one or one with several items
    // ends here, before the window is changed.
    if (!ReqDesc || !ReqDesc->Data() || ReqDesc->Data()->Count() != 1)
        rt::raise(9877, kGenShowSource,
                  QStringLiteral("Invalid call to FormDetals2 - a single Details function expected in ") + genText(ReqDesc));
    if (!host_)
        Load();

    // A copy without the nested enquiries among the fields.
    OP_DescriptionPtr copy = std::dynamic_pointer_cast<OP_Description>(ReqDesc->Copy());
    // Argument 1 is the function's name, argument 2 the entity, and the fields follow from 3 on.
    const OP_ExpressionPtr requested = copy->Data()->item(1);
    const OP_ExpressionsPtr args = requested ? requested->Arguments() : nullptr;
    auto kept = OP_Expressions::create();
    // A call with the arguments F, E, A, (nested enquiry), B keeps A and B here, and the rebuilt
    // call becomes Details with E, A and B.
    for (int i = 3; args && i <= args->Count(); ++i) {
        const OP_ExpressionPtr item = args->item(i);
        if (!(item && item->className() == QLatin1String("OP_Description")))
            kept->Add(item);
    }
    auto newArgs = OP_Expressions::create();
    newArgs->Add(OP_Lib::OP_FormVariable(QStringLiteral("Details")));
    if (args && args->Count() >= 2)
        newArgs->Add(args->item(2));
    for (int i = 1; i <= kept->Count(); ++i)
        newArgs->Add(kept->item(i));
    // The key of the saved layout keeps the function name that was asked for, whereas the copy
    // shown gets the name "Details". It is formed before the copy's data is replaced below;
    // without an entity argument the copy still holds the original call when its name is taken.
    if (args && args->Count() >= 2) {
        auto keyed = std::dynamic_pointer_cast<OP_Description>(copy->Copy());
        auto keyArgs = OP_Expressions::create();
        keyArgs->Add(args->item(1));
        for (int i = 2; i <= newArgs->Count(); ++i)
            keyArgs->Add(newArgs->item(i));
        keyed->setData(OP_Lib::OP_FormExpressions(OP_Operation::create(OP_Function, keyArgs)));
        layoutKey_ = KGUI_Layouts::CutName(KGUI_Layouts::DetailsName(keyed), KGUI_Layouts::kMaxName);
    } else {
        layoutKey_ = KGUI_Layouts::CutName(KGUI_Layouts::DetailsName(copy), KGUI_Layouts::kMaxName);
    }
    copy->setData(OP_Lib::OP_FormExpressions(OP_Operation::create(OP_Function, newArgs)));

    // An entity argument that is a field but no entity is refused before the data engine expands it.
    if (const auto given = std::dynamic_pointer_cast<OP_Variable>(args && args->Count() >= 2 ? args->item(2) : nullptr)) {
        // The variable may not carry its field yet, so it is looked up by name. If that finds
        // nothing the request goes on, and the check after the expansion decides.
        QX_FieldPtr field = given->Field();
        if (!field)
            if (const auto fields = QX_LibGlobals::QX_Fields())
                rt::tryRun([&] { field = fields->item(given->Name()); });
        if (field && !field->IsEntity())
            rt::raise(9871, kGenShowSource, QStringLiteral("Argument 1 to FormDetails must be the name of an entity "));
    }

    auto outputs = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    // The expansion gets its own copy, so that the description used for building and showing the
    // pages stays as it was put together above.
    OP_DescriptionPtr work = std::dynamic_pointer_cast<OP_Description>(copy->Copy());
    QX_Lib::QX_ExpandDesc(work, outputs, expanded);
    if (outputs->Count() == 0)
        rt::raise(9870, kGenShowSource, QStringLiteral("Call to FormDetals must have at least 1 parameters"));
    // The first expanded output must be the entity itself. entityField_ is used later for button
    // tips, for the choice of field controls and for the popup menu.
    const auto entityVar = std::dynamic_pointer_cast<OP_Variable>(outputs->item(1));
    if (!entityVar)
        rt::raise(9871, kGenShowSource, QStringLiteral("Argument 1 to FormDetails must be a variable (entity name)"));
    entityField_ = entityVar->Field();
    if (!entityField_ || !entityField_->IsEntity())
        rt::raise(9871, kGenShowSource, QStringLiteral("Argument 1 to FormDetails must be the name of an entity "));

    const FrameworkState& fs = FrameworkState::instance();
    QFont standard(fs.StdFontName);
    // Qt rejects point sizes of zero or less, so at least 1 is used.
    standard.setPointSize(std::max(fs.StdFontSize, 1));
    setFont(standard);

    // The key must be known by now, as the saved column count and share are read with it.
    // menuItem_ has to be set before GenerateForm, which builds the names of the tab and split
    // menus from it.
    LoadLayout();
    menuItem_ = fs.CurrentMenuItem;
    GenerateForm(copy);

    // The window can't work without a details view on page 1, because saving, closing and the
    // record's parameters go through it; another kind of object raises an error.
    ctlObject_ = std::dynamic_pointer_cast<KGUI_DetailsView>(pageObject(1));
    if (!ctlObject_)
        rt::raise(rt::errObjectNotSet, kGenShowSource);
    ctlObject_->SetObjectToEdit(appObject_);
    // The caption is built from the request as it came in, including the nested enquiries that
    // were taken out of the copy.
    requested_ = std::dynamic_pointer_cast<OP_Description>(ReqDesc->Copy());
    // Connected before Show, so that a record reported during the first display already updates
    // the caption.
    recordShown_ = ctlObject_->RecordShown.connect([this] { ShowCaption(); });
    ctlObject_->Show(copy);
    ctlObject_->SaveRequeryMethod = 2;
    // Has to follow Show: the other pages take their parameters from the record and the selection
    // now held by ctlObject_.
    QueueFurtherPages();

    rt::runIgnoringErrors({
        [&] { ShowCaption(); },
        [&] {
            if (QTabWidget* tabs = tabControl())
                tabs->setCurrentIndex(0);
        },
        [&] { RefreshButtonStates(); },
    });
    // Until this point resizes and tab changes are ignored, since they would lay out half-built
    // pages. The call below makes up for them with the first full layout.
    shown_ = true;
    rt::tryRun([&] { ArrangePages(); });
}

void frmResultsGen::ShowCaption()
{
    rt::tryRun([&] {
        // Once there is a details view it turns the request into the description of the record on
        // display; before that the request serves as it is. The label gets the whole caption and
        // the window title its first 50 characters.
        const OP_DescriptionPtr shown = ctlObject_ ? ctlObject_->ShownRecord(requested_) : requested_;
        const QString caption = KGUI_ViewHelpers::GetQueryCaption(TitleStr, shown);
        if (const auto common = page(1))
            if (auto* title = qobject_cast<QLabel*>(control(common->TitleName)))
                title->setText(caption);
        setWindowTitle(caption.left(50));
    });
}

void frmResultsGen::QueueFurtherPages()
{
    // The cast gives null if there is no queue or if it takes no requests; the further pages are
    // then not queued.
    const auto queue = std::dynamic_pointer_cast<KGUI_IRefreshRequests>(KGUI_IRefreshQueue::Current());
    const KGUI_WindowPtr window = host_ ? host_->Window() : nullptr;
    // Worked out at most once, by the first page that turns out to depend on the record, and
    // reused for the pages after it.
    std::optional<bool> noRecord;
    for (int n = 2; n <= pageCount(); ++n) {
        rt::tryRun([&] {
            const auto p = page(n);
            if (!p || !p->desc)
                return;
            // The parameters are filled in this copy. The page keeps its unfilled description, so
            // a later call can start again from the parameters.
            OP_DescriptionPtr desc = std::dynamic_pointer_cast<OP_Description>(p->desc->Copy());
            // Without a record in the common area a page that depends on it shows nothing.
            const OP_DescriptionPtr unfilled = OP_Lib::OP_RemoveParameters(desc);
            if (!unfilled || genText(unfilled) != genText(desc)) {
                // No recordset, or one that is at its beginning and its end at once, which is how
                // an empty recordset looks, means there is no record.
                if (!noRecord)
                    noRecord = !ctlObject_->DataRs || (ctlObject_->DataRs->Bof() && ctlObject_->DataRs->Eof());
                if (*noRecord)
                    return;
            }
            bool inData = false, inFixed = false, inBreakBy = false;
            // Fills the parameters from the common area's description and selection. The three
            // flags are required by the call and are not read here; what counts is whether
            // removing parameters afterwards still alters the text.
            rt::tryRun([&] {
                OP_Lib::OP_HasParameters(desc, ctlObject_->descript(), ctlObject_->selected(), inData, inFixed, inBreakBy);
            });
            // A parameter that neither the record nor the filter fills would, once removed, widen the page
            // to every row: such a page stays empty.
            const OP_DescriptionPtr cleaned = OP_Lib::OP_RemoveParameters(desc);
            if (!cleaned || genText(cleaned) != genText(desc))
                return;
            // The request names the page's container and carries the command, a tab character and
            // the enquiry as text.
            if (queue && window)
                queue->QueueRequest(window, p->ContainerName, QStringLiteral("cmdShow\t") + genText(desc));
        });
    }
}

// ---- Pages --------------------------------------------------------------------------------------------

void frmResultsGen::GenerateForm(const OP_DescriptionPtr& copy)
{
    // Added before GeneratePage runs, which fetches it as page(1); this also fixes the common area
    // as the first page.
    auto common = KGUI_FormPage::create();
    common->Caption = kGenCommonKey;
    formPages->Add(rt::Variant(rt::ObjectPtr(common)), kGenCommonKey);

    PageRow row;
    row.common = true;
    row.menuItem = menuItem_;
    row.command = QStringLiteral("cmdGeneralEdit");
    row.params = genText(copy);
    row.desc = genText(copy);
    row.caption = QStringLiteral("Common area");
    // With a form type and an enquiry text set, GeneratePage reads the text directly and does not
    // parse the command.
    row.hasFormType = true;
    row.formType = QStringLiteral("frmDetails");
    row.readOnly = !editable_;
    GeneratePage(this, row);

    // For a menu item named Orders the rows come from "Tab_Orders" and "Split_Orders". The first
    // kind become tabs, the second stand directly on the window.
    const QString tabMenu = QStringLiteral("Tab_") + menuItem_;
    const QString splitMenu = QStringLiteral("Split_") + menuItem_;
    const QString tagColumn = KGUI_MenuRows::ItemColumn();
    for (const rt::CollectionPtr& values : KGUI_MenuRows::RowsOfMenus({tabMenu, splitMenu})) {
        PageRow r;
        r.menuItem = KGUI_MenuRows::Text(values, tagColumn);
        r.caption = KGUI_MenuRows::Text(values, QStringLiteral("Caption"));
        r.command = KGUI_MenuRows::Text(values, QStringLiteral("Command"));
        r.params = KGUI_MenuRows::Text(values, QStringLiteral("Params"));
        // A row without a form type leaves kind, enquiry and read-only state to its command. With
        // one, an empty ReadOnly, "0" or "False" means editable, and another text such as "-1"
        // means read-only.
        if (values->Exists(QStringLiteral("frmType")) && !KGUI_MenuRows::Text(values, QStringLiteral("frmType")).isEmpty()) {
            r.hasFormType = true;
            r.formType = KGUI_MenuRows::Text(values, QStringLiteral("frmType"));
            r.desc = KGUI_MenuRows::Text(values, QStringLiteral("desc"));
            const QString ro = KGUI_MenuRows::Text(values, QStringLiteral("ReadOnly"));
            r.readOnly = !(ro.isEmpty() || ro == QLatin1String("0") || genSame(ro, QStringLiteral("False")));
        }
        // Lets the window process pending events between pages. They may include resizes, which
        // have no effect here because shown_ is still false on the first build.
        QApplication::processEvents();
        if (genSame(KGUI_MenuRows::Text(values, QStringLiteral("Menu")), tabMenu)) {
            // The tab control is made by the first row that needs it, so a window with split rows
            // alone has none.
            QTabWidget* tabs = tabControl();
            if (!tabs) {
                tabs = new QTabWidget(this);
                tabs->setObjectName(QStringLiteral("SSTab1"));
                tabs->setProperty("controlType", QStringLiteral("SSTab"));
                tabs->setProperty(kGenRunTime, true);
                connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
                    if (shown_)
                        ShowTab(index);
                });
                tabs->show();
                hasTabs_ = true;
            }
            auto* tabPage = new QWidget;
            // The tab control sizes its page areas only once it is shown and laid out, which may be after
            // the pages were arranged: each page follows its area's size.
            tabPage->installEventFilter(this);
            // Adding and selecting the tab would send currentChanged before the page is entered in
            // the maps below. The blocker lasts to the end of this branch, so it also covers the
            // removal of a tab that got no page.
            const QSignalBlocker quiet(tabs);
            const int index = tabs->addTab(tabPage, r.caption);
            tabs->setCurrentIndex(index);
            const int made = GeneratePage(tabPage, r);
            if (made == 0) {
                // A row whose command is no view command makes no page: its tab goes too.
                tabs->removeTab(index);
                delete tabPage;
                continue;
            }
            // The two maps are inverse to each other and must be changed together. With the common
            // area as page 1 and a split page as page 2, the first tab holds page 3: pageOfTab_[0]
            // is 3 and tabOfPage_ maps 3 to 0.
            pageOfTab_.resize(index + 1);
            pageOfTab_[index] = made;
            tabOfPage_.insert(made, index);
        } else {
            // The answer needs no handling: on 0 nothing was created for the row, so there is
            // nothing to take away.
            GeneratePage(this, r);
        }
    }
}

// Returns the number of the new page, or 0 if the row's command gives no view. Both 0 exits come
// before a widget or page object is made, so the numbering has no gaps.
int frmResultsGen::GeneratePage(QWidget* container, const PageRow& row)
{
    QString kind;
    bool readOnly = true;
    OP_DescriptionPtr desc;
    if (row.hasFormType) {
        kind = row.formType;
        readOnly = row.readOnly;
        // An enquiry text in the row takes precedence. Otherwise the command is parsed for the
        // enquiry alone, and the kind and read-only state it reports are dropped in favour of the
        // row's own.
        if (!row.desc.trimmed().isEmpty()) {
            desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(row.desc));
        } else {
            // The menu table has no enquiry column: the row's view command gives the enquiry.
            QString ignoredKind;
            bool ignoredReadOnly = true;
            if (!KGUI_ICommandRunner::Current().ParseViewCommand(row.command, row.params, desc, ignoredKind, ignoredReadOnly))
                return 0;
        }
    } else {
        // Without a form type the command supplies all three: enquiry, kind and read-only state.
        if (!KGUI_ICommandRunner::Current().ParseViewCommand(row.command, row.params, desc, kind, readOnly))
            return 0;
    }

    // Page object: the common area's row finds page 1 and its title; every other row makes its own page.
    std::shared_ptr<KGUI_FormPage> p;
    if (row.common) {
        p = page(1);
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("lbl_Title") + QString::number(pageCount()));
        title->setProperty(kGenRunTime, true);
        // A caption that happens to contain markup characters is shown literally.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        title->setFrameStyle(QFrame::Box | QFrame::Plain);
        QFont titleFont(FrameworkState::instance().StdFontName);
        titleFont.setPointSizeF(std::max(font().pointSizeF(), 1.0) + 1);
        titleFont.setItalic(true);
        title->setFont(titleFont);
        // The height allows 50 twips per point: a title of 10 points gets 500 twips, or 33 pixels.
        // The width is provisional until LayoutPage places the title.
        title->resize(genPx(4000), genPx(50 * titleFont.pointSizeF()));
        p->TitleName = title->objectName();
    } else {
        p = KGUI_FormPage::create();
        p->Caption = row.caption;
        QString key = row.caption;
        // The keys must differ even if captions repeat: a second "Lines" is stored as "Lines (2)",
        // a third as "Lines (3)". The page's Caption keeps the text of the row.
        for (int k = 2; formPages->Exists(key); ++k)
            key = row.caption + QStringLiteral(" (%1)").arg(k);
        formPages->Add(rt::Variant(rt::ObjectPtr(p)), key);
    }
    const int n = pageCount();
    if (row.common)
        p->Caption = p->Caption.isEmpty() ? kGenCommonKey : p->Caption;

    auto* box = new QWidget(container);
    // This name ties the parts together: it is the page's ContainerName, the key of its control
    // object and the target of its refresh requests.
    box->setObjectName(QStringLiteral("PictureBox_Container_") + QString::number(n));
    box->setProperty(kGenRunTime, true);
    // A provisional place with an inset of 50 twips, about 3 pixels; ArrangePages sets the final
    // one. The width and height are kept from going below zero.
    box->setGeometry(genPx(50), genPx(50), std::max(container->width() - genPx(100), 0),
                     std::max(container->height() - genPx(100), 0));
    box->show();
    p->ContainerName = box->objectName();
    // The page's fields stand in an unnamed area of the container that scrolls them when the page is
    // too low for all of them; the container stays their container.
    auto* area = new QScrollArea(box);
    area->setProperty(kGenFieldsArea, true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    // LayoutPage sets the size of the inner widget itself, so that it can be taller than the area;
    // a resizable area would override that size.
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    auto* fields = new QWidget;
    fields->setAutoFillBackground(false);
    area->setWidget(fields);
    area->setGeometry(0, 0, box->width(), box->height());
    area->show();
    // Pages other than the common area have an empty TitleName, for which control returns null.
    // Changing the parent hides a widget in Qt, hence the show.
    if (QWidget* title = control(p->TitleName)) {
        title->setParent(box);
        title->show();
    }

    // Controls.
    QStringList dataNames;
    const QStringList names = ControlsByDescription(desc, kind);
    for (const QString& name : names) {
        QWidget* w = control(name);
        if (!w)
            continue;
        // The controls were made as children of the window and move here into the scrolled widget,
        // which hides them until they are shown again.
        w->setParent(fields);
        w->show();
        p->AddControl(name);
        // The page lists fields and labels alike, while the control object is given the fields
        // without their labels. The "lbl_" prefix is what tells them apart.
        if (!name.startsWith(QLatin1String("lbl_"), Qt::CaseInsensitive))
            dataNames << name;
    }

    // Buttons.
    const bool onWindow = container == this;
    auto pairs = rt::Collection::create(rt::Collection::Policy::Lenient);
    auto tips = rt::Collection::create(rt::Collection::Policy::Lenient);
    auto more = rt::Collection::create(rt::Collection::Policy::Lenient);
    // On page 3 the Next button is named "Page3_cmdNext", from which PageOfCommand finds the page
    // again. Layout and Close get no prefix because they act on the whole window.
    const QString prefix = QStringLiteral("Page") + QString::number(n) + QLatin1Char('_');
    if (onWindow)
        genAddPair(pairs, QStringLiteral("cmdEditLayout"), QStringLiteral("Layout"));
    const bool detailsKind = genSame(kind, QStringLiteral("frmDetails")) || genSame(kind, QStringLiteral("frmDetails2"));
    bool detailsCall = false;
    rt::tryRun([&] {
        detailsCall = desc && desc->Data() && desc->Data()->Count() >= 1 &&
                      genSame(OP_Lib::OP_FunctionName(desc->Data()->item(1)), QStringLiteral("Details"));
    });
    // Record navigation needs both a details form and an enquiry that is a single-record Details
    // call; a details form over another enquiry gets no such buttons.
    if (detailsKind && detailsCall)
        for (const auto& [command, caption] : {std::pair{"cmdFirst", "<<"}, {"cmdPrev", "<"}, {"cmdNext", ">"}, {"cmdLast", ">>"}})
            genAddPair(pairs, prefix + QLatin1String(command), QLatin1String(caption));
    // Editing buttons are limited to "frmDetails" pages that are not read-only; "frmDetails2" has
    // navigation at most. The tips end in the entity's caption, for example "Add another Order".
    if (genSame(kind, QStringLiteral("frmDetails")) && !readOnly) {
        const QString entity = entityField_ ? entityField_->Caption() : QString();
        for (const auto& [command, caption, tip] : {std::tuple{"cmdAdd", "A&dd", "Add another "}, {"cmdDelete", "Del", "Delete current "},
                                                    {"cmdUndo", "Undo", "Undo changes to "}, {"cmdSave", "Sa&ve", "Save current "}}) {
            genAddPair(pairs, prefix + QLatin1String(command), QLatin1String(caption));
            tips->Add(rt::Variant(QLatin1String(tip) + entity), prefix + QLatin1String(command));
        }
    }
    if (onWindow)
        genAddPair(more, QStringLiteral("cmdClose"), QStringLiteral("  &Close "));
    LoadButtonBar(n, *p, row.menuItem, pairs, more, tips);
    // LoadButtonBar clears the name when the page has no buttons, and there is then no bar to
    // move.
    if (QWidget* bar = control(p->ButtonBarName)) {
        bar->setParent(box);
        bar->show();
    }

    // Control object.
    const rt::ObjectPtr object = CreateControlObject(dataNames);
    // Each page that gets this far must add its object, since the page number is used as the index
    // into ctlObjects as well as formPages.
    ctlObjects->Add(rt::Variant(object), box->objectName());
    // A pivot table's menus are the pivot window's; the commands they send come back to this window,
    // which hands them to the page whose menu opened.
    if (const auto pivot = std::dynamic_pointer_cast<KGUI_PivotGraph>(object)) {
        // The pivot object may be held elsewhere and outlive the window, so the callback tests a
        // guarded pointer. It records which page's menu opened last, and Execute sends the menu's
        // commands there.
        const QPointer<frmResultsGen> self(this);
        frmPivotGraphMenus::Bind(*pivot, [self, n] {
            if (self)
                self->pivotMenuPage_ = n;
        });
    }
    rt::tryRun([&] {
        // Kept as a separate copy with its parameters unfilled, for QueueFurtherPages to work
        // from.
        p->desc = desc ? std::dynamic_pointer_cast<OP_Description>(desc->Copy()) : nullptr;
        p->show = object;
    });
    return n;
}

rt::ObjectPtr frmResultsGen::CreateControlObject(const QStringList& dataNames)
{
    rt::ObjectPtr parameter;
    // A single control is handed over itself: the grid or cube behind its widget, or else the
    // host's control object. No control or several are handed over as a collection.
    if (dataNames.size() == 1) {
        QWidget* w = control(dataNames.first());
        if (auto* grid = qobject_cast<SSDBGridWidget*>(w))
            parameter = grid->grid();
        else if (auto* cube = qobject_cast<DCubeWidget*>(w))
            parameter = cube->cube();
        else if (host_)
            parameter = host_->Control(dataNames.first());
    } else {
        auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
        // Keyed by control name. A control that the host can't supply is left out, and the others
        // still go in.
        for (const QString& name : dataNames)
            rt::tryRun([&] { list->Add(rt::Variant(host_->Control(name)), name); });
        parameter = list;
    }
    rt::ObjectPtr object;
    // The application's factory decides first. If there is no application, or it fails or returns
    // nothing, the choice below is made from the class name of the parameter, so the result is not
    // null.
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { object = app->CreateObject(QStringLiteral("KGUI_IShowResults"), parameter); });
    if (!object) {
        // Without the application object: the same choice the factory makes.
        const QString type = parameter ? parameter->className() : QString();
        if (type == QLatin1String("SSDBGrid")) {
            auto list = KGUI_ListEdit::create();
            list->Initialise(parameter);
            object = list;
        } else if (type == QLatin1String("DCube")) {
            auto pivot = KGUI_PivotGraph::create();
            pivot->Initialise(parameter);
            object = pivot;
        } else {
            object = KGUI_DetailsView::create();
        }
    }
    // A details view takes exactly the page's data controls.
    if (const auto view = std::dynamic_pointer_cast<KGUI_DetailsView>(object))
        rt::tryRun([&] { view->InitialiseControls(host_, dataNames); });
    return object;
}

// Creates the controls for an expression as children of the window and returns their names; for a
// field that is its name followed by its label's. It first judges the kind from the expression,
// lets an explicit kind replace it, and calls itself for the outputs of a details form.
QStringList frmResultsGen::ControlsByDescription(const OP_ExpressionPtr& expression, const QString& kind)
{
    QStringList names;
    if (!expression)
        return names;
    QString found;
    OP_ExpressionsPtr outputs;
    const auto desc = std::dynamic_pointer_cast<OP_Description>(expression);
    const QString type = expression->className();
    if (desc && type == QLatin1String("OP_Description")) {
        outputs = OP_Expressions::create();
        // Expanding needs a description that may change, so it works on a copy; the outputs
        // collected here are the fields from which a details form is built.
        OP_DescriptionPtr work = std::dynamic_pointer_cast<OP_Description>(desc->Copy());
        OP_DescriptionPtr expanded;
        QX_Lib::QX_ExpandDesc(work, outputs, expanded);
        const OP_ExpressionsPtr data = desc->Data();
        // A lone Details call becomes a grid, an enquiry with break-by columns a pivot table, and
        // the remainder a form of fields. Page 1 is such a Details call too, but its kind
        // "frmDetails" replaces the grid below.
        if (data && data->Count() == 1 && genSame(OP_Lib::OP_FunctionName(data->item(1)), QStringLiteral("Details")))
            found = QStringLiteral("frmResults");
        else if (desc->BreakBy() && desc->BreakBy()->Count() > 0)
            found = QStringLiteral("frmResults2");
        else
            found = QStringLiteral("frmDetails2");
    } else if (type == QLatin1String("OP_List")) {
        // None of the branches below makes a control for this kind, so a list among the outputs
        // adds nothing to the page.
        found = QStringLiteral("List");
    } else {
        found = QStringLiteral("Field");
    }
    // An empty kind or "Auto" keeps the judgement made above.
    if (!kind.isEmpty() && !genSame(kind, QStringLiteral("Auto")))
        found = kind;

    if (genSame(found, QStringLiteral("frmResults")) || genSame(found, QStringLiteral("frmResults2"))) {
        const QString name = QStringLiteral("Grid_") + nextControlNumber();
        QWidget* w = nullptr;
        if (genSame(found, QStringLiteral("frmResults"))) {
            auto* grid = new SSDBGridWidget(name, this);
            w = grid;
        } else {
            auto* cube = new DCubeWidget(name, this);
            rt::tryRun([&] {
                const auto c = cube->cube();
                SSFontSpec f = c->Font();
                f.Name = font().family();
                f.Size = font().pointSizeF();
                c->setFont(f);
                c->setHeadingsFont(f);
            });
            w = cube;
        }
        w->setObjectName(name);
        // The enquiry's text is kept on the widget as its Tag, the same way FieldControl does for
        // fields.
        w->setProperty("Tag", genText(expression));
        w->setProperty(kGenRunTime, true);
        names << name;
    } else if (genSame(found, QStringLiteral("frmDetails")) || genSame(found, QStringLiteral("frmDetails2"))) {
        // The outputs are passed on without a kind, so each is judged by itself: a nested enquiry
        // among them gets its own grid, pivot table or fields. For an expression that is no
        // description, outputs is null and nothing is made.
        for (int i = 1; outputs && i <= outputs->Count(); ++i)
            names += ControlsByDescription(outputs->item(i), QString());
    } else if (genSame(found, QStringLiteral("Field"))) {
        names += FieldControl(expression);
    }
    return names;
}

// Settles the kind by successive tests in which a later match replaces an earlier one, then makes
// the widget and its label. An invisible field, or one whose name is already in use in the window,
// returns an empty list and creates nothing.
QStringList frmResultsGen::FieldControl(const OP_ExpressionPtr& expression)
{
    QString name;
    QString kind = QStringLiteral("TextBox");
    const auto var = std::dynamic_pointer_cast<OP_Variable>(expression);
    const QX_FieldPtr f = var ? var->Field() : nullptr;
    int width = 50;
    if (var) {
        name = f ? f->Name() : var->Name();
        if (f) {
            // For an entity named Order the fields "Order" and "Order_Name" stay text boxes, since
            // they identify the record being edited; other selectable fields get a combo box if
            // the window is editable.
            const QString entity = entityField_ ? entityField_->Name() : QString();
            if (editable_ && f->Selectable() && !genSame(f->Name(), entity) &&
                !genSame(f->Name(), entity + QStringLiteral("_Name")))
                kind = QStringLiteral("SSDBCombo");
            if (f->dataType() == 1)
                kind = QStringLiteral("CheckBox");
            if (f->dataType() == 10 &&
                (genSame(f->subType(), QStringLiteral("FileRef")) || genSame(f->subType(), QStringLiteral("URL"))))
                kind = QStringLiteral("TextButton");
            if (!f->Visible())
                return {};
            // The second argument tells whether the field's companion with "_Name" already has a
            // control in the window.
            width = KGUI_ViewHelpers::GetFieldWidth(f, control(f->Name() + QStringLiteral("_Name")) != nullptr);
        }
    } else {
        name = QStringLiteral("Expr_") + nextControlNumber();
    }
    // Just a quarter of the excess over 50 is cut: a width of 130 becomes 50 + 0.75 * 80 = 110.
    // Text boxes still wider than 50 change to TextBox1 below.
    if (width > 50)
        width = KGUI_DetailsGeometry::CLng(50 + 0.75 * (width - 50));
    if (kind == QLatin1String("TextBox") && width > 50)
        kind = QStringLiteral("TextBox1");
    // A field is shown once, on the first page that has it.
    if (control(name))
        return {};

    QWidget* w = nullptr;
    if (kind == QLatin1String("TextBox1"))
        w = new TextBox1(this);
    else if (kind == QLatin1String("TextButton"))
        w = new TextButton(this);
    else if (kind == QLatin1String("CheckBox"))
        w = new QCheckBox(this);
    else if (kind == QLatin1String("SSDBCombo"))
        w = new SSDBComboWidget(name, this);
    else
        w = new QLineEdit(this);
    w->setObjectName(name);
    w->setProperty("Tag", genText(expression));
    w->setProperty(kGenRunTime, true);
    auto* label = new QLabel(OP_Lib::OP_GetCaption(expression), this);
    label->setObjectName(QStringLiteral("lbl_") + name);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kGenRunTime, true);
    // Stored in lower case, in keeping with the way controls are looked up without regard to case.
    widths_.insert(name.toLower(), width);
    // LayoutPage finds the label by putting "lbl_" before the field's name, so the two names must
    // keep this relation.
    return {name, label->objectName()};
}

// ---- Button bars -------------------------------------------------------------------------------------------

void frmResultsGen::LoadButtonBar(int n, KGUI_FormPage& page, const QString& menuName, const rt::CollectionPtr& pairs,
                                  const rt::CollectionPtr& more, const rt::CollectionPtr& tips)
{
    const QVector<KGUI_ViewHelpers::ButtonEntry> entries =
        KGUI_ViewHelpers::ButtonBarEntries(menuName, pairs, more, tips, true);
    const QString barName = QStringLiteral("PicButtonBar") + QString::number(n);
    // The bar may be there already: page 1 finds the one from the constructor, and a further call
    // for the same page finds the bar it made before.
    QWidget* bar = control(barName);
    if (!bar) {
        bar = new QWidget(this);
        bar->setObjectName(barName);
        bar->setProperty(kGenRunTime, true);
    }
    page.ButtonBarName = bar->objectName();
    bar->resize(bar->width(), genPx(380));
    for (QObject* child : bar->children())
        if (child->property(kGenRunTime).toBool())
            delete child;

    // The buttons are given this same font further down, so the widths measured here match what
    // they draw.
    QFont measureFont(QStringLiteral("Arial"));
    measureFont.setPointSize(8);
    measureFont.setBold(true);
    const QFontMetrics metrics(measureFont);
    QVector<int> widths;
    for (const KGUI_ViewHelpers::ButtonEntry& e : entries) {
        QString shown = e.caption;
        // The ampersand marks the access key and is not drawn as such, so it must not add to the
        // measured width.
        shown.remove(QLatin1Char('&'));
        widths << genTw(metrics.horizontalAdvance(shown));
    }
    const KGUI_GenLayout::BarLayout layout = KGUI_GenLayout::LayoutBar(widths, 380);
    for (int i = 0; i < entries.size(); ++i) {
        const KGUI_ViewHelpers::ButtonEntry& e = entries[i];
        const QString name = e.buttonName();
        // A name exists once per window. Close and Layout are asked for by each page that stands
        // directly on the window, so the one button moves to the bar built last.
        auto* button = qobject_cast<QAbstractButton*>(control(name));
        if (!button) {
            button = new QPushButton(bar);
            button->setObjectName(name);
            button->setProperty(kGenRunTime, true);
        } else if (button->parentWidget() != bar) {
            button->setParent(bar);
        }
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            if (genSame(name, QStringLiteral("cmdClose")))
                push->setDefault(false);
        }
        button->setText(e.caption);
        if (!e.toolTip.trimmed().isEmpty())
            button->setToolTip(e.toolTip);
        button->setFont(measureFont);
        // The layout was computed from the widths in the order of the entries, so both are read
        // with the same index.
        button->setGeometry(genRect(layout.buttons[i]));
        button->show();
        wireButton(name);
    }
    if (layout.width > 0) {
        bar->resize(genPx(layout.width), genPx(380));
        bar->show();
    } else {
        // deleteLater leaves the bar alive until the event loop runs. Without its name it can't be
        // found by control in the meantime, and the cleared ButtonBarName makes LayoutPage reserve
        // no room for it.
        bar->setObjectName(QString());
        bar->hide();
        bar->deleteLater();
        page.ButtonBarName.clear();
    }
}

void frmResultsGen::wireButton(const QString& name)
{
    if (!host_)
        return;
    auto handler = std::make_shared<KGUI_MenuHandler>(name, std::make_shared<GenWindowCommands>(this));
    // The Tag is read when the button is clicked, not now, so a later change takes effect; if the
    // button is gone by then an empty tag is sent.
    QPointer<QWidget> button(control(name));
    host_->setClickHandler(name, [handler, button] { handler->Click(button ? button->property("Tag").toString() : QString()); });
}

void frmResultsGen::RefreshButtonStates()
{
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        const QWidget* bar = b->parentWidget();
        // Buttons outside a page's bar, and unnamed ones, are left as they are.
        if (b->objectName().isEmpty() || !bar || !bar->objectName().startsWith(QLatin1String("PicButtonBar"), Qt::CaseInsensitive))
            continue;
        int state = 0;
        rt::tryRun([&] { state = Assess(b->objectName(), QString()); });
        // State 0 enables the button, 2 hides it, and other states leave it visible but disabled.
        // If Assess raises an error the state stays 0, so the button remains usable.
        b->setEnabled(state == 0);
        b->setVisible(state != 2);
    }
}

void frmResultsGen::RetabControls()
{
    rt::tryRun([&] {
        QWidget* last = nullptr;
        // Finds the last widget that takes the Tab key outside the navigation bar. The loop below
        // then chains the bar's widgets one after another behind it, so they come after the
        // fields.
        for (QWidget* w : findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && !(w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("NavigationBar")))
                last = w;
        for (QWidget* w : findChildren<QWidget*>()) {
            if (!w->parentWidget() || w->parentWidget()->objectName() != QLatin1String("NavigationBar") ||
                !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (last)
                QWidget::setTabOrder(last, w);
            last = w;
        }
    });
}

// ---- Commands --------------------------------------------------------------------------------------------------

int frmResultsGen::PageOfCommand(const QString& command) const
{
    if (!command.startsWith(QLatin1String("Page"), Qt::CaseInsensitive))
        return 0;
    const int underscore = command.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return 0;
    // In "Page12_cmdNext" the underscore is at index 6, so two characters from index 4 give "12".
    // An empty number, as in "Page_x", or a non-ASCII digit is refused.
    const QString digits = command.mid(4, underscore - 4);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    const int pages = ctlObjects ? ctlObjects->Count() : 0;
    // A page that does not exist gives 0, and Execute then treats the name as a command without a
    // page.
    return ok && n >= 1 && n <= pages ? n : 0;
}

// Tries the window's own commands first, then names with a page prefix, then pivot menu commands,
// and gives the remainder to the common area. The order matters, as the last branch takes whatever
// gets there. Button states are refreshed if the answer is true.
bool frmResultsGen::Execute(const QString& cmdControl, const QString& cmdTag)
{
    bool answer = false;
    if (genSame(cmdControl, QStringLiteral("cmdMore"))) {
        KGUI_PopupMenu::ShowPopupMenu(true, entityField_, nullptr, false);
        answer = true;
    } else if (genSame(cmdControl, QStringLiteral("cmdPrint")) || genSame(cmdControl, QStringLiteral("cmdPrintPreview"))) {
        // Without a print service nothing is printed, yet the command still counts as handled.
        if (const auto print = KGUI_IPrint::Current())
            print->PrintFormPages(host_ ? host_->Window() : nullptr, genSame(cmdControl, QStringLiteral("cmdPrintPreview")));
        answer = true;
    } else if (genSame(cmdControl, QStringLiteral("cmdEditLayout"))) {
        EditLayout();
        answer = true;
    } else if (cmdControl.left(10).compare(QLatin1String("RightClick"), Qt::CaseInsensitive) == 0) {
        const QString tag = cmdControl.mid(10);
        const auto row = KGUI_MenuRows::FindMenuRow(tag);
        // Pending changes of the common area are dealt with before the menu row's command starts.
        if (ctlObject_)
            ctlObject_->CheckAndSave();
        QString command;
        bool hasCommand = false;
        rt::tryRun([&] {
            if (row && row->item(QStringLiteral("Command"))) {
                hasCommand = true;
                command = row->item(QStringLiteral("Command"))->Value().toString();
            }
        });
        // A tag without a command in the menu rows is handed to the common area itself. The answer
        // is false whatever comes of it, so the button states are not refreshed at the end.
        if (!hasCommand) {
            if (ctlObject_)
                ctlObject_->Execute(tag, cmdTag);
            return false;
        }
        // A button of a page's bar acts on the rows marked in that page's list.
        const int n = pageHolding(control(cmdControl));
        // The scope object lasts to the end of this branch, so the page's list is the registered
        // row list while the command below runs. With n = 0 a null list is registered.
        const KGUI_Interface::RowListScope rowList(
            n ? std::dynamic_pointer_cast<KGUI_IShowResults>(pageObject(n)) : std::shared_ptr<KGUI_IShowResults>());
        // A list or view row runs with its parameters prompted in a modal window; so does any other row.
        const auto road = QX_LibGlobals::QX_CommandHandler();
        answer = road && road->Execute(QStringLiteral("ExecModalParam"), tag);
    } else if (genSame(cmdControl, QStringLiteral("cmdListHide"))) {
        return false;
    } else if (genSame(cmdControl, QStringLiteral("cmdClose"))) {
        // The common area's view is bound to the common area alone and leaves closing to the window:
        // it saves or drops pending changes first, then the window goes once the click is over.
        if (ctlObject_ && !ctlObject_->CanClose()) {
            // The window stays: on the record shown before a new one was given up, or on the new one.
            rt::tryRun([&] { RefreshButtonStates(); });
            return false;
        }
        const KGUI_WindowPtr window = host_ ? host_->Window() : nullptr;
        if (!window)
            return false;
        // Unloading during the click could destroy the button that is still handling it, so it
        // waits for the event loop. With the window as context, the call is dropped if the window
        // is destroyed first.
        QTimer::singleShot(0, this, [window] { rt::tryRun([&] { window->Unload(); }); });
        return true;
    } else if (const int n = PageOfCommand(cmdControl)) {
        const auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(pageObject(n));
        // The page's object gets the bare command: "Page2_cmdNext" arrives as "cmdNext".
        const QString command = cmdControl.mid(cmdControl.indexOf(QLatin1Char('_')) + 1);
        answer = handler && handler->Execute(command, cmdTag);
        if (n == 1 && genSame(command, QStringLiteral("cmdAdd")))
            FocusFirstField();
    } else if (pivotMenuPage_ > 0 && pivotMenuPage_ <= pageCount() && frmPivotGraphMenus::IsMenuCommand(cmdControl)) {
        // An item of a pivot table's menu (or its drill-down): for the page whose menu opened last.
        const auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(pageObject(pivotMenuPage_));
        answer = handler && handler->Execute(cmdControl, cmdTag);
    } else {
        if (!ctlObject_)
            return false;
        answer = ctlObject_->Execute(cmdControl, cmdTag);
        if (genSame(cmdControl, QStringLiteral("cmdAdd")))
            FocusFirstField();
    }
    // A handled command may have moved to another record or changed its state, and with that which
    // buttons apply.
    if (answer)
        rt::tryRun([&] { RefreshButtonStates(); });
    return answer;
}

// A new record is typed from its first field: the focus goes there, as after the common area's Add.
void frmResultsGen::FocusFirstField()
{
    rt::tryRun([&] {
        // Takes the first named input widget in the order of the widget tree. Unnamed ones, such
        // as an editor inside another control, are passed over because the host sets the focus by
        // name.
        for (QWidget* w : findChildren<QWidget*>()) {
            const auto kind = genKindOf(w);
            const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<TextBox1*>(w) ||
                               qobject_cast<TextButton*>(w) || qobject_cast<SSDBComboWidget*>(w);
            if (input && kind != KGUI_GenLayout::Kind::Grid && !w->objectName().isEmpty() && host_) {
                host_->FocusControl(w->objectName());
                return;
            }
        }
    });
}

int frmResultsGen::Assess(const QString& cmdControl, const QString& cmdTag)
{
    // 0 is the answer for a command without a page prefix, for a page whose object takes no
    // commands and for a failed query, so such buttons stay enabled.
    int state = 0;
    rt::tryRun([&] {
        if (const int n = PageOfCommand(cmdControl))
            if (const auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(pageObject(n)))
                state = handler->Assess(cmdControl.mid(cmdControl.indexOf(QLatin1Char('_')) + 1), cmdTag);
    });
    return state;
}

// ---- Saved layout and the layout dialog ------------------------------------------------------------------------

void frmResultsGen::LoadLayout()
{
    rt::tryRun([&] {
        KGUI_Layouts layouts;
        if (!layouts.isOpen())
            return;
        const KGUI_Layouts::Settings s = layouts.Read(layoutKey_);
        // Without a stored record columns_ and share_ keep the values they have.
        if (!s.found)
            return;
        // A stored value out of range keeps the default.
        if (!s.hdrHeight.isEmpty() && !s.hdrHeight.isNull() && s.hdrHeight.toLong() >= 1)
            columns_ = int(std::min<long>(s.hdrHeight.toLong(), 32));
        if (!s.rowHeight.isEmpty() && !s.rowHeight.isNull()) {
            // The header height field holds the number of columns and the row height field the
            // share in percent: 35 gives 0.35, while 0 or 120 is ignored. SaveLayout writes the
            // share back times 100.
            const double share = s.rowHeight.toDouble() / 100;
            if (share > 0 && share <= 1)
                share_ = share;
        }
    });
}

void frmResultsGen::SaveLayout()
{
    rt::tryRun([&] {
        KGUI_Layouts layouts;
        if (layouts.isOpen())
            layouts.SaveGeometry(layoutKey_, columns_, share_ * 100);
    });
}

void frmResultsGen::EditLayout()
{
    // Both texts are filled by the dialog and are used only if Ask reports that the choice was
    // accepted.
    QString columns, split;
    if (frmDetails2Layout::Ask(
            this, [this](frmDetails2Layout& d) { d.Fill(columns_, share_, hasTabs_, true); }, genDialogRunner(), columns, split))
        ApplyLayoutChoice(columns, split);
}

void frmResultsGen::ApplyLayoutChoice(const QString& columnsText, const QString& splitText)
{
    bool ok = false;
    // Text that is no number, or a number below 1, keeps the present column count; 40 is cut to
    // 32.
    const int columns = columnsText.trimmed().toInt(&ok);
    // Columns beyond what a screen holds would leave no room for a single character.
    if (ok && columns >= 1)
        columns_ = std::min(columns, 32);
    // Starts from the present share and is taken over only if the text can be parsed, so a bad
    // entry leaves the share alone.
    double share = share_;
    if (KGUI_GenLayout::ParseShare(splitText, share))
        share_ = share;
    rt::tryRun([&] { ArrangePages(); });
    SaveLayout();
}

// ---- Geometry --------------------------------------------------------------------------------------------------

void frmResultsGen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An early resize is dropped, since ShowEnquiry lays the pages out itself once they are
    // complete.
    if (!shown_)
        return;
    rt::tryRun([&] { ArrangePages(); });
    // Neither the window nor the frame around it may be maximised for the other windows to be
    // arranged again.
    if (!isMaximized() && !(parentWidget() && parentWidget()->isMaximized()))
        rt::tryRun([] { KGUI_View::ArrangeWindows(); });
}

void frmResultsGen::ArrangePages()
{
    KGUI_GenLayout::PagesInput in;
    in.windowWidth = genTw(width());
    in.windowHeight = genTw(height());
    in.share = share_;
    in.pageCount = pageCount();
    QTabWidget* tabs = tabControl();
    in.hasTabs = tabs != nullptr;
    in.currentTab = tabs ? tabs->currentIndex() : -1;
    // -1 marks a page that is on no tab. Page numbers start at 1 and this list at 0, so page 3 on
    // the first tab is entered as pageTab[2] = 0.
    in.pageTab.fill(-1, std::max(in.pageCount, 1));
    for (auto it = tabOfPage_.cbegin(); it != tabOfPage_.cend(); ++it)
        if (it.key() - 1 >= 0 && it.key() - 1 < in.pageTab.size())
            in.pageTab[it.key() - 1] = it.value();
    const KGUI_GenLayout::PagesLayout out = KGUI_GenLayout::ArrangePages(in);
    if (tabs)
        tabs->setGeometry(genRect(out.tab));
    for (int n = 1; n <= in.pageCount; ++n) {
        rt::tryRun([&] {
            const auto p = page(n);
            QWidget* box = p ? control(p->ContainerName) : nullptr;
            if (!box)
                return;
            // A page on a tab takes its size from the tab's area rather than from out.pages. Pages
            // not marked for layout are merely resized; ShowTab lays them out when their tab is
            // chosen.
            if (tabs && tabOfPage_.contains(n)) {
                // Inside the tab control the page fills the tab's own page area.
                if (out.layOut.value(n - 1))
                    FitTabPage(n);
                else if (QWidget* area = box->parentWidget())
                    box->setGeometry(0, 0, area->width(), area->height());
                return;
            }
            box->setGeometry(genRect(out.pages[n - 1]));
            if (out.layOut.value(n - 1))
                LayoutPage(n);
        });
    }
}

void frmResultsGen::ShowTab(int tabIndex)
{
    rt::tryRun([&] {
        // A tab may hold any page number, so the index is translated first; a missing page gives
        // null and both steps below do nothing.
        const int n = pageOfTab(tabIndex);
        const auto p = page(n);
        if (QWidget* box = p ? control(p->ContainerName) : nullptr)
            box->raise();
        FitTabPage(n);
    });
}

void frmResultsGen::FitTabPage(int pageNumber)
{
    const auto p = page(pageNumber);
    QWidget* box = p ? control(p->ContainerName) : nullptr;
    if (!box)
        return;
    // The container must have its new size before LayoutPage, which reads the width and height
    // from it.
    if (QWidget* area = box->parentWidget())
        box->setGeometry(0, 0, area->width(), area->height());
    LayoutPage(pageNumber);
}

bool frmResultsGen::eventFilter(QObject* watched, QEvent* event)
{
    // A tab's page area got its size (shown, maximised, restored, tiled): its page is laid out again.
    if (event->type() == QEvent::Resize && shown_)
        for (auto it = tabOfPage_.cbegin(); it != tabOfPage_.cend(); ++it)
            if (const auto p = page(it.key()))
                if (QWidget* box = control(p->ContainerName); box && box->parentWidget() == watched) {
                    // The filter sits on the tab pages, so the container whose parent is the
                    // resized widget identifies the page. The event is not consumed and goes on to
                    // the base class.
                    const int n = it.key();
                    rt::tryRun([&] { FitTabPage(n); });
                }
    return QWidget::eventFilter(watched, event);
}

void frmResultsGen::LayoutPage(int pageNumber)
{
    const auto p = page(pageNumber);
    QWidget* box = p ? control(p->ContainerName) : nullptr;
    if (!box)
        return;
    KGUI_GenLayout::PageInput in;
    in.containerWidth = genTw(box->width());
    in.containerHeight = genTw(box->height());
    in.windowWidth = genTw(width());
    // Qt gives -1 for a font that was set in pixels, so 8 points stand in for it.
    in.fontSize = font().pointSizeF() > 0 ? font().pointSizeF() : 8;
    in.columns = columns_;
    const QStringList names = genCollectionTexts(p->ControlNames);
    in.nameCount = int(names.size());
    QWidget* bar = p->ButtonBarName.isEmpty() ? nullptr : control(p->ButtonBarName);
    if (bar) {
        in.hasBar = true;
        in.barWidth = genTw(bar->width());
        in.barHeight = genTw(bar->height());
    }
    auto* title = p->TitleName.isEmpty() ? nullptr : qobject_cast<QLabel*>(control(p->TitleName));
    if (title) {
        in.hasTitle = true;
        const QFontMetrics metrics(title->font());
        // At most the first 180 characters are measured, which limits the width a very long
        // caption can ask for. The height is at least one line plus 6 pixels.
        in.titleMeasureWidth = genTw(metrics.horizontalAdvance(title->text().left(180)));
        in.titleHeight = genTw(std::max(metrics.height() + 6, title->height()));
    }
    // controls, labels and in.controls are filled together and share one index, which out.places
    // uses too. A name without a widget must therefore be skipped in all of them.
    QVector<QWidget*> controls;
    QVector<QLabel*> labels;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("lbl_"), Qt::CaseInsensitive))
            continue;
        QWidget* w = control(name);
        if (!w)
            continue;
        auto* label = qobject_cast<QLabel*>(control(QStringLiteral("lbl_") + name));
        KGUI_GenLayout::Control c;
        c.kind = genKindOf(w);
        c.widthChars = fieldWidth(name);
        c.hasLabel = label != nullptr;
        if (label)
            c.labelWidth = genTw(QFontMetrics(label->font()).horizontalAdvance(label->text()) + 4);
        c.ownHeight = genTw(w->height());
        if (auto* grid = qobject_cast<SSDBGridWidget*>(w))
            rt::tryRun([&] { c.gridRows = grid->grid()->Rows(); });
        in.controls << c;
        controls << w;
        labels << label;
    }
    KGUI_GenLayout::PageLayout out = KGUI_GenLayout::LayoutPage(in);
    // The fields show from below the bar and title to the container's foot. When they do not all fit
    // there, they are laid out in an area just tall enough for all of them, beside a scroll bar, and the
    // area scrolls. A grid or pivot table scrolls its own rows and keeps the page's height.
    QScrollArea* area = genFieldsAreaOf(box);
    const int top = genPx(out.top0);
    const QRect view(0, top, box->width(), std::max(box->height() - top, 0));
    int contentWidth = view.width();
    int contentHeight = view.height();
    // One grid or pivot table among the controls is enough to keep the whole page at the height of
    // the view.
    const bool ownRows = std::any_of(in.controls.cbegin(), in.controls.cend(), [](const KGUI_GenLayout::Control& c) {
        return c.kind == KGUI_GenLayout::Kind::Grid || c.kind == KGUI_GenLayout::Kind::Pivot;
    });
    if (area && out.full && !ownRows) {
        const int barWidth = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        KGUI_GenLayout::PageInput narrower = in;
        // The second layout assumes the scroll bar is present: at 17 pixels it takes 255 twips off
        // the width. That way the fields do not reach under the bar if it turns out to be needed.
        narrower.containerWidth = std::max(in.containerWidth - genTw(barWidth), 0);
        narrower.windowWidth = std::max(in.windowWidth - genTw(barWidth), 0);
        out.places = KGUI_GenLayout::LayoutPageWhole(narrower).places;
        int bottom = 0;
        for (const KGUI_GenLayout::Place& place : out.places)
            if (place.visible)
                bottom = std::max({bottom, place.control.Top + place.control.Height, place.label.Top + place.label.Height});
        // The lowest visible edge plus 100 twips, less the part above the area. With a bottom of
        // 9000 and a top of 40 pixels that is 607 - 40 = 567; in a view 400 high the content then
        // gives up the bar's width.
        contentHeight = std::max(genPx(bottom + 100) - top, 0);
        // The scroll bar shows only when the fields need it.
        contentWidth = contentHeight > view.height() ? std::max(view.width() - barWidth, 0) : view.width();
    }
    if (area) {
        area->setGeometry(view);
        area->widget()->resize(contentWidth, contentHeight);
    }
    // The layout counts from the container's top, but the fields stand in an area that begins at
    // top. A control at 60 pixels with a top of 40 goes to 20; without an area nothing is shifted.
    const int shift = area ? -top : 0;
    lastLayouts_.insert(pageNumber, out);
    layoutRuns_[pageNumber] += 1;
    if (bar)
        bar->setGeometry(genRect(out.bar));
    if (title)
        title->setGeometry(genRect(out.title));
    for (int i = 0; i < controls.size(); ++i) {
        // Field and label take their visibility from the same place, so a field that gets no room
        // disappears together with its label.
        const KGUI_GenLayout::Place& place = out.places[i];
        controls[i]->setGeometry(genRect(place.control).translated(0, shift));
        controls[i]->setVisible(place.visible);
        if (labels[i]) {
            labels[i]->setGeometry(genRect(place.label).translated(0, shift));
            labels[i]->setWordWrap(place.labelWordWrap);
            labels[i]->setVisible(place.visible);
        }
    }
    // The field with the focus stays in view when the page is laid out again.
    if (QWidget* focus = QApplication::focusWidget(); area && focus && area->widget()->isAncestorOf(focus))
        genScrollIntoView(focus);
}
