// Rows of the server's catalogue procedures (sp_helpconstraint, sp_helpindex) read into table
// accessories, and the statements written for them. The input is lines: "c" or "i" (a constraint or an
// index row), the description, the name, the key list. Only crashes, hangs and sanitizer reports count:
// errors (an unreadable key list, a name that cannot stand in a statement) are expected answers.
// Inputs are cut at 4 KiB.
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/modAlterDB3.h"
#include "schema/modSchemasmith.h"
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        // Reported names go to a log of their own, not the user's.
        qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/server_constraint_fuzz.log")));
        QX_LibGlobals::setDB_DatabaseType(QStringLiteral("SQLSRV"));
        return true;
    }();
    (void)ready;
    if (size > 4096)
        size = 4096;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    auto row = rt::Collection::create();
    const bool index = lines.value(0).trimmed() == QLatin1String("i");
    row->Add(rt::Variant(lines.value(1)), index ? QStringLiteral("index_description") : QStringLiteral("constraint_type"));
    row->Add(rt::Variant(lines.value(2)), index ? QStringLiteral("index_name") : QStringLiteral("constraint_name"));
    row->Add(rt::Variant(lines.value(3)), index ? QStringLiteral("index_keys") : QStringLiteral("constraint_keys"));
    try {
        if (auto accessory = modAlterDB3::ParseServerConstraint(QStringLiteral("Customer"), row))
            modAlterDB3::AccessoryDDL(*accessory);
    } catch (const rt::RuntimeError&) {
    }
    modSchemasmith::ResetErrors();
    return 0;
}
