// On the demonstration database, as a user reaches it: the set-up row that lists duplicates prompts for
// the fields, the list row opens the duplicates list sorted by them, with its "Merge" button; its row
// merges two highlighted rows into the chosen one. The list is saved as a picture for a look.
#include "bulkmerge/DuplicatesFixture.h"

#include "contacts/app/modMerge.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QPushButton>

namespace {

class DemoDuplicatesTest : public bulkmergetest::DuplicatesFixture {
protected:
    void SetUp() override
    {
        // Two customers share a city no other customer has; the list remembers the city as its field.
        extraSql << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9001, 'Zed One', 'Zedtown', NULL)")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9002, 'Zed Two', 'Zedtown', '222')")
                 << QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName='LastDeduplication'")
                 << QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('LastDeduplication', "
                                   "'DuplField=?(MN Default=(\"City\"))')");
        DuplicatesFixture::SetUp();
    }
    void TearDown() override
    {
        Clientbook::modMerge::InstallChooser({});
        DuplicatesFixture::TearDown();
    }
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    frmResults* listOf(const QString& menuItem)
    {
        settle();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l->MenuName() == menuItem) {
                screen->mdiArea()->setActiveSubWindow(sub);
                return l;
            }
        return nullptr;
    }
    QStringList openLists() const
    {
        QStringList out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()))
                out << l->MenuName();
        return out;
    }
};

TEST_F(DemoDuplicatesTest, TheSetUpRowOpensTheDuplicatesListWhoseMergeButtonMerges)
{
    // The set-up row asks for the fields with the last choice as default (this fixture has no parameter
    // window); the list row then runs with the fields as the parameter window's Run gives them.
    ASSERT_TRUE(app->Execute(QStringLiteral("cmdExec"), QStringLiteral("SwbListDupl")))
        << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(app->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuListDuplContacts, (DuplField=\"City\")")))
        << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
    frmResults* list = listOf(QStringLiteral("MnuListDuplContacts"));
    ASSERT_TRUE(list) << openLists().join(QStringLiteral(", ")).toStdString();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
        sub->showMaximized();
    settle();
    EXPECT_TRUE(screen->grab().save(QStringLiteral("/tmp/i65-duplicates-list.png")));

    // The two customers of Zedtown are listed, next to each other (sorted by the city).
    const auto rows = list->ctlObject() ? list->ctlObject()->DataRs : nullptr;
    ASSERT_TRUE(rows);
    QStringList zed;
    int position = 0, first = -1;
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext(), ++position) {
        const QString key = rows->Fields()->item(QStringLiteral("Customer"))->Value().toInvariantString();
        if (key == QLatin1String("9001") || key == QLatin1String("9002")) {
            zed << key;
            if (first < 0)
                first = position;
        }
    }
    ASSERT_EQ(zed, (QStringList{QStringLiteral("9001"), QStringLiteral("9002")}));

    auto* merge = list->findChild<QPushButton*>(QStringLiteral("RightClickMnuListDuplMerge"));
    ASSERT_TRUE(merge) << "the list's Merge button";
    EXPECT_EQ(merge->text().remove(QLatin1Char('&')), QStringLiteral("Merge"));

    // Both rows highlighted, the first kept.
    list->Grid()->grid()->SelBookmarks().RemoveAll();
    list->Grid()->grid()->SelBookmarks().Add(rt::Variant(first + 1));
    list->Grid()->grid()->SelBookmarks().Add(rt::Variant(first + 2));
    Clientbook::modMerge::InstallChooser([](const std::shared_ptr<QX_IRecordset>&, const QString&) { return 9001; });
    // The button's row with the highlighted rows as its selection, as the parameter window fills it
    // (this fixture has none to show).
    host.messageBox->prompts.clear();
    ASSERT_TRUE(app->Execute(QStringLiteral("ExecNoParam"), QStringLiteral("MnuListDuplMerge")))
        << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
    settle();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE City='Zedtown'")).toLong(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Phone FROM Customer WHERE Customer=9001")).toString(), QStringLiteral("222"));
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("Done!"))) << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
