/*
 * Carries out the edit, save and preview commands for enquiries kept as rows of ZuRez_Menus.
 * ExecCommand parses the parameter text and passes on its first expression: its arguments go to
 * ReportEdit as a selection, while ReportPreview and ReportUpdate take the expression itself as an
 * enquiry. The calls are tied together by menuItem_, which ReportEdit sets and the later save and
 * preview use to find their row, so an edit has to come first. Editor and report windows are
 * opened indirectly, by sending command names to the framework's handler. Saving splits an enquiry
 * into its plain part and its prompts, and editing joins the two again.
 */
#include "contacts/app/clsReports.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/frmTips2.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kReportsClass = QStringLiteral("clsReports");

// Does nothing when no command handler is installed. An error raised by the command passes
// through: ReportEdit therefore wraps its calls in tryRun, while in ReportUpdate and ReportPreview
// it ends the command.
void reportsSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

void reportsStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

// Never returns null, so callers can use the result at once; the member name goes into the source
// of error 18100. ReportSelection and IsUserReport ask for the database themselves because they
// have an answer without one.
std::shared_ptr<dao::Database> reportsDatabase(const QString& member)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, kReportsClass + QStringLiteral("::") + member, QStringLiteral("No database open"));
    return db;
}

// A column the record set lacks gives the same empty text as no value, so callers cannot tell the
// two apart.
QString reportsColumn(const std::shared_ptr<QX_IRecordset>& rows, const char* name)
{
    const auto fields = rows->Fields();
    const QX_DataMemberPtr m = fields ? fields->item(QLatin1String(name)) : nullptr;
    return m ? RecordValues::text(m->Value()) : QString();
}

// The parameter text of a report: the enquiry without its prompts, then its prompts in brackets,
// closed by the prompt of the main entity when there are any.
QString reportsParameterText(const OP_DescriptionPtr& desc)
{
    // The prompts are collected from desc itself, because the copy made next loses them; working
    // on a copy leaves the caller's enquiry whole.
    const QStringList items = clsReports::ParameterItems(desc);
    const OP_DescriptionPtr copy = OP_Lib::OP_RemoveParameters(std::dynamic_pointer_cast<OP_Description>(desc->Copy()));
    // With plain text T, prompts P and Q and main entity M the result is "T, (P, Q, ?(M))";
    // without prompts it is "T, ()". The bracketed second parameter is thus present in both cases,
    // and ReportEdit reads the prompts back from it.
    QString text = copy->toString() + QStringLiteral(", (") + items.join(QStringLiteral(", "));
    if (!items.isEmpty())
        text += QStringLiteral(", ?(") + LibraryState::instance().MainEntityName() + QLatin1Char(')');
    return text + QLatin1Char(')');
}

// The MenuItem of the user report captioned or titled so, when no row has that MenuItem; else the text.
QString reportsItemNamed(const std::shared_ptr<dao::Database>& db, const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return text;
    // A real MenuItem takes precedence over a caption, so a report captioned like another row's
    // MenuItem cannot take that row's place in a selection.
    auto own = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = ?"), dao::Params{rt::Variant(name)},
                                 dao::dbOpenSnapshot);
    const bool isItem = !own->Eof() && RecordValues::number(own->value(0)) > 0;
    own->Close();
    if (isItem)
        return text;
    // When several user reports share the caption or title, the lowest Seq_No and then the lowest
    // MenuItem decides. Without a match the text goes back as given, untrimmed.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT MenuItem FROM ZuRez_Menus WHERE IsUserReport <> 0 AND (Caption = ? OR Title = ?) "
                                               "ORDER BY Seq_No, MenuItem"),
                                dao::Params{rt::Variant(name), rt::Variant(name)}, dao::dbOpenSnapshot);
    const QString item = rs->Eof() ? text : RecordValues::text(rs->value(0));
    rs->Close();
    return item;
}

// The value with every text constant that names a user report by caption put as its MenuItem.
OP_ExpressionPtr reportsValueByCaption(const std::shared_ptr<dao::Database>& db, const OP_ExpressionPtr& value)
{
    if (const auto c = std::dynamic_pointer_cast<OP_Constant>(value)) {
        // Only text can be a caption; constants of other types stay as they are.
        if (!c->Value().isString())
            return value;
        const QString item = reportsItemNamed(db, c->Value().toString());
        return item == c->Value().toString() ? value : OP_Lib::OP_FormConstant(rt::Variant(item), 10);
    }
    // A list of values is translated element by element, nested lists included. The elements are
    // replaced inside the list itself, which is why ReportSelection hands in parts of a copied
    // item. Positions run from 1 to Count.
    if (const auto list = std::dynamic_pointer_cast<OP_List>(value); list && list->Arguments()) {
        const OP_ExpressionsPtr args = list->Arguments();
        for (int i = 1; i <= args->Count(); ++i)
            args->Replace(i, reportsValueByCaption(db, args->item(i)));
    }
    return value;
}

}  // namespace

// A null selection gives an empty one, never null. Without an open database the items are still
// copied, but captions stay untranslated.
OP_ExpressionsPtr clsReports::ReportSelection(const OP_ExpressionsPtr& RepFixed)
{
    auto fixed = OP_Expressions::create();
    if (!RepFixed)
        return fixed;
    const auto db = QX_LibGlobals::QX_DB();
    for (const OP_ExpressionPtr& original : *RepFixed) {
        const OP_ExpressionPtr item = original->Copy();
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        const OP_ExpressionsPtr args = op ? op->Arguments() : nullptr;
        // Only an operation with a variable named MenuItem as its first argument has its second
        // argument translated; conditions on other fields are copied unchanged, even if their text
        // happens to equal a report's caption.
        if (db && args && args->Count() >= 2) {
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(args->item(1));
            if (var && RecordValues::same(var->Name(), QStringLiteral("MenuItem")))
                args->Replace(2, reportsValueByCaption(db, args->item(2)));
        }
        fixed->Add(item);
    }
    return fixed;
}

// An empty name, a closed database and a name without a row all count as "no", so ReportEdit
// refuses such an item instead of failing here.
bool clsReports::IsUserReport(const QString& menuItem)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db || menuItem.isEmpty())
        return false;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT IsUserReport FROM ZuRez_Menus WHERE MenuItem = ?"), dao::Params{rt::Variant(menuItem)},
                                dao::dbOpenSnapshot);
    const bool marked = !rs->Eof() && RecordValues::number(rs->value(0)) != 0;
    rs->Close();
    return marked;
}

bool clsReports::IsParameterItem(const OP_ExpressionPtr& item)
{
    // The cast gives null for a null item as well as for one that is no operation, so both answer
    // False.
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    return op && op->Arguments() && op->Arguments()->Count() >= 2 &&
           std::dynamic_pointer_cast<OP_Parameter>(op->Arguments()->item(2)) != nullptr;
}

// A null enquiry, or one without fixed items, gives an empty list, which makes
// reportsParameterText leave out the main entity's prompt too.
QStringList clsReports::ParameterItems(const OP_DescriptionPtr& desc)
{
    QStringList items;
    const OP_ExpressionsPtr fixed = desc ? desc->Fixed() : nullptr;
    if (fixed)
        for (const OP_ExpressionPtr& item : *fixed)
            if (IsParameterItem(item))
                items << item->toString();
    return items;
}

QString clsReports::EditTips()
{
    const char* lines[] = {
        "Fields Displayed - select fields that you wish to display or edit.",
        "Filter By - specify how do you want to filter the records,",
        "            when running your report you can leave filter ",
        "            blank to display all records.",
        "Group By  - allows you to group together records with ",
        "            the same values in the specified fields",
        "When ready, ",
        "press the Save Report button or Save and Preview ",
        "to see up to 100 records and edit layout",
    };
    QString text;
    const int count = int(std::size(lines));
    for (int i = 0; i < count; ++i) {
        QString line = QLatin1String(lines[i]);
        // A failed translation leaves the English line in place, so one missing text does not cost
        // the user the other tips.
        rt::tryRun([&] { line = QX_Lib2::TranslateString(line); });
        text += line;
        if (i < count - 1)
            text += QStringLiteral("\r\n");
        // Index 5 is the second "Group By" line; the additional break puts an empty line before
        // "When ready, ".
        if (i == 5)
            text += QStringLiteral("\r\n");
    }
    return text;
}

QString clsReports::PreviewTips(const QString& command)
{
    // "List" is tested first, so a command name containing both words gets the list tips.
    if (command.contains(QLatin1String("List"), Qt::CaseInsensitive))
        return QStringList{QStringLiteral("This is what your report will look like."),
                           QStringLiteral("- To change sort order, highlight the columns you wish to sort by, "),
                           QStringLiteral("  then right-click on the table header "),
                           QStringLiteral("- To change columns widths, click on the line dividing the columns "),
                           QStringLiteral("  in the table header and drag it to the desired location"),
                           QStringLiteral("- To save these settings, right-click on the table header and "),
                           QStringLiteral("  choose Save Settings from the menu")}
            .join(QStringLiteral("\r\n"));
    if (command.contains(QLatin1String("Details"), Qt::CaseInsensitive))
        return QStringList{QStringLiteral("This is what your screen will look like."),
                           QStringLiteral("The fields you selected are displayed in columns."),
                           QStringLiteral("You can change the number of columns using "),
                           QStringLiteral("the Layout button at the top right side of the screen")}
            .join(QStringLiteral("\r\n"));
    return QString();
}

// The checks come first and raise before anything is changed, so a refused call leaves menuItem_
// and the fixed rows as they were. The steps after them each have their own tryRun, so one that
// fails does not stop the next.
void clsReports::ReportEdit(const OP_ExpressionsPtr& RepFixed)
{
    const QString source = kReportsClass + QStringLiteral("::ReportEdit");
    const QString main = LibraryState::instance().MainEntityName();
    auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (MenuItem, Command, Title, Params) by (MenuItem)")));
    desc->setFixed(ReportSelection(RepFixed));
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    if (!rows)
        rt::raise(18500, source, QStringLiteral("Report not found"));
    // An error from MoveFirst, as an empty result may cause, is swallowed so that the Eof test
    // below reports it as 18500.
    rt::tryRun([&] { rows->MoveFirst(); });
    if (rows->Eof())
        rt::raise(18500, source, QStringLiteral("Report not found"));
    const QString item = reportsColumn(rows, "MenuItem");
    const QString command = reportsColumn(rows, "Command");
    const QString title = reportsColumn(rows, "Title");
    QString params = reportsColumn(rows, "Params");
    // Stepping on tells one match from several. The four columns had to be read before this, as
    // the position now leaves the report's row.
    rows->MoveNext();
    if (!rows->Eof())
        rt::raise(18650, source, QStringLiteral("Please selected a single report to edit, then try again"));
    // Only the user's own reports: a system row stays out of reach.
    if (!IsUserReport(item))
        rt::raise(18500, source, QStringLiteral("Report not found"));

    // A report without an enquiry starts from a default: with main entity "Customer" it is "get
    // (Customer Details) @(), ()", and for cmdStatsView "get () @(), ()".
    if (Proc::IsBlank(rt::Variant(params), Proc::Flavour::Contacts))
        params = RecordValues::same(command, QStringLiteral("cmdStatsView")) ? QStringLiteral("get () @(), ()")
                                                                            : QStringLiteral("get (") + main + QStringLiteral(" Details) @(), ()");

    // From here on a failing step is skipped.
    QString enquiry = params;
    // If parsing fails, enquiry keeps the stored text and the editor still opens on it. The inner
    // tryRun singles out the parse error so that the user gets a message.
    rt::tryRun([&] {
        OP_ExpressionsPtr E;
        const bool parsed = rt::tryRun([&] { E = OP_Lib::OP_GetParameters(command, params); });
        const auto first = parsed && E && E->Count() >= 1 ? std::dynamic_pointer_cast<OP_Description>(E->item(1)) : nullptr;
        if (!first) {
            modGlobals::ShowMessage(QStringLiteral("There was an error parsing report parameters"), rt::vbOKOnly);
            return;
        }
        reportsStatus(QString());
        auto edited = std::dynamic_pointer_cast<OP_Description>(first->Copy());
        // Reverses the split made by reportsParameterText: the enquiry's own fixed items come
        // first, then the arguments of the second parameter, so the editor shows prompts and plain
        // conditions in one enquiry.
        auto items = OP_Expressions::create();
        if (edited->Fixed())
            for (const OP_ExpressionPtr& f : *edited->Fixed())
                items->Add(f);
        if (E->Count() >= 2 && E->item(2) && E->item(2)->Arguments())
            for (const OP_ExpressionPtr& f : *E->item(2)->Arguments())
                items->Add(f->Copy());
        edited->setFixed(items);
        enquiry = edited->toString();
    });
    // Set even when the enquiry could not be parsed, so that a later save can replace the
    // unreadable text.
    menuItem_ = item;
    // The three rows are shared by all reports and hold one at a time; editing another report
    // overwrites their title and enquiry.
    rt::tryRun([&] {
        reportsDatabase(QStringLiteral("ReportEdit"))
            ->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Title = ?, Params = ? WHERE MenuItem IN ('CusReport_Edit_Query', "
                                     "'CusReport_Run', 'CusReport_Save')"),
                      dao::Params{rt::Variant(title), rt::Variant(enquiry)}, dao::dbFailOnError);
    });
    // Sent after the UPDATE and before the editor opens, so that menu rows read again now carry
    // the new title and enquiry.
    rt::tryRun([&] { reportsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("MenuItem")); });
    // The enquiry goes along as the row's own: the editor opens on it as it stands, its prompts
    // left for the report's runs instead of being asked for now.
    rt::tryRun([&] { reportsSend(QStringLiteral("CusReport_Edit_Query"), enquiry); });
    rt::tryRun([&] { frmTips2::Display(EditTips()); });
}

void clsReports::ReportUpdate(const OP_DescriptionPtr& desc_p)
{
    // ExecCommand passes null here when the first parameter is missing or is no enquiry, since its
    // cast then fails.
    if (!desc_p)
        rt::raise(rt::errInvalidCall, kReportsClass + QStringLiteral("::ReportUpdate"), QStringLiteral("No enquiry to save"));
    const QString text = reportsParameterText(desc_p);
    // The IsUserReport condition repeats ReportEdit's check at the moment of writing, so a system
    // row is not changed even if menuItem_ names it.
    reportsDatabase(QStringLiteral("ReportUpdate"))
        ->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params = ?\r\n WHERE MenuItem = ? AND IsUserReport <> 0"),
                  dao::Params{rt::Variant(text), rt::Variant(menuItem_)}, dao::dbFailOnError);
    reportsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("MenuItem"));
    reportsStatus(QString());
}

void clsReports::ReportPreview(const OP_DescriptionPtr& desc)
{
    // The run below is requested by MenuItem, so the row must already hold the edited enquiry. If
    // saving raises, nothing is run.
    ReportUpdate(desc);
    const QString main = LibraryState::instance().MainEntityName();
    // The entity's name serves as both table and key column. Identifiers cannot be bound as
    // parameters, so it goes into the statement through sqlName.
    const QString key = DB_Object::sqlName(main);
    // Forward through the keys in order up to position 100 (counted from 0): a shorter table runs
    // whole, a longer one up to the key reached.
    rt::Variant limit = rt::Variant::null();
    {
        auto rs = reportsDatabase(QStringLiteral("ReportPreview"))
                      ->OpenRecordset(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + key + QStringLiteral(" ORDER BY ") + key,
                                      dao::dbOpenForwardOnly);
        // With 100 keys the loop steps past the last one, Eof is reached and limit stays null.
        // With 250 it stops on the 101st key, and since the condition is "<=", that record is
        // included: 101 keys in all.
        int position = 0;
        while (!rs->Eof() && position < 100) {
            rs->MoveNext();
            ++position;
        }
        if (!rs->Eof())
            limit = rs->value(0);
        rs->Close();
    }
    if (!RecordValues::hasValue(limit)) {
        reportsSend(QStringLiteral("ExecNoParam"), menuItem_);
    } else {
        // The key is turned into a constant of its own kind, number or other, so that its text can
        // be put into the parameter string: after the MenuItem comes ", Customer=(<=", the bound
        // and ")" for a main entity "Customer".
        const OP_ExpressionPtr bound = OP_Lib::OP_FormConstant(limit, limit.isNumber() ? 3 : 10);
        reportsSend(QStringLiteral("ExecNoParam"), menuItem_ + QStringLiteral(", ") + main + QStringLiteral("=(<=") + bound->toString() +
                                                       QLatin1Char(')'));
    }

    QString command;
    {
        auto rs = reportsDatabase(QStringLiteral("ReportPreview"))
                      ->OpenRecordset(QStringLiteral("SELECT Command FROM ZuRez_Menus WHERE MenuItem = ?"),
                                      dao::Params{rt::Variant(menuItem_)}, dao::dbOpenSnapshot);
        // If the row is gone, command stays empty, PreviewTips then returns nothing and the tips
        // window is hidden.
        if (!rs->Eof())
            command = RecordValues::text(rs->value(0));
        rs->Close();
    }
    const QString tips = PreviewTips(command);
    if (tips.isEmpty())
        frmTips2::HideTips();
    else
        frmTips2::Display(tips);
}

bool clsReports::ExecCommand(const QString& Command, const QString& parameters)
{
    const bool edit = RecordValues::same(Command, QStringLiteral("ReportEdit"));
    const bool preview = RecordValues::same(Command, QStringLiteral("ReportPreview"));
    const bool update = RecordValues::same(Command, QStringLiteral("ReportUpdate"));
    // Other commands are turned away before their parameters are parsed, so text meant for another
    // object cannot raise an error here.
    if (!edit && !preview && !update)
        return false;
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, parameters);
    const OP_ExpressionPtr first = E && E->Count() >= 1 ? E->item(1) : nullptr;
    if (edit) {
        // Without a first parameter ReportEdit receives null, which ReportSelection turns into an
        // empty selection: the menu rows are then not narrowed at all, and more than one row ends
        // in error 18650.
        ReportEdit(first ? first->Arguments() : nullptr);
    } else if (preview) {
        ReportPreview(std::dynamic_pointer_cast<OP_Description>(first));
    } else {
        ReportUpdate(std::dynamic_pointer_cast<OP_Description>(first));
        // Reached only when ReportUpdate did not raise. A preview saves through ReportUpdate
        // directly and so shows no such message.
        rt::MsgBox(QStringLiteral("Report saved!"), rt::vbOKOnly, LibraryState::instance().ApplicationTitle, nullptr);
    }
    return true;
}

const rt::MemberTable* clsReports::memberTable() const
{
    // Built once, on the first call, and shared by all instances. ExecCommand is the one method
    // listed for calls by name, with the command as argument 0 and the parameter text as argument
    // 1.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<clsReports>(QStringLiteral("ExecCommand"), [](clsReports& o, rt::Args& a) {
            return rt::Variant(o.ExecCommand(a.value(0).toString(), a.value(1).toString()));
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
