/*
 * Forwards its calls to the schema engine in modSchemasmith and publishes them by name through a
 * member table. Each action first resets the error collection, so what GetErrors returns
 * afterwards belongs to the latest action; GetErrors itself resets nothing. The object keeps no
 * state, and a failure the engine throws passes through to the caller.
 */
#include "schema/Interface.h"

#include "platform/runtime/RuntimeError.h"
#include "schema/modSchemasmith.h"

void Interface::Schemasmith()
{
    modSchemasmith::ResetErrors();
    modSchemasmith::ConfigureDatabase();
}

rt::CollectionPtr Interface::GetErrors() { return modSchemasmith::GetErrors(); }

void Interface::ImplementDB()
{
    modSchemasmith::ResetErrors();
    modSchemasmith::ImplementSchema();
}

void Interface::ReverseEngineer()
{
    modSchemasmith::ResetErrors();
    modSchemasmith::ReverseEngineerSchema();
}

const rt::MemberTable* Interface::memberTable() const
{
    // The contract's slot order: Schemasmith, GetErrors, ImplementDB, ReverseEngineer.
    static const rt::MemberTable table = [] {
        // Built once, on the first call, and shared by every instance, which is why each lambda
        // gets its object as self instead of capturing one.
        rt::MemberTable t;
        t.method<Interface>(QStringLiteral("Schemasmith"), [](Interface& self, rt::Args& args) {
            // An argument is refused before the engine is called, so a wrong call leaves the
            // errors of the earlier action in place.
            if (!args.isEmpty())
                rt::raise(rt::errWrongArguments, QStringLiteral("Interface::Schemasmith"));
            self.Schemasmith();
            return rt::Variant();
        });
        t.method<Interface>(QStringLiteral("GetErrors"), [](Interface& self, rt::Args& args) {
            if (!args.isEmpty())
                rt::raise(rt::errWrongArguments, QStringLiteral("Interface::GetErrors"));
            return rt::Variant(self.GetErrors());
        });
        t.method<Interface>(QStringLiteral("ImplementDB"), [](Interface& self, rt::Args& args) {
            if (!args.isEmpty())
                rt::raise(rt::errWrongArguments, QStringLiteral("Interface::ImplementDB"));
            self.ImplementDB();
            return rt::Variant();
        });
        t.method<Interface>(QStringLiteral("ReverseEngineer"), [](Interface& self, rt::Args& args) {
            if (!args.isEmpty())
                rt::raise(rt::errWrongArguments, QStringLiteral("Interface::ReverseEngineer"));
            self.ReverseEngineer();
            return rt::Variant();
        });
        return t;
    }();
    // The table has static storage, so the pointer outlives the object it was asked from and must
    // not be deleted.
    return &table;
}
