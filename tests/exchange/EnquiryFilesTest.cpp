// Enquiry files: saving (at once without filter items, the save options turning checked filter
// fields into parameters, nothing saved without OK, the dialog's cancel), loading (the first line
// read as an enquiry and opened through the road, the load folder remembered, a blank line failing
// to parse) and the commands that reach them.
#include "framework/FrameworkFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Parameter.h"
#include "framework/views/KGUI_EnquiryFiles.h"
#include <QDir>

namespace {

// Parses the text and casts the result down, so text that yields anything but an OP_Description
// comes back null. Most callers use the result unchecked, so their texts have to parse and may
// name only fields that SetUp puts in the dictionary.
OP_DescriptionPtr enquiry(const QString& text)
{
    return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
}

// Counts the filter items whose second argument is an OP_Parameter. Arguments are numbered from 1,
// so item(2) is the value beside the field, and the count check guards it. For "Town = Leeds,
// Region = North" the result is 0. The description must not be null.
int parametersIn(const OP_DescriptionPtr& d)
{
    int n = 0;
    for (const OP_ExpressionPtr& item : d->Fixed()->items())
        if (item->Arguments() && item->Arguments()->Count() >= 2 &&
            std::dynamic_pointer_cast<OP_Parameter>(item->Arguments()->item(2)))
            ++n;
    return n;
}

// Runs the real save and load code with its two outlets replaced by recording callbacks: the save
// options dialog and the opener. Googletest builds a new fixture for each test, so the counter and
// the recorded values start empty every time.
class EnquiryFilesTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        auto dictionary = QX_Fields::create();
        for (const char* name : {"Name", "Town", "Region", "Rep"}) {
            auto f = QX_Field::create();
            f->setName(QLatin1String(name));
            f->setCaption(QLatin1String(name));
            // Only "Rep" meets both letter tests and gets type 4. "Region" shares the 'e' but has
            // 'g' next, so it gets 10 like the others.
            f->setDataType(std::int16_t(name[1] == 'e' && name[2] == 'p' ? 4 : 10));
            dictionary->Add(f, QLatin1String(name));
        }
        QX_LibGlobals::setQX_Fields(dictionary);
        // mkpath creates the parent too, so both "queries" and "queries/old" exist. Opening a
        // QFile for writing creates no folders.
        QDir(dir.path()).mkpath(QStringLiteral("queries/old"));
        queryDir = dir.filePath(QStringLiteral("queries"));
        useIni({QStringLiteral("QueryDir=") + queryDir});
        // The callback reads the choice member when it is called, so a test sets its answer before
        // SaveQuery.
        files->setSaveOptionsDialog([this](const QVector<KGUI_SaveWhatChoice::Param>& params) {
            offered = params;
            ++dialogs;
            return choice;
        });
        // Stands in for opening the enquiry, so a null "loaded" after a load means that nothing
        // was opened.
        files->setOpener([this](const OP_DescriptionPtr& d, const QString& title) {
            loaded = d;
            loadedTitle = title;
        });
    }
    // An unreadable file gives a marker text, which keeps it distinct from an empty file in a
    // failed comparison.
    QString readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // A failed ASSERT leaves only this helper, not the calling test. The file is opened without
    // text mode, so the "\r\n" in the data reaches the disk unchanged.
    void writeFile(const QString& path, const QByteArray& data) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Gives 0 when nothing was raised. Exceptions other than RuntimeError pass through and fail
    // the test.
    int raisedNumber(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }

    std::shared_ptr<KGUI_EnquiryFiles> files = KGUI_EnquiryFiles::create();
    QString queryDir;
    KGUI_SaveWhatChoice choice;
    QVector<KGUI_SaveWhatChoice::Param> offered;
    int dialogs = 0;
    OP_DescriptionPtr loaded;
    QString loadedTitle;
};

TEST_F(EnquiryFilesTest, AnEnquiryWithoutFilterItemsIsSavedAtOnce)
{
    const QString path = dir.filePath(QStringLiteral("queries/names.enq"));
    host.fileDialog->answers.enqueue({path});
    const auto d = enquiry(QStringLiteral("get (Name, Town) by (Region)"));
    files->SaveQuery(d);
    EXPECT_EQ(dialogs, 0);
    // The file holds the description's own normalised text and one line end, not the text as it
    // was typed.
    EXPECT_EQ(readFile(path), d->toString() + QStringLiteral("\r\n"));
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    const rt::FileDialogRequest& r = host.fileDialog->requests.first();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, QStringLiteral("Specify File Name for this enquiry"));
    EXPECT_EQ(r.filter, QStringLiteral("Enquiry Files (*.enq)|*.enq"));
    EXPECT_EQ(r.fileName, QStringLiteral("*.enq"));
    EXPECT_EQ(r.initialDir, queryDir);
    EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("Enquiry saved")});
}

TEST_F(EnquiryFilesTest, CheckedFilterFieldsBecomeParametersAskedForAtLoad)
{
    const QString path = dir.filePath(QStringLiteral("queries/towns.enq"));
    host.fileDialog->answers.enqueue({path});
    choice.OKPressed = true;
    choice.Save_WithParams = true;
    // Of the three filter fields Town and Rep are checked and Region is not, so two parameters are
    // expected below, "North" stays and "Leeds" disappears.
    choice.Params = {{"Town", "Town", true}, {"Region", "Region", false}, {"Rep", "Rep", true}};
    files->SaveQuery(enquiry(QStringLiteral("get (Name) @(Town = Leeds, Region = North, Rep = 7) Sort by (Name ASC)")));
    ASSERT_EQ(dialogs, 1);
    QStringList tags;
    for (const auto& p : offered)
        tags << p.Tag;
    EXPECT_EQ(tags, QStringList({"Town", "Region", "Rep"}));

    const QString saved = readFile(path);
    ASSERT_TRUE(saved.endsWith(QLatin1String("\r\n")));
    // Trimming removes the trailing line end before the text is parsed again.
    const auto written = enquiry(saved.trimmed());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(parametersIn(written), 2);
    EXPECT_TRUE(saved.contains(QStringLiteral("North")));
    EXPECT_FALSE(saved.contains(QStringLiteral("Leeds")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Sort by")));

    // With a path given no file dialog is needed; the only queued answer was used by the save.
    files->SelectAndLoadQuery2(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->toString(), written->toString());
    EXPECT_EQ(parametersIn(loaded), 2);
    EXPECT_EQ(loadedTitle, QStringLiteral("towns"));

    // Keeping every value: the enquiry as it was, normalised.
    choice.Save_WithParams = false;
    // Params still has Town and Rep checked, so this save shows that the cleared flag alone keeps
    // the values. It overwrites the same file, where "Leeds" was missing before.
    host.fileDialog->answers.enqueue({path});
    files->SaveQuery(enquiry(QStringLiteral("get (Name) @(Town = Leeds, Region = North)")));
    EXPECT_EQ(parametersIn(enquiry(readFile(path).trimmed())), 0);
    EXPECT_TRUE(readFile(path).contains(QStringLiteral("Leeds")));
}

TEST_F(EnquiryFilesTest, NothingIsSavedWithoutOkAndTheDialogsCancelIsSilent)
{
    const QString path = dir.filePath(QStringLiteral("queries/none.enq"));
    host.fileDialog->answers.enqueue({path});
    choice.OKPressed = false;
    files->SaveQuery(enquiry(QStringLiteral("get (Name) @(Town = Leeds)")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());

    // An empty answer list plays the cancelled file dialog. Both saving and loading report it as a
    // raised error number, without a message.
    host.fileDialog->answers.enqueue(QStringList());
    EXPECT_EQ(raisedNumber([&] { files->SaveQuery(enquiry(QStringLiteral("get (Name)"))); }), rt::errDialogCancel);
    host.fileDialog->answers.enqueue(QStringList());
    EXPECT_EQ(raisedNumber([&] { files->SelectAndLoadQuery2(QString()); }), rt::errDialogCancel);
}

TEST_F(EnquiryFilesTest, LoadingRemembersTheFolderSavingAlwaysStartsInQueryDir)
{
    const QString old = dir.filePath(QStringLiteral("queries/old/a.enq"));
    writeFile(old, "get (Name, Town)\r\nignored second line\r\n");
    host.fileDialog->answers.enqueue({old});
    host.fileDialog->answers.enqueue({old});
    files->SelectAndLoadQuery2(QString());
    // A path of blanks counts as no path: the dialog is asked a second time and now starts in the
    // folder of the first load.
    files->SelectAndLoadQuery2(QStringLiteral("  "));
    ASSERT_EQ(host.fileDialog->requests.size(), 2);
    EXPECT_EQ(host.fileDialog->requests[0].initialDir, queryDir);
    EXPECT_EQ(host.fileDialog->requests[0].title, QStringLiteral("Select enquiry file to read"));
    EXPECT_FALSE(host.fileDialog->requests[0].save);
    EXPECT_EQ(host.fileDialog->requests[1].initialDir, dir.filePath(QStringLiteral("queries/old")));
    EXPECT_EQ(loaded->toString(), enquiry(QStringLiteral("get (Name, Town)"))->toString());
    EXPECT_EQ(loadedTitle, QStringLiteral("a"));

    host.fileDialog->answers.enqueue({dir.filePath(QStringLiteral("queries/b.enq"))});
    files->SaveQuery(enquiry(QStringLiteral("get (Name)")));
    // The last load came from "queries/old", yet saving starts in the configured folder again.
    EXPECT_EQ(host.fileDialog->requests.last().initialDir, queryDir);
}

TEST_F(EnquiryFilesTest, ABlankFirstLineFailsToParseAndNothingOpens)
{
    const QString blank = dir.filePath(QStringLiteral("queries/blank.enq"));
    writeFile(blank, "\r\nget (Name)\r\n");
    const int number = raisedNumber([&] { files->SelectAndLoadQuery2(blank); });
    // Any error number will do here. The valid second line must not be used in place of the blank
    // first one.
    EXPECT_NE(number, 0);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(raisedNumber([&] { files->SelectAndLoadQuery2(dir.filePath(QStringLiteral("queries/missing.enq"))); }), 0);
}

TEST_F(EnquiryFilesTest, TheLoadCommandOpensTheEnquiryInTheEditorThroughTheRoad)
{
    auto road = std::make_shared<FakeEnquiryRoad>();
    KGUI_IEnquiryRoad::Install(road);
    // The fixture's own object has a recording opener that would bypass the road, so a fresh one
    // is installed for the command to reach.
    auto plain = KGUI_EnquiryFiles::create();  // its own road: the enquiry editor asks for the parameters
    KGUI_IEnquiryFiles::Install(plain);
    const QString path = dir.filePath(QStringLiteral("queries/c.enq"));
    writeFile(path, "get (Name) @(Town = ?)\r\n");
    EXPECT_TRUE(modCommands::Xref_Command(QStringLiteral("cmdLoad"), path));
    ASSERT_EQ(Journal().size(), 1);
    // The spaces around "=" are gone because the journal holds the normalised text. The comparison
    // stops after "?", leaving open what follows the parameter.
    EXPECT_TRUE(Journal().first().startsWith(QStringLiteral("EditQuery get (Name) @(Town=?"))) << Journal().first().toStdString();
    EXPECT_TRUE(Journal().first().endsWith(QStringLiteral("[c] plain")));
}

}  // namespace
