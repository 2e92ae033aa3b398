// Texts the server keeps and the schema run writes back into statements: a view's stored definition
// (its head passed over to keep the body) and a column default's expression (taken only as one
// bracketed expression). The input's first line is "v" or "d", the rest the text. Only crashes,
// hangs, sanitizer reports and broken promises count: the body is the definition's end, and a default
// statement carries the expression whole between its fixed parts.
#include "schema/DependentViews.h"
#include "schema/ImplementServer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        QX_LibGlobals::setDB_DatabaseType(QStringLiteral("SQLSRV"));
        return true;
    }();
    (void)ready;
    if (size > 8192)
        size = 8192;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    const QString kind = cut < 0 ? input : input.left(cut);
    const QString text = cut < 0 ? QString() : input.mid(cut + 1);
    if (kind.trimmed() == QLatin1String("d")) {
        const QString statement = ImplementServer::DefaultDDL(QStringLiteral("T"), QStringLiteral("DF_T_C"), QStringLiteral("C"), text);
        const QString head = QStringLiteral("ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT ");
        const QString tail = QStringLiteral(" FOR C");
        if (!statement.isEmpty() &&
            (!statement.startsWith(head) || !statement.endsWith(tail) ||
             statement.mid(head.size(), statement.size() - head.size() - tail.size()) != text.trimmed()))
            std::abort();
    } else {
        const QString body = DependentViews::ViewBody(text);
        if (!text.endsWith(body))
            std::abort();
    }
    return 0;
}
