/*
 * Asks for the parameters of a command on a strip of tabs, one editing control to a tab, and then
 * dispatches the command with the answers. Initialise empties the window, and SetParams must
 * follow for the parameters in rising order; it decides whether each is asked for and, if so,
 * makes its tab and control. Parameters are numbered from 1 in params_ and specs_, tabs from 0 and
 * only for shown parameters, so ShownCount and ParamOfTab translate between the two. SSTab1_Click
 * collects the tab being left and fills the new one; Run collects, checks and sends the values.
 */
#include "framework/views/frmSpecifyParams.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/core/KGUI_View.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/HostServices.h"
#include "common/Proc.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/ButtonKeyFocus.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/widgets/WrapTabStrip.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

// Rounds to the nearest pixel, 15 twips to one: the start width of 7400 twips gives 493.3 and so
// 493 pixels, and reading that back with specifyParamsTw gives 7395.
int specifyParamsPx(double twips) { return int(std::lround(twips / 15.0)); }
double specifyParamsTw(int pixels) { return pixels * 15.0; }

bool specifyParamsSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

void specifyParamsStatus()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

rt::Variant specifyParamsObject(const OP_ExpressionPtr& ex)
{
    return ex ? rt::Variant(std::static_pointer_cast<rt::Object>(ex)) : rt::Variant::nothing();
}

// Gives a separate list, empty for a missing value, so SetParams can add filter items to it
// without lengthening the value's own arguments.
OP_ExpressionsPtr specifyParamsArgs(const OP_ExpressionPtr& ex)
{
    const OP_ExpressionsPtr args = ex ? ex->Arguments() : nullptr;
    return args ? args->Copy() : OP_Expressions::create();
}

// The record type of a Details data clause (the text of the operation's second argument); empty otherwise.
QString specifyParamsRecordType(const OP_DescriptionPtr& desc)
{
    QString type;
    rt::tryRun([&] {
        const OP_ExpressionsPtr data = desc ? desc->Data() : nullptr;
        if (!data || data->Count() == 0)
            return;
        const auto first = std::dynamic_pointer_cast<OP_Operation>(data->item(1));
        // Needs the function name Details, in any case of letters, and at least two arguments: for
        // Details(a, Customer) the type is the text Customer. An error on the way leaves the type
        // empty.
        if (first && specifyParamsSame(OP_Lib::OP_FunctionName(first), "Details") && first->Arguments()->Count() >= 2)
            type = OP_Expression::textOf(first->Arguments()->item(2));
    });
    return type;
}

// The field named by the first property of a sole parameter of a filter clause; empty otherwise.
QString specifyParamsSelectionField(const OP_ExpressionPtr& value)
{
    // The value must hold exactly one argument, and that must itself be a parameter. A filter of
    // two items, or one of the form variable = value, gives an empty name, and SetParams then does
    // not treat it as a selection.
    const OP_ExpressionsPtr args = value ? value->Arguments() : nullptr;
    if (!args || args->Count() != 1)
        return QString();
    const auto param = std::dynamic_pointer_cast<OP_Parameter>(args->item(1));
    if (!param || param->Properties()->Count() < 1)
        return QString();
    QString name;
    rt::tryRun([&] {
        const rt::Variant first = param->Properties()->Item(rt::Variant(1));
        if (first.isObject()) {
            if (const auto pair = std::dynamic_pointer_cast<OP_Pair>(first.toObject()))
                name = pair->Value().toString();
        } else {
            name = first.toString();
        }
    });
    if (name.trimmed().isEmpty())
        return QString();
    // A name counts only when the application's field list knows it; a failed lookup is treated
    // like an unknown field.
    bool known = false;
    rt::tryRun([&] {
        const auto fields = QX_LibGlobals::QX_Fields();
        known = fields && fields->item(name);
    });
    return known ? name : QString();
}

// The variable's text of a filter item (an equals operation of a variable and its value).
QString specifyParamsItemKey(const OP_ExpressionPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    return args && args->Count() >= 1 ? OP_Expression::textOf(args->item(1)) : QString();
}

QString specifyParamsFieldCaption(const OP_ExpressionPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    if (!args || args->Count() < 1)
        return QString();
    QString caption;
    rt::tryRun([&] {
        // Tries the variable's own caption, then the field's, then the variable's name. If the
        // field lookup raises an error, the name step is skipped as well and the text of the
        // item's first argument serves.
        if (const auto var = std::dynamic_pointer_cast<OP_Variable>(args->item(1))) {
            caption = var->Caption();
            if (caption.isEmpty())
                if (const auto fields = QX_LibGlobals::QX_Fields())
                    if (const QX_FieldPtr f = fields->item(var->Name()))
                        caption = f->Caption();
            if (caption.isEmpty())
                caption = var->Name();
        }
    });
    return caption.isEmpty() ? specifyParamsItemKey(item) : caption;
}

// True when a tab's caption is made of the captions of fields its filter asks for ("Customer", or
// "Customer, Time Slot"), so that an answer of several items names them already.
bool specifyParamsNamesItsFields(const QString& tabCaption, const OP_ExpressionPtr& value)
{
    const auto list = std::dynamic_pointer_cast<OP_List>(value);
    const OP_ExpressionsPtr items = list ? list->Arguments() : nullptr;
    if (!items || items->Count() < 2)
        return false;
    QStringList captions;
    for (const OP_ExpressionPtr& item : *items)
        captions << specifyParamsFieldCaption(item).trimmed().toLower();
    const QStringList parts = QString(tabCaption).remove(QLatin1Char('&')).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Each part of the caption must match a field, but not the reverse: for items Customer and
    // Time Slot, the caption "Customer" passes, while "Customer, Region" fails on its second part.
    for (const QString& part : parts)
        if (!captions.contains(part.trimmed().toLower()))
            return false;
    return true;
}

// The caption of a tab whose menu row gives none: the captions of the fields a filter asks for,
// else what kind of value the parameter is, else its number.
QString specifyParamsTabCaption(int i, const QString& typName, const OP_ExpressionPtr& value)
{
    if (specifyParamsSame(typName, "FixedClause")) {
        QStringList fields;
        rt::tryRun([&] {
            const OP_ExpressionsPtr items = specifyParamsArgs(value);
            // Only items still holding an open parameter lend their captions, and a caption that
            // occurs twice is taken once. A filter with open Customer and Time Slot and a fixed
            // year is titled "Customer, Time Slot".
            for (const OP_ExpressionPtr& item : *items)
                if (OP_Lib::OP_HasParameter2(item)) {
                    const QString caption = specifyParamsFieldCaption(item);
                    if (!caption.trimmed().isEmpty() && !fields.contains(caption))
                        fields << caption;
                }
        });
        if (!fields.isEmpty())
            return fields.join(QStringLiteral(", "));
    }
    static const std::pair<const char*, const char*> kinds[] = {
        {"FixedClause", "Filter"},       {"BreakByClause", "Break down by"}, {"DataClause", "Data"},
        {"ListOfValues", "Values"},      {"InFiles", "Input files"},        {"OutFile", "Output file"},
    };
    for (const auto& [type, caption] : kinds)
        if (specifyParamsSame(typName, type))
            return QString::fromLatin1(caption);
    return QStringLiteral("Parameter ") + QString::number(i);
}

}  // namespace

// Builds the title, the button bar and its two buttons. The strip of tabs comes from Initialise,
// which has to run before SetParams, since SetParams uses SSTab1 without a test.
frmSpecifyParams::frmSpecifyParams(QWidget* parent) : QWidget(parent), specs_(OP_Expressions::create())
{
    setObjectName(QStringLiteral("frmSpecifyParams"));
    KGUI_HelpContext::ApplyOwn(this, KGUI_HelpContext::ParameterWindow);
    setWindowTitle(QStringLiteral("Specify Parameters"));
    // Fonts only: the window loads without a database.
    QFont standard(QStringLiteral("Arial"));
    standard.setPointSizeF(8.25);
    const FrameworkState& fs = FrameworkState::instance();
    rt::tryRun([&] {
        if (!fs.StdFontName.isEmpty())
            standard.setFamily(fs.StdFontName);
        standard.setPointSizeF(fs.StdFontSize > 0 ? fs.StdFontSize : 8.25);
    });
    setFont(standard);
    resize(specifyParamsPx(7400), specifyParamsPx(5000));

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFrameShape(QFrame::Box);
    Title->setTextFormat(Qt::PlainText);
    Title->setWordWrap(true);
    QFont titleFont(standard);
    titleFont.setPointSizeF(standard.pointSizeF() + 1);
    titleFont.setItalic(true);
    Title->setFont(titleFont);
    Title->setGeometry(0, specifyParamsPx(60), specifyParamsPx(5295), specifyParamsPx(480));

    picButtonbar = new QWidget(this);
    picButtonbar->setObjectName(QStringLiteral("picButtonbar"));
    picButtonbar->setGeometry(specifyParamsPx(5505), specifyParamsPx(120), specifyParamsPx(1785), specifyParamsPx(375));
    cmdOK = new QPushButton(QStringLiteral("&Run"), picButtonbar);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setToolTip(QStringLiteral("Executes the command"));
    cmdOK->setGeometry(0, 0, specifyParamsPx(975), specifyParamsPx(330));
    cmdOK->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("Cancel"), picButtonbar);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setToolTip(QStringLiteral("Closes this window"));
    cmdClose->setGeometry(specifyParamsPx(975), 0, specifyParamsPx(735), specifyParamsPx(330));
    // Cancel closes on the mouse-down already; the Run button reaches Run through the command
    // handler, to which the form handler binds it (and through a plain click where none is bound).
    connect(cmdClose, &QPushButton::pressed, this, [this] {
        // The release that follows must not send "cmdClose" on to the window that is active then.
        cmdClose->blockSignals(true);
        unloadMe();
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (KGUI_QtWindow::IsBound(cmdOK))
            return;  // the form handler's binding runs it
        // Qt does not support exceptions passing out of a slot, so errors of Execute, such as a
        // refused check in Run, end here in the application's error report.
        try {
            Execute(QStringLiteral("cmdOK"), QString());
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                rt::tryRun([&] { app->ReportError(); });
        }
    });
}

// Closed must be raised once whether the window was closed or simply destroyed: closeEvent sets
// closing_ when it raises the event, and here it is raised only if that did not happen.
frmSpecifyParams::~frmSpecifyParams()
{
    dataChanged_.disconnect();
    if (!closing_)
        Closed.raise();
}

frmSpecifyParams::Param* frmSpecifyParams::param(int i)
{
    const auto it = params_.find(i);
    return it == params_.end() ? nullptr : &it->second;
}

const frmSpecifyParams::Param* frmSpecifyParams::param(int i) const
{
    const auto it = params_.find(i);
    return it == params_.end() ? nullptr : &it->second;
}

OP_ExpressionPtr frmSpecifyParams::params(int i) const
{
    const Param* p = param(i);
    return p ? p->value : nullptr;
}

bool frmSpecifyParams::Shown(int i) const
{
    const Param* p = param(i);
    return p && p->shown;
}

bool frmSpecifyParams::FromSelection(int i) const
{
    const Param* p = param(i);
    return p && p->fromSelection;
}

QString frmSpecifyParams::SelectionField(int i) const
{
    const Param* p = param(i);
    return p ? p->selectionField : QString();
}

rt::ObjectPtr frmSpecifyParams::Control(int i) const
{
    const Param* p = param(i);
    return p ? p->control : nullptr;
}

// The tab of a shown parameter i is ShownCount(i) - 1. With parameters 1 and 3 shown and 2 hidden,
// ShownCount(3) is 2 and parameter 3 stands on tab 1.
int frmSpecifyParams::ShownCount(int n) const
{
    int count = 0;
    for (int i = 1; i <= n; ++i)
        if (Shown(i))
            ++count;
    return count;
}

// The inverse, with k counted from 1, hence the calls with Tab() + 1. With 1 and 3 shown out of
// three, k = 2 gives 3, while k = 3 finds none and gives 4, past the last parameter, for which
// param() is expected to return null.
int frmSpecifyParams::ParamOfTab(int k) const
{
    int count = 0;
    for (int i = 1; i <= nParams_; ++i)
        if (Shown(i) && ++count == k)
            return i;
    return nParams_ + 1;
}

int frmSpecifyParams::Tab() const { return SSTab1 ? SSTab1->Tab() : 0; }

// Moves the strip and swaps the visible control, no more. The values of the page left and the
// suggestions for the new one are handled by SSTab1_Click, which moveToTab and Run call next.
void frmSpecifyParams::setTab(int t)
{
    if (SSTab1)
        SSTab1->setTab(t);
    showCurrentControl();
}

void frmSpecifyParams::Initialise()
{
    if (SSTab1) {
        SSTab1->hide();
        // The editors are children of the strip, put there by SetParams. They are deleted first,
        // each while its control object is still held, and the strip after them.
        for (auto& [i, p] : params_) {
            if (p.widget)
                delete p.widget.data();
            p.control.reset();
        }
        delete SSTab1;
        SSTab1 = nullptr;
    }
    params_.clear();
    specs_ = OP_Expressions::create();
    dataChanged_.disconnect();
    SSTab1 = new WrapTabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->move(specifyParamsPx(100), Title->y() + Title->height() + specifyParamsPx(100));
    SSTab1->setTabs(1);
    SSTab1->setTabsPerRow(1);
    // A click on a tab moves there as Next does: the page being left gives what was typed first, and
    // stays when a field refuses it.
    SSTab1->setClickHandler([this](int previous) {
        // The strip has already moved when this runs. It is set back first, so that leaveField and
        // CollectParam work with the page the user is leaving, and moveToTab then goes forward
        // only if that page lets go.
        const int chosen = Tab();
        setTab(previous);
        try {
            moveToTab(chosen);
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                rt::tryRun([&] { app->ReportError(); });
        }
    });
    SSTab1->show();
    SSTab1_Click(0);
    // An empty notification_ marks a window with nothing to ask, which event() uses to unload it
    // on activation; the first SetParams that connects a control ends that state.
    notification_.reset();
}

OP_ExpressionsPtr frmSpecifyParams::currentValues() const
{
    auto values = OP_Expressions::create();
    for (int i = 1; i <= nParams_; ++i)
        values->AddFast(params(i));
    return values;
}

OP_ExpressionPtr frmSpecifyParams::suggestion(int i) const
{
    OP_ExpressionsPtr specs = specs_;
    OP_ExpressionsPtr values = currentValues();
    return KGUI_ParamPrompting::SuggestValues(FunctionName, specs, values, i);
}

// Stores parameter i and settles which of three things happens: it is asked for on a tab, taken
// from the selection in desc0 or Sel0, or passed on as it stands. Call it with rising numbers,
// because the tab is found by counting the shown parameters up to i, and one inserted later before
// others would land on a tab already in use.
void frmSpecifyParams::SetParams(int i, const OP_ExpressionPtr& value, const QString& typName, const QString& descr,
                                 bool alwaysPrompt, const OP_DescriptionPtr& desc0, const OP_ExpressionsPtr& Sel0)
{
    Param& p = params_[i];
    p.value = value;
    p.type = typName;
    p.fromSelection = false;
    p.selectionField.clear();
    // Replace needs position i to exist, so gaps are padded with empty lists: with one spec stored
    // and i = 3, two are added and the third position is then overwritten. The spec stays as
    // declared, while p.value changes with the answers.
    while (specs_->Count() < i)
        specs_->AddFast(OP_Lib::OP_FormList(OP_Expressions::create()));
    specs_->Replace(i, value);

    if (specifyParamsSame(typName, "FixedClause")) {
        p.shown = OP_Lib::OP_HasParameter2(value);
        OP_ExpressionPtr filled = value;
        p.selectionField = specifyParamsSelectionField(value);
        bool candidate = !p.selectionField.isEmpty();
        // The filter is put into a description of its own, filled from the caller's context and
        // selection, and read back as the value. Without either source nothing can have been
        // selected, so an open parameter is left to the user.
        if (desc0 || Sel0) {
            OP_DescriptionPtr desc = OP_Lib::OP_FormDescription(OP_Expressions::create(), specifyParamsArgs(value),
                                                                OP_Expressions::create(), OP_Expressions::create());
            OP_DescriptionPtr context = desc0;
            if (!p.selectionField.isEmpty() && desc0 &&
                p.selectionField.compare(specifyParamsRecordType(desc0), Qt::CaseInsensitive) == 0) {
                // The context shows the very record type the parameter names, so its filter is
                // taken over directly: a parameter for Customer asked from a Details window of
                // Customer receives that window's filter items. The context is then withheld from
                // OP_HasParameters, as its items are in desc already.
                if (const OP_ExpressionsPtr more = desc0->Fixed())
                    for (const OP_ExpressionPtr& item : *more)
                        desc->Fixed()->Add(item);
                context.reset();
            }
            bool inData = false, inFixed = false, inBreakBy = false;
            OP_Lib::OP_HasParameters(desc, context, Sel0, inData, inFixed, inBreakBy);
            filled = OP_Lib::OP_FormList(desc->Fixed());
        } else {
            candidate = false;
        }
        // alwaysPrompt outranks the selection: the tab appears even when the value could be
        // filled, and the filled value becomes its first answer.
        if (alwaysPrompt) {
            p.shown = true;
            candidate = false;
        }
        if (candidate) {
            p.shown = false;
            p.fromSelection = true;
        }
        p.value = filled;
    } else if (specifyParamsSame(typName, "BreakByClause")) {
        p.shown = OP_Lib::OP_HasParameter2(value);
        // An open breakdown starts unanswered. Its declaration is still in specs_, from which the
        // control gets ParamSpec.
        if (p.shown)
            p.value.reset();
    } else if (specifyParamsSame(typName, "DataClause") || specifyParamsSame(typName, "Description")) {
        p.shown = false;
    } else {
        p.shown = OP_Lib::OP_HasParameter2(value);
    }
    // A hidden parameter needs neither tab nor control; its value goes into Run's list as it
    // stands.
    if (!p.shown)
        return;

    // A tab is added only when the strip has none for this parameter yet. With 1 and 3 shown,
    // parameter 3 gets t = 1, and the strip grows from one tab to two. Tabs per row grow along up
    // to three and stay there from the fourth tab on.
    const int t = ShownCount(i) - 1;
    if (t >= SSTab1->Tabs()) {
        SSTab1->setTabs(t + 1);
        if (t < 3)
            SSTab1->setTabsPerRow(t + 1);
    }
    // The new tab comes to the front because LayOut and showCurrentControl below act on the
    // current tab.
    SSTab1->setTab(t);
    // A menu row that names no caption for the tab leaves it to what the parameter asks for.
    const QString caption = descr.trimmed().isEmpty() ? specifyParamsTabCaption(i, typName, value) : descr;
    SSTab1->setTabCaption(t, caption);
    p.caption = caption;

    // The control for the type; a type without one leaves the tab empty (Run refuses it).
    rt::ObjectPtr control;
    // The type's name picks the class, so a new kind of parameter needs a component registered
    // under this prefix plus that name. A failed creation leaves the tab without an editor.
    rt::tryRun([&] { control = rt::ComponentRegistry::instance().create(QStringLiteral("Orvo2.Edit_") + typName); });
    if (!control)
        return;
    p.control = control;
    // Placed and sized before its values arrive: the control lays its rows and footnote out then.
    if (const auto window = std::dynamic_pointer_cast<KGUI_Window>(control))
        if (auto* w = qobject_cast<QWidget*>(window->qObject())) {
            w->setParent(SSTab1);
            w->setObjectName(QString::number(i) + QStringLiteral("Ctl"));
            w->move(specifyParamsPx(100), specifyParamsPx(100) + SSTab1->TabAreaHeight());
            p.widget = w;
            rt::tryRun([&] { LayOut(); });
        }
    // A control that lacks one of these properties (438) is left as it is.
    auto write = [&](const char* name, rt::CallType how, const rt::Variant& v) {
        rt::tryRun([&] { rt::CallByName(control, QLatin1String(name), how, {v}); });
    };
    write("MenuName", rt::CallType::Let, rt::Variant(MenuName + QLatin1Char('_') + QString::number(i)));
    write("ParamSpec", rt::CallType::Set, specifyParamsObject(specs_->item(i)));
    // suggestion(i) is worked out before write and its own guard are entered, hence the outer
    // tryRun: a failure there costs the suggestions, but DataSelected is still written.
    rt::tryRun([&] { write("DataDisplayed", rt::CallType::Set, specifyParamsObject(suggestion(i))); });
    write("DataSelected", rt::CallType::Set, specifyParamsObject(p.value));
    write("TabIndex", rt::CallType::Let, rt::Variant(TabIndx));
    ++TabIndx;
    connectNotification(control);
    rt::tryRun([&] { LayOut(); });
    showCurrentControl();
}

// One control is listened to at a time, the latest passed in. DataChanged collects the tab in
// front, so the connection has to belong to that tab's control, and offerTo renews it on a tab
// change. A control without a notification leaves the former connection as it is.
void frmSpecifyParams::connectNotification(const rt::ObjectPtr& control)
{
    rt::tryRun([&] {
        const rt::Variant n = rt::CallByName(control, QStringLiteral("Notification"), rt::CallType::Get);
        const auto notification = n.isObject() ? std::dynamic_pointer_cast<KGUI_Notification>(n.toObject()) : nullptr;
        if (!notification)
            return;
        notification_ = notification;
        dataChanged_.disconnect();
        // The event may outlive the window, so the handler holds a guarded pointer instead of
        // this.
        QPointer<frmSpecifyParams> self(this);
        dataChanged_ = notification->DataChanged.connect([self] {
            if (self)
                self->CollectParam(self->Tab());
        });
    });
}

void frmSpecifyParams::showCurrentControl()
{
    const int current = ParamOfTab(Tab() + 1);
    // The editors are children of the strip and share one area of it; hiding the others is what
    // makes the tabs work as pages.
    for (auto& [i, p] : params_)
        if (p.widget)
            p.widget->setVisible(i == current);
}

void frmSpecifyParams::offerTo(int i)
{
    Param* p = param(i);
    if (!p || !p->control)
        return;
    // Two separate guards: a failure in the suggestions must not keep the answer already given
    // from being put back.
    rt::tryRun([&] {
        rt::CallByName(p->control, QStringLiteral("DataDisplayed"), rt::CallType::Set, {specifyParamsObject(suggestion(i))});
    });
    rt::tryRun([&] { rt::CallByName(p->control, QStringLiteral("DataSelected"), rt::CallType::Set, {specifyParamsObject(p->value)}); });
    connectNotification(p->control);
}

// Call it after the strip has moved, with the tab that was left, or a negative number when none is
// to be collected. Collecting comes before offerTo, because the suggestions are computed from the
// stored values. An error in the first part is reported, and the new page is shown all the same.
void frmSpecifyParams::SSTab1_Click(int previousTab)
{
    try {
        LayOut();
        if (previousTab >= 0)
            CollectParam(previousTab);
    } catch (...) {
        if (const auto app = QX_LibGlobals::QX_Application())
            rt::tryRun([&] { app->ReportError(); });
    }
    rt::tryRun([&] {
        showCurrentControl();
        offerTo(ParamOfTab(Tab() + 1));
    });
    // Execute applies the same test, so the button does what its text says: with three tabs it
    // reads Next on tabs 0 and 1 and carries RunCaption on tab 2.
    const bool last = SSTab1 && Tab() >= SSTab1->Tabs() - 1;
    cmdOK->setText(last ? RunCaption : QStringLiteral("&Next"));
}

// Takes the tab number from 0. The control's answer replaces the stored value, and an answer that
// is not an expression stores null; if reading fails, the earlier value stays. The title is
// rewritten in each case.
void frmSpecifyParams::CollectParam(int t)
{
    const int i = ParamOfTab(t + 1);
    if (Param* p = param(i); p && p->control)
        rt::tryRun([&] {
            const rt::Variant v = rt::CallByName(p->control, QStringLiteral("DataSelected"), rt::CallType::Get);
            p->value = v.isObject() ? std::dynamic_pointer_cast<OP_Expression>(v.toObject()) : nullptr;
        });
    writeTitle();
}

void frmSpecifyParams::writeTitle()
{
    rt::tryRun([&] {
        QStringList parts;
        for (int i = 1; i <= nParams_; ++i) {
            const Param* p = param(i);
            if (!p)
                continue;
            if (p->shown) {
                // The answer so far; a tab of one item names its field already.
                QString caption;
                rt::tryRun([&] {
                    const OP_ExpressionsPtr items = std::dynamic_pointer_cast<OP_List>(p->value) ? p->value->Arguments() : nullptr;
                    const OP_ExpressionPtr only = items && items->Count() == 1 ? items->item(1) : nullptr;
                    const OP_VariablePtr field = only && only->Arguments() && only->Arguments()->Count() >= 1
                                                     ? OP_Lib::OP_GetVariable(only->Arguments()->item(1))
                                                     : nullptr;
                    caption = KGUI_ViewHelpers::ValueCaption(p->value, field);
                });
                // A question not answered yet adds nothing to the title. A tab named after the fields
                // it asks for is not named again before the answer, which names each field itself.
                if (!caption.isEmpty())
                    parts << (specifyParamsNamesItsFields(p->caption, p->value) ? caption
                                                                                : (p->caption + QLatin1Char(' ') + caption).trimmed());
            } else if (p->fromSelection) {
                const int tab = ShownCount(i) - 1;
                if (tab >= 0 && SSTab1 && tab < SSTab1->Tabs())
                    parts << SSTab1->TabCaption(tab) + QStringLiteral(" Selected ") + p->selectionField + QStringLiteral("(s)");
            }
        }
        parts.removeAll(QString());
        // With TitleStr "Sales" and the parts "Region North" and "Year 2020" the title reads
        // "Sales: Region North; Year 2020"; without parts it is "Sales" alone.
        Title->setText(parts.isEmpty() ? TitleStr : TitleStr + QStringLiteral(": ") + parts.join(QStringLiteral("; ")));
    });
}

// Refuses parameter i by raising an error at the first thing missing, and returns quietly
// otherwise. Run brings the parameter's tab to the front before the call, so the page concerned is
// in view when the error is raised.
void frmSpecifyParams::CheckParams(int i)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("frmEnterParameters"), QStringLiteral("CheckParams"), QString::number(i));
    const Param* p = param(i);
    if (!p)
        return;
    const QString where = QStringLiteral("frmEnterParameters::CheckParams");
    const OP_ExpressionPtr& value = p->value;
    if (p->shown && !p->control && OP_Lib::OP_HasParameter2(value)) {
        // No control could edit this value: it would reach the command still open.
        rt::raise(19278, where, QStringLiteral("Please enter ") + p->caption);
    } else if (specifyParamsSame(p->type, "OutFile")) {
        // A cleared name box reads back as a specification with a blank name: no file to write either.
        bool blank = !value || OP_Lib::OP_HasParameter2(value);
        if (!blank) {
            const OP_ExpressionsPtr args = value->Arguments();
            const rt::Variant name = OP_Lib::OP_GetValue(args && args->Count() >= 1 ? args->item(1) : value);
            blank = Proc::IsBlank(name) || name.toString().trimmed().isEmpty();
        }
        if (blank)
            rt::raise(19278, where, QStringLiteral("Please enter output file name"));
    } else if (specifyParamsSame(p->type, "InFiles")) {
        // Unticking every file leaves an empty list: the command would run without input.
        const OP_ExpressionsPtr args = value ? value->Arguments() : nullptr;
        if (!value || OP_Lib::OP_HasParameter2(value) || (args && args->Count() == 0))
            rt::raise(19279, where, QStringLiteral("Please specify input file(s)"));
    } else if (specifyParamsSame(p->type, "FixedClause")) {
        // Mandatory and Single are read from the declaration, because the parameter that carries
        // them may be gone from the value once it has been answered.
        const OP_ExpressionsPtr declared = specs_->Count() >= i && specs_->item(i) ? specs_->item(i)->Arguments() : nullptr;
        if (!declared)
            return;
        const OP_ExpressionsPtr current = OP_Lib::OP_NormaliseFixed(specifyParamsArgs(value));
        for (const OP_ExpressionPtr& item : *declared) {
            if (!item || std::dynamic_pointer_cast<OP_Parameter>(item))
                continue;
            const OP_ExpressionsPtr args = item->Arguments();
            // Only items of the form variable = parameter are checked. A bare parameter has no
            // variable by which to find its answer, and an item declared with a value asks
            // nothing.
            const auto declaredParam = args && args->Count() >= 2 ? std::dynamic_pointer_cast<OP_Parameter>(args->item(2)) : nullptr;
            if (!declaredParam)
                continue;
            const QString key = specifyParamsItemKey(item);
            OP_ExpressionPtr now;
            if (current)
                for (const OP_ExpressionPtr& c : *current)
                    if (specifyParamsItemKey(c).compare(key, Qt::CaseInsensitive) == 0) {
                        now = c;
                        break;
                    }
            const QString caption = specifyParamsFieldCaption(item);
            const rt::CollectionPtr& props = declaredParam->Properties();
            // A mandatory item fails both when it is absent from the answer and when it is still
            // open.
            if (props->Exists(QStringLiteral("Mandatory"))) {
                if (!now)
                    rt::raise(19277, where, QStringLiteral("Please enter mandatory parameter ") + caption);
                if (OP_Lib::OP_HasParameter2(now))
                    rt::raise(19278, where, QStringLiteral("Please enter mandatory parameter ") + caption);
            }
            // A missing or still open item passes here; only an answered one must reduce to a
            // single value. Two values for Customer are refused, one is accepted, and none is left
            // to the Mandatory test.
            if (props->Exists(QStringLiteral("Single")) && now) {
                const OP_ExpressionsPtr nowArgs = now->Arguments();
                const bool open = nowArgs && nowArgs->Count() >= 2 && std::dynamic_pointer_cast<OP_Parameter>(nowArgs->item(2));
                if (!open && rt::IsNull(OP_Lib::OP_GetSoleValueFromFixed(now)))
                    rt::raise(19279, where, QStringLiteral("Please specify a single value for ") + caption);
            }
        }
    }
}

// Makes the field in use hand over its typed value. False means that the field kept the focus or
// that the window is gone, since the events processed on the way may close it; a caller has to
// stop then.
bool frmSpecifyParams::leaveField()
{
    QPointer<frmSpecifyParams> self(this);
    // The box being left reads what was typed into it when it loses the focus, as a click on the
    // button would take it (Enter on the default button, a tab, does not move it).
    const bool leaving = cmdOK->isVisible();
    if (leaving)
        cmdOK->setFocus(Qt::OtherFocusReason);
    rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
    // The control reads the value it was left with in a posted event.
    QApplication::processEvents();
    if (!self)
        return false;
    // A control that refused a typed value took the focus back: the window stays, the focus there.
    if (QWidget* focus = QApplication::focusWidget(); leaving && focus && focus != cmdOK && isAncestorOf(focus))
        return false;
    // A control reads what is typed into a box the focus has not left (the window was not the
    // active one, so the focus could not move).
    if (const Param* shown = param(ParamOfTab(Tab() + 1)); shown && shown->control)
        try {
            rt::CallByName(shown->control, QStringLiteral("ReadTyped"));
        } catch (const rt::RuntimeError& e) {
            if (e.number() != 438)  // a control without the member has nothing typed to read
                throw;
        }
    return bool(self);
}

// The shared path of Next and a click on a tab. leaveField stands last in the condition so that an
// invalid target leaves the focus alone, and previous is read before the strip moves, as
// SSTab1_Click needs the tab to collect.
void frmSpecifyParams::moveToTab(int tab)
{
    const int previous = Tab();
    if (!SSTab1 || tab < 0 || tab >= SSTab1->Tabs() || !leaveField())
        return;
    setTab(tab);
    SSTab1_Click(previous);
    // Comes last, since FocusField gives up on a control that is not visible yet.
    FocusField();
}

// Collects and checks the answers, asks for confirmation if the command's attributes want it,
// dispatches the command and then closes or refreshes the window. Errors from a check or from the
// command go on to the caller.
void frmSpecifyParams::Run()
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("frmEnterParameters"), QStringLiteral("Run"), TitleStr);
    QPointer<frmSpecifyParams> self(this);
    if (!leaveField() || !self)
        return;
    rt::tryRun([&] { CollectParam(Tab()); });
    auto list = OP_Expressions::create();
    for (int i = 1; i <= nParams_; ++i) {
        // A shown parameter's tab is brought forward before its check, so a refusal leaves the
        // user on the page to correct. From the last of three tabs the loop goes to tab 0, then 1,
        // then 2, collecting each page it leaves.
        if (Shown(i)) {
            const int tab = ShownCount(i) - 1;
            if (Tab() != tab) {
                const int previous = Tab();
                setTab(tab);
                SSTab1_Click(previous);
            }
            CheckParams(i);
        }
        // Hidden parameters are added too, and a missing answer as null, so that position i in the
        // list is parameter i of the command.
        list->AddFast(params(i));
    }

    QString confirmation;
    rt::tryRun([&] {
        const QString text = Attributes && Attributes->Exists(QStringLiteral("Confirmation"))
                                 ? Attributes->Item(rt::Variant(QStringLiteral("Confirmation"))).toString()
                                 : QString();
        // The attribute holds a string item to be parsed; text without one counts as no question,
        // and the command runs at once.
        auto parser = OP_Parse::create();
        parser->Initialise(text);
        if (!parser->NextStrItem(confirmation))
            confirmation.clear();
    });
    if (!confirmation.trimmed().isEmpty()) {
        const int answer = rt::HostServices::messageBox().show(confirmation, rt::vbOKCancel, FrameworkState::instance().AppTitle);
        if (answer != rt::vbOK)
            return;
    }
    if (tracer)
        tracer->setAction(QStringLiteral("Executing ") + FunctionName + QLatin1Char(' ') + list->toString());
    // Hidden while the command runs when it closes afterwards: the whole window, frame and all (the
    // form alone would leave an empty frame on the screen under the command's messages). A command
    // that fails gives the window back, with what was entered, before its error is shown. The window
    // active before it becomes the active one again, so that what the command does to the active
    // window (a catalogue's "cmdClose") reaches the window the command was asked from.
    QPointer<QWidget> frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    if (CloseAfterRun) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame.data()))
            MdiChildWindow::HideBehind(sub);
        else
            frame->hide();
    }
    bool handled = false;
    try {
        handled = KGUI_ICommandRunner::Current().DispatchCommand(Attributes, FunctionName, list);
    } catch (...) {
        if (self && frame && CloseAfterRun)
            frame->show();
        throw;
    }
    // The command may have deleted the window while it ran, and the steps below use its members.
    if (!self)
        return;
    rt::tryRun([&] { publishLastFixed(); });
    if (handled)
        cmdClose->setText(QStringLiteral("Close"));
    // A window that stays open goes through the click of its own current tab: the value is
    // collected again and the suggestions are recomputed, as the command may have changed what
    // they rest on.
    if (isVisible())
        rt::tryRun([&] { SSTab1_Click(Tab()); });
    specifyParamsStatus();
    if (CloseAfterRun)
        unloadMe();
}

// Stores the filter of the first filter tab in the global LastFixed. Open parameters are taken out
// first, and if nothing remains the earlier global stays.
void frmSpecifyParams::publishLastFixed()
{
    int fixedParam = 0;
    for (int k = 1; k <= SSTab1->Tabs() && !fixedParam; ++k) {
        const int i = ParamOfTab(k);
        if (const Param* p = param(i); p && specifyParamsSame(p->type, "FixedClause"))
            fixedParam = i;
    }
    if (!fixedParam || !notification_)
        return;
    const OP_ExpressionsPtr args = specifyParamsArgs(params(fixedParam));
    if (args->Count() == 0)
        return;
    OP_DescriptionPtr desc = OP_Lib::OP_FormDescription(OP_Expressions::create(), args, OP_Expressions::create(), OP_Expressions::create());
    desc = OP_Lib::OP_RemoveParameters(desc);
    auto gathered = OP_Expressions::create();
    if (desc && desc->Fixed())
        for (const OP_ExpressionPtr& item : *desc->Fixed()) {
            // Keyed by the variable's text: of two items for the same variable the first is kept.
            const QString key = specifyParamsItemKey(item);
            if (!gathered->itemOf(rt::Variant(key)))
                gathered->Add(item, key);
        }
    if (gathered->Count() > 0)
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("LastFixed"), gathered);
}

// cmdOK means Next until the last tab is in front, then Run. After cmdClose the window may no
// longer exist, so nothing that follows unloadMe may use members.
bool frmSpecifyParams::Execute(const QString& command, const QString&)
{
    if (specifyParamsSame(command, "cmdOK")) {
        if (!SSTab1 || Tab() >= SSTab1->Tabs() - 1)
            Run();
        else
            moveToTab(Tab() + 1);
    } else if (specifyParamsSame(command, "cmdClose")) {
        unloadMe();
        rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
    }
    return false;
}

// The focus decides which editor is asked: it must be on the editor itself or on a widget inside
// it. Without one, or when the control has no GetTips, the text is empty.
QString frmSpecifyParams::GetTips()
{
    QWidget* focus = QApplication::focusWidget();
    for (auto& entry : params_) {
        auto& p = entry.second;
        if (p.widget && focus && (p.widget == focus || p.widget->isAncestorOf(focus))) {
            QString tips;
            rt::tryRun([&] { tips = rt::CallByName(p.control, QStringLiteral("GetTips"), rt::CallType::Get).toString(); });
            return tips;
        }
    }
    return QString();
}

// Answers for the tab in front and only when it is a filter; another type, an unanswered filter or
// a missing tab gives null.
OP_ExpressionsPtr frmSpecifyParams::selected() const
{
    const Param* p = param(ParamOfTab(Tab() + 1));
    if (!p || !specifyParamsSame(p->type, "FixedClause") || !p->value)
        return nullptr;
    return p->value->Arguments();
}

// Works in twips and converts at each placing. At the start width, 493 pixels or 7395 twips, w is
// 7295; the 1785-twip bar starts at 5510, pixel 367, and the title gets 5410 twips, 361 pixels.
// Each step has its own function, so an error in one does not stop the next.
void frmSpecifyParams::LayOut()
{
    const double W = specifyParamsTw(width()), H = specifyParamsTw(height());
    const double w = W - 100;
    rt::runIgnoringErrors({
        [&] {
            const double barLeft = w - specifyParamsTw(picButtonbar->width());
            picButtonbar->move(specifyParamsPx(barLeft), picButtonbar->y());
            Title->setGeometry(specifyParamsPx((W - w) / 2), Title->y(), std::max(0, specifyParamsPx(barLeft - 100)), Title->height());
        },
        [&] {
            if (!SSTab1)
                return;
            SSTab1->setGeometry(specifyParamsPx((W - w - 100) / 2), SSTab1->y(), std::max(0, specifyParamsPx(w - 100)),
                                std::max(0, specifyParamsPx(H - specifyParamsTw(SSTab1->y()) - 500)));
        },
        [&] {
            if (!SSTab1)
                return;
            const Param* p = param(ParamOfTab(Tab() + 1));
            if (!p || !p->widget)
                return;
            // Below the rows of tabs, which take more room than one row when they wrap.
            const int top = std::max(specifyParamsPx(400), SSTab1->TabAreaHeight() + specifyParamsPx(60));
            // With tabs 20 pixels high, one row gives top = 27, the 400-twip minimum, and two rows
            // give 40 + 4 = 44. The lower bound of 0 keeps a very small window from asking for
            // negative sizes.
            p->widget->setGeometry(specifyParamsPx(50), top, std::max(0, SSTab1->width() - specifyParamsPx(100)),
                                   std::max(0, SSTab1->height() - top - specifyParamsPx(200)));
        },
        [&] {
            const int state = windowState_ ? windowState_() : 0;
            if (state != 2 && parentWidget())
                KGUI_View::ArrangeWindows();
        },
    });
}

void frmSpecifyParams::FocusField()
{
    const Param* p = param(ParamOfTab(Tab() + 1));
    QWidget* control = p ? p->widget.data() : nullptr;
    if (!control || !control->isVisible())
        return;
    // The first box the user types into, else the first control Tab stops at: never a button such
    // as the picker's "...", which Return would then press instead of Run.
    QWidget* first = nullptr;
    QWidget* w = control;
    // Goes once round the window's focus chain, which also holds widgets outside the editor, so
    // each is tested for belonging to it. A line edit ends the search at once, even when another
    // kind of field came earlier; first is the fallback.
    do {
        if ((w == control || control->isAncestorOf(w)) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            if (auto* box = qobject_cast<QLineEdit*>(w)) {
                // As Tab brings the focus: the box selects its whole text.
                box->setFocus(Qt::TabFocusReason);
                box->selectAll();
                return;
            }
            if (!first && !qobject_cast<QPushButton*>(w) && !qobject_cast<QToolButton*>(w))
                first = w;
        }
        w = w->nextInFocusChain();
    } while (w && w != control);
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

// Prefers the window object registered for this widget, so that its own unloading takes place; a
// widget without one is simply closed.
void frmSpecifyParams::unloadMe()
{
    rt::tryRun([&] {
        if (const KGUI_WindowPtr me = KGUI_Interface::instance().HandleFor(this))
            me->Unload();
        else
            close();
    });
}

bool frmSpecifyParams::event(QEvent* e)
{
    // Activated with nothing to ask: the command already ran, the window goes.
    if (e->type() == QEvent::WindowActivate && !notification_ && !closing_)
        QMetaObject::invokeMethod(this, [self = QPointer<frmSpecifyParams>(this)] {
            // Queued, so that the window is not destroyed inside its own activation event, and
            // tested again, because SetParams may have connected a control in between.
            if (self && !self->notification_)
                self->unloadMe();
        }, Qt::QueuedConnection);
    return QWidget::event(e);
}

void frmSpecifyParams::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is removed so that Enter on the number pad counts as plain; with Ctrl, Shift
    // or Alt the keys go to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        event->accept();
        unloadMe();
        return;
    }
    if (mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        // A button that has the focus is pressed; from a field, Run is, as a click on it is: the
        // field gives up the focus first, and the click comes after the value it reads then.
        // A field that refuses what was typed keeps the focus, and the key presses nothing.
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QAbstractButton* button = focused && isAncestorOf(focused) ? focused : cmdOK;
        if (button->isVisible() && button->isEnabled() && ButtonKeyFocus::TakeFocus(button))
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSpecifyParams::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The strip and the editor are placed by hand, without a Qt layout, so a change of size has to
    // run LayOut.
    LayOut();
}

void frmSpecifyParams::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (closing_)
        return;
    // Set before the event is raised, so a listener that closes the window again does not cause a
    // second Closed. The change handler is cut first as well, so that a late DataChanged collects
    // nothing from a closing window.
    closing_ = true;
    dataChanged_.disconnect();
    Closed.raise();
}
