// Parsing and printing a table of enquiries, expressions and malformed texts gives exactly the texts,
// end positions and errors recorded for them: a change in how the parser reads its tokens must not
// change what it reads.
#include "ExprFixture.h"
#include "datalib/expr/OP_PrintModes.h"

namespace {

struct Case {
    const char* text;
    const char* printed;  // the printed tree, or "error <number>: <description>"
    int end;              // the parser's position afterwards (0 after an error)
};

// Parses as a description, else as an expression, and reports the outcome in one line.
QString outcome(const QString& text, int& end)
{
    OP_Parse p;
    p.Initialise(text);
    end = 0;
    try {
        OP_ExpressionPtr result;
        if (!p.Description(result))
            p.Expression(result);
        end = p.pos();
        return result ? result->toString() : QStringLiteral("<none>");
    } catch (const rt::RuntimeError& e) {
        return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
    }
}

const Case kCases[] = {
#include "fixtures/parse_print_table.inc"
};

class ParsePrintTableTest : public ExprTest {};

}  // namespace

TEST_F(ParsePrintTableTest, EveryTextReadsAndPrintsAsRecorded)
{
    for (const Case& c : kCases) {
        int end = 0;
        const QString printed = outcome(QString::fromUtf8(c.text), end);
        EXPECT_EQ(printed, QString::fromUtf8(c.printed)) << "text: " << c.text;
        EXPECT_EQ(end, c.end) << "text: " << c.text;
    }
}
