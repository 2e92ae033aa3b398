/*
 * Holds the start and end of the application object and the small services that other code shares:
 * messages, stored parameters, entity names, lookups, copy progress and form translation. Main
 * fills LibraryState from the framework's globals, passes folder and name on to Proc and creates
 * the one clsApplication; EnsureMain runs it at most once, and Terminate releases the object.
 * Parameters are rows of ZuRez_Parameters, read and written by name. The entity names are read
 * once and then kept in LibraryState.
 */
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/clsApplication.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/WindowTexts.h"

namespace Clientbook {

namespace {

// Set when Main starts and not cleared by Terminate, so EnsureMain won't start the application
// again after it has ended.
bool g_clientbookMainRan = false;
std::shared_ptr<clsApplication> g_clientbookApplication;

// A global that doesn't exist, or whose default value can't be read, gives an empty text instead
// of an error.
QString clientbookGlobalText(const char* name)
{
    const rt::ObjectPtr obj = QX_LibGlobals2::QX_GetGlobal(QLatin1String(name));
    if (!obj)
        return QString();
    QString text;
    rt::tryRun([&] { text = obj->defaultValue().toString(); });
    return text;
}

QString parameterLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

}  // namespace

void modGlobals::EnsureMain()
{
    if (!g_clientbookMainRan)
        Main();
}

bool modGlobals::MainRan() { return g_clientbookMainRan; }

void modGlobals::Main()
{
    // Set before the work begins, so a call of EnsureMain from code that Main runs doesn't start
    // it a second time.
    g_clientbookMainRan = true;
    LibraryState& state = LibraryState::instance();
    state.LoadedApplicationName = clientbookGlobalText("AppName");
    state.ApplicationFolder = clientbookGlobalText("AppPath");
    // The program folder is handed to Proc before the log line below is written.
    Proc::setProgramFolder(state.ApplicationFolder);
    state.reset();
    // The variant name is asked for only with a database open, and an error in finding it doesn't
    // stop the start; ApplicationName then stays as reset() left it.
    rt::tryRun([&] {
        if (QX_LibGlobals::QX_DB())
            state.ApplicationName = modSale::VariantName();
    });
    Proc::setApplicationName(state.ApplicationName);
    Proc::WriteLog(QStringLiteral("new application ") + state.ApplicationName + QStringLiteral(" in ") +
                   state.ApplicationFolder);
    // One object in front of the framework's: a previous one of ours steps aside first.
    Terminate();
    g_clientbookApplication = clsApplication::create();
}

void modGlobals::WriteStartDatabase(const QString& path)
{
    const QString framework = LibraryState::instance().LoadedApplicationName;
    // The entry goes under the name of the application that the framework loaded; only when that
    // is blank does the name set in Proc take its place.
    Proc::WriteIni(QStringLiteral("DATABASE"), path, framework.trimmed().isEmpty() ? Proc::applicationName() : framework);
}

void modGlobals::Terminate()
{
    // The global is emptied before Release runs, so code called from there finds no application,
    // and a nested Terminate does nothing. The local pointer keeps the object alive until Release
    // has returned.
    if (auto app = std::move(g_clientbookApplication)) {
        g_clientbookApplication = nullptr;
        app->Release();
    }
}

std::shared_ptr<clsApplication> modGlobals::Application() { return g_clientbookApplication; }

int modGlobals::ShowMessage(const QString& prompt, int buttons, const rt::Args& args)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    QString text;
    // If the prompt can't be formatted, the box is still shown, but with an empty text.
    if (!rt::tryRun([&] { text = QX_Lib2::FormatString(prompt, args); }))
        text.clear();
    // The reply stays 0 when the box itself fails, so callers should compare with the button they
    // expect and not treat 0 as a choice.
    int reply = 0;
    rt::tryRun([&] {
        reply = rt::MsgBox(text, buttons, LibraryState::instance().ApplicationTitle,
                           [](const QString& line) { Proc::WriteLog(line); });
    });
    return reply;
}

rt::Variant modGlobals::GetParameter(const QString& name)
{
    // The name is wrapped as an SQL literal because it becomes part of the condition; SetParameter
    // wraps it the same way, so both address the same row.
    return QX_Lib::QXLookup(QStringLiteral("ParamValue"), QStringLiteral("ZuRez_Parameters"),
                            QStringLiteral("ParamName=") + parameterLiteral(name));
}

void modGlobals::SetParameter(const QString& name, const QString& value)
{
    // The sizes are checked before any SQL is built, ahead of both the update and the insert.
    QX_Lib::QX_CheckFieldSizes(QStringLiteral("ZuRez_Parameters"), {QStringLiteral("ParamName"), QStringLiteral("ParamValue")},
                               {rt::Variant(name), rt::Variant(value)});
    const QString nameLiteral = parameterLiteral(name);
    const QString valueLiteral = parameterLiteral(value);
    const rt::Variant count = QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("ZuRez_Parameters"),
                                               QStringLiteral("ParamName=") + nameLiteral);
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modGlobals::SetParameter"), QStringLiteral("No database is open"));
    // The count decides between update and insert, so a name that is already stored keeps its row
    // and gets the new value. Should several rows carry the name, all of them are updated.
    if (Proc::NullToZero(count) > 0)
        db->Execute(QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue=") + valueLiteral +
                    QStringLiteral("\r\n WHERE ParamName=") + nameLiteral);
    else
        db->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES (\r\n") +
                    nameLiteral + QStringLiteral(", ") + valueLiteral + QStringLiteral(")"));
}

void modGlobals::LoadEntityNames()
{
    LibraryState& state = LibraryState::instance();
    // A filled collection is taken as current: entities added later don't appear until EntityNames
    // is cleared elsewhere.
    if (state.EntityNames)
        return;
    auto names = rt::Collection::create();
    const auto db = QX_LibGlobals::DB_Database();
    const auto objects = QX_LibGlobals::DB_Objects();
    if (!db || !objects)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modGlobals::LoadEntityNames"), QStringLiteral("No database is open"));
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
        db->toDBObject(objects->item(QStringLiteral("SetEntities")), QStringLiteral("QX_RecordSet"), QString()));
    if (!rs)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modGlobals::LoadEntityNames"),
                  QStringLiteral("DB Object SetEntities not found"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const auto member = rs->Fields()->item(QStringLiteral("Entity"));
        const rt::Variant value = member ? member->Value() : rt::Variant();
        // A null or empty entity is taken as an empty text.
        const QString entity = value.isNull() || value.isEmpty() ? QString() : value.toString();
        // The name serves as value and as key, so a repeated entity is skipped before it could
        // clash with the key already there.
        if (!Proc::ItemExists(rt::Variant(rt::ObjectPtr(names)), rt::Variant(entity)))
            names->Add(rt::Variant(entity), entity);
    }
    // Stored only after the whole read, so an error on the way leaves EntityNames unset and the
    // next call tries again.
    state.EntityNames = names;
}

rt::Variant modGlobals::LookupValue(const std::shared_ptr<dao::Database>& db, const QString& field,
                                    const QString& table, const QString& condition)
{
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modGlobals::LookupValue"), QStringLiteral("No database is open"));
    return Proc::LookupValue(
        [&](const QString& sql) {
            // Proc builds the SQL and this function runs it on the given database. Only the first
            // column of the first row counts; without a row the result is null.
            const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
            const rt::Variant value = rs->Eof() ? rt::Variant::null() : rs->value(0);
            rs->Close();
            return value;
        },
        field, table, condition);
}

std::function<void(qint64, qint64)> modGlobals::CopyStatus(const QString& source)
{
    // The source is captured by value because the function outlives this call. The application is
    // fetched anew at each report, so a copy that goes on without one just reports nothing.
    return [source](qint64 copied, qint64 total) {
        const auto app = QX_LibGlobals::QX_Application();
        if (!app)
            return;
        // Half the total is added to round to the nearest percent: 2 of 3 gives (200 + 1) / 3 =
        // 67. A total of 0 or less counts as finished, which also avoids dividing by zero.
        const qint64 percent = total > 0 ? (copied * 100 + total / 2) / total : 100;
        app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Copied %s1 of %s2"),
                                                {rt::Variant(QString::number(percent) + QLatin1Char('%')), rt::Variant(source)}),
                          true);
        app->CheckEvents();
    };
}

rt::CollectionPtr modGlobals::GetAddressFields()
{
    // Each call builds a new collection, so a caller may change its own. Every name is also its
    // key, which allows a lookup by field name.
    auto fields = rt::Collection::create();
    for (const char* name : {"City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode"})
        fields->Add(rt::Variant(QLatin1String(name)), QLatin1String(name));
    return fields;
}

void modGlobals::TranslateForm(QWidget* form)
{
    // Each text of the form passes through the same TranslateString that the messages use.
    WindowTexts::Translate(form, [](const QString& text) { return QX_Lib2::TranslateString(text); });
}

}  // namespace Clientbook
