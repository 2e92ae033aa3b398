// Journeys through the Data Exchange department: the shipped workbook loaded twice, the second time
// answering the duplicate question with the record the picker marks; and the mail store looked for
// where the settings say, its message naming the folder and the setting when it is not there.
#include "journeys/JourneyFixture.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/frmSelectRecord.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

namespace {

using journeys::JourneyFixture;

class ExchangeJourney : public JourneyFixture {
protected:
    // Types the text into the parameter window's first free box and runs it.
    void answerPrompt(const QString& text)
    {
        frmSpecifyParams* p = prompt();
        ASSERT_TRUE(p) << windowTitles().join(" | ").toStdString();
        QLineEdit* box = nullptr;
        for (QLineEdit* e : p->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !box)
                box = e;
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        settle();
        click(p->cmdOK);
        settle(300);
    }
    static long customers() { return scalar("SELECT COUNT(*) FROM Customer").toLong(); }
    // Data Exchange > More > "New customers from a contacts folder of the mail store".
    QPushButton* mailContactsButton() { return moreButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("SwbDxMailContacts")); }
};

// Data Exchange > Load customers from the shipped workbook, then again: the second time every row is
// a duplicate; the picker marks its single match, and "Use this record" (with "Treat remaining records
// similarly") uses it: nothing is added, no row is asked for again.
TEST_F(ExchangeJourney, ReloadingTheWorkbookUsesTheMarkedRecords)
{
    startOnDemo();
    const QString workbook = dir.filePath(QStringLiteral("customers.xlsx"));
    QFile::remove(workbook);
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Database/customers.xlsx")), workbook));
    QFile(workbook).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    const long before = customers();
    QPushButton* load = homeButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxLoadCustomers"));
    ASSERT_TRUE(load);
    host.fileDialog->answers.enqueue(QStringList{workbook});
    host.messageBox->answers.enqueue(rt::vbNo);  // no duplicate check the first time
    host.messageBox->prompts.clear();
    click(load);
    settle(300);
    const long added = customers() - before;
    ASSERT_GT(added, 0) << host.messageBox->prompts.join(" | ").toStdString();

    // The second load checks for duplicates: every row has its match.
    struct Shown {
        int pickers = 0;
        int rows = 0;
        int selected = -1;
        bool marked = false;
        bool stillOpen = false;
    } shown;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
        auto* picker = qobject_cast<Clientbook::frmSelectRecord*>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        ++shown.pickers;
        const auto grid = picker->GridWidget->grid();
        shown.rows = grid->Rows();
        shown.selected = grid->SelBookmarks().Count();
        const rt::Variant current = grid->Bookmark();
        shown.marked = !current.isNull() && !current.isEmpty() && grid->Row() == 0;
        picker->grab().save(QStringLiteral("/tmp/journey-reload-picker.png"));
        QTest::mouseClick(picker->TreatSame, Qt::LeftButton);
        QTest::mouseClick(picker->cmdLink, Qt::LeftButton);
        shown.stillOpen = picker->isVisible();
        // A picker left open by a refusal is closed, so that the journey ends.
        if (shown.stillOpen)
            QTest::mouseClick(picker->cmdCancel, Qt::LeftButton);
    });
    poll->start();
    host.fileDialog->answers.enqueue(QStringList{workbook});
    host.messageBox->answers.enqueue(rt::vbYes);  // check for duplicates
    host.messageBox->prompts.clear();
    click(homeButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxLoadCustomers")));
    settle(300);
    picture(QStringLiteral("reload-summary"));

    EXPECT_EQ(shown.pickers, 1) << "the first duplicate asks; the rest are treated the same";
    EXPECT_EQ(shown.rows, 2) << "the row's single match and the total";
    EXPECT_EQ(shown.selected, 0);
    EXPECT_TRUE(shown.marked) << "the match carries the row marker";
    EXPECT_FALSE(shown.stillOpen);
    const QString said = host.messageBox->prompts.join(QStringLiteral(" | "));
    EXPECT_FALSE(said.contains(QStringLiteral("Please select a record to use"))) << said.toStdString();
    EXPECT_EQ(customers() - before, added) << "nothing is added the second time";
    EXPECT_TRUE(said.contains(QStringLiteral("Only 0 records were added to the database, %1 records duplicated already existing ones.").arg(added)))
        << said.toStdString();
}

// Data Exchange > New customers from a contacts folder of the mail store, with the contacts kept
// outside ~/Mail: the refusal names the folder looked in, the setting MailStore and the file it goes
// in; set there, the same command reads the contacts.
TEST_F(ExchangeJourney, TheMailStoreMessageSaysWhereTheStoreIsLookedFor)
{
    const QByteArray home = qgetenv("HOME");
    const QString fakeHome = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(fakeHome));
    qputenv("HOME", QFile::encodeName(fakeHome));
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    const QString stores = dir.filePath(QStringLiteral("Documents/Mail"));
    ASSERT_TRUE(QDir().mkpath(stores + QStringLiteral("/Personal/Contacts")));
    QFile card(stores + QStringLiteral("/Personal/Contacts/people.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Wren Hollowell\r\nN:Hollowell;Wren;;;\r\nEMAIL:wren@hollowell.example\r\n"
               "ADR;TYPE=WORK:;;3 Mere Lane;Ambleside;;LA22 0AA;UK\r\nEND:VCARD\r\n");
    card.close();

    startOnDemo();
    QPushButton* contacts = mailContactsButton();
    ASSERT_TRUE(contacts) << windowTitles().join(" | ").toStdString();
    host.messageBox->prompts.clear();
    click(contacts);
    settle(200);
    answerPrompt(QStringLiteral("Contacts"));
    picture(QStringLiteral("mailstore-refused"));
    const QString said = host.messageBox->prompts.join(QStringLiteral(" | "));
    // The user's own settings file: a change made there is read before the program folder's defaults.
    const QString settings = Proc::UserDataFolder() + QLatin1Char('/') + Clientbook::LibraryState::instance().ApplicationName + QStringLiteral(".INI");
    EXPECT_TRUE(said.contains(QStringLiteral("Cannot connect to Microsoft Outlook"))) << said.toStdString();
    EXPECT_TRUE(said.contains(fakeHome + QStringLiteral("/Mail"))) << "the folder looked in: " << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("MailStore"))) << said.toStdString();
    EXPECT_TRUE(said.contains(settings)) << said.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE email = 'wren@hollowell.example'").toLong(), 0);
    // The help page of the imports says the same.
    QFile help(shipped(QStringLiteral("help/Clientbook/15.html")));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("MailStore")) && page.contains(QStringLiteral("[Clientbook]")));

    // The setting, written where the message says, finds the contacts.
    QFile ini(settings);
    QString text;
    if (ini.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(ini.readAll());
        ini.close();
    }
    const QString section = QLatin1Char('[') + Clientbook::LibraryState::instance().ApplicationName + QLatin1Char(']');
    const QString line = QStringLiteral("MailStore=") + stores + QStringLiteral("\r\n");
    const int at = text.indexOf(section, 0, Qt::CaseInsensitive);
    if (at < 0)
        text += QStringLiteral("\r\n") + section + QStringLiteral("\r\n") + line;
    else
        text.insert(text.indexOf(QLatin1Char('\n'), at) + 1, line);
    // The data folder that a first start makes (this start's database is the test's own copy).
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path())) << settings.toStdString();
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) << settings.toStdString();
    ini.write(text.toUtf8());
    ini.close();
    host.messageBox->prompts.clear();
    contacts = mailContactsButton();
    ASSERT_TRUE(contacts);
    click(contacts);
    settle(200);
    answerPrompt(QStringLiteral("Contacts"));
    picture(QStringLiteral("mailstore-read"));
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("Successfully processed Outlook folders")))
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE email = 'wren@hollowell.example'").toString(), QStringLiteral("Ambleside"));
}

}  // namespace
