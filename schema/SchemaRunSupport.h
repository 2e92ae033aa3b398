#pragma once

#include "platform/runtime/Collection.h"
#include "schema/DB_TableAccessory.h"
#include <QString>
#include <memory>

class DB_Object;
class QX_ITracer;
namespace dao {
class Recordset;
}

// What the structure engine's runs share: progress to the application, rows of catalogue record
// sets as named values, the run's tracer and the questions asked of a designed key.
class SchemaRunSupport {
public:
    static void CheckEvents();
    static void Status(const QString& text, bool cancel);
    // The current row's stored values keyed by column name (first of a repeated name).
    static rt::CollectionPtr RowOf(const dao::Recordset& rs);
    // The row's values while the record set edits it, keyed by column name.
    static rt::CollectionPtr EditedRowOf(const dao::Recordset& rs);
    // True when the column belongs to one of the object's unique keys: it is designed NOT NULL.
    static bool IsKeyColumn(const DB_Object& dbo, const QString& column);
    static bool Covers(const DB_TableAccessory& accessory, const QString& column);
    // Adds the accessory to the list under its name unless one of that name is there.
    static void AddAccessory(const rt::CollectionPtr& list, const DB_TableAccessoryPtr& accessory);

    // The tracer of a structure run: its action names the step under way.
    class Trace {
    public:
        Trace();
        void action(const QString& text);

    private:
        rt::ObjectPtr holder_;
        std::shared_ptr<QX_ITracer> tracer_;
    };
};
