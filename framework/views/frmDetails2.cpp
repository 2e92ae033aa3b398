/*
 * Shows one record of an entity: its fields in a scrolling common area, and related lists as grids
 * below, on tabs when there are two or more. ShowEnquiry splits the enquiry into fields and lists,
 * makes the widgets, and lets the details view fill them through the form host, which finds them
 * by object name. Clicks come back through Execute, which keeps a few commands and passes the rest
 * to the view. Fields and pages are kept in parallel lists matched by position. ArrangeWindow
 * places the bars, then ArrangeFields the fields, then PlaceCurrentPage the visible grid.
 */
#include "framework/views/frmDetails2.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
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
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_MenuRows.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/TextBox1.h"
#include "framework/views/TextButton.h"
#include "framework/views/frmDetails2Layout.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/SaveKey.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace {

const QString kShowSource = QStringLiteral("frmDetails2::KGUI_IShowResults_Show");
const QString kCommonArea = QStringLiteral("Common Area");
// Dynamic property set on the fields, labels, tab control and grids made for an enquiry; the
// constructor's own widgets do not carry it.
const char* const kRunTime = "RunTimeControl";
constexpr double kTwips = 15.0;

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
// Rounds to the nearest pixel, so a length can change on the way there and back: 50 twips give 3
// pixels, which tw turns into 45. Whole pixels survive the round trip.
int px(double twips) { return int(std::lround(twips / kTwips)); }
int tw(int pixels) { return pixels * int(kTwips); }
QRect pxRect(const KGUI_DetailsGeometry::Rect& r) { return QRect(px(r.Left), px(r.Top), px(r.Width), px(r.Height)); }

// The fields of an entity's table in the table's field order: the visible dictionary fields other
// than the entity's own key and the stamps every record editor writes itself.
OP_ExpressionsPtr details2DictionaryFields(const QString& entity)
{
    // Without a dictionary, or for an entity it does not hold, the list stays empty and the caller
    // simply adds no fields.
    auto out = OP_Expressions::create();
    const auto objects = QX_LibGlobals::DB_Objects();
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const DB_ObjectPtr object = objects && !entity.isEmpty() ? objects->item(entity) : nullptr;
    if (!object || !object->Fields() || !fields)
        return out;
    for (const OP_ExpressionPtr& item : *object->Fields()) {
        const QString name = OP_Expression::textOf(item).trimmed();
        const QX_FieldPtr f = name.isEmpty() || same(name, entity) ? nullptr : fields->item(name);
        if (!f || !f->Visible() || same(f->subType(), QStringLiteral("TimeStamp")) || same(f->subType(), QStringLiteral("UserStamp")))
            continue;
        // The variable takes the dictionary's spelling of the name, not that of the table's field
        // list.
        out->Add(OP_Variable::create(f->Name()));
    }
    return out;
}

QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

// The single Details item of a description, or nothing.
OP_ExpressionPtr detailsItem(const OP_DescriptionPtr& d)
{
    if (!d || !d->Data() || d->Data()->Count() != 1)
        return nullptr;
    const OP_ExpressionPtr item = d->Data()->item(1);
    return same(OP_Lib::OP_FunctionName(item), QStringLiteral("Details")) ? item : nullptr;
}

// Hands the clicks of the window's buttons to the window, while it exists.
class WindowCommands : public QX_ICommandHandler {
public:
    // The click handlers share this object and may outlive the window. The QPointer is null by
    // then, and Execute answers false.
    explicit WindowCommands(frmDetails2* form) : form_(form) {}
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& c, const QString& t) override { return form_ && form_->Execute(c, t); }

private:
    QPointer<frmDetails2> form_;
};

// One runner serves all details windows of the process. It is empty until setDialogRunner is
// called, and EditLayout hands it to the layout dialog.
frmDetails2::DialogRunner& dialogRunner()
{
    static frmDetails2::DialogRunner runner;
    return runner;
}

QPushButton* navButton(QWidget* bar, const char* name, const char* caption, const char* tip, int leftTwips, int widthTwips)
{
    auto* b = new QPushButton(QLatin1String(caption), bar);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(tip));
    b->setAutoDefault(false);
    b->setGeometry(px(leftTwips), 0, px(widthTwips), px(330));
    return b;
}

}  // namespace

void frmDetails2::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

frmDetails2::frmDetails2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDetails2"));
    KGUI_HelpContext::Apply(this, KGUI_HelpContext::DetailsWindow);
    setWindowTitle(QStringLiteral("View/Edit Details"));
    resize(px(9600), px(7200));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("Title"));
    title_->setFrameStyle(QFrame::Box | QFrame::Plain);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont titleFont = title_->font();
    titleFont.setItalic(true);
    title_->setFont(titleFont);
    title_->setGeometry(px(50), px(60), px(4000), px(375));

    // Navigation between the records, with the layout button.
    navigationBar_ = new QWidget(this);
    navigationBar_->setObjectName(QStringLiteral("NavigationBar"));
    QFont navFont(QStringLiteral("Arial"));
    navFont.setPointSizeF(8.25);
    navFont.setBold(true);
    navigationBar_->setFont(navFont);
    // Each left edge is the sum of the widths before it: 765, 1095, 1425, then 2025 after the 600
    // of the record index, and 2355. The last button ends at 2685, the width of the bar, so
    // changing one width moves all that follows.
    navButton(navigationBar_, "cmdEditLayout", "Layout", "Changes screen layout", 0, 765);
    navButton(navigationBar_, "cmdFirst", "<<", "Goes to the beginning of the list", 765, 330);
    navButton(navigationBar_, "cmdPrev", "<", "Goes to the previous record", 1095, 330);
    auto* recIndex = new QLabel(this);
    recIndex->setParent(navigationBar_);
    recIndex->setObjectName(QStringLiteral("RecIndex"));
    recIndex->setAlignment(Qt::AlignCenter);
    recIndex->setGeometry(px(1425), 0, px(600), px(330));
    navButton(navigationBar_, "cmdNext", ">", "Goes to the next record", 2025, 330);
    navButton(navigationBar_, "cmdLast", ">>", "Goes to the last record", 2355, 330);
    navigationBar_->setGeometry(px(5000), px(60), px(2685), px(330));

    // The button bar: Close, and the buttons of the window's menu added at run time.
    buttonBar_ = new QWidget(this);
    buttonBar_->setObjectName(QStringLiteral("PicButtonBar"));
    buttonBar_->setGeometry(px(7800), px(60), px(1000), px(375));
    auto* close = new QPushButton(QStringLiteral("Close"), buttonBar_);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAutoDefault(false);
    buttonBar_->hide();

    // The common area, between the title and the tab control. It has no name, so that the fields
    // stay the window's own controls (not a container's); it takes no focus itself, and a field that
    // gets the focus is scrolled into view.
    fieldsArea_ = new QScrollArea(this);
    fieldsArea_->setFrameShape(QFrame::NoFrame);
    fieldsArea_->setFocusPolicy(Qt::NoFocus);
    fieldsArea_->setWidgetResizable(false);
    fieldsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fieldsArea_->viewport()->setAutoFillBackground(false);
    fields_ = new QWidget;
    fields_->setAutoFillBackground(false);
    fieldsArea_->setWidget(fields_);
    fieldsArea_->setGeometry(0, px(600), width(), std::max(height() - px(600), 0));
    // The signal comes from the application for focus changes in all its windows, so the handler
    // first drops those outside the common area. For a composite control such as TextBox1 the
    // focus is on the inner box; the loop climbs to the direct child of fields_, which must exist
    // because the ancestor test passed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !fields_->isAncestorOf(now))
            return;
        // The whole field, not only the part of it that holds the focus.
        while (now->parentWidget() != fields_)
            now = now->parentWidget();
        fieldsArea_->ensureWidgetVisible(now, 0, 2);
    });
}

frmDetails2::~frmDetails2()
{
    // The application outlives the window, and destroying the child widgets can still move the
    // focus. Without this the handler could run while fields_ is being torn down.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (ctlObject_)
        rt::tryRun([&] { ctlObject_->Disconnect(); });
}

void frmDetails2::Load()
{
    ctlObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    AppObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    formPages = rt::Collection::create(rt::Collection::Policy::Lenient);
    rt::runIgnoringErrors({
        [&] {
            host_ = KGUI_QtFormHost::create(this);
            // The host gives the details view these collections by name. Whoever replaces one of
            // them must set the member again, as ShowEnquiry and BuildPages do, or the view keeps
            // working on the old collection.
            host_->setMember(QStringLiteral("ctlObjects"), rt::Variant(rt::ObjectPtr(ctlObjects)));
            host_->setMember(QStringLiteral("AppObjects"), rt::Variant(rt::ObjectPtr(AppObjects)));
            host_->setMember(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(formPages)));
            ctlObject_ = KGUI_DetailsView::create();
            ctlObject_->Initialise(host_);
        },
        [&] { KGUI_ViewWidgets::TranslateForm(this); },
        [&] { SaveKey::Install(this, QStringLiteral("cmdSave")); },
    });
}

void frmDetails2::Unload()
{
    // Cut first, so that a record event raised while the view disconnects cannot reach
    // ShowCaption.
    recordShown_.disconnect();
    rt::runIgnoringErrors({
        [&] {
            if (ctlObject_)
                ctlObject_->Disconnect();
        },
        [&] {
            // The view goes before the collections it works on. With ctlObject_ null, TitleStr and
            // GetTips answer empty text, Execute refuses the commands meant for the view, and the
            // next ShowEnquiry loads afresh.
            ctlObject_.reset();
            dataNames_.clear();
            labelNames_.clear();
            pageGrids_.clear();
            AppObjects.reset();
            ctlObjects.reset();
            formPages.reset();
        },
    });
    // Emitted last, so listeners meet a window that has already let go of its view.
    emit unloaded();
}

QString frmDetails2::TitleStr() const { return ctlObject_ ? ctlObject_->TitleStr : QString(); }

void frmDetails2::setTitleStr(const QString& title)
{
    if (ctlObject_)
        ctlObject_->TitleStr = title;
}

bool frmDetails2::NoRequery() const { return ctlObject_ && ctlObject_->NoRequery; }

QTabWidget* frmDetails2::tabControl() const { return findChild<QTabWidget*>(QStringLiteral("SSTab1")); }

void frmDetails2::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    // Needed before ShowEnquiry: editable_ decides there whether selectable fields become combo
    // boxes, whether the editing buttons appear and whether grids get objects to edit. The view
    // gets the object only if Load has already made it.
    editable_ = AppObj != nullptr;
    if (ctlObject_)
        ctlObject_->SetObjectToEdit(AppObj);
}

QString frmDetails2::GetTips() const { return ctlObject_ ? ctlObject_->GetTips() : QString(); }

std::shared_ptr<KGUI_FormPage> frmDetails2::addPage(const QString& key, const QString& caption)
{
    auto page = KGUI_FormPage::create();
    page->Caption = caption;
    formPages->Add(rt::Variant(rt::ObjectPtr(page)), key);
    return page;
}

// ---- Show ----------------------------------------------------------------------------------------

void frmDetails2::ShowEnquiry(const OP_DescriptionPtr& ReqDesc)
{
    if (!ReqDesc || !ReqDesc->Data() || ReqDesc->Data()->Count() != 1)
        rt::raise(9877, kShowSource,
                  QStringLiteral("Invalid call to FormDetals2 - a single Details function expected in ") + textOf(ReqDesc));
    if (!ctlObject_)
        Load();

    // The work goes on in a copy because its data is replaced below; the layout name and
    // requested_ still need the enquiry as it was asked.
    OP_DescriptionPtr copy = std::dynamic_pointer_cast<OP_Description>(ReqDesc->Copy());
    formPages = rt::Collection::create(rt::Collection::Policy::Lenient);
    host_->setMember(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(formPages)));
    addPage(kCommonArea, kCommonArea);

    // Nested enquiries become pages; the other items are the fields of the common area.
    const OP_ExpressionPtr requested = copy->Data()->item(1);
    const OP_ExpressionsPtr args = requested ? requested->Arguments() : nullptr;
    QVector<OP_DescriptionPtr> nested;
    // Argument 1 is the function's name, 2 the entity, and the fields start at 3. From
    // Details(Customer, Name, <enquiry>) newArgs becomes Details, Customer, Name, while the
    // enquiry goes to nested. With fewer than three arguments there is nothing to divide.
    auto newArgs = OP_Expressions::create();
    newArgs->Add(OP_Lib::OP_FormVariable(QStringLiteral("Details")));
    if (args && args->Count() >= 2)
        newArgs->Add(args->item(2));
    const OP_ExpressionsPtr rest = args && args->Count() >= 3 ? OP_Lib::OP_SubList(args, 3, 32000) : OP_Expressions::create();
    for (int i = 1; i <= rest->Count(); ++i) {
        const OP_ExpressionPtr item = rest->item(i);
        if (item && item->className() == QLatin1String("OP_Description"))
            nested << std::dynamic_pointer_cast<OP_Description>(item);
        else
            newArgs->Add(item);
    }
    // "Entity Details ()" names no fields: the window shows the entity's fields as the dictionary
    // holds them now, so a field added by a structure change appears without editing the enquiry, and
    // the layout saved under the unchanged enquiry text still applies.
    if (newArgs->Count() == 2 && nested.isEmpty())
        newArgs->Append(details2DictionaryFields(textOf(newArgs->item(2))), false);
    // Taken from the enquiry as asked, not from the copy with the dictionary's fields filled in.
    // Reading and saving the layout both use this shortened name, so they meet the same record.
    layoutName_ = KGUI_Layouts::CutName(KGUI_Layouts::DetailsName(ReqDesc), KGUI_Layouts::kMaxName);
    copy->setData(OP_Lib::OP_FormExpressions(OP_Operation::create(OP_Function, newArgs)));

    auto outputs = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(copy, outputs, expanded);
    if (outputs->Count() == 0)
        rt::raise(9870, kShowSource, QStringLiteral("Call to FormDetals must have at least 1 parameters"));
    // The first output must be a variable whose field is an entity. The rest of the window relies
    // on entityField_, for the choice of controls and for the tool tips of the editing buttons.
    const auto entityVar = std::dynamic_pointer_cast<OP_Variable>(outputs->item(1));
    if (!entityVar)
        rt::raise(9871, kShowSource, QStringLiteral("Argument 1 to FormDetails must be a variable (entity name)"));
    entityField_ = entityVar->Field();
    if (!entityField_ || !entityField_->IsEntity())
        rt::raise(9871, kShowSource, QStringLiteral("Argument 1 to FormDetails must be the name of an entity "));
    // The entity once: the expansion may repeat it.
    for (int pass = 0; pass < 2; ++pass) {
        // Outputs Customer, Customer, Name become Customer, Name. Item 1 stays, at most two
        // repeats go, and a second item with the same text stays when it is not an entity
        // variable.
        if (outputs->Count() < 2 || !same(textOf(outputs->item(2)), textOf(outputs->item(1))))
            break;
        const auto second = std::dynamic_pointer_cast<OP_Variable>(outputs->item(2));
        if (!second || !second->Field() || !second->Field()->IsEntity())
            break;
        outputs->Remove(2);
    }

    const FrameworkState& fs = FrameworkState::instance();
    QFont standard(fs.StdFontName);
    // Qt refuses point sizes of zero or less, hence the floor of 1. The title is one point larger
    // than the standard: 8 gives 9, and an unset size of 0 gives 1 and 2.
    standard.setPointSize(std::max(fs.StdFontSize, 1));
    setFont(standard);
    QFont titleFont = title_->font();
    titleFont.setFamily(fs.StdFontName);
    titleFont.setPointSize(std::max(fs.StdFontSize, 1) + 1);
    titleFont.setItalic(true);
    title_->setFont(titleFont);
    navigationBar_->setFont(navigationBar_->font());  // keeps its own bold Arial

    // Must come before CreateFieldControls, which leaves out the fields the layout hides and takes
    // its saved widths.
    LoadLayout();
    navigationBar_->setVisible(IncStdButtons);
    // A hidden bar still counts in ArrangeBar with its width, so it is shrunk to 3 pixels to give
    // its room to the title and the buttons.
    if (!IncStdButtons)
        navigationBar_->resize(px(50), navigationBar_->height());
    // Set before BuildPages, which looks up the menu's tab rows under this name.
    menuName_ = fs.CurrentMenuItem;

    // The order of these steps matters: the fields are entered on the common page first,
    // BuildPages then carries that page over into a new collection, and the tab order needs the
    // widgets of both.
    CreateFieldControls(outputs);
    BuildPages(nested);
    RetabControls();
    // The view lets go of its controls here, while the button bar is rebuilt, and takes up the new
    // set in Initialise below.
    ctlObject_->Disconnect();

    auto pairs = rt::Collection::create(rt::Collection::Policy::Lenient);
    auto tips = rt::Collection::create(rt::Collection::Policy::Lenient);
    // Names and captions go into pairs in turn, while the tips are keyed by button name. With the
    // entity caption "Customer", cmdAdd gets the tip "Add another Customer". Without an object to
    // edit, pairs stays empty and null is passed for it.
    if (editable_ && IncStdButtons) {
        const QString caption = entityField_->Caption();
        for (const auto& [name, text, tip] : {std::tuple{"cmdAdd", "A&dd", "Add another "}, {"cmdDelete", "Del", "Delete current "},
                                              {"cmdUndo", "Undo", "Undo changes to "}, {"cmdSave", "Sa&ve", "Save current "}}) {
            pairs->Add(rt::Variant(QLatin1String(name)));
            pairs->Add(rt::Variant(QLatin1String(text)));
            tips->Add(rt::Variant(QLatin1String(tip) + caption), QLatin1String(name));
        }
    }
    auto more = rt::Collection::create(rt::Collection::Policy::Lenient);
    // The record as printed, page by page, before it goes to a printer.
    more->Add(rt::Variant(QStringLiteral("cmdPrintPreview")));
    more->Add(rt::Variant(QStringLiteral("Preview")));
    tips->Add(rt::Variant(QStringLiteral("Shows this record as it prints")), QStringLiteral("cmdPrintPreview"));
    more->Add(rt::Variant(QStringLiteral("cmdClose")));
    more->Add(rt::Variant(QStringLiteral("  &Close ")));
    KGUI_ViewWidgets::BuildButtonBar(this, menuName_, pairs->Count() ? pairs : nullptr, more, tips);
    // The size BuildButtonBar gave the bar is remembered, because ArrangeWindow resizes the bar
    // and would otherwise measure its own last result at the next resize.
    barHeight_ = tw(buttonBar_->height());
    barWidth_ = tw(buttonBar_->width());

    ctlObject_->Initialise(host_);
    KGUI_ViewHelpers::ExecSubMenu(menuName_, ctlObject_);
    // ShowCaption reads requested_, so it is set before the signal is connected; the connection in
    // turn comes before Show, so that the first record already sets the caption.
    requested_ = std::dynamic_pointer_cast<OP_Description>(ReqDesc->Copy());
    recordShown_ = ctlObject_->RecordShown.connect([this] { ShowCaption(); });
    ctlObject_->Show(copy);
    ctlObject_->SaveRequeryMethod = 2;
    // Comes after BuildButtonBar, since only the buttons then on the two bars get a handler.
    wireButtons();

    ShowCaption();
    if (QTabWidget* tabs = tabControl())
        tabs->setCurrentIndex(0);
    // Resize events before this point are not acted on, because fields, pages and bar sizes are
    // not complete yet. The first arrangement follows here by hand.
    shown_ = true;
    ArrangeWindow();
}

void frmDetails2::ShowCaption()
{
    rt::tryRun([&] {
        // Without a view, the enquiry as asked stands in for the record shown. The label gets the
        // whole caption, the window's title bar its first 50 characters.
        const OP_DescriptionPtr shown = ctlObject_ ? ctlObject_->ShownRecord(requested_) : requested_;
        const QString caption = KGUI_ViewHelpers::GetQueryCaption(TitleStr(), shown);
        title_->setText(caption);
        setWindowTitle(caption.left(50));
    });
}

// ---- Saved layout --------------------------------------------------------------------------------

void frmDetails2::LoadLayout()
{
    // Emptied first, so that hidden fields and widths of an enquiry shown earlier do not carry
    // over when this one has no saved layout.
    savedVisible_.clear();
    savedWidths_.clear();
    rt::tryRun([&] {
        KGUI_Layouts layouts;
        if (!layouts.isOpen())
            return;
        const KGUI_Layouts::Settings s = layouts.Read(layoutName_);
        // For this window hdrHeight holds the number of columns and rowHeight the common area's
        // share in percent. A stored 40 gives a share of 0.4, while 0 or 120 is passed over; 50
        // columns are cut to 32.
        if (!s.found)
            return;
        // A stored value out of range keeps the default.
        if (!s.hdrHeight.isEmpty() && !s.hdrHeight.isNull() && s.hdrHeight.toLong() >= 1)
            columnCount_ = int(std::min<long>(s.hdrHeight.toLong(), 32));
        if (!s.rowHeight.isEmpty() && !s.rowHeight.isNull()) {
            const double share = s.rowHeight.toDouble() / 100;
            if (share > 0 && share <= 1)
                commonAreaShare_ = share;
        }
        for (const KGUI_Layouts::Column& c : layouts.Columns(s.code)) {
            // Keyed in lower case, since CreateFieldControls looks the names up in lower case.
            savedVisible_.insert(c.name.toLower(), c.visible);
            savedWidths_.insert(c.name.toLower(), c.width);
        }
    });
}

void frmDetails2::SaveLayout()
{
    // Only the column count and the share are saved here, not which fields show or how wide they
    // are. The share goes out in percent, the form LoadLayout divides by 100.
    rt::tryRun([&] {
        KGUI_Layouts layouts;
        if (layouts.isOpen())
            layouts.SaveGeometry(layoutName_, columnCount_, commonAreaShare_ * 100);
    });
}

// ---- Field controls --------------------------------------------------------------------------------

void frmDetails2::CreateFieldControls(const OP_ExpressionsPtr& outputs)
{
    // The widgets of the enquiry shown before must lose their names first, or the duplicate test
    // below would find them and leave the new fields out.
    for (const QString& name : dataNames_ + labelNames_)
        removeControl(name);
    dataNames_.clear();
    labelNames_.clear();
    fieldWidths_.clear();
    // The lower-case texts of all outputs tell further down whether a field's "_Name" companion is
    // shown as well, which GetFieldWidth takes into account. The whole list is needed before the
    // first field is made.
    QSet<QString> texts;
    for (int i = 1; i <= outputs->Count(); ++i)
        texts << textOf(outputs->item(i)).toLower();

    const auto common = std::dynamic_pointer_cast<KGUI_FormPage>(formPages->Item(rt::Variant(kCommonArea)).toObject());
    for (int i = 1; i <= outputs->Count(); ++i) {
        const OP_ExpressionPtr output = outputs->item(i);
        QString name = textOf(output);
        // The tests run in rising priority, and a later match overrides an earlier one: a
        // selectable field of data type 1 ends as a check box, not a combo box. The entity's own
        // field and its "_Name" field never become combo boxes. An output that is no dictionary
        // field stays a text box named by its own text.
        QString kind = QStringLiteral("TextBox");
        const auto var = std::dynamic_pointer_cast<OP_Variable>(output);
        const QX_FieldPtr f = var ? var->Field() : nullptr;
        if (f) {
            name = f->Name();
            if (f->Selectable() && editable_ && !same(f->Name(), entityField_->Name()) &&
                !same(f->Name(), entityField_->Name() + QStringLiteral("_Name")))
                kind = QStringLiteral("SSDBCombo");
            if (f->dataType() == 1)
                kind = QStringLiteral("CheckBox");
            if (f->dataType() == 10 && (same(f->subType(), QStringLiteral("FileRef")) || same(f->subType(), QStringLiteral("URL"))))
                kind = QStringLiteral("TextButton");
            if (!f->Visible())
                continue;
        }
        const QString key = name.toLower();
        if (savedVisible_.contains(key) && !savedVisible_.value(key))
            continue;

        // A saved width wins over the dictionary's, and 50 is the fallback. Of anything beyond 50
        // only three quarters count, for saved widths too: 90 becomes 50 + 40 * 0.75 = 80. Plain
        // text boxes still above 50 become multi-line ones; other kinds keep their type.
        int width = 50;
        const bool saved = savedWidths_.contains(key);
        if (saved)
            width = KGUI_DetailsGeometry::CLng(savedWidths_.value(key));
        else if (f)
            width = KGUI_ViewHelpers::GetFieldWidth(f, texts.contains((f->Name() + QStringLiteral("_Name")).toLower()));
        if (width > 50)
            width = KGUI_DetailsGeometry::CLng(50 + (width - 50) * 0.75);
        if (kind == QLatin1String("TextBox") && width > 50)
            kind = QStringLiteral("TextBox1");
        // The host, the layout code and removeControl find widgets by name, so a field listed
        // twice, or named like a widget the window already has, gets no second control.
        if (findChild<QWidget*>(name))
            continue;

        QWidget* control = nullptr;
        if (kind == QLatin1String("TextBox1"))
            control = new TextBox1(fields_);
        else if (kind == QLatin1String("TextButton"))
            control = new TextButton(fields_);
        else if (kind == QLatin1String("CheckBox"))
            control = new QCheckBox(fields_);
        else if (kind == QLatin1String("SSDBCombo"))
            control = new SSDBComboWidget(name, fields_);
        else
            control = new QLineEdit(fields_);
        control->setObjectName(name);
        control->setProperty(kRunTime, true);
        auto* label = new QLabel(OP_Lib::OP_GetCaption(output), fields_);
        label->setObjectName(QStringLiteral("lbl_") + name);
        label->setProperty(kRunTime, true);
        label->setTextFormat(Qt::PlainText);
        // Qt keeps a child hidden when it is added to a parent that is already visible, so both
        // are shown explicitly.
        control->show();
        label->show();

        // dataNames_, labelNames_ and fieldWidths_ grow together, one entry per field.
        // ArrangeFields reads them by the same index, so none may be added to alone.
        dataNames_ << name;
        labelNames_ << label->objectName();
        if (common) {
            common->AddControl(name);
            common->AddControl(label->objectName());
        }
        fieldWidths_ << width;
    }
}

// ---- Pages and grids -------------------------------------------------------------------------------

void frmDetails2::removeControl(const QString& name)
{
    const QList<QWidget*> found = findChildren<QWidget*>(name);
    for (QWidget* w : found) {
        if (w->objectName() != name)
            continue;
        // Out of every search at once; the widget goes when control returns to the event loop.
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
}

void frmDetails2::BuildPages(const QVector<OP_DescriptionPtr>& nested)
{
    // An enquiry's position ties everything together: subDescs_[i], pages[i], pageGrids_[i] and
    // tab i belong to one list, whose page key and grid name are "Grid_" followed by i + 1.
    pageGrids_.clear();
    AppObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    host_->setMember(QStringLiteral("AppObjects"), rt::Variant(rt::ObjectPtr(AppObjects)));

    // Only the common area stays of the pages built before.
    rt::ObjectPtr common;
    // The common page holds the names of the fields and labels added by CreateFieldControls, so
    // the same object is carried over; a new one is made only when there was none.
    rt::tryRun([&] { common = formPages->Item(rt::Variant(kCommonArea)).toObject(); });
    formPages = rt::Collection::create(rt::Collection::Policy::Lenient);
    host_->setMember(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(formPages)));
    if (common)
        formPages->Add(rt::Variant(common), kCommonArea);
    else
        addPage(kCommonArea, kCommonArea);

    subDescs_ = nested;
    // Every enquiry has a page, at the position of its grid, even one that gets no grid.
    QVector<std::shared_ptr<KGUI_FormPage>> pages;
    for (int i = 0; i < subDescs_.size(); ++i) {
        QString caption;
        // The caption is the entity's with an "s" added, as in "Order" and "Orders". An enquiry
        // that is not a single Details item leaves it empty.
        rt::tryRun([&] {
            const OP_ExpressionPtr item = detailsItem(subDescs_[i]);
            const OP_ExpressionsPtr a = item ? item->Arguments() : nullptr;
            if (a && a->Count() >= 2)
                caption = OP_Lib::OP_GetCaption(a->item(2)) + QLatin1Char('s');
        });
        pages << addPage(QStringLiteral("Grid_") + QString::number(i + 1), caption);
    }

    // The tab rows of the menu: a grid each, read-only unless the command edits.
    for (const rt::CollectionPtr& row : KGUI_MenuRows::RowsOf(QStringLiteral("Tab_") + menuName_)) {
        rt::tryRun([&] {
            const QString command = KGUI_MenuRows::Text(row, QStringLiteral("Command"));
            OP_DescriptionPtr desc;
            QString formType;
            bool readOnly = true;
            // A row whose command does not parse into an enquiry is left out before anything is
            // added, so the numbering has no gap.
            if (!KGUI_ICommandRunner::Current().ParseViewCommand(command, KGUI_MenuRows::Text(row, QStringLiteral("Params")), desc,
                                                                 formType, readOnly) ||
                !desc)
                return;
            subDescs_ << desc;
            // The enquiry is already in the list, so its size is the new number: after two nested
            // enquiries the first menu row becomes "Grid_3". The widget loop below must arrive at
            // the same name.
            const QString key = QStringLiteral("Grid_") + QString::number(subDescs_.size());
            auto page = addPage(key, KGUI_MenuRows::Text(row, QStringLiteral("Caption")));
            page->MenuName = KGUI_MenuRows::Text(row, KGUI_MenuRows::ItemColumn());
            pages << page;
            // The entry without an object goes in under the grid's key before the widget loop
            // below adds one under that same key, so the order of the two matters.
            if (!command.contains(QLatin1String("Edit"), Qt::CaseInsensitive))
                AppObjects->Add(rt::Variant(rt::ObjectPtr()), key);
        });
    }

    hasSubLists_ = !subDescs_.isEmpty();
    removeControl(QStringLiteral("SSTab1"));
    // Grids on the old tab control remain its children until the event loop deletes it. They must
    // lose their names as well, or a search by name could return an old grid instead of the new
    // one.
    for (int n = 20; n >= 1; --n)
        removeControl(QStringLiteral("Grid_") + QString::number(n));
    QTabWidget* tabs = nullptr;
    // A single list needs no tabs: its grid then sits directly on the window.
    if (subDescs_.size() >= 2) {
        tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("SSTab1"));
        tabs->setProperty("controlType", QStringLiteral("SSTab"));
        tabs->setProperty(kRunTime, true);
        for (int i = 0; i < subDescs_.size(); ++i) {
            auto* page = new QWidget(tabs);
            tabs->addTab(page, QString());
        }
        // Connected after the pages are added, because adding the first tab already changes the
        // current one, and pageGrids_ is still empty at that point.
        connect(tabs, &QTabWidget::currentChanged, this, [this] { PlaceCurrentPage(); });
        tabs->show();
    }

    for (int i = 0; i < subDescs_.size(); ++i) {
        const OP_DescriptionPtr desc = subDescs_[i];
        const QString name = QStringLiteral("Grid_") + QString::number(i + 1);
        // The empty name keeps the later grids at their positions; PlaceCurrentPage finds no grid
        // for such a page and leaves it blank.
        if (!detailsItem(desc)) {
            pageGrids_ << QString();
            continue;
        }
        QWidget* parent = tabs ? tabs->widget(i) : static_cast<QWidget*>(this);
        auto* grid = new SSDBGridWidget(name, parent);
        grid->setObjectName(name);
        grid->setProperty("Tag", desc->toString());
        grid->setProperty(kRunTime, true);
        // Only an editable window gets objects behind its grids. The key is the grid's name, as
        // with the entries made for menu rows above.
        if (editable_)
            rt::tryRun([&] { AppObjects->Add(rt::Variant(KGUI_EnquiryData::GetAppObject(desc)), name); });
        pages[i]->AddControl(name);
        if (tabs)
            tabs->setTabText(i, pages[i]->Caption);
        grid->show();
        pageGrids_ << name;
    }
}

// Puts the navigation buttons at the end of the tab order, so that Tab passes through the fields
// and grids first. It looks for the last focusable widget outside the navigation bar, then chains
// each button of the bar to the one before it.
void frmDetails2::RetabControls()
{
    rt::tryRun([&] {
        QWidget* last = nullptr;
        for (QWidget* w : findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus && !navigationBar_->isAncestorOf(w))
                last = w;
        for (QWidget* w : navigationBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (last)
                QWidget::setTabOrder(last, w);
            last = w;
        }
    });
}

// Every button of the window sends its name to the window's commands; the window passes on to the
// details view what is not its own.
void frmDetails2::wireButtons()
{
    // One command object serves all buttons; the name each handler carries tells them apart.
    auto commands = std::make_shared<WindowCommands>(this);
    QList<QAbstractButton*> buttons = navigationBar_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    buttons += buttonBar_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* b : buttons) {
        const QString name = b->objectName();
        if (name.isEmpty())
            continue;
        auto handler = std::make_shared<KGUI_MenuHandler>(name, commands);
        QPointer<QAbstractButton> button(b);
        // The tag is read when the click comes, not now, so a tag changed later still counts. The
        // guarded pointer gives an empty tag when the button has been deleted meanwhile.
        host_->setClickHandler(name, [handler, button] {
            handler->Click(button ? button->property("Tag").toString() : QString());
        });
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

bool frmDetails2::Execute(const QString& cmdControl, const QString& cmdTag)
{
    // The commands down to cmdEditLayout belong to the window itself and work without a view;
    // those after them need one. Names are compared without regard to case.
    if (same(cmdControl, QStringLiteral("cmdMore"))) {
        KGUI_PopupMenu::ShowPopupMenu(true, entityField_, nullptr, false);
        return true;
    }
    // Both names count as handled even when no print layer is installed, so they never reach the
    // view.
    if (same(cmdControl, QStringLiteral("cmdPrint")) || same(cmdControl, QStringLiteral("cmdPrintPreview"))) {
        // The pages of the window, through the print layer when one is installed.
        if (const auto print = KGUI_IPrint::Current())
            print->PrintFormPages(host_ ? host_->Window() : nullptr, same(cmdControl, QStringLiteral("cmdPrintPreview")));
        return true;
    }
    if (same(cmdControl, QStringLiteral("cmdEditLayout"))) {
        EditLayout();
        return true;
    }
    if (!ctlObject_)
        return false;
    // "RightClick" has 10 letters, so "RightClickOrders" leaves the tag "Orders". If the record
    // cannot be saved, the command ends there and nothing opens on unsaved data.
    if (cmdControl.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive)) {
        // The record is saved first; a row with a command runs it modally, else the view runs the tag.
        const QString tag = cmdControl.mid(10);
        if (!ctlObject_->Execute(QStringLiteral("cmdSave"), QString()))
            return false;
        const auto row = KGUI_MenuRows::FindMenuRow(tag);
        QString command;
        // A missing row or column leaves the command empty, which sends the tag to the view
        // instead.
        rt::tryRun([&] {
            if (row && row->item(QStringLiteral("Command")))
                command = row->item(QStringLiteral("Command"))->Value().toString();
        });
        if (!command.trimmed().isEmpty()) {
            // The tag, not the command text, goes to the process's command handler, under the name
            // ExecModalParam. Without a handler the answer is false.
            if (const auto road = QX_LibGlobals::QX_CommandHandler()) {
                road->Execute(QStringLiteral("ExecModalParam"), tag);
                return true;
            }
            return false;
        }
        // The view's own answer is dropped here: the caller gets false whether or not the tag was
        // carried out.
        ctlObject_->Execute(tag, cmdTag);
        return false;
    }
    if (same(cmdControl, QStringLiteral("cmdListHide"))) {
        // Rebuilds the window without the nested enquiries. The view must be initialised again
        // before it lists the controls, and the fields are arranged anew because BuildPages may
        // have changed hasSubLists_, which decides how much height they get.
        BuildPages({});
        // The view lets go of the grids that went.
        ctlObject_->Initialise(host_);
        ctlObject_->ListControls();
        ctlObject_->ReviewControls();
        wireButtons();
        ArrangeFields();
        ctlObject_->Refresh(true);
        return false;
    }
    if (same(cmdControl, QStringLiteral("cmdAdd"))) {
        // The view adds the record first; then the focus goes to the first control, in the host's
        // order, that takes input, passing over labels, buttons and grids. A failure to set the
        // focus does not change the result, which is the view's.
        const bool done = ctlObject_->Execute(cmdControl, cmdTag);
        rt::tryRun([&] {
            for (const QString& name : host_->ControlNames()) {
                const QString type = host_->ControlType(name);
                for (const char* t : {"TextBox", "TextBox1", "TextButton", "CheckBox", "SSDBCombo"}) {
                    if (same(type, QLatin1String(t))) {
                        host_->FocusControl(name);
                        return;
                    }
                }
            }
        });
        return done;
    }
    return ctlObject_->Execute(cmdControl, cmdTag);
}

// ---- Layout dialog -----------------------------------------------------------------------------------

void frmDetails2::EditLayout()
{
    QString columns, split;
    // The dialog starts from the present values, and nothing changes unless Ask answers true.
    if (frmDetails2Layout::Ask(
            this, [this](frmDetails2Layout& d) { d.Fill(columnCount_, commonAreaShare_, hasSubLists_); }, dialogRunner(), columns, split))
        ApplyLayoutChoice(columns, split);
}

void frmDetails2::ApplyLayoutChoice(const QString& columnsText, const QString& splitText)
{
    bool ok = false;
    // "3" gives 3 columns and "50" gives 32, while "abc", "0" or an empty text keeps the present
    // count.
    const double columns = columnsText.trimmed().toDouble(&ok);
    // Columns beyond what a screen holds would leave no room for a single character.
    if (ok && columns >= 1)
        columnCount_ = std::clamp(KGUI_DetailsGeometry::CInt(columns), 1, 32);
    bool numeric = false;
    // The percentage is read from the first two characters and must fill both: "40 %" gives a
    // share of 0.4, while "5 %" leaves one digit after trimming and is passed over, as is "00".
    const int percent = splitText.left(2).trimmed().toInt(&numeric);
    if (numeric && splitText.left(2).trimmed().size() == 2 && percent > 0)
        commonAreaShare_ = percent / 100.0;
    // The new values take effect on the screen before they are stored under layoutName_.
    ArrangeFields();
    SaveLayout();
}

// ---- Geometry ------------------------------------------------------------------------------------------

void frmDetails2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (shown_)
        rt::tryRun([&] { ArrangeWindow(); });
}

void frmDetails2::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    rt::tryRun([&] { Execute(QStringLiteral("cmdMore"), QString()); });
}

void frmDetails2::ArrangeWindow()
{
    rt::tryRun([&] {
        // All measures go to KGUI_DetailsGeometry in twips and come back in twips; only this
        // window deals in pixels. Buttons without a name are left out, since the results are
        // matched to the widgets by name.
        KGUI_DetailsGeometry::BarInput in;
        in.windowWidth = tw(width());
        for (QAbstractButton* b : buttonBar_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (!b->objectName().isEmpty())
                in.buttons << KGUI_DetailsGeometry::Button{b->objectName(), tw(b->width()), tw(b->height())};
        in.barTop = tw(buttonBar_->y());
        // The remembered size from ShowEnquiry is used; the bar's present size only stands in
        // while none has been recorded.
        in.barHeight = barHeight_ > 0 ? barHeight_ : tw(buttonBar_->height());
        in.barWidth = barWidth_ > 0 ? barWidth_ : tw(buttonBar_->width());
        in.navigationWidth = tw(navigationBar_->width());
        in.navigationHeight = tw(navigationBar_->height());
        in.titleLeft = tw(title_->x());
        in.titleWidth = tw(title_->width());
        const QFontMetrics metrics(title_->font());
        // Only the first 180 characters count, so a very long caption does not ask for ever more
        // width.
        in.measureWidth = tw(metrics.horizontalAdvance(title_->text().left(180)));
        in.measureHeight = tw(metrics.height());
        const KGUI_DetailsGeometry::BarLayout bar = KGUI_DetailsGeometry::ArrangeBar(in);
        for (const KGUI_DetailsGeometry::ButtonPlace& p : bar.buttons) {
            if (auto* b = buttonBar_->findChild<QAbstractButton*>(p.name, Qt::FindDirectChildrenOnly)) {
                b->setGeometry(pxRect(p.rect));
                // Buttons that ArrangeBar found no place for are hidden, and shown again when a
                // later resize makes room.
                b->setVisible(p.placed);
            }
        }
        buttonBar_->setGeometry(pxRect(bar.bar));
        navigationBar_->move(px(bar.navigation.Left), px(bar.navigation.Top));
        title_->setGeometry(pxRect(bar.title));
        title_->setVisible(bar.titleVisible);
    });
    // Comes after the title has its new place, because fieldsInput reads the title's top and
    // height. It stands outside the guarded block, so it also runs when arranging the bar fails.
    ArrangeFields();
}

KGUI_DetailsGeometry::FieldsInput frmDetails2::fieldsInput() const
{
    KGUI_DetailsGeometry::FieldsInput in;
    in.windowWidth = tw(width());
    in.windowHeight = tw(height());
    // Qt reports a negative point size for a font set in pixels; 8 then stands in.
    in.fontSize = font().pointSizeF() > 0 ? font().pointSizeF() : 8;
    in.titleTop = tw(title_->y());
    in.titleHeight = tw(title_->height());
    in.columnCount = columnCount_;
    in.commonAreaShare = commonAreaShare_;
    in.hasSubLists = hasSubLists_;
    return in;
}

QSize frmDetails2::minimumSizeHint() const
{
    // Works from the shared input without the list of fields, which only ArrangeFields adds, so
    // the least size does not depend on which fields are shown.
    const KGUI_DetailsGeometry::Rect least = KGUI_DetailsGeometry::LeastWindow(fieldsInput());
    return QSize(px(least.Width), px(least.Height));
}

void frmDetails2::ArrangeFields()
{
    KGUI_DetailsGeometry::FieldsInput in = fieldsInput();
    QTabWidget* tabs = tabControl();
    in.hasTabControl = tabs != nullptr;
    QVector<QWidget*> controls;
    QVector<QLabel*> labels;
    // A field whose control or label is gone is skipped in all three lists at once. From here on,
    // index i counts the fields found, not the entries of dataNames_, and lastFields_.fields
    // follows the same count.
    for (int i = 0; i < dataNames_.size(); ++i) {
        QWidget* control = findChild<QWidget*>(dataNames_[i]);
        auto* label = findChild<QLabel*>(labelNames_.value(i));
        if (!control || !label)
            continue;
        KGUI_DetailsGeometry::Field f;
        f.controlType = host_ ? host_->ControlType(dataNames_[i]) : QString();
        f.fieldWidth = fieldWidths_.value(i);
        const QFontMetrics metrics(label->font());
        // Four pixels are added to the text's width so that the caption does not end right at the
        // label's edge.
        f.labelWidth = tw(metrics.horizontalAdvance(label->text()) + 4);
        f.height = tw(control->height());
        in.fields << f;
        controls << control;
        labels << label;
    }
    // Kept as a member because PlaceCurrentPage needs its page rectangle again whenever the user
    // changes tabs.
    lastFields_ = KGUI_DetailsGeometry::ArrangeFields(in);
    // The common area shows from its top to its bottom. When the fields do not all fit there, they are
    // arranged in an area just tall enough for all of them, beside a scroll bar, and the area scrolls.
    const int top = px(lastFields_.metrics.top0);
    QRect view(0, top, width(), std::max(px(lastFields_.metrics.bottom) - top, 0));
    int contentHeight = view.height();
    int contentWidth = view.width();
    if (lastFields_.full) {
        // Without grids below, the scrolled area reaches down to the window's foot.
        if (!hasSubLists_)
            view.setBottom(std::max(height() - px(100), view.top()) - 1);
        const int bar = fieldsArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fieldsArea_);
        // The fields are arranged again in a window narrower by the scroll bar, so that none of
        // them ends up beneath it.
        KGUI_DetailsGeometry::FieldsInput narrower = in;
        narrower.windowWidth = std::max(in.windowWidth - tw(bar), 0);
        const KGUI_DetailsGeometry::FieldsLayout whole = KGUI_DetailsGeometry::ArrangeFieldsWhole(narrower);
        // Only the places of the fields come from the second arrangement. The metrics, tab and
        // page rectangles stay those of the first, so the grids below do not move when the common
        // area scrolls.
        lastFields_.fields = whole.fields;
        // The height runs from the area's top to the end of the last field, plus 100 twips (7
        // pixels) of space below it.
        contentHeight = px(whole.metrics.bottom) - top + px(100);
        // The scroll bar shows only when the fields need it.
        contentWidth = contentHeight > view.height() ? std::max(view.width() - bar, 0) : view.width();
    }
    fieldsArea_->setGeometry(view);
    fields_->resize(contentWidth, contentHeight);
    for (int i = 0; i < controls.size(); ++i) {
        const KGUI_DetailsGeometry::FieldPlace& p = lastFields_.fields[i];
        // The geometry counts from the window's top, but the controls sit on fields_, which starts
        // at top. With top at 40 pixels, a field planned at 55 goes to 15.
        controls[i]->setGeometry(pxRect(p.data).translated(0, -top));
        labels[i]->setGeometry(pxRect(p.label).translated(0, -top));
        labels[i]->setWordWrap(p.labelWordWrap);
        controls[i]->setVisible(p.visible);
        labels[i]->setVisible(p.visible);
    }
    if (tabs) {
        tabs->setGeometry(pxRect(lastFields_.tab));
        tabs->setVisible(lastFields_.tabVisible);
    }
    PlaceCurrentPage();
}

void frmDetails2::PlaceCurrentPage()
{
    // Only the grid of the current tab is placed; the others get their geometry when their tab is
    // chosen and currentChanged calls this again. Without tabs the only candidate is position 0. A
    // position outside the list, such as -1 for no current tab, gives an empty name and ends the
    // method.
    rt::tryRun([&] {
        QTabWidget* tabs = tabControl();
        const int position = tabs ? tabs->currentIndex() : 0;
        const QString name = pageGrids_.value(position);
        QWidget* grid = name.isEmpty() ? nullptr : findChild<QWidget*>(name);
        if (!grid)
            return;
        QRect r = pxRect(lastFields_.page);
        if (tabs) {
            // Page coordinates count from the tab control's top left; its page starts below the tabs.
            QWidget* page = tabs->widget(position);
            // A page not laid out yet can still report an origin of 0, so at least the height of
            // the tab row is taken off. With a row 24 high, a grid planned 30 below the control's
            // top starts at 6 on its page.
            const QPoint origin = page ? page->mapTo(tabs, QPoint(0, 0)) : QPoint(0, tabs->tabBar()->sizeHint().height());
            r.translate(-origin.x(), -std::max(origin.y(), tabs->tabBar()->sizeHint().height()));
            // Setting the left or top of a QRect keeps the opposite edge, so a grid that would
            // start outside the page is made smaller, not pushed out at the right or bottom.
            r.setLeft(std::max(r.left(), 0));
            r.setTop(std::max(r.top(), 0));
        }
        grid->setGeometry(r);
    });
}
