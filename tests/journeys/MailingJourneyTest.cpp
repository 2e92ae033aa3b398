// Journeys of mailings from the customer list: the type of a mailing is chosen among the types a mailing
// sends, and a run with one of them sends the letters and records them as communications.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"

#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/office/SystemDocRenderer.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace {

using journeys::StepsFixture;

// The office suite's renderer on a machine without a print command: printed mailings go to a PDF file.
class MailingPdfRenderer : public office::SystemDocRenderer {
public:
    bool canPrint() const override { return false; }
    void printPdf(const QString& pdf, const QString&) override { ADD_FAILURE() << "printed " << pdf.toStdString(); }
};

class MailingJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The mailing library, registered as the shell registers every library of its folder.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libCBKMailMerge.so");
        }
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        StepsFixture::TearDown();
    }
    // The row of the filter control whose label names the caption.
    static int rowLabelled(Edit_FixedClause* filter, const QString& caption)
    {
        for (int n = 1; filter->Lbl(n); ++n)
            if (plain(filter->Lbl(n)->text()).endsWith(caption))
                return n;
        return 0;
    }
};

// Customer list, three rows selected, right-click > Mailing...: "..." beside Type offers the mailing
// types (and "Auto"), none of the other communication types; with "Mail-Out", the standard letter and a
// subject, Run prints the three letters (to a PDF file here) and records a Mail-Out communication for
// each of the three customers.
TEST_F(MailingJourney, TheTypePickerOffersTheMailingTypesAndARunWithOneSends)
{
    auto renderer = std::make_shared<MailingPdfRenderer>();
    if (!renderer->canConvert())
        GTEST_SKIP() << "the office suite is not installed";
    office::DocRenderer::install(renderer);
    startOnDemo();
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx"));
    const long before = scalar("SELECT COUNT(*) FROM Communication").toLong();

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    markRows(grid, {0, 1, 2});
    const QStringList chosen = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 3);
    ASSERT_EQ(chosen.size(), 3);

    rightClickCell(grid, 1, 1, QStringLiteral("Mailing..."));
    settle(200);
    const auto asks = windows<frmSpecifyParams>();
    ASSERT_EQ(asks.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    frmSpecifyParams* ask = asks.first();
    Edit_FixedClause* settings = filterIn(ask);
    ASSERT_TRUE(settings);
    const int typeRow = rowLabelled(settings, QStringLiteral("Type"));
    ASSERT_GT(typeRow, 0);
    ASSERT_TRUE(settings->cmd(typeRow));

    // "..." beside Type: the picker lists what a mailing sends.
    bool seen = false;
    QStringList listed;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Mail-Out")}, &seen, &listed);
    click(settings->cmd(typeRow));
    settle(100);
    ASSERT_TRUE(seen);
    for (const char* type : {"Mail-Out", "Envelope", "Label", "Word Preview", "Fax-out", "HTML Email", "Plain-text Email", "Auto"})
        EXPECT_TRUE(listed.contains(QLatin1String(type))) << type << " in " << listed.join(" | ").toStdString();
    for (const char* type : {"Call", "E-mail", "Letter", "Meeting", "REMINDER"})
        EXPECT_FALSE(listed.contains(QLatin1String(type))) << type << " in " << listed.join(" | ").toStdString();
    EXPECT_EQ(settings->Txt(typeRow)->text(), "Mail-Out");

    const int documentRow = rowLabelled(settings, scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'MsgDocument'").toString());
    const int subjectRow = rowLabelled(settings, QStringLiteral("Subject"));
    ASSERT_GT(documentRow, 0);
    ASSERT_GT(subjectRow, 0);
    journeys::typeInto(settings->Txt(documentRow), program + QStringLiteral("/Templates/Letter.docx"), true);
    journeys::typeInto(settings->Txt(subjectRow), QStringLiteral("Spring letter"), true);
    ask->grab().save(QStringLiteral("/tmp/journey-mailing-settings.png"));

    const QString pdf = dir.filePath(QStringLiteral("letters.pdf"));
    host.fileDialog->answers.enqueue(QStringList{pdf});
    click(ask->cmdOK);
    settle(300);
    const QString said = host.messageBox->prompts.join(" | ");
    ASSERT_TRUE(QFileInfo::exists(pdf)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Done!"))) << said.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), before + 3) << said.toStdString();
    for (const QString& customer : chosen)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Customer = %1 AND Com_Type = 'Mail-Out' "
                                        "AND Subject = 'Spring letter'")
                             .arg(customer))
                      .toLong(),
                  1)
            << customer.toStdString();
    picture(QStringLiteral("mailing-sent"));
}

}  // namespace
