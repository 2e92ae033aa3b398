// Where the desktop's file dialog opens: the folder the task asks for when it exists, else the user's
// documents folder (or home), never the root of the file system; the file name goes into that folder.
#include "platform/runtime/HostServices.h"
#include "platform/widgets/QtHostServices.h"
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(QtFileDialogStart, TheTasksFolderElseTheDocumentsFolderNeverTheRoot)
{
    QTemporaryDir dir;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists())
        documents = QDir::homePath();
    struct Case {
        QString folder;
        QString name;
        QString start;
    } cases[] = {
        {dir.path(), QStringLiteral("*.mdb"), dir.filePath(QStringLiteral("*.mdb"))},
        {dir.path(), QString(), dir.path()},
        {QString(), QStringLiteral("*.mdb"), QDir(documents).filePath(QStringLiteral("*.mdb"))},
        {QString(), QString(), documents},
        {dir.filePath(QStringLiteral("gone")), QStringLiteral("a.xlsx"), QDir(documents).filePath(QStringLiteral("a.xlsx"))},
    };
    for (const Case& c : cases) {
        rt::FileDialogRequest request;
        request.initialDir = c.folder;
        request.fileName = c.name;
        const QString start = QtHostServices::StartPath(request);
        EXPECT_EQ(start, c.start) << c.folder.toStdString() << " " << c.name.toStdString();
        EXPECT_FALSE(start == QLatin1String("/") || start.startsWith(QLatin1String("/*")) || start.startsWith(QLatin1String("/a.")));
    }
}

// The dialog's filters name each pattern once, whether or not the old filter's name already showed it.
TEST(QtFileDialogFilters, EachFilterShowsItsPatternsOnce)
{
    const struct {
        const char* old;
        const char* qt;
    } cases[] = {
        {"All files (*.*)|*.*", "All files (*.*)"},
        {"Files (*.csv;*.txt)|*.csv;*.txt", "Files (*.csv *.txt)"},
        {"Delimited text files|*.csv;*.txt;*.tab", "Delimited text files (*.csv *.txt *.tab)"},
        {"Database (*.mdb)|*.mdb|All files (*.*)|*.*", "Database (*.mdb);;All files (*.*)"},
        {"Old (*.xls)|*.xlsx", "Old (*.xls) (*.xlsx)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtHostServices::NameFilters(QLatin1String(c.old)), QLatin1String(c.qt)) << c.old;
}

// The extension a save dialog gives a name typed without one: the first pattern of the chosen filter,
// when that pattern names one plain extension.
TEST(QtFileDialogFilters, ANameTypedWithoutExtensionTakesTheFiltersFirst)
{
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"Database files (*.mdb)", "mdb"},
        {"Files (*.csv *.txt)", "csv"},
        {"Archives (*.tar.gz)", "tar.gz"},
        {"All files (*.*)", ""},
        {"Anything (*)", ""},
        {"Old workbooks (*.xls?)", ""},
        {"Named (report.txt)", ""},
        {"No patterns", ""},
        {"Old (*.xls) (*.xlsx)", "xlsx"},  // the brackets that end the name hold the patterns
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtHostServices::FilterSuffix(QLatin1String(c.filter)), QLatin1String(c.suffix)) << c.filter;
    // Every filter the program's save dialogs offer, as the dialog shows them, names its extension.
    for (const char* old : {"Database files (*.mdb)|*.mdb", "Presentations (*.pptx)|*.pptx", "PDF files (*.pdf)|*.pdf",
                            "Tab-delimited text files (*.txt)|*.txt", "Enquiry Files (*.enq)|*.enq",
                            "Microsoft Word files (*.docx)|*.docx"}) {
        const QString shown = QtHostServices::NameFilters(QLatin1String(old)).split(QStringLiteral(";;")).first();
        EXPECT_FALSE(QtHostServices::FilterSuffix(shown).isEmpty()) << old;
    }
}
