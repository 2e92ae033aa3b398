/*
 * Drives the quick search bar: it keeps a chosen field and the typed value, and turns a letter or
 * Find click into a command that opens the contacts list. Load picks the field from the ini and
 * BindSearchField ties a data member for it to the text box; choosing another field repeats that
 * binding and stores the name. Both kinds of click meet in search, which builds the command from
 * the field and a beginning. Work done through the framework mostly runs inside rt::tryRun, so
 * that a failing step leaves the bar usable.
 */
#include "contacts/app/QuickSearchPresenter.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IControlObject.h"

namespace Clientbook {

namespace {

const QString kQuickSearchBarKey = QStringLiteral("Quick Search Bar");
const QString kQuickSearchFieldKey = QStringLiteral("Quick Search Field");
const QString kQuickSearchDefaultField = QStringLiteral("CNLastName");

// Answers false both when no command handler is set and when the handler itself says so.
bool quickSearchExecute(const QString& command, const QString& parameter)
{
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    return handler && handler->Execute(command, parameter);
}


// The name of the chosen field: the picker's fixed list answers a list of variables, of which the
// first counts; a constant answers its own value.
QString quickSearchFirstValue(const rt::ObjectPtr& selected)
{
    auto expr = std::dynamic_pointer_cast<OP_Expression>(selected);
    if (!expr)
        return {};
    if (std::dynamic_pointer_cast<OP_List>(expr)) {
        const OP_ExpressionsPtr args = expr->Arguments();
        if (!args || args->Count() < 1)
            return {};
        // The list counts from 1, so this is its first entry; the count was checked above.
        expr = args->item(1);
    }
    if (const auto var = std::dynamic_pointer_cast<OP_Variable>(expr))
        return var->Name();
    return OP_Lib::OP_GetValue(expr).toString();
}

// The fields of the main entity that a search by beginning can use, in the entity's order, as a list of
// variables (the picker shows their captions).
QString quickSearchFieldList()
{
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr entity = objects ? objects->item(LibraryState::instance().MainEntityName()) : nullptr;
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    auto searchable = OP_Expressions::create();
    if (entity && entity->Fields() && fields)
        for (const OP_ExpressionPtr& item : *entity->Fields()) {
            const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            const QX_FieldPtr field = var ? fields->item(var->Name()) : nullptr;
            // The test also turns down a null field, which must happen before its name is read.
            // Names already in the list are skipped, so a field that the entity holds twice is
            // offered once.
            if (QuickSearchPresenter::SearchesByBeginning(field) && !searchable->Contains(rt::Variant(field->Name())))
                searchable->Add(OP_Lib::OP_FormVariable(field->Name()), field->Name());
        }
    return OP_Lib::OP_FormList(searchable)->toString();
}

}  // namespace

// Case and surrounding blanks do not matter, so " on " counts as on; any other text counts as off.
bool QuickSearchPresenter::BarOn() { return Proc::ReadIni(kQuickSearchBarKey).trimmed().compare(QStringLiteral("On"), Qt::CaseInsensitive) == 0; }

QuickSearchPresenter::~QuickSearchPresenter()
{
    // Does nothing after Unloading, which has already dropped the control. Errors are held back
    // because a destructor must not throw.
    if (control_)
        rt::tryRun([&] { control_->Disconnect(); });
}

bool QuickSearchPresenter::IsDictionaryField(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return false;
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr field = fields ? fields->item(n) : nullptr;
    // A field that comes back under another name is not accepted; only the case may differ.
    return field && field->Name().compare(n, Qt::CaseInsensitive) == 0;
}

bool QuickSearchPresenter::SearchesByBeginning(const QX_FieldPtr& field)
{
    // A beginning is sent as a pattern, which only a visible text field that takes patterns matches
    // (others compare it whole, the asterisk included).
    return field && field->Visible() && (field->dataType() == 10 || field->dataType() == 12) && field->WithLike();
}

// Accepts a name from the ini or the picker and returns it in the dictionary's own spelling. An
// error during the checks leaves known false and so leads to the default, which is returned
// without being looked up.
QString QuickSearchPresenter::FieldOrDefault(const QString& name)
{
    bool known = false;
    rt::tryRun([&] { known = IsDictionaryField(name) && SearchesByBeginning(QX_LibGlobals::QX_Fields()->item(name.trimmed())); });
    if (!known)
        return kQuickSearchDefaultField;
    const QX_FieldPtr field = QX_LibGlobals::QX_Fields()->item(name.trimmed());
    return field->Name();
}

QString QuickSearchPresenter::SearchParameter(const QString& field, const QString& beginning)
{
    // For the field CNLastName and the beginning "Sm" the result is MnuEditContacts,
    // CNLastName="Sm*". The asterisk is added before quoting so that it belongs to the value.
    return QStringLiteral("MnuEditContacts, ") + field + QLatin1Char('=') + Proc::Quote(beginning + QLatin1Char('*'), QStringLiteral("\""));
}

// The two steps are guarded apart: if reading the ini fails, searchField_ keeps its initial
// "CNLastName" and the box is still bound.
void QuickSearchPresenter::Load()
{
    rt::tryRun([&] { searchField_ = FieldOrDefault(Proc::ReadIni(kQuickSearchFieldKey)); });
    rt::tryRun([&] { BindSearchField(); });
}

void QuickSearchPresenter::Init(bool showAtOnce)
{
    const bool on = BarOn();
    if (!showAtOnce) {
        if (on)
            view_->ShowBar();
        return;
    }
    view_->ShowBar();
    // The question comes only when the bar was asked for and the ini does not already open it; any
    // answer but yes leaves the ini unchanged.
    if (!on && modGlobals::ShowMessage(QStringLiteral("Would you like to automatically display Quick Search Bar when starting the program?"),
                                       rt::vbYesNo) == rt::vbYes)
        Proc::WriteIni(kQuickSearchBarKey, QStringLiteral("On"));
    // Asked for, the bar takes the typing (after the question, whose box would take it back).
    view_->FocusBar();
}

// Rebuilds the link between searchField_ and the text box, so it has to run after each change of
// that field. Each stage has its own guard: a failed Disconnect does not keep the new binding from
// being made, and a failed binding still lets the caption change.
void QuickSearchPresenter::BindSearchField()
{
    rt::tryRun([&] {
        if (control_)
            control_->Disconnect();
    });
    // Let go even if Disconnect failed, so that a failure further down cannot leave the old
    // control in place.
    control_.reset();
    rt::tryRun([&] {
        auto member = QX_DataMember::create();
        member->setName(searchField_);
        if (const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields())
            member->setField(fields->item(searchField_));
        member->setIsUpdateable(true);
        // The text in the box stays the one searched for on the new field.
        if (searchValue_)
            rt::tryRun([&] { member->setValue(searchValue_->Value()); });
        // Assigned last: if preparing the member raises, searchValue_ keeps the former one and the
        // box is connected to that.
        searchValue_ = member;
    });
    rt::tryRun([&] {
        const auto app = QX_LibGlobals::QX_Application();
        const KGUI_WindowPtr box = view_->SearchBox();
        if (!app || !box)
            return;
        control_ = std::dynamic_pointer_cast<KGUI_IControlObject>(app->CreateObject(QStringLiteral("KGUI_IControlobject"), box));
        if (control_)
            control_->Connect(searchValue_, box);
    });
    rt::tryRun([&] {
        // The field's name serves as the caption when the dictionary has no field or only a blank
        // caption for it.
        QString caption = searchField_;
        if (const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields())
            if (const QX_FieldPtr field = fields->item(searchField_))
                if (!field->Caption().trimmed().isEmpty())
                    caption = field->Caption();
        view_->setCaption(QStringLiteral("Quick Search on field ") + caption);
    });
}

void QuickSearchPresenter::search(const QString& beginning)
{
    // Only a field of the dictionary goes into the command text; the value is one quoted constant.
    const QString field = FieldOrDefault(searchField_);
    // The order matters: the two closing commands are sent ahead of the one that opens the list
    // with the new filter. Their answers are not looked at.
    rt::runIgnoringErrors({
        [] { quickSearchExecute(QStringLiteral("cmdClose"), QString()); },
        [] { quickSearchExecute(QStringLiteral("cmdCloseParmScreen"), QString()); },
        [&] { quickSearchExecute(QStringLiteral("cmdExec"), SearchParameter(field, beginning)); },
    });
}

void QuickSearchPresenter::letter_Click(int index)
{
    // Keeps LetterCaption within A to Z. Index 2 gives "C", so the list is asked for the pattern
    // "C*".
    if (index < 0 || index > 25)
        return;
    search(LetterCaption(index));
}

void QuickSearchPresenter::cmdFind_Click()
{
    const rt::Variant value = searchValue_ ? searchValue_->Value() : rt::Variant();
    // A blank value would leave little more than the asterisk as the pattern, so nothing is
    // searched.
    if (Proc::IsBlank(value))
        return;
    search(value.toString());
}

void QuickSearchPresenter::cmdChooseField_Click()
{
    QString fieldList;
    // If collecting the fields raises, fieldList stays empty and the picker is still called.
    rt::tryRun([&] { fieldList = quickSearchFieldList(); });
    // A false answer ends the choice here, before SelectedValues is read, so a value left there by
    // an earlier pick is not taken for a new one.
    if (!quickSearchExecute(QStringLiteral("cmdSelectValues"), QStringLiteral("ListOfValues, Constant, ") + fieldList))
        return;
    const QString chosen = quickSearchFirstValue(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("SelectedValues"))).trimmed();
    // A name the dictionary does not define, or a field that cannot be searched by its beginning, leaves
    // the field as it was.
    if (!IsDictionaryField(chosen) || !SearchesByBeginning(QX_LibGlobals::QX_Fields()->item(chosen)))
        return;
    searchField_ = FieldOrDefault(chosen);
    BindSearchField();
    // Written after the rebinding, so that Load finds the same field the next time.
    Proc::WriteIni(kQuickSearchFieldKey, searchField_);
}

void QuickSearchPresenter::Unloading()
{
    rt::tryRun([&] {
        if (control_)
            control_->Disconnect();
    });
    // With the control gone the destructor has nothing left to disconnect. searchValue_ stays, so
    // SearchValue still answers the last data member.
    control_.reset();
}

}  // namespace Clientbook
