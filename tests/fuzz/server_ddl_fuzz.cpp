// Definition statements of server connections: a column name (the first line) and a default value
// (the rest) written into "add column" for each dialect. The statement either is refused with the
// layer's numbered error, or names the column quoted so that it reads back whole, and its default is
// a number or one quoted literal. Inputs are cut at 1 KiB.
#include "platform/dao/DaoConstants.h"
#include "platform/dao/OdbcDdl.h"
#include "platform/runtime/RuntimeError.h"
#include <QRegularExpression>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void serverDdlFail(const char* what, const QString& input, const QString& detail)
{
    std::fprintf(stderr, "%s\n input: %s\n got: %s\n", what, qPrintable(input), qPrintable(detail));
    std::abort();
}

// Reads a quoted name at the start of text (closing character doubled inside); -1 when unclosed.
qsizetype serverDdlQuoted(const QString& text, QChar open, QChar close, QString& name)
{
    if (text.isEmpty() || text[0] != open)
        return -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != close) {
            name += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == close) {
            name += close;
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1024)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    dao::ColumnInfo column;
    column.name = cut < 0 ? input : input.left(cut);
    column.defaultValue = cut < 0 ? QString() : input.mid(cut + 1);
    column.type = dao::dbText;
    column.size = 40;
    static const QRegularExpression literal(QStringLiteral("^(-?[0-9]+(\\.[0-9]+)?|N?'([^']|'')*')$"));
    using D = dao::OdbcDdl::Dialect;
    for (const D dialect : {D::SqlServer, D::Oracle, D::Standard}) {
        QString sql;
        try {
            sql = dao::OdbcDdl::addColumn(dialect, QStringLiteral("T"), column);
        } catch (const rt::RuntimeError& e) {
            if (e.number() != dao::errNotSupported)
                serverDdlFail("an unexpected refusal", input, e.description());
            continue;
        }
        const QString head = dialect == D::SqlServer ? QStringLiteral("ALTER TABLE [T] ADD ")
                             : dialect == D::Oracle  ? QStringLiteral("ALTER TABLE \"T\" ADD (")
                                                     : QStringLiteral("ALTER TABLE \"T\" ADD COLUMN ");
        if (!sql.startsWith(head))
            serverDdlFail("a statement of another form", input, sql);
        QString rest = sql.mid(head.size());
        QString name;
        const qsizetype end = dialect == D::SqlServer ? serverDdlQuoted(rest, QLatin1Char('['), QLatin1Char(']'), name)
                                                      : serverDdlQuoted(rest, QLatin1Char('"'), QLatin1Char('"'), name);
        if (end < 0 || name != column.name)
            serverDdlFail("the column name does not read back", input, sql);
        rest = rest.mid(end);
        const QString type = QStringLiteral(" ") + dao::OdbcDdl::columnType(dialect, dao::dbText, 40);
        if (!rest.startsWith(type))
            serverDdlFail("the type does not follow the name", input, sql);
        rest = rest.mid(type.size());
        const QString tail = dialect == D::Oracle ? QStringLiteral(")") : QStringLiteral(" NULL");
        if (!rest.endsWith(tail))
            serverDdlFail("the statement does not end as it should", input, sql);
        rest.chop(tail.size());
        if (column.defaultValue.isEmpty()) {
            if (!rest.isEmpty())
                serverDdlFail("a default without one given", input, sql);
            continue;
        }
        if (!rest.startsWith(QStringLiteral(" DEFAULT ")) || !literal.match(rest.mid(9)).hasMatch())
            serverDdlFail("a default that is no single literal", input, sql);
    }
    return 0;
}
