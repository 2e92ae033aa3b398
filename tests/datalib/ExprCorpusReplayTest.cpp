// Replays the parser's fuzzing corpus (tests/fuzz/corpus/expr_parse) through the fuzz target's own entry, and
// every text of the parse-and-print table under each of its grammar rules: no input may crash, hang or
// upset a sanitizer.
#include "fuzz/expr_parse_fuzz.cpp"
#include "ExprFixture.h"
#include <QDir>
#include <QFile>

namespace {

void replay(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
}

struct TableText {
    const char* text;
    const char* printed;
    int end;
};
const TableText kTableTexts[] = {
#include "fixtures/parse_print_table.inc"
};

class ExprCorpusReplayTest : public ExprTest {};

}  // namespace

TEST_F(ExprCorpusReplayTest, TheCorpusAndTheTableReplayWithoutFaults)
{
    const QDir corpus(QStringLiteral(CB_TESTS_DIR "/fuzz/corpus/expr_parse"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        replay(f.readAll());
    }
    for (const TableText& t : kTableTexts)
        for (char mode = 0; mode < 12; ++mode)
            replay(QByteArray(1, mode) + QByteArray(t.text));
}
