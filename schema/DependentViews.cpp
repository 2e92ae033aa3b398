/*
 * Keeps one ordered list of views that serves both as the result and as the queue of the search:
 * Collect appends what the catalogue reports for a table, then searches the entries it has just
 * appended. Recompile walks that list once and puts each view it finishes into one of two texts,
 * done or manual. WriteClosingOutputs only reads those texts, so it has something to say only
 * after Recompile. The refresh goes through the database service, while the drop and create go
 * through the session's own database object, which also holds their transaction.
 */
#include "schema/DependentViews.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/SqlNames.h"
#include "schema/modAlterDB3.h"
#include "schema/modSchemasmith.h"

namespace {

QString viewsLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

std::shared_ptr<dao::Database> viewsDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("DependentViews"));
    return db;
}

}  // namespace

DependentViews::DependentViews() : views_(rt::Collection::create()) {}

void DependentViews::Collect(const QString& tableName)
{
    auto db = viewsDatabase();
    // Positions up to this count were searched for earlier tables. With 3 views held and a table
    // that adds 2, the loop queries the table, then positions 4 and 5, and returns when searched
    // reaches 5.
    int searched = views_->Count();
    QString name = tableName;
    for (;;) {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT View_Name As DBObject FROM INFORMATION_SCHEMA.VIEW_TABLE_USAGE WHERE TABLE_NAME = ") +
                                        viewsLiteral(name),
                                    dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString view = rt::Nz(rs->value(QStringLiteral("DBObject"))).toString();
            // A view reached by two routes is queued once, which also keeps the search from
            // repeating itself and the keyed Add from meeting a key already there.
            if (!view.isEmpty() && !views_->Exists(view))
                views_->Add(rt::Variant(view), view);
            if (auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
        }
        rs->Close();
        if (searched >= views_->Count())
            return;
        ++searched;
        name = views_->Item(rt::Variant(searched)).toString();
    }
}

QStringList DependentViews::Names() const
{
    QStringList names;
    for (const rt::Variant& v : *views_)
        names << v.toString();
    return names;
}

QString DependentViews::ViewBody(const QString& definition)
{
    // The head is read with line ends and tabs as blanks; the body keeps them.
    QString head = definition;
    // Each character is replaced by exactly one other, so a position found in the head is valid in
    // the untouched definition.
    for (QChar& c : head)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    int pos = 1;
    Proc::MatchWord(head, pos, QStringLiteral("CREATE"));
    Proc::MatchWord(head, pos, QStringLiteral("VIEW"));
    QString token;
    Proc::GetToken(head, pos, token);
    // A point means the first token was the owner, so the name is read over it; only the position
    // after it is used, not the token.
    if (Proc::MatchWord(head, pos, QStringLiteral(".")))
        Proc::GetToken(head, pos, token);
    // The position counts from 1 and mid counts from 0, hence the subtraction.
    return definition.mid(pos - 1);
}

void DependentViews::addManual(const QString& view)
{
    if (!manual_.isEmpty())
        manual_ += QStringLiteral(", ");
    manual_ += view;
}

void DependentViews::Recompile()
{
    auto db = viewsDatabase();
    auto service = QX_LibGlobals::DB_Database();
    // Checked before the loop, so a missing service raises before any view is touched.
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("DependentViews::Recompile"));
    const auto app = QX_LibGlobals::QX_Application();
    for (const QString& view : Names()) {
        if (app)
            app->ReportStatus(QStringLiteral("Updating dependant view ") + view, false);
        // A name the catalogue gives goes into statements only when it is a plain name.
        if (!SqlNames::IsValidName(view, SqlNames::MaxWrittenLength)) {
            addManual(view);
            continue;
        }
        const QString written = SqlNames::Written(view, QStringLiteral("SQLSRV"));

        // Refreshed in place, the view keeps its definition and permissions.
        const QString refresh = QStringLiteral("EXEC sp_refreshview ") + viewsLiteral(view);
        Proc::WriteLog(refresh);
        // A failed analysis is passed over: the view is already refreshed and still counts as
        // re-compiled.
        if (rt::tryRun([&] { service->Execute(refresh); })) {
            rt::tryRun([&] { modAlterDB3::AnalyseServerObject(view); });
            recompiled_ += QStringLiteral("\r\n") + view;
            continue;
        }

        // The full definition (the catalogue view's copy stops at 4,000 characters).
        QString definition;
        {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID(") + viewsLiteral(QStringLiteral("dbo.") + view) +
                                            QStringLiteral(")) AS VIEW_DEFINITION"),
                                        dao::dbOpenSnapshot);
            if (!rs->Eof())
                definition = rt::Nz(rs->value(0)).toString();
            rs->Close();
        }
        // SQL Server gives NULL for a definition it cannot show, such as an encrypted view's.
        // Without the text the view could not be created again, so it must leave here, before the
        // drop.
        if (Proc::IsBlank(rt::Variant(definition))) {
            addManual(view);
            continue;
        }
        const QString drop = QStringLiteral("DROP VIEW ") + written;
        const QString create = QStringLiteral("CREATE VIEW ") + written + QLatin1Char(' ') + ViewBody(definition);
        // Both statements must run on this same database object, or the rollback would not bring
        // the dropped view back.
        db->BeginTrans();
        Proc::WriteLog(drop);
        try {
            db->Execute(drop);
        } catch (...) {
            // The rollback's own failure is swallowed so that the error of the drop is the one
            // that reaches the caller.
            rt::tryRun([&] { db->Rollback(); });
            throw;
        }
        Proc::WriteLog(create);
        if (rt::tryRun([&] { db->Execute(create); })) {
            db->CommitTrans();
            rt::tryRun([&] { modAlterDB3::AnalyseServerObject(view); });
            recompiled_ += QStringLiteral("\r\n") + view;
        } else {
            // The drop is undone with the failed create: the view stays as it was.
            rt::tryRun([&] { db->Rollback(); });
            Proc::WriteLog(QStringLiteral("ROLLBACK: ") + view + QStringLiteral(" kept as it was"));
            addManual(view);
        }
    }
}

void DependentViews::WriteClosingOutputs() const
{
    // Each name brings its own line break in front, so the first one already starts on a new line
    // below the sentence.
    if (!Proc::IsBlank(rt::Variant(recompiled_)))
        Proc::WriteLog(QStringLiteral("The following dependant views were automatically re-compiled:") + recompiled_);
    if (!Proc::IsBlank(rt::Variant(manual_)))
        modSchemasmith::DiscardMessage(QStringLiteral("Please re-compile manually and reverse-engineer the following database views: ") +
                                       manual_);
}
