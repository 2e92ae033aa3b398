// Journey through the text import onto a customer the database holds: Data Exchange > More > Import Text File
// with a file of twenty customers, one of them a stored customer by name and postcode, through the
// shipped field map "Customers"; then More > Load Data. The summary is the program's own message box; the
// stored customer keeps its creation date, creator and salesperson, which the file does not hold. Names
// and a city too long for their fields are named in the summary, and the customers are not merged.
#include "journeys/StepsFixture.h"

#include "contacts/records/ImpExp.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/HostServices.h"
#include "support/ParamWindowSteps.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace {

using journeys::StepsFixture;

class ImportExistingJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The import library's record sources, created by identifier as the program creates them.
        registerLibrary("libZant_Import.so");
    }
    // Data Exchange > More > Import Text File on a file of these lines (fileName in the test folder):
    // the file chosen, Next to the options, the shipped map "Customers" typed in; the parameter window
    // on its options, or nullptr.
    frmSpecifyParams* openTextSetUp(const QByteArray& lines, const QString& fileName = QStringLiteral("walk.csv"))
    {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size())
            return nullptr;
        file.close();
        QPushButton* setUp = moreButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("SwbMapFromText"));
        if (!setUp)
            return nullptr;
        const auto promptsBefore = windows<frmSpecifyParams>();
        click(setUp);
        settle(300);
        frmSpecifyParams* prompt = opened(promptsBefore);
        if (!prompt)
            return nullptr;
        Edit_Infiles* files = nullptr;
        for (QWidget* w : prompt->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<Edit_Infiles*>(w))
                files = f;
        if (!files || !testsupport::ChooseInfile(files, dir.path(), fileName, [] { settle(); }))
            return nullptr;
        click(prompt->cmdOK);  // Next: the options
        settle(200);
        QLineEdit* map = optionBox(prompt, QStringLiteral("Map"));
        if (!map)
            return nullptr;
        journeys::typeInto(map, QStringLiteral("Customers"), true);
        return prompt;
    }
    // The box of the set-up's option whose row is labelled so, or nullptr.
    static QLineEdit* optionBox(frmSpecifyParams* prompt, const QString& label)
    {
        Edit_FixedClause* options = filterIn(prompt);
        const int row = options ? testsupport::RowLabelled(options, label) : 0;
        return row ? options->Txt(row) : nullptr;
    }
    // Every column of a customer as stored.
    static QMap<QString, QString> customer(int key)
    {
        return rowOf(QStringLiteral("SELECT * FROM Customer WHERE Customer=?"), dao::Params{rt::Variant(key)});
    }
    // Writes the file into the test's folder, then Data Exchange > More > Import Text File: the file
    // chosen in its folder, then the shipped map "Customers" and the comma.
    void setUpImport(const QString& name, const QByteArray& bytes)
    {
        frmSpecifyParams* prompt = openTextSetUp(bytes, name);
        ASSERT_TRUE(prompt) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        QLineEdit* delimiter = optionBox(prompt, QStringLiteral("Delimiter"));
        ASSERT_TRUE(delimiter);
        journeys::typeInto(delimiter, QStringLiteral("2"), true);  // the key of the row "Comma"
        click(prompt->cmdOK);
        settle(300);
        ASSERT_EQ(Clientbook::ImpExp::RememberedSourceClass(), "Zant_Import.RS_Files") << host.messageBox->prompts.join(" | ").toStdString();
    }
    // Data Exchange > More > Load Data: the program's own message boxes it shows, each answered with
    // OK, the first one saved as a picture of that name.
    QStringList loadData(const QString& picture)
    {
        useRealService(RealService::MessageBox);
        QStringList boxes;
        QTimer answering;
        answerRealBoxes(answering, boxes, picture);
        QPushButton* load = moreButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("SwbLoadFromLastSource"));
        if (!load)
            return {QStringLiteral("<no Load Data button>")};
        click(load);
        settle(500);
        (void)QTest::qWaitFor([&boxes] { return !boxes.isEmpty(); }, 5000);
        answering.stop();
        return boxes;
    }
};

// Customer 8 of the demonstration database in a file of twenty customers: "Processed 20 records,
// encountered no errors"; customer 8 takes the file's phone and keeps every column the file does not
// hold; the nineteen others are added as new customers, created today by the user.
TEST_F(ImportExistingJourney, ATextImportKeepsWhatTheFileDoesNotHoldOfAStoredCustomer)
{
    startOnDemo();
    const QMap<QString, QString> before = customer(8);
    ASSERT_FALSE(before.isEmpty());
    const double today = std::floor(rt::HostServices::clock().now().serial);
    ASSERT_LT(std::floor(scalar("SELECT CRDate FROM Customer WHERE Customer=8").toDate().serial), today);
    const QString name = before.value("Customer_Name"), postcode = before.value("CPostCode");
    ASSERT_FALSE(postcode.isEmpty() || postcode == "<null>");
    const long customers = scalar("SELECT COUNT(*) FROM Customer").toLong();
    const long lastKey = scalar("SELECT MAX(Customer) FROM Customer").toLong();

    // The file: the stored customer with another phone, and nineteen new ones.
    const QString quote = QStringLiteral("\"");
    QByteArray bytes = "Name,Postcode,Phone\r\n";
    bytes += (quote + name + quote + "," + postcode + ",0100 800 8008\r\n").toUtf8();
    for (int i = 1; i <= 19; ++i)
        bytes += QStringLiteral("Walk Customer %1,WK%1 1AA,0100 000 %2\r\n").arg(i).arg(1000 + i).toUtf8();
    setUpImport(QStringLiteral("walk.csv"), bytes);
    if (HasFatalFailure())
        return;
    picture(QStringLiteral("import-existing-mapping"));

    // Load Data, its summary in the program's own message box, answered with OK.
    const QStringList boxes = loadData(QStringLiteral("import-existing-summary"));
    picture(QStringLiteral("import-existing-after"));
    ASSERT_EQ(boxes, QStringList{QStringLiteral("Processed 20 records, encountered no errors")});

    // The database: customer 8 took the phone and kept the rest; nineteen customers were added.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer").toLong(), customers + 19);
    const QMap<QString, QString> after = customer(8);
    EXPECT_EQ(after.value("Phone"), "0100 800 8008");
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!QStringList{"Phone", "User_Modified", "When_Modified"}.contains(it.key(), Qt::CaseInsensitive)) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " is not in the file";
        }
    const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString());
    const QString signedIn = user ? user->defaultValue().toString() : QString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer > ? AND CreatedBy = ? AND Salesperson = ?",
                     {rt::Variant(double(lastKey)), rt::Variant(signedIn), rt::Variant(signedIn)})
                  .toLong(),
              19)
        << "new customers start with the user as creator and salesperson";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer > ? AND CRDate IS NOT NULL", {rt::Variant(double(lastKey))}).toLong(), 19);
    EXPECT_DOUBLE_EQ(std::floor(scalar("SELECT MIN(CRDate) FROM Customer WHERE Customer > ?", {rt::Variant(double(lastKey))}).toDate().serial), today);
}

// Three different names and a city too long for their fields (Name holds 100 characters, City 50) among
// short rows: the summary names each record and column that did not fit; the three long names are not
// loaded, so that they are not merged into one customer "unknown"; the short rows load, the one with the
// long city without it.
TEST_F(ImportExistingJourney, ValuesTooLongForTheirFieldsAreNamedAndNoCustomersMerged)
{
    startOnDemo();
    const long customers = scalar("SELECT COUNT(*) FROM Customer").toLong();
    const long unknown = scalar("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'unknown'").toLong();
    const QByteArray longName(101, 'N');
    QByteArray bytes = "Name,Postcode,City\r\n";
    bytes += "Walk Short One,WS1 1AA,Leeds\r\n";
    bytes += longName + " Alpha,WL1 1AA,York\r\n" + longName + " Beta,WL2 2AA,Hull\r\n" + longName + " Gamma,WL3 3AA,Ripon\r\n";
    bytes += "Walk Short Two,WS2 2AA," + QByteArray(60, 'c') + "\r\n";
    setUpImport(QStringLiteral("long.csv"), bytes);
    if (HasFatalFailure())
        return;
    const QStringList boxes = loadData(QStringLiteral("import-too-long-summary"));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    const QStringList lines = boxes.first().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    ASSERT_EQ(lines.size(), 5) << boxes.first().toStdString();
    EXPECT_EQ(lines[0], "Processed 2 records, encountered 4 errors");
    for (int record = 2; record <= 4; ++record)
        EXPECT_TRUE(lines[record - 1].startsWith(QStringLiteral("Record %1: column 1 \"Name\" (Name): a text of ").arg(record)) &&
                    lines[record - 1].endsWith(QLatin1String("the record was not loaded, since the value identifies its record")))
            << lines[record - 1].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("Record 5: column 3 \"City\" (City): a text of 60 characters does not fit the 50")))
        << lines[4].toStdString();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer").toLong(), customers + 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'unknown'").toLong(), unknown) << "no customer merged under a made-up name";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE CPostCode IN ('WL1 1AA', 'WL2 2AA', 'WL3 3AA')").toLong(), 0);
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name = 'Walk Short One'").toString(), "Leeds");
    EXPECT_TRUE(scalar("SELECT City FROM Customer WHERE Customer_Name = 'Walk Short Two'").isNull());
}

// The text import's set-up takes the separator as the user types it: the character itself, as its
// list's name does; anything else is refused with the field's message, never a syntax error, and the
// value before stays.
TEST_F(ImportExistingJourney, TheDelimiterIsTakenAsTheCharacterTyped)
{
    startOnDemo();
    frmSpecifyParams* prompt = openTextSetUp("Name,Postcode\r\nWalk Customer,WK1 1AA\r\n");
    ASSERT_TRUE(prompt) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    QLineEdit* delimiter = optionBox(prompt, QStringLiteral("Delimiter"));
    ASSERT_TRUE(delimiter);

    const struct {
        const char* typed;
        const char* shown;  // what the field shows once left; the typed text stays when refused
        bool refused;
    } cases[] = {
        {",", "Comma", false},   {";", "Semicolon", false}, {"|", "Vertical bar", false},
        {"Tab", "Tab", false},   {"x", "x", true},          {"#", "#", true},
        {"Comma", "Comma", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host.messageBox->prompts.clear();
        journeys::typeInto(delimiter, QString::fromLatin1(c.typed), true);
        settle(100);
        const QString said = host.messageBox->prompts.join(" | ");
        EXPECT_FALSE(said.contains(QStringLiteral("Syntax error"), Qt::CaseInsensitive)) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("Unknown value for field Text Delimiter")), c.refused) << said.toStdString();
        EXPECT_EQ(delimiter->text(), QString::fromLatin1(c.shown));
        if (c.refused) {
            EXPECT_TRUE(delimiter->hasFocus()) << "the focus stays in the refused field";
            // The value before stays: the title still sums it up.
            EXPECT_TRUE(prompt->Title->text().contains(QStringLiteral("Tab"))) << prompt->Title->text().toStdString();
        }
    }
    journeys::typeInto(delimiter, QStringLiteral(","), true);
    host.messageBox->prompts.clear();
    click(prompt->cmdOK);
    settle(300);
    EXPECT_EQ(Clientbook::ImpExp::RememberedSourceClass(), "Zant_Import.RS_Files") << host.messageBox->prompts.join(" | ").toStdString();
}

}  // namespace
