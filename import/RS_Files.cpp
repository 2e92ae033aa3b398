/*
 * Reads a list of delimited text files as one run of records. OpenSource checks its parameters,
 * works out delimiter and qualifier, and opens the first file; GetRecord then parses from the open
 * stream and moves fileIndex on when a file is used up. OpenNextFile opens whatever file fileIndex
 * points to and does not advance it, which lets GetHeadings use it to rewind. A null stream marks
 * the source as unopened, finished or failed, and GetRecord answers it with nothing.
 */
#include "import/RS_Files.h"

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "import/modGeneral.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextStream.h"
#include <QFileInfo>
#include <new>

namespace Zant_Import {

namespace {

const char* const kOpenSource = "RS_Files::Open";
// Errors the Part of this library raises without a source carry the library's name.
const char* const kImportLibrary = "Zant_Import";

// The option's sole value, or Empty when the option or its value is missing.
rt::Variant soleOptionValue(const OP_ExpressionsPtr& options, const char* name)
{
    const OP_ExpressionPtr option = options ? options->item(name) : nullptr;
    return option ? OP_Lib::OP_GetSoleValueFromFixed(option) : rt::Variant();
}

}  // namespace

RS_Files::RS_Files() = default;
RS_Files::~RS_Files() = default;

int RS_Files::fileCount() const
{
    const OP_ExpressionsPtr files = fileSpec ? fileSpec->Arguments() : nullptr;
    return files ? files->Count() : 0;
}

void RS_Files::OpenSource(OP_ExpressionsPtr& expr)
{
    // Stream and file list are dropped before any check, so after a refused call GetRecord gives
    // nothing rather than records of the earlier source.
    stream.reset();
    fileSpec.reset();
    if (!expr)
        rt::raise(9801, QLatin1String(kOpenSource), QStringLiteral("Call to OpenSource without parameters"));
    OP_ExpressionsPtr options;
    if (expr->Count() >= 1)
        fileSpec = std::dynamic_pointer_cast<OP_FileSpec>(expr->item(1));
    if (expr->Count() >= 2)
        if (const OP_ExpressionPtr second = expr->item(2))
            options = second->Arguments();
    // A missing first item and one of another class both end here, since the cast gives null for
    // either.
    if (!fileSpec)
        rt::raise(9802, QLatin1String(kOpenSource),
                  QStringLiteral("Parameter in call to OpenSource (") + expr->toString() + QStringLiteral(") is not a file"));
    fileIndex = 1;
    if (fileCount() < 1)
        rt::raise(18500, QLatin1String(kImportLibrary), QStringLiteral("No files specified"));

    firstRowHeadings = rt::valuesEqual(soleOptionValue(options, "firstRowHeadings"), rt::Variant(true));

    const OP_ExpressionPtr delimiterOption = options ? options->item("TxtDelimiter") : nullptr;
    if (!delimiterOption)
        rt::raise(rt::errInvalidCall, QLatin1String(kOpenSource),
                  QStringLiteral("Option TxtDelimiter missing in call to OpenSource"));
    // The option's values reach the SQL through the renderer's literal writer.
    QString condition = QX_Lib::QX_GetWhereClause(OP_Lib::OP_FormExpressions(delimiterOption));
    delimiter = QX_Lib::QXLookup(QStringLiteral("TxtDelimiter_Code"), QStringLiteral("TxtDelimiter"), condition).toString();
    if (!delimiter.isEmpty()) {
        // The code column holds a character number as text: "9" becomes 9 and then the tab
        // character. The range ends at 0xFFFF because one QChar holds a single 16-bit unit.
        const std::int32_t code = rt::Variant(delimiter).toLong();
        if (code < 0 || code > 0xFFFF)
            rt::raise(rt::errInvalidCall, QLatin1String(kOpenSource),
                      QStringLiteral("Invalid character code ") + delimiter + QStringLiteral(" in TxtDelimiter"));
        delimiter = QString(QChar(char16_t(code)));
    } else {
        // With no code in the table, the delimiter's name itself serves as the separator; its
        // length is not checked, so it may be more than one character.
        condition = QX_Lib::QX_GetWhereClause(OP_Lib::OP_FormExpressions(delimiterOption));
        delimiter = QX_Lib::QXLookup(QStringLiteral("TxtDelimiter_Name"), QStringLiteral("TxtDelimiter"), condition).toString();
    }
    qualifier = soleOptionValue(options, "TxtQualifier").toString();
    // This comes last because delimiter and qualifier must be set before the first record is
    // parsed.
    OpenNextFile();
}

void RS_Files::OpenNextFile()
{
    // The held stream is closed before the next opening, which may be of the same file when
    // GetHeadings rewinds. It also means that a failed opening leaves stream null, so later
    // GetRecord calls give nothing and do not go on to the following file.
    stream.reset();
    const OP_ExpressionsPtr files = fileSpec ? fileSpec->Arguments() : nullptr;
    const auto constant = std::dynamic_pointer_cast<OP_Constant>(files ? files->item(fileIndex) : nullptr);
    currentFile = constant ? constant->Value().toString() : QString();
    if (!rt::TextStream::FileExists(currentFile))
        rt::raise(18701, QLatin1String(kImportLibrary), QStringLiteral("File ") + currentFile + QStringLiteral(" not found"));
    try {
        stream = rt::TextStream::Open(currentFile);
    } catch (const rt::RuntimeError& e) {
        if (e.number() == 70)
            rt::raise(18667, QLatin1String(kImportLibrary),
                      QStringLiteral("File ") + currentFile + QStringLiteral(" is being used by another program or machine."));
        if (e.number() == 53)  // gone, or not a regular file, since the test above
            rt::raise(18701, QLatin1String(kImportLibrary), QStringLiteral("File ") + currentFile + QStringLiteral(" not found"));
        // Other failures keep their number within this library's range, so error 57 is raised as
        // 18057 with the source it came with.
        rt::raise(18000 + e.number(), e.source(),
                  QStringLiteral("Could not open ") + currentFile + QStringLiteral(": ") + e.description());
    }
}

rt::CollectionPtr RS_Files::GetRecord()
{
    if (!stream)
        return nullptr;
    // Every file that holds no more characters is passed over, wherever it stands in the list.
    while (stream->AtEndOfStream()) {
        stream.reset();
        ++fileIndex;
        // Past the last file the stream is already released, so each further call returns nothing
        // at the first test.
        if (fileIndex > fileCount())
            return nullptr;
        OpenNextFile();
    }
    // The line number is taken before parsing moves the stream on. It belongs to the current file,
    // so the count for the status text starts again with each file.
    const long long line = stream->Line();
    if (line % 41 == 1)
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QStringLiteral("Processing file ") + QFileInfo(currentFile).fileName() +
                                  QStringLiteral(", line ") + QString::number(line),
                              true);
    try {
        // A use count of 1 means that only lastRecord still holds the collection, so it can be
        // refilled without changing a record the reader has kept. If the reader holds it too, the
        // count is at least 2 and the parser gets null instead. Code that keeps a record must
        // therefore hold the shared pointer, not a plain reference to the collection.
        rt::CollectionPtr reuse = lastRecord.use_count() == 1 ? std::move(lastRecord) : nullptr;
        lastRecord = modGeneral::ParseDelimitedRecord(*stream, delimiter, qualifier, std::move(reuse));
        return lastRecord;
    } catch (const std::bad_alloc&) {
        rt::raise(rt::errOutOfMemory, QStringLiteral("RS_Files::GetRecord"),
                  rt::RuntimeError::standardDescription(rt::errOutOfMemory) + QStringLiteral(" reading file ") + currentFile);
    }
}

rt::CollectionPtr RS_Files::GetHeadings()
{
    const rt::CollectionPtr first = GetRecord();
    if (!first)
        rt::raise(18500, QLatin1String(kImportLibrary), QStringLiteral("No data found"));
    rt::CollectionPtr headings = modGeneral::BuildHeadings(first, firstRowHeadings);
    // fileIndex stands on the file that gave the first record, so with an empty file 1 and data in
    // file 2 it is file 2 that is opened again. With a heading row nothing is rewound, and only
    // that one record is consumed: the first line of each later file comes as data.
    if (!firstRowHeadings)
        OpenNextFile();
    return headings;
}

const rt::MemberTable* RS_Files::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using F = RS_Files;
        t.method<F>("GetHeadings", [](F& s, rt::Args&) { return rt::Variant(s.GetHeadings()); });
        t.method<F>("OpenSource", [](F& s, rt::Args& a) {
            // An argument that is no object becomes null, which OpenSource refuses with error
            // 9801.
            OP_ExpressionsPtr expr = a.value(0).isObject() ? a.value(0).as<OP_Expressions>() : nullptr;
            s.OpenSource(expr);
            if (!a.isEmpty())
                a[0] = rt::Variant(expr);
            return rt::Variant();
        });
        t.method<F>("GetRecord", [](F& s, rt::Args&) {
            const rt::CollectionPtr record = s.GetRecord();
            return record ? rt::Variant(record) : rt::Variant::nothing();
        });
        return t;
    }();
    return &table;
}

}  // namespace Zant_Import
