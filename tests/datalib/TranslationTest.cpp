// Message translation through the translations table of an open database, and message formatting.
#include "ExprFixture.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks that QX_Lib2 turns native texts into the chosen language by way of the ZuRez_Translations
// table, and that FormatString fills numbered placeholders in the translated text. SetUp builds a
// small database and publishes it through QX_LibGlobals together with a description of the table
// and of its key field; the translator takes its columns from that description and its rows from
// the database. Language, auto-add switch and cache are static and outlive a test, so both SetUp
// and TearDown set them back. Problems are looked for in the log, from the point the file had
// reached when the test began.
class TranslationTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The data library writes to the process's log file (LogFileXX); the test reads what it adds.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/datalib_tests_%1.log")
                                                                      .arg(QCoreApplication::applicationPid())));
        // Read back from the environment, so a log file named before the run is used as it is.
        logFile = qEnvironmentVariable("LogFileXX");
        // A file that does not exist yet has size 0, and then log() reads it from the start.
        logStart = QFile(logFile).size();
        db = dao::DBEngine::instance().CreateDatabase(dir.filePath("app.db"));
        db->Execute("CREATE TABLE ZuRez_Translations (NativeLang TEXT(10), French TEXT(50), German TEXT(50))");
        // The three rows cover a full translation, a blank French one, and a key that fills the
        // ten characters of the column exactly.
        add("Save", "Enregistrer", "Speichern");
        add("Cancel", "", "Abbrechen");
        add("0123456789", "Chiffres", "");
        auto native = makeField("NativeLang", 10);
        // The width is what long texts are cut to for a lookup: "0123456789 and more" is searched
        // as "0123456789".
        native->setWidth(10);
        QX_LibGlobals::QX_Fields()->Add(native, "NativeLang");
        objects = DB_Objects::create();
        objects->Add(tableObject({"NativeLang", "French", "German"}), "ZuRez_Translations");
        QX_LibGlobals::setDB_Objects(objects);
        QX_LibGlobals::setQX_DB(db);
        // Starts without a language, whatever an earlier test in the same process has left behind.
        QX_Lib2::setTranslateLanguage(QString());
        QX_Lib2::setTranslateAutoAdd(false);
    }
    void TearDown() override
    {
        // The language must be blank before the "reset" call below, since that call empties the
        // cache only when there is nothing to translate.
        QX_Lib2::setTranslateLanguage(QString());
        QX_Lib2::setTranslateAutoAdd(false);
        QX_Lib2::TranslateString("reset");  // drops the cache: translation does not apply
        // The globals are cleared before the database is closed, so they do not go on pointing to
        // a closed one.
        QX_LibGlobals::setDB_Objects(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        db->Close();
        ExprTest::TearDown();
    }

    // Values are passed as parameters, so a text with an apostrophe needs no special care.
    void add(const QString& native, const QString& french, const QString& german)
    {
        db->Execute("INSERT INTO ZuRez_Translations (NativeLang, French, German) VALUES (?, ?, ?)",
                    dao::Params{native, french, german});
    }
    // Only describes a table; nothing is created in the database. Tests use this to claim columns
    // that the real table lacks, or to leave out ones that it has.
    static DB_ObjectPtr tableObject(std::initializer_list<const char*> columns)
    {
        auto table = DB_Object::create();
        table->setName("ZuRez_Translations");
        for (const char* c : columns)
            table->Fields()->Add(OP_Variable::create(c), c);
        return table;
    }
    long rows(const QString& native)
    {
        auto rs = db->OpenRecordset("SELECT Count(*) FROM ZuRez_Translations WHERE NativeLang=?", dao::Params{native});
        return rs->value(0).toLong();
    }
    // Gives only what was written since SetUp; a log that cannot be opened counts as empty.
    QString log() const
    {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(logStart);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    QString logFile;
    qint64 logStart = 0;
    dao::DatabasePtr db;
    DB_ObjectsPtr objects;
};

}  // namespace

TEST_F(TranslationTest, TextsPassUnchangedWithoutALanguage)
{
    // Auto-add is on to make the check stricter: with a blank language, or the native column as
    // language in either case, even an unknown text must not be inserted.
    QX_Lib2::setTranslateAutoAdd(true);
    for (const char* language : {"", "  ", "NativeLang", "nativelang"}) {
        QX_Lib2::setTranslateLanguage(language);
        EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save") << language;
        EXPECT_EQ(QX_Lib2::TranslateString("Unknown text"), "Unknown text");
    }
    EXPECT_EQ(rows("Unknown text"), 0);  // the table is not touched
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 0);

    // Before a database is open (messages raised at start-up) texts pass unchanged as well.
    QX_Lib2::setTranslateLanguage("French");
    // First the database is missing while the table description is there, further down the other
    // way round; either gap alone must let the text through, and without a log entry.
    QX_LibGlobals::setQX_DB(nullptr);
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    EXPECT_EQ(QX_Lib2::FormatString("Save %s1", {"x"}), "Save x");
    QX_LibGlobals::setQX_DB(db);
    QX_LibGlobals::setDB_Objects(nullptr);
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(TranslationTest, TextsAreTranslatedAndCached)
{
    QX_Lib2::setTranslateLanguage("French");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Enregistrer");
    EXPECT_EQ(QX_Lib2::TranslateString("Cancel"), "Cancel");  // blank translation: the native text
    EXPECT_EQ(QX_Lib2::TranslateString("No such row"), "No such row");
    // The three are the translated text, the one with a blank translation and the one without a
    // row: misses are remembered too.
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 3);

    // "Save" and "SAVE" share one entry: the cache answers without the table.
    db->Execute("UPDATE ZuRez_Translations SET French='Sauver' WHERE NativeLang='Save'");
    // The row now says "Sauver", so the old answer can only have come from the cache.
    EXPECT_EQ(QX_Lib2::TranslateString("SAVE"), "Enregistrer");
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 3);

    // A change of language empties the cache.
    QX_Lib2::setTranslateLanguage("German");
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 0);
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Speichern");
    QX_Lib2::setTranslateLanguage("french");
    // The change to German and back has emptied the cache, so the updated row is read at last. The
    // lower-case name still finds the French column.
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Sauver");
    QX_Lib2::setTranslateLanguage("FRENCH");  // the same column: the cache stays
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 1);

    // Keys longer than the column are looked up by their first width characters, cached whole.
    EXPECT_EQ(QX_Lib2::TranslateString("0123456789 and more"), "Chiffres");
}

TEST_F(TranslationTest, MissingTextsAreAddedOnce)
{
    QX_Lib2::setTranslateLanguage("French");
    QX_Lib2::setTranslateAutoAdd(true);
    EXPECT_EQ(QX_Lib2::TranslateString("It's new"), "It's new");
    // The second call must find the text already dealt with; a second insert would make the count
    // below 2.
    EXPECT_EQ(QX_Lib2::TranslateString("It's new"), "It's new");
    EXPECT_EQ(rows("It's new"), 1);
    // With auto-add on, a text that has its row is translated and not added again.
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Enregistrer");
    EXPECT_EQ(rows("Save"), 1);
    // A long text is added by its leading part.
    QX_Lib2::TranslateString("abcdefghijklmnop");
    // Sixteen characters are cut to the ten that the column holds.
    EXPECT_EQ(rows("abcdefghij"), 1);
}

TEST_F(TranslationTest, TheCacheKeepsTheNewestEntries)
{
    QX_Lib2::setTranslateLanguage("French");
    // 150 different texts are enough to fill the cache to its limit; one more afterwards must push
    // out an entry instead of adding to the count.
    for (int i = 0; i < 150; ++i)
        QX_Lib2::TranslateString("text " + QString::number(i));
    EXPECT_EQ(QX_Lib2::cachedTranslations(), QX_Lib2::kCacheSize);
    QX_Lib2::TranslateString("Save");
    EXPECT_EQ(QX_Lib2::cachedTranslations(), QX_Lib2::kCacheSize);
}

TEST_F(TranslationTest, ProblemsLeaveTheTextAndWriteToTheLog)
{
    QX_Lib2::setTranslateLanguage("Spanish");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    // The column is looked for in the table's description, so the missing one is reported by name
    // and the native text comes back.
    EXPECT_TRUE(log().contains("Language column Spanish not found in ZuRez_Translations"));

    QX_Lib2::setTranslateLanguage("French]; DELETE FROM ZuRez_Translations; --");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    // Such a name matches no described column; the text comes back unchanged and the row is still
    // in place.
    EXPECT_EQ(rows("Save"), 1);

    // The old description has to go before another is added under the same key.
    objects->Remove("ZuRez_Translations");
    objects->Add(tableObject({"French"}), "ZuRez_Translations");
    QX_Lib2::setTranslateLanguage("French");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    EXPECT_TRUE(log().contains("ZuRez_Translations must contain column NativeLang"));

    // A failing lookup: logged, the cache dropped, the text given back.
    objects->Remove("ZuRez_Translations");
    // Italian is described here but was never created in the database, so this time the column
    // check passes and the query itself fails.
    objects->Add(tableObject({"NativeLang", "French", "Italian"}), "ZuRez_Translations");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Enregistrer");
    QX_Lib2::setTranslateLanguage("Italian");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    EXPECT_TRUE(log().contains("TranslateString error "));
    // The text whose lookup failed is not cached either.
    EXPECT_EQ(QX_Lib2::cachedTranslations(), 0);
}

TEST_F(TranslationTest, MessagesAreFormattedAfterTranslation)
{
    // Placeholders count from 1 and are filled in one pass, so "%s2" given as an argument is not
    // filled again. The number is read whole: %s10 is the tenth argument, not the first followed
    // by 0. A null argument leaves nothing in its place, while a number beyond the arguments, or
    // one starting with 0, stays as written.
    struct Case { const char* format; rt::Args args; const char* expected; } cases[] = {
        {"Copied %s1 of %s2", {"50%", "a.txt"}, "Copied 50% of a.txt"},
        {"%s2 %s3", {"x", "b", "c"}, "b c"},
        {"Syntax error in '%s1' ", {"a"}, "Syntax error in 'a' "},
        {"%s1 %s2", {"%s2", "x"}, "%s2 x"},  // an argument's text stays as typed
        {"%s1", {"%s1"}, "%s1"},
        {"%S1 and %s1%s1", {"y"}, "y and yy"},
        {"%s1 %s3", {rt::Variant::null()}, " %s3"},
        {"%s10 %s1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten 1"},
        {"%s10 %s1", {"one"}, "%s10 one"},
        {"%s0 %s01 %s %", {"a"}, "%s0 %s01 %s %"},
        {"no placeholders", {"a"}, "no placeholders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QX_Lib2::FormatString(c.format, c.args), QString::fromUtf8(c.expected)) << c.format;
    // A single array argument is spread out: its first element, at index 0, fills %s1.
    EXPECT_EQ(QX_Lib2::FormatString("%s1-%s2", {rt::Variant::array(0, {"p", "q"})}), "p-q");

    // The format is translated, the arguments are not.
    add("Save %s1", "Enregistrer %s1", "");
    // "Save" has a French row of its own, so the expected result would differ if arguments were
    // translated as well.
    QX_Lib2::setTranslateLanguage("French");
    EXPECT_EQ(QX_Lib2::FormatString("Save %s1", {"Save"}), "Enregistrer Save");
}
