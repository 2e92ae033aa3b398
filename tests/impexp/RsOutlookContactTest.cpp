// The record source over a contacts folder of the mail store: the folder searched by name in the first
// store's tree only, every folder of that name read in turn (not those below one), distribution lists
// refused one by one, a contacts file too large to read refused where its cards would stand, the fixed
// headings, and the refusals of OpenSource.
#include "impexp/ImpExpFixture.h"

#include "common/Proc.h"
#include "contacts/records/RS_OutlookContact.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/office/VCardReader.h"

using Clientbook::RS_OutlookContact;

namespace {

QByteArray vcard3(const char* name, const char* city)
{
    return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + name + "\r\nN:" + name + ";;;;\r\nADR;TYPE=WORK:;;1 Road;" + city +
           ";;ZZ1 1ZZ;UK\r\nEND:VCARD\r\n";
}

class RsOutlookContactTest : public ImpExpFixture {
protected:
    void SetUp() override
    {
        ImpExpFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The first store: Clients three levels down and again as a Maildir++ folder; a distribution
        // list among the contacts of Contacts, and a folder of the same name below it.
        writeFile("Mail/Personal/Contacts/a.vcf",
                  vcard3("Ann", "Leeds") + "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nEND:VCARD\n" +
                      "BEGIN:VCARD\nVERSION:4.0\nFN:Bob\nEND:VCARD\n");
        writeFile("Mail/Personal/Contacts/Contacts/z.vcf", vcard3("Zed", "Below"));
        writeFile("Mail/Personal/Archive/2023/Clients/c.vcf",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Cat;Cora\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Cora Cat =\r\nS=C3=A9rl\r\n"
                  "TEL;WORK;VOICE:0113 496 0000\r\nADR;WORK:;;2 Lane;York;;YO1 1AA;UK\r\nEND:VCARD\r\n");
        writeFile("Mail/Personal/.Projects.Clients/d.vcf", vcard3("Dan", "Hull"));
        writeFile("Mail/Shared/Clients/e.vcf", vcard3("Eve", "Other Store"));
    }
    static OP_ExpressionsPtr options(const QString& folder)
    {
        auto o = OP_Expressions::create();
        o->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("OutlookFolder")), OP_Lib::OP_FormConstant(rt::Variant(folder), 10)),
               QStringLiteral("OutlookFolder"));
        return o;
    }
    // Every record's FileAs, "13500" for a refused item.
    static QStringList readAll(RS_OutlookContact& source)
    {
        QStringList names;
        for (int guard = 0; guard < 50; ++guard) {
            try {
                const rt::CollectionPtr record = source.GetRecord();
                if (!record)
                    break;
                names << record->Item(rt::Variant(4)).toString();
            } catch (const rt::RuntimeError& e) {
                names << QString::number(e.number());
            }
        }
        return names;
    }
};

TEST_F(RsOutlookContactTest, FoldersOfTheNameAreFoundInTheFirstStoreOnly)
{
    struct Case {
        QString folder;
        QStringList names;
    };
    const QList<Case> cases = {
        {"Clients", {QString::fromUtf8("Cora Cat S\u00e9rl"), "Dan"}},  // three levels down, then the Maildir++ branch
        {"contacts", {"Ann", "13500", "Bob"}},                          // not the folder of that name below it
        {"Personal", {}},                                               // the top folder holds no card
        {"Nowhere", {}},
    };
    for (const Case& c : cases) {
        RS_OutlookContact source;
        OP_ExpressionsPtr o = options(c.folder);
        source.OpenSource(o);
        EXPECT_EQ(readAll(source), c.names) << c.folder.toStdString();
        EXPECT_FALSE(source.StartedByIt());
    }
}

TEST_F(RsOutlookContactTest, AContactsFileTooLargeToReadIsOneFailedRecordWhereItsCardsWouldStand)
{
    writeFile("Mail/Personal/Big/a.vcf", vcard3("Ann", "Leeds"));
    // Sparse: over the cap without taking room on the disk.
    const QString big = writeFile("Mail/Personal/Big/b.vcf", vcard3("Photo", "Album"));
    ASSERT_TRUE(QFile::resize(big, office::VCardReader::MaxFileBytes() + 1));
    writeFile("Mail/Personal/Big/c.vcf", vcard3("Cid", "York"));
    writeFile("Mail/Personal/Big/d.vcf", vcard3("Dot", "Hull"));
    writeFile("Mail/Personal/Last/e.vcf", vcard3("Eve", "Bath"));
    ASSERT_TRUE(QFile::resize(writeFile("Mail/Personal/Last/z.vcf", QByteArray()), office::VCardReader::MaxFileBytes() + 1));

    RS_OutlookContact source;
    OP_ExpressionsPtr o = options("Big");
    source.OpenSource(o);
    EXPECT_EQ(readAll(source), QStringList({"Ann", "321", "Cid", "Dot"}));
    const QString error = [&] {
        RS_OutlookContact again;
        again.OpenSource(o);
        again.GetRecord();
        return errorOf([&] { again.GetRecord(); }) == 321 ? lastError : QString();
    }();
    EXPECT_TRUE(error.startsWith("The contacts file " + big + " holds ")) << error.toStdString();

    OP_ExpressionsPtr last = options("Last");
    source.OpenSource(last);
    EXPECT_EQ(readAll(source), QStringList({"Eve", "321"})) << "the last file of a folder too";
}

TEST_F(RsOutlookContactTest, HeadingsAreTheFixedNamesAndEveryRecordHasAValueForEach)
{
    RS_OutlookContact source;
    OP_ExpressionsPtr o = options("Clients");
    source.OpenSource(o);
    const rt::CollectionPtr headings = source.GetHeadings();
    QStringList names;
    for (int i = 1; i <= headings->Count(); ++i)
        names << headings->Item(rt::Variant(i)).toString();
    EXPECT_EQ(names, RS_OutlookContact::FixedPropertyList());
    ASSERT_EQ(names.size(), 18);
    EXPECT_EQ(names.count("MailingAddressCity"), 2);

    // The headings do not use up the first record.
    const rt::CollectionPtr first = source.GetRecord();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Count(), 18);
    QStringList values;
    for (int i = 1; i <= first->Count(); ++i)
        values << first->Item(rt::Variant(i)).toString();
    EXPECT_EQ(values, QStringList({"Cora", "Cat", "", QString::fromUtf8("Cora Cat S\u00e9rl"), "", "", "", "", "0113 496 0000", "", "", "",
                                   "2 Lane", "York", "York", "UK", "YO1 1AA", ""}));
}

TEST_F(RsOutlookContactTest, OpenSourceRefusesMissingOptionsFolderOrStore)
{
    RS_OutlookContact source;
    OP_ExpressionsPtr none;
    EXPECT_EQ(errorOf([&] { source.OpenSource(none); }), 9801);
    EXPECT_EQ(lastError, "Call to OpenSource without parameters");
    OP_ExpressionsPtr blank = options("  ");
    EXPECT_EQ(errorOf([&] { source.OpenSource(blank); }), 18201);
    EXPECT_EQ(lastError, "Please specify folder name");

    for (const QString& root : {dir.filePath("NoMail"), dir.filePath("EmptyMail")}) {
        QDir().mkpath(dir.filePath("EmptyMail"));
        writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName, {QStringLiteral("MailStore=") + root});
        OP_ExpressionsPtr o = options("Clients");
        EXPECT_EQ(errorOf([&] { source.OpenSource(o); }), 17300) << root.toStdString();
        // The user's own settings file, where a change belongs.
        const QString settings = Proc::UserDataFolder() + QLatin1Char('/') + Clientbook::LibraryState::instance().ApplicationName + QStringLiteral(".INI");
        EXPECT_EQ(lastError, "Cannot launch MS-Outlook. Please make sure it has been correctly installed\r\n"
                             "The mail store is the folder " + root + ", whose every folder is one store holding folders such as Contacts "
                             "and Inbox. To read another folder, name it with MailStore in the section [" +
                             Clientbook::LibraryState::instance().ApplicationName + "] of " + settings + ".");
    }
    // "$AppPath" names the program folder.
    QDir().mkpath(program + "/Mail/Store/Clients");
    writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName, {QStringLiteral("MailStore=$AppPath/Mail")});
    EXPECT_EQ(RS_OutlookContact::MailStoreRoot(), program + "/Mail");
    OP_ExpressionsPtr o = options("Clients");
    EXPECT_EQ(errorOf([&] { source.OpenSource(o); }), 0) << lastError.toStdString();
}

}  // namespace
