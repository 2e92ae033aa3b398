// The row commands of the customer list on markings of every size, in the program users run, on a copy
// of the demonstration database with 100,000 customers more (made once for the program): Delete
// Selected, Export..., Customer Details and a mailing printed to a PDF file, each chosen on the row menu
// of a marked row, act on exactly the rows marked, 999 of them or 100,000, as the database file, the
// file written and the window opened say afterwards, and none ends in an error.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"
#include "support/MarkedCustomers.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace {

using journeys::StepsFixture;

constexpr int kMore = 100000;
constexpr qint64 kFirstKey = 100001;

// The added customers the file lacks (all of them at first).
bool addMarkable(const QString& path) { return testsupport::AddMarkableCustomers(path, kFirstKey, kMore); }

// The demonstration database with the customers added, made once for the program.
QString bigDemo(const QString& shippedDemo)
{
    static QTemporaryDir dir;
    static const QString path = [&] {
        const QString file = dir.filePath(QStringLiteral("big.mdb"));
        if (!QFile::copy(shippedDemo, file))
            return QString();
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return addMarkable(file) ? file : QString();
    }();
    return path;
}

class MarkedRowsJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerLibrary("libCBKMailMerge.so");
        office::DocRenderer::install(std::make_shared<testsupport::PrintoutKeeper>());
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        StepsFixture::TearDown();
    }
    // The keys of the list's rows, in the list's order.
    static QVector<qint64> keysOf(frmResults* list)
    {
        QVector<qint64> keys;
        for (const QString& key : testsupport::ListColumn(list, QStringLiteral("Customer")))
            keys << key.toLongLong();
        return keys;
    }
    static QVector<qint64> sorted(QVector<qint64> keys)
    {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The keys a statement reads from the database file, by a connection of its own.
    QVector<qint64> keysInFile(const QString& sql) const
    {
        QVector<qint64> keys;
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            keys << qint64(rs->value(0).toLong());
        rs->Close();
        db->Close();
        return keys;
    }

    QString path;
};

TEST_F(MarkedRowsJourney, EveryRowCommandActsOnExactlyTheRowsMarked)
{
    const QString big = bigDemo(shipped(QStringLiteral("Database/VurAvazeDevu.mdb")));
    ASSERT_FALSE(big.isEmpty()) << "the database with the customers added";
    // The letter of the mailing has a line per customer; its row's settings are fixed, so that the row
    // runs without a prompt, as a user may set a row up.
    const QString letter = dir.filePath(QStringLiteral("letter.docx"));
    testsupport::WriteDearLetter(letter);
    path = startOnCopy(big, {QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Customer Details (Customer_Name)) @(), (Customer=?), "
                                            "(Com_Type=\"Mail-Out\", MsgDocument=\"%1\", Subject=\"Marked rows\")' "
                                            "WHERE MenuItem = 'MnuCustMailing'")
                                 .arg(letter)});
    const QString exportFile = dir.filePath(QStringLiteral("export.txt"));
    const QString pdfFile = dir.filePath(QStringLiteral("letters.pdf"));
    // The communications the mailing recorded go before the next command: they would hold the
    // customers a deletion takes.
    const auto dropMailingRecords = [&] {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        db->Execute(QStringLiteral("DELETE FROM Communication WHERE Subject = 'Marked rows'"));
        db->Close();
    };
    const struct {
        const char* caption;  // of the row menu
        std::function<void()> before;
        std::function<QVector<qint64>()> actedOn;  // the keys the command acted on, sorted
    } commands[] = {
        {"Export...", [&] { host.fileDialog->answers.enqueue(QStringList{exportFile}); },
         [&] {
             // A line per customer after the captions, its name in the column "Name".
             QVector<qint64> keys;
             QFile f(exportFile);
             if (!f.open(QIODevice::ReadOnly))
                 return keys;
             const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
             const int name = int(lines.value(0).split(QLatin1Char('\t')).indexOf(QStringLiteral("Name")));
             for (int i = 1; i < lines.size(); ++i)
                 keys << lines[i].split(QLatin1Char('\t')).value(name).mid(7).toLongLong() + kFirstKey - 1;
             f.close();
             f.remove();
             return sorted(keys);
         }},
        {"Customer Details", [] {},
         [&] {
             // The customers the window goes through; the window closes again.
             QVector<qint64> keys;
             const auto details = windows<frmDetails2>();
             if (details.size() != 1)
                 return keys;
             const auto rs = details.first()->ctlObject()->DataRs;
             for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                 keys << qint64(rs->Fields()->item(QStringLiteral("Customer"))->Value().toLong());
             if (auto h = KGUI_Interface::instance().HandleFor(details.first()))
                 rt::tryRun([&] { h->Unload(); });
             settle(100);
             return sorted(keys);
         }},
        {"Mailing...", [&] { host.fileDialog->answers.enqueue(QStringList{pdfFile}); },
         [&] {
             // The customers the letters were recorded for, as many letters in the printout.
             const QVector<qint64> keys =
                 keysInFile(QStringLiteral("SELECT Customer FROM Communication WHERE Subject = 'Marked rows' ORDER BY Customer"));
             const auto printed = office::DocxDocument::open(pdfFile);
             EXPECT_EQ(int(printed->text().count(QStringLiteral("Dear Marked "))), keys.size()) << "the letters printed";
             QFile::remove(pdfFile);
             return keys;
         }},
        {"Delete Selected", dropMailingRecords,
         [&] {
             // The added customers missing from the file.
             QVector<qint64> left = keysInFile(QStringLiteral("SELECT Customer FROM Customer WHERE Customer >= %1").arg(kFirstKey));
             QSet<qint64> kept(left.begin(), left.end());
             QVector<qint64> gone;
             for (qint64 k = kFirstKey; k < kFirstKey + kMore; ++k)
                 if (!kept.contains(k))
                     gone << k;
             return gone;
         }},
    };
    for (int n : {999, 1000, 1500, kMore}) {
        // The list as the file holds it, the customers the last deletion took back in it.
        closeWindows();
        ASSERT_TRUE(addMarkable(path));
        const auto before = windows<frmResults>();
        choose(QStringLiteral("Customers"));
        frmResults* list = opened(before);
        ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            sub->showMaximized();
        settle(100);
        const QVector<qint64> listed = keysOf(list);
        const int first = int(listed.indexOf(kFirstKey));
        ASSERT_GE(first, 0);
        const QVector<qint64> expected = sorted(listed.mid(first, n));
        for (const auto& c : commands) {
            SCOPED_TRACE(testing::Message() << c.caption << " on " << n << " rows");
            // n neighbouring rows of the added customers marked, the row menu opened on the first.
            SSDBGridWidget* grid = list->Grid();
            ASSERT_TRUE(grid);
            grid->control().SelBookmarks().RemoveAll();
            grid->control().SelBookmarks().addRowsQuietly(first, first + n - 1);
            if (n == kMore && QLatin1String(c.caption) == QLatin1String("Delete Selected"))
                picture(QStringLiteral("marked-rows-100000"));

            host.messageBox->prompts.clear();
            c.before();
            const auto detailsBefore = windows<frmDetails2>();
            popupChoice = QString::fromLatin1(c.caption);
            grid->scrollTo(grid->model()->index(first, 1));
            QApplication::processEvents();
            const QPoint at = grid->visualRect(grid->model()->index(first, 1)).center();
            QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
            QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
            settle(300);
            if (QLatin1String(c.caption) == QLatin1String("Customer Details"))
                ASSERT_EQ(windows<frmDetails2>().size(), detailsBefore.size() + 1) << windowTitles().join(" | ").toStdString();

            const QString boxes = host.messageBox->prompts.join(QStringLiteral(" | "));
            EXPECT_FALSE(boxes.contains(QStringLiteral("SYSTEM ERROR"))) << boxes.left(1000).toStdString();
            const QVector<qint64> acted = c.actedOn();
            EXPECT_EQ(acted.size(), n) << boxes.left(1000).toStdString();
            EXPECT_TRUE(acted == expected) << "acted on " << acted.value(0) << " .. " << acted.value(acted.size() - 1) << ", marked "
                                           << expected.value(0) << " .. " << expected.value(expected.size() - 1);
        }
    }
    dropMailingRecords();
}

}  // namespace
