// The input-files control on real temporary folders (patterns, backups, marking a file spec, the value
// only after a click, F5, "%AppPath%", a missing folder, drives) and the output-file control's name.
#include "clauses/ClausesSupport.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "framework/clauses/Edit_OutFilePresenter.h"
#include "framework/core/FrameworkState.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

// Creates an empty file, or empties one that exists; the QFile closes it when it goes out of
// scope. A failed ASSERT leaves only this helper, so the calling test would run on with the
// failure recorded.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Builds the value a file control might be handed. The paths go in as written and the helper does
// not look for them on disk, which lets a test name a file in a folder that does not exist.
OP_FileSpecPtr specOf(const QStringList& paths)
{
    auto files = OP_Expressions::create();
    for (const QString& p : paths)
        files->Add(OP_Lib::OP_FormConstant(rt::Variant(p), 10));
    auto spec = OP_FileSpec::create();
    spec->Initialise(files);
    return spec;
}

// A null value, a value without arguments and one without constants all give an empty list. Where
// the difference matters, a test has to check DataSelected() itself.
QStringList specPaths(const OP_ExpressionPtr& value)
{
    QStringList out;
    if (value && value->Arguments())
        for (const OP_ExpressionPtr& item : *value->Arguments())
            if (auto c = std::dynamic_pointer_cast<OP_Constant>(item))
                out << c->Value().toString();
    return out;
}

class InfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // Each name has its part in the pattern checks: a.TXT matches "*.txt" in spite of its
        // case, old.bak gets in only as a backup, and notes.doc matches nothing and has to stay
        // out of the list.
        for (const char* name : {"b.txt", "a.TXT", "old.bak", "notes.doc", "list.csv"})
            touch(root + "/" + name);
        QDir(root).mkdir("sub");
        touch(root + "/sub/inner.txt");
        // AppPath is shared by the whole program, so the old value is kept for TearDown. Pointing
        // it at "sub" and not at root lets a test tell the fallback folder from the one it asked
        // for.
        savedAppPath = FrameworkState::instance().AppPath;
        FrameworkState::instance().AppPath = root + "/sub";
        files->Notification()->DataChanged.connect([this] { ++changes; });
    }
    void TearDown() override { FrameworkState::instance().AppPath = savedAppPath; }
    // The directory is passed on unread, so a test can hand in "%AppPath%", an empty text or a
    // folder that does not exist.
    OP_ParameterPtr textFiles(const QString& directory)
    {
        return parameter({{"Directory", directory}, {"Pattern", "*.txt;*.csv"}, {"FileType", "Text files"}});
    }

    // The folder and everything in it are deleted when this member is destroyed, at the end of
    // each test.
    QTemporaryDir dir;
    QString root;
    QString savedAppPath;
    std::shared_ptr<Edit_InfilesPresenter> files = Edit_InfilesPresenter::create();
    int changes = 0;
};

TEST_F(InfilesTest, TheFolderListsTheFilesOfEveryPatternAndTheBackups)
{
    files->setDataDisplayed(textFiles(root));
    EXPECT_EQ(files->Folder(), root);
    EXPECT_EQ(files->Files(), QStringList({"a.TXT", "b.txt", "list.csv", "old.bak"}));
    EXPECT_EQ(files->FileType(), "Text files (*.txt;*.csv); Backup files (*.bak)");
    EXPECT_EQ(files->Pattern(), "*.bak;*.txt;*.csv");
    EXPECT_EQ(files->SubFolders(), QStringList({"sub"}));
    EXPECT_FALSE(files->DataDisplayed());

    auto noBackups = Edit_InfilesPresenter::create();
    // The flag is set before the folder is shown. Without backups both old.bak and the backup part
    // of the file type text disappear.
    rt::CallByName(noBackups, "ShowBak", rt::CallType::Let, {rt::Variant(false)});
    noBackups->setDataDisplayed(textFiles(root));
    EXPECT_EQ(noBackups->Files(), QStringList({"a.TXT", "b.txt", "list.csv"}));
    EXPECT_EQ(noBackups->FileType(), "Text files (*.txt;*.csv)");
}

TEST_F(InfilesTest, AFileSpecMarksItsFilesButTheValueComesOnlyWithAClick)
{
    files->setDataSelected(textFiles(root));
    // The list holds a.TXT, b.txt, list.csv and old.bak at indexes 0 to 3. "B.TXT" marks index 1
    // because case is ignored, while a.TXT stays unmarked because the spec names it in another
    // folder.
    files->setDataSelected(specOf({root + "/B.TXT", root + "/list.csv", "/elsewhere/a.TXT"}));
    EXPECT_FALSE(files->FileMarked(0));
    EXPECT_TRUE(files->FileMarked(1));
    EXPECT_TRUE(files->FileMarked(2));
    EXPECT_FALSE(files->DataSelected());
    EXPECT_EQ(changes, 0);

    // The click states the whole selection: b.txt, marked by the spec until now, is no longer part
    // of the value. File indexes count from 0, but the arguments of the value below count from 1.
    files->FileClicked({0, 2});
    EXPECT_EQ(specPaths(files->DataSelected()), QStringList({root + "/a.TXT", root + "/list.csv"}));
    EXPECT_EQ(files->FileNames(), "a.TXT, list.csv");
    EXPECT_EQ(changes, 1);
    const auto c = std::dynamic_pointer_cast<OP_Constant>(files->DataSelected()->Arguments()->item(1));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fld() ? c->fld()->dataType() : 0, 10);

    // Shown again, the control opens in the folder of its first file.
    files->FolderChosen("sub");
    EXPECT_EQ(files->Folder(), root + "/sub");
    // The value from the click still names files in root, and its folder wins over the Directory
    // given here.
    files->setDataDisplayed(textFiles(root + "/sub"));
    EXPECT_EQ(files->Folder(), root);
}

TEST_F(InfilesTest, TypedNamesAreUsedOrRefusedNamingTheBox)
{
    QDir(root).mkdir("with, comma");
    touch(root + "/with, comma/x, y.txt");
    // "%1" stands for the temporary root and is filled in when the case runs. The case with commas
    // in its folder and file name must be read as one path, not cut into several names. One bad
    // name refuses the whole entry: with "b.txt, missing.csv" not even b.txt becomes the value.
    const struct {
        const char* typed;
        QStringList paths;     // the value afterwards ("" for nothing)
        const char* refused;   // the name the refusal gives, "" when accepted
        const char* folder;    // the folder the list goes to, relative to root
        const char* shown;     // what the box shows afterwards
    } cases[] = {
        {"%1/sub/inner.txt", {"%1/sub/inner.txt"}, "", "/sub", "inner.txt"},
        {"b.txt, list.csv", {"%1/b.txt", "%1/list.csv"}, "", "", "b.txt, list.csv"},
        {"%1/notes.doc", {"%1/notes.doc"}, "", "", "%1/notes.doc"},  // another pattern: the full path
        {"%1/with, comma/x, y.txt", {"%1/with, comma/x, y.txt"}, "", "/with, comma", "x, y.txt"},
        {"b.txt, missing.csv", {}, "missing.csv", "", ""},
        {"%1/sub", {}, "%1/sub", "", ""},  // a folder is no file
        {"  ", {}, "", "", ""},              // a blank box: no files
    };
    for (const auto& c : cases) {
        // A new control for each case, so that a value or folder left by the case before cannot
        // hide a failure.
        auto box = Edit_InfilesPresenter::create();
        box->setDataDisplayed(textFiles(root));
        int changed = 0;
        box->Notification()->DataChanged.connect([&] { ++changed; });
        // arg() leaves a text without "%1" as it is, so plain names such as "b.txt, list.csv" pass
        // through unchanged.
        const QString typed = QString::fromUtf8(c.typed).arg(root);
        box->NamesTyped(typed);
        QString error;
        try {
            box->ReadTyped();
        } catch (const rt::RuntimeError& e) {
            error = QString::number(e.number()) + " " + e.description();
        }
        QStringList expected;
        for (const QString& p : c.paths)
            expected << p.arg(root);
        EXPECT_EQ(specPaths(box->DataSelected()), expected) << c.typed;
        if (*c.refused) {
            EXPECT_EQ(error, "19279 Files selected: " + QString::fromUtf8(c.refused).arg(root) + " is not a file that can be read") << c.typed;
            EXPECT_EQ(changed, 0) << c.typed;
            // The folder and shown columns are left blank for refused entries, so the checks that
            // use them are skipped.
            continue;
        }
        EXPECT_EQ(error, QString()) << c.typed;
        EXPECT_EQ(box->Folder(), root + QString::fromUtf8(c.folder)) << c.typed;
        EXPECT_EQ(box->FileNames(), QString::fromUtf8(c.shown).arg(root)) << c.typed;
        EXPECT_EQ(changed, typed.trimmed().isEmpty() ? 0 : 1) << c.typed;
    }
    // A refused name is read again when the box is next left; the text shown unchanged reads nothing.
    files->setDataDisplayed(textFiles(root));
    files->NamesTyped("nowhere.txt");
    EXPECT_THROW(files->ReadTyped(), rt::RuntimeError);
    // The refusal does not use up the typed text, so a second reading raises the same error again.
    EXPECT_THROW(files->ReadTyped(), rt::RuntimeError);
    files->NamesTyped("a.TXT");
    files->ReadTyped();
    EXPECT_EQ(specPaths(files->DataSelected()), QStringList({root + "/a.TXT"}));
    EXPECT_TRUE(files->FileMarked(0)) << "the file typed is marked in the list";
    files->NamesTyped("a.TXT");
    files->ReadTyped();
    // Only the first accepted "a.TXT" counts. The two refusals announced nothing, and typing the
    // name already shown reads nothing.
    EXPECT_EQ(changes, 1);
}

TEST_F(InfilesTest, F5ReadsTheFolderAgainKeepingTheMarks)
{
    files->setDataDisplayed(textFiles(root));
    files->FileClicked({1});
    // The new file sorts to the front and shifts the others by one. The marked b.txt goes from
    // index 1 to 2, so the mark has to follow the name and not the position.
    touch(root + "/0-new.txt");
    // Another key is not taken and does not read the folder: the list still has 4 names although
    // the fifth file is already on disk.
    EXPECT_FALSE(files->KeyDown(115));
    EXPECT_EQ(files->Files().size(), 4);
    EXPECT_TRUE(files->KeyDown(116));
    EXPECT_EQ(files->Files(), QStringList({"0-new.txt", "a.TXT", "b.txt", "list.csv", "old.bak"}));
    EXPECT_TRUE(files->FileMarked(2));
    EXPECT_FALSE(files->FileMarked(1));
}

TEST_F(InfilesTest, TheFolderComesFromAppPathOrFallsBackToTheProgramFolder)
{
    const struct {
        QString directory;
        QString folder;
    } cases[] = {
        {"%AppPath%", root + "/sub"},
        {"%AppPath%/..", root},
        {root + "/missing", root + "/sub"},
        {"", root + "/sub"},
        {root + "/b.txt", root + "/sub"},  // a file is no folder
    };
    for (const auto& c : cases) {
        // A new control each time, so that the folder seen is the fallback and not one kept from
        // the previous case. "%AppPath%/.." comes out as root itself, with the ".." resolved.
        auto fresh = Edit_InfilesPresenter::create();
        fresh->setDataDisplayed(textFiles(c.directory));
        EXPECT_EQ(fresh->Folder(), c.folder) << c.directory.toStdString();
    }
}

TEST_F(InfilesTest, ADriveThatCannotBeReadLeavesTheFolderAsItWas)
{
    files->setDataDisplayed(textFiles(root));
    // Which drive the temporary folder belongs to depends on the machine, so it is noted here and
    // compared afterwards.
    const QString drive = files->Drive();
    files->DriveChosen(root + "/no-such-volume");
    EXPECT_EQ(files->Folder(), root);
    EXPECT_EQ(files->Drive(), drive);
    EXPECT_TRUE(Edit_InfilesPresenter::Drives().contains("/"));
    EXPECT_TRUE(Edit_InfilesPresenter::Drives().contains(QDir::homePath()));
    files->DriveChosen("/");
    EXPECT_EQ(files->Folder(), "/");
    EXPECT_EQ(files->Drive(), "/");
}

TEST(OutFileTest, ANameWithoutExtensionGetsThePatternsExtension)
{
    auto out = Edit_OutFilePresenter::create();
    int changes = 0;
    out->Notification()->DataChanged.connect([&] { ++changes; });
    out->setDataDisplayed(parameter({{"FileType", "Export files"}, {"Pattern", "*.csv"}}));
    EXPECT_EQ(out->LabelText(), "Export files");
    // Only the last part of the path counts when looking for an extension: the dot in
    // "/tmp/a.b/report" belongs to a folder, so ".csv" is added. An extension that is already
    // there is kept, whether it fits the pattern or differs in case.
    const struct {
        const char* typed;
        const char* back;
    } cases[] = {{"report", "report.csv"}, {"report.txt", "report.txt"}, {"/tmp/a.b/report", "/tmp/a.b/report.csv"},
                 {"data.CSV", "data.CSV"}};
    for (const auto& c : cases) {
        out->setFileName(QString::fromLatin1(c.typed));
        EXPECT_EQ(specPaths(out->DataSelected()), QStringList({QString::fromLatin1(c.back)})) << c.typed;
    }
    // A name of blanks still gives a spec with one constant, and that constant is empty; the value
    // as a whole is not null.
    out->setFileName("   ");
    const auto blank = std::dynamic_pointer_cast<OP_Constant>(out->DataSelected()->Arguments()->item(1));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->Value().isEmpty());
    // A file spec written as the value does not fill the box.
    out->setFileName("kept");
    out->setDataSelected(specOf({"/tmp/other.csv"}));
    EXPECT_EQ(out->FileName(), "kept");
    out->NameLeft();
    // One change in all: setting the name in the loop and writing the spec announced nothing, and
    // only leaving the box did.
    EXPECT_EQ(changes, 1);
}

}  // namespace
