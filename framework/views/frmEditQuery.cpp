/*
 * Edits an enquiry on three tabs, one for each clause, and runs or saves it. The tab controls are
 * created by name and reached through CallByName, and they work on copies of the clauses;
 * descript_ holds the enquiry they share. CollectClause brings a control's content back into
 * descript_, either on a change notice or when TabChanged leaves a tab, and TabChanged then loads
 * the tab being entered. Collecting must come before loading, or edits on the tab just left would
 * be lost. Running first flushes pending edits, then either loads a copy of the enquiry or prompts
 * for filter values still open.
 */
#include "framework/views/frmEditQuery.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_IEnquiryFiles.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/core/KGUI_View.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/enquiry/KGUI_OpenWindow.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>

namespace {

// Takes 15 twips to a pixel, as at 96 dpi, and rounds to the nearest pixel: 10200 gives 680, and
// 7300 gives 487.
int editQueryPx(double twips) { return int(std::lround(twips / 15.0)); }
// Gives a double so that LayOut can do its sums in twips and round once, at the end.
double editQueryTw(int pixels) { return pixels * 15.0; }

bool editQuerySame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

void editQueryStatus()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

// Called from catch handlers, while the exception being handled is still current, since
// ReportError is given no argument.
void editQueryReport()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportError();
}

// These three arrays run in parallel with controls_, widgets_, dataChanged_ and the tab index: 0
// is the data clause, 1 the fixed clause and 2 the break-by clause. Changing the order in one
// place means changing it in all of them, and in the index tests of TabChanged and CollectClause.
const char* const kEditQueryClasses[3] = {"Edit_DataClause", "Edit_FixedClause", "Edit_BreakByClause"};
const char* const kEditQueryNames[3] = {"DataClause", "FixedClause", "BreakByClause"};
const char* const kEditQueryTabs[3] = {"&Fields Displayed", "Filter &By", "&Group By"};

// A line break of the tips text: RTF breaks lines at \par, not at CR LF.
const QString kEditQueryTipsBreak = QStringLiteral("\\par\r\n");

}  // namespace

// Builds the heading, the buttons and the tabs, and connects the signals last. The enquiry itself
// comes later through setDescript; until then descript_ is tested for null wherever it is used for
// collecting.
frmEditQuery::frmEditQuery(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEditQuery"));
    KGUI_HelpContext::Apply(this, KGUI_HelpContext::EnquiryEditor);
    setWindowTitle(QStringLiteral("Edit Enquiry"));
    QFont standard(QStringLiteral("Arial"));
    standard.setPointSizeF(8.25);
    const FrameworkState& fs = FrameworkState::instance();
    // Arial 8.25 is set beforehand, so a failure here still leaves a usable font. A size of zero
    // or less is replaced because Qt does not accept it as a point size.
    rt::tryRun([&] {
        standard.setFamily(fs.StdFontName);
        standard.setPointSizeF(fs.StdFontSize > 0 ? fs.StdFontSize : 8.25);
    });
    setFont(standard);
    resize(editQueryPx(10200), editQueryPx(7300));

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFrameShape(QFrame::Box);
    Title->setTextFormat(Qt::PlainText);
    QFont titleFont(standard);
    titleFont.setPointSizeF(standard.pointSizeF() + 1);
    titleFont.setItalic(true);
    Title->setFont(titleFont);
    Title->setGeometry(0, editQueryPx(60), editQueryPx(6735), editQueryPx(480));

    // The bar keeps the name the bar builder looks for (any case).
    picButtonbar = new QWidget(this);
    picButtonbar->setObjectName(QStringLiteral("picButtonbar"));
    picButtonbar->setGeometry(editQueryPx(7080), editQueryPx(120), editQueryPx(2985), editQueryPx(375));
    QFont bold(standard);
    bold.setBold(true);
    // Each button is 735 twips (49 pixels) wide and the left positions go up by the same 735, so
    // the four stand edge to edge and end at 2940 within the bar's 2985.
    auto button = [&](const char* name, const char* caption, const char* tip, double left) {
        auto* b = new QPushButton(QLatin1String(caption), picButtonbar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(tip));
        b->setFont(bold);
        b->setAutoDefault(false);
        b->setGeometry(editQueryPx(left), 0, editQueryPx(735), editQueryPx(330));
        return b;
    };
    cmdClear = button("cmdClear", "Clear", "Starts a blank enquiry", 0);
    cmdSave = button("cmdSave", "&Save", "Saves enquiry in a file", 735);
    cmdOK = button("cmdOK", "&Run", "Executes this enquiry", 1470);
    cmdClose = button("cmdClose", "Close", "Closes this window", 2205);
    cmdOK->setDefault(true);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(0, editQueryPx(720), editQueryPx(10095), editQueryPx(6015));
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(SSTab1);
        page->setObjectName(QStringLiteral("Tab%1").arg(i));
        // If a control can't be created its slot stays null, but its page is still added below.
        // That keeps the tab index equal to the clause index for the other tabs.
        rt::tryRun([&] {
            controls_[size_t(i)] = rt::ComponentRegistry::instance().create(QStringLiteral("Orvo2.") + QLatin1String(kEditQueryClasses[i]));
        });
        // The component stays in controls_ for calls by name, while widgets_ gets its widget for
        // layout and focus tests. One without a widget leaves a null there, which LayOut and
        // GetTips check for.
        if (const auto window = std::dynamic_pointer_cast<KGUI_Window>(controls_[size_t(i)])) {
            if (auto* w = qobject_cast<QWidget*>(window->qObject())) {
                w->setParent(page);
                w->setObjectName(QLatin1String(kEditQueryNames[i]));
                // Needed because setParent hides the widget it moves.
                w->show();
                widgets_[size_t(i)] = w;
            }
        }
        QString caption = QLatin1String(kEditQueryTabs[i]);
        rt::tryRun([&] { caption = QX_Lib2::TranslateString(caption); });
        SSTab1->addTab(page, caption);
    }
    rt::tryRun([&] { setWindowTitle(QX_Lib2::TranslateString(windowTitle())); });

    for (int i = 0; i < SSTab1->count(); ++i)
        SSTab1->widget(i)->installEventFilter(this);
    // Connected after the tabs are added, since the first addTab already emits currentChanged. The
    // handler passes currentTab_ and not the signal's index: at this moment it still names the tab
    // being left, whose edits TabChanged has to collect.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { TabChanged(currentTab_); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    // The window goes on the mouse-down already.
    connect(cmdClose, &QPushButton::pressed, this, [this] { cmdClose_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

// The change connections are cut first, so no control reports into a half-destroyed window. Closed
// is raised here only if closeEvent has not done so, which gives listeners one notice whether the
// window was closed or just deleted.
frmEditQuery::~frmEditQuery()
{
    for (rt::Connection& c : dataChanged_)
        c.disconnect();
    if (!closing_)
        Closed.raise();
}

// Clauses are numbered from 1 here and from 0 inside: 1 gives controls_[0]. A number outside 1 to
// 3 gives null, and so does a control that could not be created. ClauseWidget follows the same
// numbering.
rt::ObjectPtr frmEditQuery::ClauseControl(int i) const { return i >= 1 && i <= 3 ? controls_[size_t(i - 1)] : nullptr; }

QWidget* frmEditQuery::ClauseWidget(int i) const { return i >= 1 && i <= 3 ? widgets_[size_t(i - 1)] : nullptr; }

// Changes the label alone; titleStr_ is untouched, so the next CollectClause replaces this heading
// with the caption it works out.
void frmEditQuery::setTitle(const QString& heading) { Title->setText(heading); }

void frmEditQuery::setAllowChangeEntity(bool allow)
{
    // Only the data clause's control gets this setting.
    if (const auto& data = controls_[0])
        rt::tryRun([&] { rt::CallByName(data, QStringLiteral("AllowChangeEntity"), rt::CallType::Let, {rt::Variant(allow)}); });
}

// Keeps the caller's object, not a copy, so later edits are written into that same description.
// Null is accepted: the controls then keep their content and nothing is collected from them.
void frmEditQuery::setDescript(const OP_DescriptionPtr& desc)
{
    descript_ = desc;
    if (descript_)
        for (int i = 0; i < 3; ++i)
            rt::tryRun([&] {
                const OP_ExpressionsPtr clause = i == 0 ? descript_->Data() : i == 1 ? descript_->Fixed() : descript_->BreakBy();
                rt::CallByName(controls_[size_t(i)], QStringLiteral("DataSelected"), rt::CallType::Set,
                               {rt::Variant(std::static_pointer_cast<rt::Object>(OP_Lib::OP_FormList(clause->Copy())))});
            });
    // All the controls had to be filled before this call. TabChanged starts by collecting clause 0
    // from its control, and old content there would overwrite the data clause of the new
    // description.
    TabChanged(0);
}

void frmEditQuery::setTab(int t)
{
    if (t < 0 || t > 2)
        return;
    // setCurrentIndex emits no signal when the index stays the same, so the refresh is called
    // directly.
    if (SSTab1->currentIndex() == t) {
        TabChanged(currentTab_);
        return;
    }
    SSTab1->setCurrentIndex(t);
}

QString frmEditQuery::suggestionName() const { return QStringLiteral("Edit_Enquiry"); }

// The clause number counts from 1, so callers add 1 to the tab index. Without a description the
// result is null, which they pass to the control as a Nothing variant.
OP_ExpressionPtr frmEditQuery::suggestion(int clause) const
{
    if (!descript_)
        return nullptr;
    OP_ExpressionsPtr params = descript_->Arguments();
    OP_ExpressionsPtr fixed = descript_->Arguments();
    return KGUI_ParamPrompting::SuggestValues(suggestionName(), params, fixed, clause);
}

void frmEditQuery::connectNotification(int i)
{
    // Each control's changes go into its own clause, also those it reports after its tab was left
    // (a filter row reads its typed value in an event of its own once the focus has gone).
    rt::Connection& connection = dataChanged_[size_t(i)];
    // Dropped before reconnecting, because TabChanged comes here on each visit to a tab. Otherwise
    // one change would run CollectClause once for every earlier visit.
    connection.disconnect();
    rt::tryRun([&] {
        const rt::Variant n = rt::CallByName(controls_[size_t(i)], QStringLiteral("Notification"), rt::CallType::Get);
        const auto notification = n.isObject() ? std::dynamic_pointer_cast<KGUI_Notification>(n.toObject()) : nullptr;
        // A control without a notification object stays unconnected; its edits are then collected
        // only when its tab is left.
        if (!notification)
            return;
        QPointer<frmEditQuery> self(this);
        connection = notification->DataChanged.connect([self, i] {
            if (self)
                self->CollectClause(i);
        });
    });
}

// Takes the tab being left; the one entered is read from the tab widget. Going from tab 0 to tab 1
// arrives here with previousTab 0 and tab 1: clause 0 is collected, currentTab_ becomes 1, and the
// fixed clause is loaded into its control.
void frmEditQuery::TabChanged(int previousTab)
{
    KGUI_BlockScreen hourglass;
    const int tab = SSTab1->currentIndex();
    try {
        LayOut();
        // Takes the focus away from the field being edited before its clause is collected.
        if (cmdOK->isVisible())
            cmdOK->setFocus(Qt::OtherFocusReason);
        CollectClause(previousTab);
        // Moved on only after the collection, so that the next change of tab collects from the
        // control now being loaded.
        currentTab_ = tab;
        const auto& control = controls_[size_t(tab)];
        if (descript_) {
            const OP_ExpressionsPtr clause = tab == 0 ? descript_->Data() : tab == 1 ? descript_->Fixed() : descript_->BreakBy();
            rt::CallByName(control, QStringLiteral("DataSelected"), rt::CallType::Set,
                           {rt::Variant(std::static_pointer_cast<rt::Object>(OP_Lib::OP_FormList(clause->Copy())))});
        }
        const OP_ExpressionPtr offer = suggestion(tab + 1);
        rt::CallByName(control, QStringLiteral("DataDisplayed"), rt::CallType::Set,
                       {offer ? rt::Variant(std::static_pointer_cast<rt::Object>(offer)) : rt::Variant::nothing()});
        editQueryStatus();
        // Comes after the loading, so on a tab's first visit the values set above are not reported
        // back as changes.
        connectNotification(tab);
        // With the focus on the tab bar, GetTips answers with the text for the tab as a whole.
        if (SSTab1->isVisible())
            SSTab1->tabBar()->setFocus(Qt::OtherFocusReason);
        editQueryStatus();
    } catch (...) {
        // Even after a failure the new tab is the one on screen, so the next change must collect
        // from it.
        currentTab_ = tab;
        rt::tryRun([] { editQueryReport(); });
        editQueryStatus();
    }
}

// Writes the content of control t into its clause of descript_, then refreshes the heading and,
// where it applies, the suggestion. The three steps are attempted separately, so a heading that
// fails does not stop the suggestion. Without a description, or with t outside 0 to 2, nothing
// happens.
void frmEditQuery::CollectClause(int t)
{
    if (!descript_ || t < 0 || t > 2)
        return;
    const auto& control = controls_[size_t(t)];
    rt::tryRun([&] {
        const rt::Variant v = rt::CallByName(control, QStringLiteral("DataSelected"), rt::CallType::Get);
        const auto value = v.isObject() ? std::dynamic_pointer_cast<OP_Expression>(v.toObject()) : nullptr;
        // No expression from the control leaves the clause as it was. An expression without
        // arguments is different: it empties the clause.
        if (!value)
            return;
        // Copied so that later edits inside the control do not reach the description behind this
        // method's back.
        const OP_ExpressionsPtr args = value->Arguments() ? value->Arguments()->Copy() : OP_Expressions::create();
        if (t == 0)
            descript_->setData(args);
        else if (t == 1)
            descript_->setFixed(args);
        else
            descript_->setBreakBy(args);
    });
    rt::tryRun([&] { Title->setText(KGUI_ViewHelpers::GetQueryCaption(titleStr_, descript_)); });
    rt::tryRun([&] {
        // The filter tab gets a fresh suggestion after each change and the grouping tab gets none
        // here. The fields tab depends on what is chosen so far.
        bool offerAgain = t == 1;
        if (t == 0) {
            offerAgain = true;
            rt::tryRun([&] {
                const OP_ExpressionsPtr data = descript_->Data();
                if (data->Count() == 0)
                    return;
                const auto first = std::dynamic_pointer_cast<OP_Operation>(data->item(1));
                const bool details = first && editQuerySame(first->FunctionName(), "Details");
                // An empty data clause keeps the suggestion, as does a first item Details with one
                // or two arguments. Details with three arguments, or another operation in first
                // place, ends it.
                offerAgain = details && first->Arguments()->Count() <= 2;
            });
        }
        if (!offerAgain)
            return;
        const OP_ExpressionPtr offer = suggestion(t + 1);
        rt::CallByName(control, QStringLiteral("DataDisplayed"), rt::CallType::Set,
                       {offer ? rt::Variant(std::static_pointer_cast<rt::Object>(offer)) : rt::Variant::nothing()});
    });
}

// Runs the enquiry as it stands after the last edit has been taken over. Checks and failures
// inside the try block all end in one handler, which reports the error, removes a window left by
// the failed run and returns the focus to the editor.
void frmEditQuery::cmdOK_Click()
{

    // Handling events below can destroy this window, so members may be used afterwards only if
    // this pointer is still set.
    QPointer<frmEditQuery> self(this);
    // Moving the focus makes an edited field give up its value. The field may do that in a later
    // event, so both queues are worked off before descript_ is read.
    cmdOK->setFocus(Qt::OtherFocusReason);
    rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
    QApplication::processEvents();
    if (!self)
        return;
    // A control that refused a typed value took the focus back: nothing runs.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != cmdOK && isAncestorOf(focus))
        return;

    KGUI_Interface& gui = KGUI_Interface::instance();
    // The child windows open before the run: a failure unloads only a window the run made.
    QList<KGUI_Window*> before;
    // These pointers are only compared later, never followed, so a window that closes in the
    // meantime does no harm.
    rt::tryRun([&] {
        if (const KGUI_WindowPtr active = gui.ActiveWindow())
            before << active.get();
    });
    const QList<QPair<QString, KGUI_WindowPtr>> open = [] {
        QList<QPair<QString, KGUI_WindowPtr>> out;
        rt::tryRun([&] {
            for (const auto& entry : KGUI_OpenWindow::Windows())
                out << entry;
        });
        return out;
    }();
    for (const auto& entry : open)
        before << entry.second.get();
    try {
        // Raised as an error so that the empty enquiry is reported through the same handler as
        // other failures.
        if (!descript_ || descript_->Data()->Count() == 0)
            rt::raise(18300, QStringLiteral("frmEditQuery::cmdOK_Click"),
                      QStringLiteral("Please specify what data you want to see in the 'Fields Displayed' tab"));
        if (const auto road = KGUI_EnquiryRoad::Installed())
            road->CheckQuery(descript_);
        // True means the run has been handed to the parameter window, so loading the enquiry here
        // as well would run it twice.
        if (askOpenFilterValues()) {
            editQueryStatus();
            return;
        }
        const auto road = KGUI_IEnquiryRoad::Current();
        if (!road)
            rt::raise(rt::errObjectNotSet, QStringLiteral("frmEditQuery::cmdOK_Click"),
                      QStringLiteral("Object variable or With block variable not set"));
        // The run gets its own copy, so further editing does not change an enquiry already shown.
        road->LoadQuery(std::dynamic_pointer_cast<OP_Description>(descript_->Copy()), true, titleStr_, QString());
        rt::tryRun([] { KGUI_View::UpdateStandardMenus(); });
        editQueryStatus();
    } catch (...) {
        rt::tryRun([] { editQueryReport(); });
        editQueryStatus();
        rt::tryRun([&] {
            const KGUI_WindowPtr active = gui.ActiveWindow();
            // Unloads the active window only if it is not an enquiry editor and was not open
            // before the run.
            if (active && !editQuerySame(active->TypeName(), "frmEditQuery") && !before.contains(active.get()))
                active->Unload();
        });
        if (self)
            rt::tryRun([&] {
                if (const KGUI_WindowPtr me = gui.HandleFor(self))
                    me->SetFocus();
            });
    }
}

// Looks for filter rows whose value is still a parameter. With none it returns false and the
// caller runs the enquiry itself; otherwise it queues a prompt for them and returns true. Of three
// rows with only the second open, that one row is asked for.
bool frmEditQuery::askOpenFilterValues()
{
    const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(descript_->Fixed());
    auto open = OP_Expressions::create();
    QStringList captions;
    for (const OP_ExpressionPtr& item : *fixed) {
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        // Argument 1 of a row supplies the caption and argument 2 is the value tested, so a row
        // with fewer than two cannot be open.
        if (!args || args->Count() < 2 || !OP_Lib::OP_HasParameter2(args->item(2)))
            continue;
        open->AddFast(item->Copy());
        QString caption;
        rt::tryRun([&] { caption = OP_Lib::OP_GetCaption(args->item(1)); });
        captions << (caption.isEmpty() ? OP_Expression::textOf(args->item(1)) : caption);
    }
    if (open->Count() == 0)
        return false;
    // The framework's view command: the enquiry without its open rows, then the open rows as the
    // filter to ask for. The parameter window closes once the results are shown; the editor stays.
    const OP_DescriptionPtr rest = OP_Lib::OP_RemoveParameters(descript_);
    auto attributes = rt::Collection::create();
    attributes->Add(rt::Variant(QStringLiteral("cmdView")), QStringLiteral("Command"));
    // The command takes its parameters as text: the remaining enquiry, a comma, then the list of
    // open rows.
    attributes->Add(rt::Variant(rest->toString() + QStringLiteral(", ") + OP_Lib::OP_FormList(open)->toString()),
                    QStringLiteral("params"));
    QString title = titleStr_;
    // A title of nothing but spaces counts as none, and the caption of the remaining enquiry is
    // used.
    if (title.trimmed().isEmpty())
        rt::tryRun([&] { title = OP_Lib::OP_GetCaption(rest); });
    attributes->Add(rt::Variant(title), QStringLiteral("Title"));
    attributes->Add(rt::Variant(captions.join(QStringLiteral(", "))), QStringLiteral("Desc_Param2"));
    attributes->Add(rt::Variant(true), QStringLiteral("CloseParamScreen"));
    // Opened once the click is over: the button's other handlers route "cmdOK" to the active window,
    // which must not be the new parameter window yet.
    QMetaObject::invokeMethod(this, [attributes] {
        // Errors are handled here because cmdOK_Click has returned by the time this runs, so its
        // handler can't catch them. The call is dropped if the editor is destroyed first.
        try {
            KGUI_ParamPrompting::ExecWithParams(attributes, true, QString());
        } catch (...) {
            rt::tryRun([] { editQueryReport(); });
            editQueryStatus();
        }
    }, Qt::QueuedConnection);
    return true;
}

void frmEditQuery::cmdSave_Click()
{
    try {
        const auto files = KGUI_IEnquiryFiles::Current();
        if (!files)
            rt::raise(rt::errObjectNotSet, QStringLiteral("frmEditQuery::cmdSave_Click"),
                      QStringLiteral("Object variable or With block variable not set"));
        files->SaveQuery(descript_);
    } catch (...) {
        // A file that could not be written must not look saved; the reporter keeps a cancelled dialog silent.
        rt::tryRun([] { editQueryReport(); });
    }
}

// Puts a new, empty description in place of the current one through setDescript, which also
// empties the controls. The previous description object keeps its clauses.
void frmEditQuery::cmdClear_Click()
{
    rt::tryRun([&] {
        setDescript(OP_Lib::OP_FormDescription(OP_Expressions::create(), OP_Expressions::create(), OP_Expressions::create(),
                                               OP_Expressions::create()));
    });
}

void frmEditQuery::cmdClose_Click()
{
    // A window known to the interface is unloaded through its handle; one shown on its own has no
    // handle and is closed directly.
    rt::tryRun([&] {
        if (const KGUI_WindowPtr me = KGUI_Interface::instance().HandleFor(this))
            me->Unload();
        else
            close();
    });
}

bool frmEditQuery::Execute(const QString& command, const QString&)
{
    // The prefix is 10 characters long, so "RightClickCopy" passes on "Copy", together with the
    // enquiry as text or an empty text if there is none. The result is false even when the command
    // was passed on.
    if (command.startsWith(QLatin1String("RightClick"))) {
        const auto handler = QX_LibGlobals::QX_CommandHandler();
        if (handler)
            handler->Execute(command.mid(10), descript_ ? descript_->toString() : QString());
    }
    return false;
}

// The focus decides whose tips are given: the tab's own text when the tabs or nothing has it, the
// clause control's text when it lies inside one, and an empty text elsewhere, such as on a button.
QString frmEditQuery::GetTips()
{
    QWidget* focus = QApplication::focusWidget();
    const bool onTabs = !focus || focus == SSTab1 || focus == SSTab1->tabBar();
    if (!onTabs) {
        for (int i = 0; i < 3; ++i)
            if (widgets_[size_t(i)] && widgets_[size_t(i)]->isAncestorOf(focus)) {
                QString tips;
                rt::tryRun([&] { tips = rt::CallByName(controls_[size_t(i)], QStringLiteral("GetTips"), rt::CallType::Get).toString(); });
                return tips;
            }
        return QString();
    }
    return TabTips(SSTab1->currentIndex());
}

// Builds the tip as RTF, with wording that depends on whether the record type is known. The type
// is the second argument of a Details operation in first place of the data clause; any other
// enquiry leaves caption empty and gets the shorter text.
QString frmEditQuery::TabTips(int t) const
{
    QString caption;
    rt::tryRun([&] {
        const OP_ExpressionsPtr data = descript_ ? descript_->Data() : nullptr;
        if (!data || data->Count() == 0)
            return;
        const auto first = std::dynamic_pointer_cast<OP_Operation>(data->item(1));
        if (!first || !editQuerySame(first->FunctionName(), "Details") || first->Arguments()->Count() < 2)
            return;
        const QString type = OP_Expression::textOf(first->Arguments()->item(2));
        const auto fields = QX_LibGlobals::QX_Fields();
        const QX_FieldPtr field = fields ? fields->item(type) : nullptr;
        // A type without a field entry or caption is shown under its own text, so it still counts
        // as known.
        caption = field ? field->Caption() : QString();
        if (caption.isEmpty())
            caption = type;
    });
    const bool known = !caption.isEmpty();
    const QString moving = QStringLiteral("To move a field from one side to another, double-click on it, or select multiple "
                                          "fields and use the \">\" and \"<\" buttons.");
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033{\\fonttbl{\\f0\\fswiss\\fprq2"
                                 "\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}");
    const QString head = QStringLiteral("\\viewkind4\\uc1\\pard\\lang1033\\b\\f0\\fs18 ");
    if (t == 0) {
        rtf += head + QStringLiteral("Fields Displayed:\\b0") + kEditQueryTipsBreak;
        if (known)
            rtf += QStringLiteral("Specify which fields from ") + caption + QStringLiteral(" records you want the system to display") +
                   kEditQueryTipsBreak +
                   QStringLiteral("The list of available fields is shown on a left-hand side, fields to be displayed are shown "
                                  "on the right-hand side") +
                   kEditQueryTipsBreak + moving;
    } else if (t == 1) {
        rtf += head + QStringLiteral("Filter by:\\b0") + kEditQueryTipsBreak +
               QStringLiteral("Use the \\b\\f0\\fs18 Also filter by \\b0 button to select fields by which to filter the records");
    } else {
        rtf += head + QStringLiteral("Group By:\\b0") + kEditQueryTipsBreak;
        if (!known)
            rtf += QStringLiteral("Specify to what level the data in your enquiry should be aggregated");
        else
            rtf += caption + QStringLiteral(" records with the same values in the selected fields will be shown together ") +
                   QStringLiteral("The list of available fields is shown on a left-hand side, fields used for grouping are "
                                  "shown on the right-hand side") +
                   kEditQueryTipsBreak + moving;
    }
    // Closes the group opened by the RTF header; without it the text would not be a complete
    // document.
    return rtf + QLatin1Char('}');
}

// Places everything from the current size, in twips. At 680 pixels W is 10200 and w is 10100; the
// 199-pixel bar takes 2985, so barLeft is 7115, or pixel 474, and the heading gets 7015, or 468
// pixels. The limits at zero keep sizes from going negative in a very small window.
void frmEditQuery::LayOut()
{
    const double W = editQueryTw(width()), H = editQueryTw(height());
    const double w = W - 100;
    rt::runIgnoringErrors({
        [&] {
            const double barLeft = w - editQueryTw(picButtonbar->width());
            picButtonbar->move(editQueryPx(barLeft), picButtonbar->y());
            Title->setGeometry(editQueryPx((W - w) / 2), Title->y(), std::max(0, editQueryPx(barLeft - 100)), Title->height());
        },
        [&] {
            SSTab1->setGeometry(editQueryPx((W - w - 100) / 2), SSTab1->y(), std::max(0, editQueryPx(w - 100)),
                                std::max(0, editQueryPx(H - editQueryTw(SSTab1->y()) - 500)));
        },
        [&] {
            // The index is -1 when there is no current tab; it is clamped for the lookup, and the
            // null page then ends this step.
            QWidget* control = widgets_[size_t(std::clamp(SSTab1->currentIndex(), 0, 2))];
            QWidget* page = SSTab1->currentWidget();
            if (!control || !page)
                return;
            // Placed as on the tab strip: 200 from its left, 400 from its top.
            const QPoint origin = page->mapTo(SSTab1, QPoint(0, 0));
            const double tabW = editQueryTw(SSTab1->width()), tabH = editQueryTw(SSTab1->height());
            // The control is a child of the page, so the page's offset in the tab widget is taken
            // off. With an offset of 2 and 25 pixels, 200 and 400 twips (13 and 27 pixels) become
            // left 11 and top 2.
            const int left = editQueryPx(200) - origin.x();
            const int top = std::max(0, editQueryPx(400) - origin.y());
            int height = std::max(0, editQueryPx(tabH - 500));
            // Kept inside the tab's page, whose frame the old tab strip did not have.
            if (page->height() > top)
                height = std::min(height, page->height() - top - editQueryPx(60));
            control->setGeometry(left, top, std::max(0, editQueryPx(tabW - 300)), std::max(0, height));
        },
        [&] {
            // Without a callback the state counts as 0, so the windows are arranged; state 2 is
            // the one that leaves them alone.
            const int state = windowState_ ? windowState_() : 0;
            if (state != 2)
                KGUI_View::ArrangeWindows();
        },
    });
}

bool frmEditQuery::eventFilter(QObject* watched, QEvent* event)
{
    // A page that got its size lays its control out again.
    if (event->type() == QEvent::Resize && watched == SSTab1->currentWidget())
        QMetaObject::invokeMethod(this, [self = QPointer<frmEditQuery>(this)] {
            if (self)
                self->LayOut();
        }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// The resize in the constructor sends no event while the window is hidden, so LayOut first runs
// when its child widgets exist.
void frmEditQuery::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void frmEditQuery::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (closing_)
        return;
    // Set before anything is released, so that a second close event stops above and the destructor
    // does not raise Closed again.
    closing_ = true;
    // Cut before the controls are told to disconnect, so changes they report while shutting down
    // no longer reach descript_.
    for (rt::Connection& c : dataChanged_)
        c.disconnect();
    // Only the data and break-by controls get this call; the fixed clause's control is left out.
    for (int i : {0, 2})
        rt::tryRun([&] { rt::CallByName(controls_[size_t(i)], QStringLiteral("Disconnect"), rt::CallType::Method); });
    Closed.raise();
}
