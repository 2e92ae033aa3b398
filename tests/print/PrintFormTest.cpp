// A field form printed control by control on the fake form: values where the window has them, labels
// at their offset, check boxes as "Yes"/"No", a control pushed below anything printed above that it
// overlaps (a taller control above it, a wide block above a narrow control), hidden controls and the
// title's own control left out, and only the ticked pages of a multi-page window.
#include "details/DetailsFakes.h"
#include "print/PrintTestSupport.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The fake form with where its controls lie.
class PrintFakeForm : public DetailsFakeHost {
public:
    QHash<QString, ControlGeometry> where;  // lower-cased names

    std::shared_ptr<DetailsFakeControl> place(const QString& name, const QString& type, double left, double top,
                                              double width, double height)
    {
        auto c = add(name, type);
        where.insert(name.toLower(), {left, top, width, height});
        return c;
    }
    ControlGeometry Geometry(const QString& name) const override { return where.value(name.toLower()); }
    SSFontSpec ControlFont(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->font : SSFontSpec{};
    }
    QString ControlContainer(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->container : QString();
    }
};

class PrintFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_shared<PrintFakeForm>();
        form->window->caption = "Customer";
        form->place("Title", "Label", 0, 0, 6000, 400)->caption = "Customer details";
        form->place("RecIndex", "TextBox", 7000, 0, 1000, 300)->text = "1 of 9";
        form->place("lbl_txtName", "Label", 200, 1000, 1200, 300)->caption = "Name";
        form->place("txtName", "TextBox", 1500, 1000, 3000, 300)->text = "Ashworth Ltd";
        // Stacked below the name: notes that print taller than their box, then the city.
        form->place("txtNotes", "TextBox", 1500, 1400, 3000, 300)->text =
            "Pays late. Prefers letters to calls. Ask for Mr Ashworth senior, never the son.";
        form->place("txtCity", "TextBox", 1500, 1800, 3000, 300)->text = "Leeds";
        // A wide block above a narrow control whose edges lie inside it.
        form->place("txtWide", "TextBox", 200, 3000, 8000, 300)->text = QStringLiteral("wide words ").repeated(30);
        form->place("txtNarrow", "TextBox", 2000, 3400, 1000, 300)->text = "narrow";
        auto active = form->place("chkActive", "CheckBox", 1500, 5200, 300, 300);
        active->checkValue = 1;
        form->place("lbl_chkActive", "Label", 2000, 5200, 1500, 300)->caption = "Active";
        form->place("chkVip", "CheckBox", 1500, 5600, 300, 300)->checkValue = 0;
        form->place("txtHidden", "TextBox", 1500, 6000, 3000, 300)->text = "secret";
        form->ctl("txtHidden")->visible = false;
        form->place("cmdSave", "CommandButton", 0, 7000, 900, 300)->caption = "Save";
        print = std::make_shared<modPrint>();
    }

    // Every printed text with where it lies.
    const PrintDocument::Item* find(const QString& text) const
    {
        for (int p = 1; p <= print->Document().PageCount(); ++p)
            for (const auto& it : print->Document().PageItems(p))
                if (it.kind == PrintDocument::Item::Text && it.text == text)
                    return &it;
        return nullptr;
    }
    void addPages()
    {
        auto pages = rt::Collection::create(rt::Collection::Policy::Lenient);
        const QStringList names[] = {{"Title", "txtName", "lbl_txtName", "chkActive", "lbl_chkActive"},
                                     {"txtNotes", "txtCity", "txtWide", "txtNarrow"},
                                     {"chkVip"}};
        const char* captions[] = {"Common", "Notes", "Flags"};
        for (int i = 0; i < 3; ++i) {
            auto page = KGUI_FormPage::create();
            page->Caption = captions[i];
            for (const QString& n : names[i])
                page->AddControl(n);
            pages->Add(rt::Variant(rt::ObjectPtr(page)), page->Caption);
        }
        form->members.insert("formpages", rt::Variant(rt::ObjectPtr(pages)));
    }

    rt::FakeHost host;
    std::shared_ptr<PrintFakeForm> form;
    std::shared_ptr<modPrint> print;
};

TEST_F(PrintFormTest, ValuesAndLabelsPrintWhereTheWindowHasThem)
{
    print->PrintFormPages(form, false);
    const PrintDocument& doc = print->Document();
    ASSERT_EQ(doc.PageCount(), 1);
    const auto* title = find("Customer details");
    ASSERT_TRUE(title);
    const auto* name = find("Ashworth Ltd");
    const auto* label = find("Name");
    ASSERT_TRUE(name && label);
    EXPECT_DOUBLE_EQ(name->rect.left(), doc.MarginLeft + 1500);
    EXPECT_DOUBLE_EQ(label->rect.left(), doc.MarginLeft + 200);
    EXPECT_DOUBLE_EQ(label->rect.top(), name->rect.top());  // the label keeps its offset
    EXPECT_GE(name->rect.top(), title->rect.bottom());      // never over the title
    // Check boxes print "Yes" and "No", the label beside at the window's offset.
    const auto* yes = find("Yes");
    const auto* active = find("Active");
    ASSERT_TRUE(yes && active && find("No"));
    EXPECT_DOUBLE_EQ(active->rect.left() - yes->rect.left(), 500);
    EXPECT_DOUBLE_EQ(active->rect.top(), yes->rect.top());
    // Left out: the title control's own place, the record counter, hidden controls, buttons.
    EXPECT_EQ(find("1 of 9"), nullptr);
    EXPECT_EQ(find("secret"), nullptr);
    EXPECT_EQ(find("Save"), nullptr);
    EXPECT_FALSE(print->ExportEnabled);  // a field form offers no export
}

TEST_F(PrintFormTest, AControlMovesBelowWhatPrintedAboveItOverlapping)
{
    print->PrintFormPages(form, false);
    const auto* notes = find("Pays late.");
    ASSERT_EQ(notes, nullptr) << "the notes wrap";
    const auto* city = find("Leeds");
    ASSERT_TRUE(city);
    // The notes took more than their box: the city comes below their last line, not at its own place.
    const double ownPlace = print->Document().MarginTop + 1800 - 200;
    EXPECT_GT(city->rect.top(), ownPlace);
    for (const auto& it : print->Document().PageItems(1)) {
        if (it.kind == PrintDocument::Item::Text && it.rect.left() == city->rect.left() && it.rect.top() < city->rect.top()) {
            EXPECT_LE(it.rect.bottom(), city->rect.top()) << it.text.toStdString();
        }
    }
    // A wide block above a narrow control: the narrow one starts below the wide one's last line.
    const auto* narrow = find("narrow");
    ASSERT_TRUE(narrow);
    double wideBottom = -1;
    for (const auto& it : print->Document().PageItems(1))
        if (it.kind == PrintDocument::Item::Text && it.text.startsWith("wide"))
            wideBottom = std::max(wideBottom, it.rect.bottom());
    ASSERT_GT(wideBottom, print->Document().MarginTop + 3400 - 200) << "the wide text wraps below the narrow box's place";
    EXPECT_GE(narrow->rect.top(), wideBottom);
}

TEST_F(PrintFormTest, RangesOverlapOnlyWhenTheyShareSomeWidth)
{
    auto& doc = print->Document();
    doc.StartDoc();
    struct Case {
        double left, right;
        bool pushed;
    } cases[] = {
        {2000, 3000, true},    // inside a wider block
        {0, 9000, true},       // around it
        {500, 1200, true},     // over its left edge
        {1000, 1000, true},    // touching its left edge
        {6000, 7000, false},   // beside it
        {0, 999, false},
    };
    for (const auto& c : cases) {
        print->PrintedAreas = {{1000, 5000, 3000, 1}};
        doc.CurrentY = 2000;
        print->SkipPrintedAreas(c.left, c.right);
        EXPECT_DOUBLE_EQ(doc.CurrentY, c.pushed ? 3100 : 2000) << c.left << "-" << c.right;
    }
    // Blocks of another page do not count; there is no limit on the number of blocks.
    print->PrintedAreas.clear();
    for (int i = 0; i < 1500; ++i)
        print->PrintedAreas.append({double(i), double(i) + 1, 100.0 + i, 1});
    print->PrintedAreas.append({0, 9000, 9000, 2});
    doc.CurrentY = 0;
    print->SkipPrintedAreas(1498, 1498);
    EXPECT_DOUBLE_EQ(doc.CurrentY, 100 + 1498 + 100);
}

TEST_F(PrintFormTest, OnlyTheTickedPagesPrintAndTheCommonAreaAlways)
{
    addPages();
    QVector<int> answer = {3};
    int asked = 0;
    print->ChoosePages = [&](const rt::CollectionPtr& pages, QVector<int>& ticked) {
        ++asked;
        EXPECT_EQ(pages->Count(), 3);
        ticked = answer;
        return true;
    };
    print->PrintFormPages(form, false);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(find("Ashworth Ltd") && find("Yes") && find("No"));
    EXPECT_EQ(find("Leeds"), nullptr);
    EXPECT_EQ(find("narrow"), nullptr);

    // Only the common area.
    answer = {1};
    print->PrintFormPages(form, false);
    EXPECT_TRUE(find("Ashworth Ltd") && find("Yes"));
    EXPECT_EQ(find("No"), nullptr);
    EXPECT_EQ(find("Leeds"), nullptr);

    // Cancelled: nothing is printed (the last document stays as it was).
    print->ChoosePages = [&](const rt::CollectionPtr&, QVector<int>&) { return false; };
    const int before = int(host.printDialogs->shownPageCounts.size());
    print->PrintFormPages(form, false);
    EXPECT_EQ(host.printDialogs->shownPageCounts.size(), before);
}

TEST_F(PrintFormTest, ThePrintDialogChoosesAPdfFileOrCancels)
{
    QTemporaryDir dir;
    rt::PrintJob job;
    job.outputFile = dir.filePath("form.pdf");
    host.printDialogs->jobs.enqueue(job);
    print->PrintFormPages(form, false);
    ASSERT_EQ(host.printDialogs->shownPageCounts, QList<int>({1}));
    EXPECT_TRUE(QFile::exists(job.outputFile));

    host.printDialogs->jobs.enqueue(std::nullopt);  // Cancel
    QFile::remove(job.outputFile);
    print->PrintFormPages(form, true);  // no preview window: the print dialog
    EXPECT_EQ(host.printDialogs->shownPageCounts.size(), 2);
    EXPECT_FALSE(QFile::exists(job.outputFile));

    // A file that cannot be written is an error, not a silent success.
    job.outputFile = dir.filePath("no/such/folder/form.pdf");
    host.printDialogs->jobs.enqueue(job);
    try {
        print->PrintFormPages(form, false);
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

}  // namespace
