// The import library's registration entry: its public classes by identifier ("Zant_Import.<Class>").
#include "import/ImpExp.h"
#include "import/QX_IRecordSource.h"
#include "import/RS_Excel.h"
#include "import/RS_Files.h"
#include "platform/runtime/Components.h"

// Each factory makes a new object per call, so sources created by name share no reading position.
// The names passed to add are what callers use to create the classes, so changing one breaks
// creation by its old identifier.
RT_REGISTRATION_ENTRY
{
    const QString lib = QStringLiteral("Zant_Import.");
    auto add = [&](const char* name, rt::Factory factory) { registry.registerClass(lib + QLatin1String(name), std::move(factory)); };
    add("QX_IRecordSource", [] { return rt::ObjectPtr(Zant_Import::QX_IRecordSource::create()); });
    add("RS_Files", [] { return rt::ObjectPtr(Zant_Import::RS_Files::create()); });
    add("RS_Excel", [] { return rt::ObjectPtr(Zant_Import::RS_Excel::create()); });
    add("ImpExp", [] { return rt::ObjectPtr(Zant_Import::ImpExp::create()); });
}
