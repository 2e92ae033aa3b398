// The program started on the shipped files, under the offscreen platform: on the demonstration database
// the home screen opens and a click on every department's picture shows that department's buttons
// without an error; a copy of the new-database template has no business rows, welcomes the user once and
// numbers its first customer 1; neither file shows a message on the way. Pictures of the departments go
// to the folder named by CB_SHIPPED_IMAGES when it is set.
#include "shipped/ShippedFixture.h"

#include "platform/runtime/AccessKeys.h"

#include "contacts/app/frmNewDBDone.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RecordSet.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/modRefreshData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/runtime/Locale.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using Clientbook::clsObjGeneral;
using Clientbook::frmSwitchboard;

namespace {

class ShippedHome : public shipped::ShippedScreenFixture {
protected:
    void SetUp() override
    {
        ShippedScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::CopyShippedPictures(program));
    }

    // A copy of a shipped file opened as the program opens it: on the home screen.
    void start(const QString& relative)
    {
        opensOnHomeScreen = true;
        openCopy(QStringLiteral("start.mdb"), {}, relative);
        settle();
    }
    // Idle time, the home screen's timer included.
    static void settle(int ms = 0)
    {
        QElapsedTimer t;
        t.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
        } while (t.elapsed() < ms);
    }
    static QStringList shownButtons(frmSwitchboard* home)
    {
        QStringList out;
        for (int i = 0; i < home->Command.size(); ++i)
            if (home->Command[i]->isVisible()) {
                // A label that names its button by a key shows its caption without the mark.
                const QLabel* label = home->lblCommand.value(i);
                out << (label->buddy() ? rt::AccessKeys::Shown(label->text()) : label->text());
            }
        return out;
    }
    static void picture(QWidget* w, const QString& name)
    {
        const QByteArray folder = qgetenv("CB_SHIPPED_IMAGES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
    }

};

TEST_F(ShippedHome, EveryDepartmentOfTheDemonstrationShowsItsButtons)
{
    start(QStringLiteral("Database/VurAvazeDevu.mdb"));
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home) << "the AutoExec row shows the home screen";
    EXPECT_EQ(host.messageBox->prompts, QStringList()) << "no version or other message on the way";
    EXPECT_FALSE(home->Welcome()) << "the demonstration database has been welcomed";

    const QList<shipped::Row> departments =
        openRows(QStringLiteral("SELECT MenuItem, Caption, Title FROM ZuRez_Menus WHERE Menu = 'Menu_Switchboard' ORDER BY Seq_No"));
    ASSERT_GE(departments.size(), 5);
    ASSERT_LE(departments.size(), 9) << "each department has a picture and a label";
    for (int i = 1; i <= departments.size(); ++i) {
        const shipped::Row& d = departments[i - 1];
        SCOPED_TRACE(d[0].toStdString());
        EXPECT_EQ(home->Label[i]->text(), d[1]);
        ASSERT_TRUE(home->Picture[i]->isVisible());
        EXPECT_FALSE(home->Picture[i]->pixmap().isNull()) << "picture of department " << i;

        QTest::mouseClick(home->Picture[i], Qt::LeftButton);
        settle();
        const QString title = d[2] == shipped::kNull ? d[1] + QStringLiteral(" Department") : d[2];
        EXPECT_EQ(home->lblTitle->text(), title);
        QStringList expected;
        for (const shipped::Row& b : openRows(QStringLiteral("SELECT Caption FROM ZuRez_Menus WHERE Menu = 'Menu_%1' AND "
                                                             "Command <> 'ShowDelimiter' ORDER BY Seq_No")
                                                  .arg(d[0])))
            expected << b[0];
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(shownButtons(home), expected);
        EXPECT_EQ(host.messageBox->prompts, QStringList());
        picture(screen.get(), QStringLiteral("department-%1.png").arg(d[0]));
    }
    for (int i = departments.size() + 1; i <= 9; ++i)
        EXPECT_FALSE(home->Label[i]->isVisible()) << i;
}

TEST_F(ShippedHome, TheTemplateOpensEmptyWelcomesOnceAndNumbersFromOne)
{
    start(QStringLiteral("Clientbook.dbtmpl"));
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    EXPECT_EQ(host.messageBox->prompts, QStringList()) << "no version or other message on the way";
    for (const shipped::Row& e : openRows(QStringLiteral("SELECT Entity FROM SetEntities ORDER BY Entity"))) {
        // The template's small reference tables (time slots, the follow-up plan) are no business rows.
        if (e[0] == QLatin1String("TimeSlot") || e[0] == QLatin1String("Com_Plan") || e[0] == QLatin1String("Com_Plan_Step"))
            continue;
        EXPECT_EQ(openCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(e[0])), 0) << e[0].toStdString();
    }
    EXPECT_EQ(openCount(QStringLiteral("SELECT COUNT(*) FROM ListToContact")), 0);

    // The welcome once: shown now, written down, not shown again.
    ASSERT_TRUE(home->Welcome());
    EXPECT_TRUE(home->Welcome()->isVisible());
    picture(screen.get(), QStringLiteral("template-welcome.png"));
    EXPECT_EQ(openCount(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName='UsedDB' AND ParamValue='Yes'")), 1);
    delete home->Welcome();
    ASSERT_TRUE(exec(QStringLiteral("ShowSwitchboard")));
    settle();
    EXPECT_FALSE(home->Welcome());

    // The first customer a record editor saves is number 1.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("anne")));
    auto editor = clsObjGeneral::create();
    editor->setEntName(QStringLiteral("Customer"));
    auto rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM Customer WHERE 1=0"), dao::dbOpenSnapshot));
    editor->Bind(nullptr, nullptr, rs);
    editor->AddNew(nullptr);
    editor->Fields()->item(QStringLiteral("Customer_Name"))->setValue(rt::Variant(QStringLiteral("Brook Farm")));
    editor->Update();
    EXPECT_EQ(editor->Fields()->item(QStringLiteral("Customer"))->Value().toDouble(), 1.0);
    EXPECT_EQ(openCount(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name = 'Brook Farm'")), 1);
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), nullptr);
}

}  // namespace
