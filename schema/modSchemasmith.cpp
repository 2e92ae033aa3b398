/*
 * Dispatches the structure engine's actions to functions installed from outside and holds the
 * error texts of a run. The setters fill one static record, and each entry runs its function from
 * there, so an entry works only after its setter was called. ConfigureDatabase chooses between two
 * of these entries by the version number it looks up in the parameter table.
 */
#include "schema/modSchemasmith.h"

#include "common/Proc.h"
#include "datalib/engine/QX_Lib.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace {

// Returns a reference, so that GetErrors can store a new collection in the same pointer that
// ResetErrors empties.
rt::CollectionPtr& schemasmithErrors()
{
    static rt::CollectionPtr errors;
    return errors;
}

struct SchemasmithEntries {
    modSchemasmith::Entry configureLegacy;
    modSchemasmith::Entry configureCurrent;
    modSchemasmith::Entry implementSchema;
    modSchemasmith::Entry reverseEngineerSchema;
};

SchemasmithEntries& schemasmithEntries()
{
    static SchemasmithEntries entries;
    return entries;
}

void runSchemasmithEntry(const modSchemasmith::Entry& entry, const char* what)
{
    // An empty std::function would throw std::bad_function_call; the check turns that into a
    // runtime error naming the entry.
    if (!entry)
        rt::raise(rt::errInvalidCall, QStringLiteral("Schemasmith"),
                  QStringLiteral("The %1 is not available in this version of the structure engine")
                      .arg(QLatin1String(what)));
    entry();
}

}  // namespace

int modSchemasmith::ReadDBVersion()
{
    // Stays 0 on every early exit below, which ConfigureDatabase then reports as error 8777.
    int version = 0;
    rt::tryRun([&] {
        const rt::Variant value =
            QX_Lib::QXLookup(QStringLiteral("ParamValue"), QStringLiteral("ZuRez_Parameters"),
                             QStringLiteral("ParamName='DBVersion'"));
        if (value.isNull() || value.isEmpty() || !rt::IsNumeric(value) || Proc::IsBlank(value))
            return;
        // Cuts toward zero: 206.9 becomes 206 and still takes the older path, while 0.5 becomes 0
        // and counts as no version.
        const double number = std::trunc(value.toDouble());
        // Checked before the cast, because converting a double outside the range of int is
        // undefined. The limit itself is excluded, so 2147483647 also reads as 0.
        if (std::isfinite(number) && std::fabs(number) < 2147483647.0)
            version = int(number);
    });
    return version;
}

void modSchemasmith::ConfigureDatabase()
{
    const int version = ReadDBVersion();
    if (version == 0)
        rt::raise(8777, QStringLiteral("Schemasmith"), QStringLiteral("Version number not specified"));
    if (version <= LastLegacyVersion)
        ConfigureLegacy();
    else
        ConfigureCurrent();
}

rt::CollectionPtr modSchemasmith::GetErrors()
{
    auto& errors = schemasmithErrors();
    if (!errors)
        errors = rt::Collection::create();
    return errors;
}

// Releases only this pointer: a caller still holding the collection keeps its texts, and the next
// GetErrors creates a new one.
void modSchemasmith::ResetErrors() { schemasmithErrors().reset(); }

void modSchemasmith::DiscardMessage(const QString& text)
{
    GetErrors()->Add(rt::Variant(text));
    Proc::WriteLog(QStringLiteral("ERROR: ") + text);
}

void modSchemasmith::ConfigureLegacy() { runSchemasmithEntry(schemasmithEntries().configureLegacy, "older configuration path"); }
void modSchemasmith::ConfigureCurrent() { runSchemasmithEntry(schemasmithEntries().configureCurrent, "current configuration path"); }
void modSchemasmith::ImplementSchema() { runSchemasmithEntry(schemasmithEntries().implementSchema, "schema implementation"); }
void modSchemasmith::ReverseEngineerSchema()
{
    runSchemasmithEntry(schemasmithEntries().reverseEngineerSchema, "reverse engineering");
}

void modSchemasmith::setConfigureLegacy(Entry entry) { schemasmithEntries().configureLegacy = std::move(entry); }
void modSchemasmith::setConfigureCurrent(Entry entry) { schemasmithEntries().configureCurrent = std::move(entry); }
void modSchemasmith::setImplementSchema(Entry entry) { schemasmithEntries().implementSchema = std::move(entry); }
void modSchemasmith::setReverseEngineerSchema(Entry entry) { schemasmithEntries().reverseEngineerSchema = std::move(entry); }
