// The parameter window on the demonstration database, offscreen, with the real clause controls:
// Records > Customer Details... prompts for the customer (filled from the customer list's selected
// row) and opens that customer's details; the prompted report "Customers of a City..." shows its
// mandatory, single and defaulted rows, its value list and footnote, refuses the city left open,
// and after a run opens its list and reads "Close". Pictures go to /tmp/params-*.png.
#include "clauses/ClausesSupport.h"
#include "enquiry/EnquiryFixture.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_SpecifyParamsWindow.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/WrapTabStrip.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace enquirytest;

class SpecifyParamsDemoTest : public EnquiryTest {
protected:
    std::shared_ptr<clausestest::RecordingApp> errors;

    void SetUp() override
    {
        EnquiryTest::SetUp();
        if (HasFatalFailure())
            return;
        // The real clause controls (the headless tests of this program register fakes under the same names).
        KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
        KGUI_ParamPrompting::Install();
    }
    void TearDown() override
    {
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        KGUI_ParamPrompting::Reset();
        QApplication::setActiveWindow(nullptr);
        EnquiryTest::TearDown();
    }

    template <class Form>
    QList<Form*> windows() const
    {
        QList<Form*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = dynamic_cast<Form*>(sub->widget()); w && w->isVisible())
                out << w;
        return out;
    }
    frmSpecifyParams* prompt() const
    {
        const auto all = windows<frmSpecifyParams>();
        return all.isEmpty() ? nullptr : all.last();
    }
    std::shared_ptr<KGUI_SpecifyParamsWindow> handleOf(frmSpecifyParams* f) const
    {
        return std::dynamic_pointer_cast<KGUI_SpecifyParamsWindow>(KGUI_Interface::instance().HandleFor(f));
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
    void runMenu(const QString& menuItem)
    {
        try {
            Commands::create()->ExecCommand(QStringLiteral("cmdExec"), menuItem);
        } catch (const rt::RuntimeError& e) {
            ADD_FAILURE() << menuItem.toStdString() << ": " << e.number() << " " << e.description().toStdString();
        }
        settle();
    }
    // The Run button as the form handler reaches it; the error it raised, "" when none.
    QString pressRun(frmSpecifyParams* f)
    {
        try {
            handleOf(f)->Execute(QStringLiteral("cmdOK"), QString());
        } catch (const rt::RuntimeError& e) {
            return QString::number(e.number()) + QLatin1Char(' ') + e.description();
        }
        settle();
        return QString();
    }
    static Edit_FixedClause* filterOf(frmSpecifyParams* f, int i)
    {
        const auto window = std::dynamic_pointer_cast<KGUI_Window>(f->Control(i));
        return window ? dynamic_cast<Edit_FixedClause*>(window->qObject()) : nullptr;
    }
    static void save(QWidget* w, const QString& name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("/tmp/params-") + name + QStringLiteral(".png")));
    }
};

TEST_F(SpecifyParamsDemoTest, CustomerDetailsPromptsForTheSelectedCustomerAndOpensItsDetails)
{
    frmResults* customers = listOf(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers) << "the customer list opens with the database";
    customers->Grid()->grid()->SelBookmarks().RemoveAll();
    customers->Grid()->grid()->SelBookmarks().Add(rt::Variant(1));
    const int details = detailsWindows().size();

    runMenu(QStringLiteral("MnuCustFind"));
    frmSpecifyParams* f = prompt();
    ASSERT_TRUE(f) << "the customer filter is still open: the window asks";
    EXPECT_EQ(f->windowTitle(), "Specify Parameters");
    EXPECT_EQ(f->SSTab1->Tabs(), 1);
    EXPECT_EQ(f->SSTab1->TabCaption(0), "Customer");
    EXPECT_EQ(f->cmdOK->text(), "&Run");
    Edit_FixedClause* filter = filterOf(f, 2);
    ASSERT_TRUE(filter) << "the filter control of parameter 2";
    ASSERT_TRUE(f->params(2));
    EXPECT_FALSE(OP_Lib::OP_HasParameter2(f->params(2))) << "filled from the selected row: "
                                                         << f->params(2)->toString().toStdString();
    EXPECT_FALSE(filter->Txt(1)->text().isEmpty());
    EXPECT_TRUE(f->Title->text().startsWith("Customer: Customer ")) << f->Title->text().toStdString();
    save(screen.get(), QStringLiteral("customer"));

    EXPECT_EQ(pressRun(f), "");
    EXPECT_EQ(detailsWindows().size(), details + 1) << "the customer's details window opens";

    // The same command again re-uses the window still open: its old tab and control make way.
    runMenu(QStringLiteral("MnuCustFind"));
    frmSpecifyParams* again = prompt();
    ASSERT_TRUE(again);
    EXPECT_EQ(again, f);
    EXPECT_EQ(again->SSTab1->Tabs(), 1);
    EXPECT_NE(filterOf(again, 2), nullptr);
    EXPECT_EQ(again->findChildren<QWidget*>(QStringLiteral("2Ctl")).size(), 1) << "the old control is gone";
}

TEST_F(SpecifyParamsDemoTest, APromptedReportShowsItsRowsRefusesTheOpenCityAndRunsIntoAList)
{
    host.messageBox->answers.enqueue(rt::vbOK);
    runMenu(QStringLiteral("MnuRepCustOfCity"));
    frmSpecifyParams* f = prompt();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->SSTab1->TabCaption(0), "Customers");
    Edit_FixedClause* filter = filterOf(f, 2);
    ASSERT_TRUE(filter);
    const auto presenter = filter->presenter();
    ASSERT_EQ(presenter->items()->Count(), 3) << presenter->items()->toString().toStdString();
    EXPECT_TRUE(presenter->RowMandatory(1));
    EXPECT_TRUE(filter->Lbl(1)->font().bold()) << "the mandatory row is bold";
    EXPECT_TRUE(presenter->RowSingle(2));
    ASSERT_TRUE(presenter->RowDefault(3));
    EXPECT_TRUE(presenter->RowDefault(3)->toString().contains("Westmarch")) << presenter->RowDefault(3)->toString().toStdString();
    ASSERT_TRUE(presenter->RowValueList(1)) << "the city row takes the menu's value list";
    EXPECT_EQ(filter->txt1FootNote->text(), "Choose one city; the salesperson may be left open.");
    save(screen.get(), QStringLiteral("report"));

    // The city left open stops the run with the field's caption.
    const QString refused = pressRun(f);
    EXPECT_TRUE(refused.startsWith("1927")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("Please enter mandatory parameter ")) << refused.toStdString();

    // A city given: the question, then the list.
    const int lists = windows<frmResults>().size();
    auto value = OP_Lib::OP_ReadDescription(
        QStringLiteral("get (Customer_Name) @(City=\"Thornbury\", Salesperson=?, Country=\"Westmarch\")"));
    const auto desc = std::dynamic_pointer_cast<OP_Description>(value);
    ASSERT_TRUE(desc);
    rt::CallByName(f->Control(2), QStringLiteral("DataSelected"), rt::CallType::Set,
                   {rt::Variant(std::static_pointer_cast<rt::Object>(OP_Lib::OP_FormList(desc->Fixed())))});
    f->CollectParam(0);
    EXPECT_TRUE(f->Title->text().contains("Thornbury")) << f->Title->text().toStdString();
    EXPECT_EQ(pressRun(f), "");
    EXPECT_EQ(host.messageBox->prompts.value(0), "List the customers of this city?");
    EXPECT_EQ(windows<frmResults>().size(), lists + 1) << "the report's list opens";
    if (frmSpecifyParams* still = prompt())
        EXPECT_EQ(still->cmdClose->text(), "Close");
    else
        ADD_FAILURE() << "the window stays after the run";
    save(screen.get(), QStringLiteral("report-run"));
}

// A city typed into its box while the window was not the active one: the box never lost the focus,
// so only the run itself can read what was typed. The country the report gives by default is the
// demonstration customers' own: every customer of the city is listed.
TEST_F(SpecifyParamsDemoTest, ACityTypedIntoABoxTheFocusNeverLeftIsReadByTheRun)
{
    host.messageBox->answers.enqueue(rt::vbOK);
    runMenu(QStringLiteral("MnuRepCustOfCity"));
    frmSpecifyParams* f = prompt();
    ASSERT_TRUE(f);
    Edit_FixedClause* filter = filterOf(f, 2);
    ASSERT_TRUE(filter);
    const int lists = windows<frmResults>().size();
    QApplication::setActiveWindow(nullptr);
    QTest::keyClicks(filter->Txt(1), QStringLiteral("Oldmoor"));
    EXPECT_EQ(pressRun(f), "");
    EXPECT_TRUE(f->Title->text().contains("Oldmoor")) << f->Title->text().toStdString();
    EXPECT_EQ(windows<frmResults>().size(), lists + 1) << "the report's list opens";
    frmResults* list = listOf(QStringLiteral("MnuRepCustOfCity"));
    ASSERT_TRUE(list && list->ctlObject() && list->ctlObject()->DataRs);
    const auto rs = list->ctlObject()->DataRs;
    long listed = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto name = rs->Fields()->item(1);
        if (name && !name->Value().toString().startsWith(QLatin1String("Total:")))
            ++listed;
    }
    const auto stored = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE City = 'Oldmoor'"),
                                                              dao::dbOpenSnapshot);
    EXPECT_GT(stored->value(0).toLong(), 0);
    EXPECT_EQ(listed, stored->value(0).toLong());
}

}  // namespace
