// The desktop's own file dialogs, as a user answers them: Tools > Back up Database with a name typed
// without an extension writes the copy with the filter's extension, and Set-up > Open another database
// file, whose dialog lists only database files, lists that copy. Pictures of both dialogs go to
// /tmp/journey-backup-*.png.
#include "journeys/StepsFixture.h"

#include "platform/dao/DBEngine.h"
#include "support/DaoRows.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QListView>

namespace {

using journeys::StepsFixture;

class SaveDialogJourney : public StepsFixture {
protected:
    // The real file dialog shown now, once per dialog.
    static QFileDialog* newDialog()
    {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->property("answered").toBool())
            return nullptr;
        return d;
    }
    // The names the dialog's list of files shows in its current folder.
    static QStringList listed(QFileDialog* d)
    {
        QStringList out;
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        if (!view || !view->model())
            return out;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            out << view->model()->index(r, 0, root).data().toString();
        return out;
    }
};

TEST_F(SaveDialogJourney, ABackupNamedWithoutExtensionIsWrittenWithTheFiltersAndListedByOpen)
{
    startOnDemo();
    useRealService(RealService::FileDialog);
    const QString folder = dir.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // Tools > Back up Database: "bk1" typed into the name box, then Enter.
    QString saveTitle;
    QStringList saveFilters;
    QTimer saving;
    saving.setInterval(20);
    QObject::connect(&saving, &QTimer::timeout, [&] {
        QFileDialog* d = newDialog();
        if (!d)
            return;
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        d->setProperty("answered", true);
        saveTitle = d->windowTitle();
        saveFilters = d->nameFilters();
        // The test's own folder, as a user would go to it.
        d->setDirectory(folder);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("bk1"));
        QApplication::processEvents();
        d->grab().save(QStringLiteral("/tmp/journey-backup-save.png"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    saving.start();
    host.messageBox->prompts.clear();
    choose(QStringLiteral("Back up Database"));
    saving.stop();
    EXPECT_EQ(saveTitle, QStringLiteral("Where would you like to backup your database?"));
    EXPECT_EQ(saveFilters, QStringList{QStringLiteral("Database files (*.mdb)")});
    const QString written = QDir(folder).filePath(QStringLiteral("bk1.mdb"));
    EXPECT_TRUE(QFile::exists(written)) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("bk1"))));
    EXPECT_TRUE(host.messageBox->prompts.join(QLatin1Char(' ')).contains(QStringLiteral("bk1.mdb")))
        << host.messageBox->prompts.join(" | ").toStdString();
    {
        auto copy = dao::DBEngine::instance().OpenDatabase(written, rt::Variant(false), true);
        EXPECT_EQ(DaoRows(copy, QStringLiteral("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'")),
                  QStringLiteral("No"));
        copy->Close();
    }

    // Set-up > Open another database file: the backup's folder opened in its dialog lists the copy;
    // the dialog is then cancelled, which ends the command quietly.
    QStringList seen;
    int waits = 0;
    QTimer opening;
    opening.setInterval(50);
    QObject::connect(&opening, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        if (!d->property("moved").toBool()) {
            d->setProperty("moved", true);
            d->setDirectory(folder);
            return;
        }
        // The folder's files are read in the background: wait for the copy, at most five seconds.
        seen = listed(d);
        if (!seen.contains(QStringLiteral("bk1.mdb")) && ++waits < 100)
            return;
        d->grab().save(QStringLiteral("/tmp/journey-backup-open.png"));
        opening.stop();
        d->reject();
    });
    opening.start();
    clickHome(QStringLiteral("Set-up"), QStringLiteral("SwbAttachToDB"));
    opening.stop();
    EXPECT_TRUE(seen.contains(QStringLiteral("bk1.mdb"))) << seen.join(" | ").toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("bk1")));
}

}  // namespace
