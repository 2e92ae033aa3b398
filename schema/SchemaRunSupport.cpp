/*
 * Helpers for runs that change a database's structure, without state of their own apart from the
 * tracer object. Progress calls and the tracer do nothing when there is no application, so a run
 * can proceed without one. Rows are copied column by column into keyed collections, and column
 * names in keys and accessories are compared without regard to case.
 */
#include "schema/SchemaRunSupport.h"

#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"

void SchemaRunSupport::CheckEvents()
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

void SchemaRunSupport::Status(const QString& text, bool cancel)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, cancel);
}

namespace {

// The two row methods differ only in where valueOf reads. It gets the position, not the name, so
// each column yields its own value; a join that returns ID twice keeps the first, and the Exists
// test avoids adding the same key again.
template <typename ValueOf> rt::CollectionPtr namedRow(const dao::Recordset& rs, ValueOf valueOf)
{
    auto row = rt::Collection::create();
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        if (!row->Exists(name))
            row->Add(valueOf(i), name);
    }
    return row;
}

} // namespace

rt::CollectionPtr SchemaRunSupport::RowOf(const dao::Recordset& rs)
{
    return namedRow(rs, [&rs](int i) { return rs.value(i); });
}

// Reads through the Field objects, which in DAO carry the pending values between Edit and Update.
rt::CollectionPtr SchemaRunSupport::EditedRowOf(const dao::Recordset& rs)
{
    return namedRow(rs, [&rs](int i) { return rs.Fields()->Item(i)->Value(); });
}

// Each entry of Uids is one key, itself a list of expressions; entries of another type are
// skipped. With the keys (ID) and (Code, Country), "country" is found in the second. The whole
// text of an expression must equal the column name.
bool SchemaRunSupport::IsKeyColumn(const DB_Object& dbo, const QString& column)
{
    for (const rt::Variant& v : *dbo.Uids()) {
        const auto key = v.as<OP_Expressions>();
        if (!key)
            continue;
        for (const OP_ExpressionPtr& ex : *key)
            if (OP_Expression::textOf(ex).compare(column, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// The column may stand at any position of the accessory, not just the first.
bool SchemaRunSupport::Covers(const DB_TableAccessory& accessory, const QString& column)
{
    for (const rt::Variant& v : *accessory.Fields)
        if (v.toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first accessory of a name stays, even when a later one has other fields.
void SchemaRunSupport::AddAccessory(const rt::CollectionPtr& list, const DB_TableAccessoryPtr& accessory)
{
    if (!list->Exists(accessory->Name))
        list->Add(rt::Variant(accessory), accessory->Name);
}

// tracer_ stays null without an application or when the created object is not a QX_ITracer, and
// action then does nothing.
SchemaRunSupport::Trace::Trace()
{
    if (auto app = QX_LibGlobals::QX_Application()) {
        holder_ = app->CreateObject(QStringLiteral("QX_ITracer"),
                                    Proc::ArrayToCollection({rt::Variant(QStringLiteral("modDBAlter")),
                                                             rt::Variant(QStringLiteral("ImplementDB")), rt::Variant(QString())}));
        tracer_ = std::dynamic_pointer_cast<QX_ITracer>(holder_);
    }
}

void SchemaRunSupport::Trace::action(const QString& text)
{
    if (tracer_)
        tracer_->setAction(text);
}
