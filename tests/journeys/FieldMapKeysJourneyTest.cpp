// The import's field map corrected from the keyboard: Data Exchange > set up an import from a delimited
// text file opens the mapping screen on the map "Customers", whose External Field cells (drop-down
// cells) hold mistyped headings. Each is corrected as a user does in any grid: typing over the value,
// F2 and Backspace, F2 and Ctrl+A, F2, Home and Delete, and Delete on the cell. The saved map holds the
// corrections and no row was deleted. A picture goes to /tmp/journey-fieldmap-keys.png.
#include "journeys/StepsFixture.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_OutFile.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSGridComboEditor.h"
#include "platform/widgets/WrapTabStrip.h"
#include "support/ParamWindowSteps.h"
#include "support/ValuePickerAnswer.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QListWidget>
#include <QToolButton>
#include <functional>
#include <QTabWidget>

namespace journeys {
namespace {

class FieldMapKeysJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerLibrary("libZant_Import.so");  // its record sources
    }
    // Data Exchange > Imports > "Set up an import from a delimited text file": the file picked in its
    // folder, Next, the map's name and the comma as delimiter typed, OK: the mapping screen.
    SSDBGridWidget* setUpTextImport(const QString& file, const QString& map)
    {
        clickSubMenu(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("Set up an import from a delimited text file"));
        frmSpecifyParams* ask = prompt();
        if (!ask)
            return nullptr;
        Edit_Infiles* files = nullptr;
        for (QWidget* w : ask->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<Edit_Infiles*>(w))
                files = f;
        if (!files)
            return nullptr;
        files->presenter()->FolderChosen(QFileInfo(file).absolutePath());
        settle();
        const QList<QListWidgetItem*> found = files->File1->findItems(QFileInfo(file).fileName(), Qt::MatchExactly);
        if (found.size() != 1)
            return nullptr;
        QTest::mouseClick(files->File1->viewport(), Qt::LeftButton, {}, files->File1->visualItemRect(found.front()).center());
        settle();
        click(ask->cmdOK);  // Next
        Edit_FixedClause* options = filterIn(ask);
        if (!options)
            return nullptr;
        for (int r = 1; r <= options->LoadedRows(); ++r) {
            const QString label = options->Lbl(r)->text();
            if (label.contains(QLatin1String("Map")))
                typeInto(options->Txt(r), map, true);
            else if (label.contains(QLatin1String("Delimiter")))
                typeInto(options->Txt(r), QStringLiteral("2"), true);  // the key of "Comma"
        }
        settle();
        const QList<frmResults*> before = windows<frmResults>();
        click(ask->cmdOK);
        settle(300);
        frmResults* screenOfMap = opened(before);
        return screenOfMap ? screenOfMap->Grid() : nullptr;
    }
    static QString mapped(const QString& field)
    {
        return scalar(QStringLiteral("SELECT ExtField FROM SetMapping WHERE Map='Customers' AND Field=?"), {rt::Variant(field)}).toString();
    }
};

TEST_F(FieldMapKeysJourney, ExternalFieldCellsAreCorrectedFromTheKeyboard)
{
    startOnDemo({
        QStringLiteral("UPDATE SetMapping SET ExtField='Citty' WHERE Map='Customers' AND Field='City'"),
        QStringLiteral("UPDATE SetMapping SET ExtField='Fone' WHERE Map='Customers' AND Field='Phone'"),
        QStringLiteral("UPDATE SetMapping SET ExtField='Post code' WHERE Map='Customers' AND Field='CPostCode'"),
        QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Customers', 'Customer', 'Region', 'Regoin')"),
        QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Customers', 'Customer', 'Notes', 'XNotes')"),
    });
    const QString csv = dir.filePath(QStringLiteral("customers.csv"));
    QFile::remove(csv);
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Database/customers.csv")), csv));
    const long rowsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM SetMapping")).toLong();
    SSDBGridWidget* grid = setUpTextImport(csv, QStringLiteral("Customers"));
    ASSERT_TRUE(grid) << windowTitles().join(QStringLiteral(" | ")).toStdString() << " " << host.messageBox->prompts.join(" | ").toStdString();
    for (QWidget* w = grid; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->showMaximized();
            break;
        }
    settle(200);
    const int ext = columnHeaded(grid, QStringLiteral("External Field"));
    ASSERT_GE(ext, 0) << headings(grid).join(QLatin1Char('|')).toStdString();
    host.messageBox->prompts.clear();

    const struct {
        const char* field;
        const char* mistyped;
        std::function<void()> keys;
        const char* corrected;
    } cases[] = {
        {"Region", "Regoin", [] { typeText(QStringLiteral("Region")); }, "Region"},
        {"City", "Citty", [] {
             pressKey(Qt::Key_F2);
             pressKey(Qt::Key_Backspace);
             pressKey(Qt::Key_Backspace);
             typeText(QStringLiteral("y"));
         }, "City"},
        {"CPostCode", "Post code", [] {
             pressKey(Qt::Key_F2);
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeText(QStringLiteral("Postcode"));
         }, "Postcode"},
        {"Notes", "XNotes", [] {
             pressKey(Qt::Key_F2);
             pressKey(Qt::Key_Home);
             pressKey(Qt::Key_Delete);
         }, "Notes"},
        {"Phone", "Fone", [] {
             pressKey(Qt::Key_Delete);
             typeText(QStringLiteral("Phone"));
         }, "Phone"},
    };
    QStringList faults;
    for (const auto& c : cases) {
        const int row = rowShowing(grid, ext, QLatin1String(c.mistyped));
        if (row < 0) {
            faults << QStringLiteral("no row shows %1").arg(QLatin1String(c.mistyped));
            continue;
        }
        clickCell(grid, row, ext);
        c.keys();
        const QString typed = grid->control().editorWidget() ? grid->control().lineEdit()->text() : QStringLiteral("<no editor>");
        if (typed != QLatin1String(c.corrected))
            faults << QStringLiteral("%1: the cell reads \"%2\"").arg(QLatin1String(c.field), typed);
        if (QLatin1String(c.field) == QLatin1String("Phone"))
            picture(QStringLiteral("fieldmap-keys"));
        // Return, and a click on another row: the row is written.
        pressKey(Qt::Key_Return);
        clickCell(grid, row == 0 ? 1 : 0, ext);
        settle(100);
        if (mapped(QLatin1String(c.field)) != QLatin1String(c.corrected))
            faults << QStringLiteral("%1: the map holds \"%2\"").arg(QLatin1String(c.field), mapped(QLatin1String(c.field)));
    }
    picture(QStringLiteral("fieldmap-keys-saved"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SetMapping")).toLong(), rowsBefore) << "no map row is deleted";
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
}

// The text import set up by keys: the file's path typed into "Files selected:", Next, the map typed
// into the first box of the options page (which has the focus), Run; the mapping screen's External
// Field cells chosen from their drop-down lists by F4 and Alt+Down, Down moving on to the next row;
// then the data loaded. And a typed value kept while another row's picker opens.
class ImportSetUpKeysJourney : public FieldMapKeysJourney {
protected:
    void SetUp() override
    {
        FieldMapKeysJourney::SetUp();
        if (HasFatalFailure())
            return;
        people = dir.filePath(QStringLiteral("people.csv"));
        QFile f(people);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Name,Town,Tel\r\nZed Probe,Kirkwall,01632 960999\r\nYan Probe,Lerwick,01632 960998\r\n");
    }
    // Data Exchange > "Set up an import from a delimited text file": its window, on the page of files.
    frmSpecifyParams* openTextSetUp()
    {
        clickSubMenu(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("Set up an import from a delimited text file"));
        frmSpecifyParams* ask = prompt();
        if (ask)
            waitForFocus();
        return ask;
    }
    static Edit_Infiles* filesIn(QWidget* window)
    {
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<Edit_Infiles*>(w))
                return f;
        return nullptr;
    }
    // The value picker, when it shows, answered: its second row chosen (OK), or Cancel.
    void answerPicker(bool choose, bool* seen)
    {
        testsupport::WhenValuePickerShows(screen.get(), [choose](frmSelectValues* picker) {
            auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
            if (!choose || !control) {
                QTest::mouseClick(picker->CommandCancel, Qt::LeftButton);
                return;
            }
            control->LstFrom()->grid()->SelBookmarks().Add(rt::Variant(2));
            QTest::mouseClick(picker->CommandOK, Qt::LeftButton);
        }, seen);
    }
    static QString customerRow(const QString& name)
    {
        return rowOf(QStringLiteral("SELECT City, Phone FROM Customer WHERE Customer_Name=?"), {rt::Variant(name)}).values().join(QLatin1Char('|'));
    }
    QString people;
};

TEST_F(ImportSetUpKeysJourney, AFileIsImportedThroughTheSetUpAndItsFieldMapByKeysAlone)
{
    startOnDemo();
    frmSpecifyParams* ask = openTextSetUp();
    ASSERT_TRUE(ask) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    Edit_Infiles* files = filesIn(ask);
    ASSERT_TRUE(files);
    // The first page's box has the focus: the path typed goes there.
    EXPECT_EQ(QApplication::focusWidget(), files->FileNames);
    typeText(people);
    pressKey(Qt::Key_N, Qt::AltModifier);  // Next, which clicks a moment later as a button's key does
    settle(300);
    Edit_FixedClause* options = filterIn(ask);
    ASSERT_TRUE(options) << "still on page " << ask->SSTab1->Tab() << ": " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(ask->Title->text().contains(QStringLiteral("people.csv"))) << ask->Title->text().toStdString();
    // The options page's first box has the focus; Alt+1 leads there as well.
    EXPECT_EQ(QApplication::focusWidget(), options->Txt(1)) << "the first box of the page takes the focus";
    typeText(QStringLiteral("Cust"));
    pressKey(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), options->Txt(2));
    typeText(QStringLiteral("2"));  // the key of "Comma"
    pressKey(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), options->Txt(1)) << "Alt+1 reaches the first box";
    typeText(QStringLiteral("Customers"));
    picture(QStringLiteral("import-setup-options"));
    const QList<frmResults*> before = windows<frmResults>();
    pressKey(Qt::Key_R, Qt::AltModifier);  // Run
    settle(300);
    frmResults* screenOfMap = opened(before);
    ASSERT_TRUE(screenOfMap) << windowTitles().join(QStringLiteral(" | ")).toStdString() << " "
                             << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = screenOfMap->Grid();
    const int ext = columnHeaded(grid, QStringLiteral("External Field"));
    ASSERT_GE(ext, 0) << headings(grid).join(QLatin1Char('|')).toStdString();
    const int field = columnHeaded(grid, QStringLiteral("Field Name"));
    ASSERT_GE(field, 0) << headings(grid).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(headings(grid).size() > 0);

    // Each External Field chosen from its list by keys: the grid's cell reached with the arrows, the
    // list opened, the heading chosen, Return; Down then moves on to the next row.
    const struct {
        const char* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* heading;
    } picks[] = {
        {"City", Qt::Key_F4, Qt::NoModifier, "Town"},
        {"Phone", Qt::Key_Down, Qt::AltModifier, "Tel"},
    };
    QStringList faults;
    grid->setFocus();
    waitForFocus();
    for (const auto& pick : picks) {
        const int row = rowShowing(grid, field, QLatin1String(pick.field));
        if (row < 0) {
            faults << QStringLiteral("no row for %1").arg(QLatin1String(pick.field));
            continue;
        }
        for (int i = 0; i < 30 && grid->currentIndex().row() != row; ++i)
            pressKey(grid->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        for (int i = 0; i < 8 && grid->currentIndex().column() != ext; ++i)
            pressKey(grid->currentIndex().column() < ext ? Qt::Key_Right : Qt::Key_Left);
        if (grid->currentIndex().row() != row || grid->currentIndex().column() != ext) {
            faults << QStringLiteral("%1: the keys reached row %2 column %3").arg(QLatin1String(pick.field)).arg(grid->currentIndex().row()).arg(grid->currentIndex().column());
            continue;
        }
        pressKey(pick.key, pick.modifiers);
        auto* combo = qobject_cast<SSGridComboEditor*>(grid->control().editorWidget());
        if (!combo || !combo->view()->isVisible()) {
            faults << QStringLiteral("%1: the list does not open").arg(QLatin1String(pick.field));
            continue;
        }
        for (int i = 0; i < 10 && combo->view()->currentIndex().data().toString() != QLatin1String(pick.heading); ++i)
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        settle(50);
        // The entry picked shows selected: a key typed would replace it, not pile up after it.
        if (!combo->lineEdit() || combo->lineEdit()->text() != QLatin1String(pick.heading) || !combo->lineEdit()->hasSelectedText())
            faults << QStringLiteral("%1: after the pick the cell reads \"%2\"%3").arg(QLatin1String(pick.field),
                          combo->lineEdit() ? combo->lineEdit()->text() : QString(),
                          combo->lineEdit() && combo->lineEdit()->hasSelectedText() ? QString() : QStringLiteral(", not selected"));
        if (QLatin1String(pick.field) == QLatin1String("Phone"))
            picture(QStringLiteral("fieldmap-dropdown-keys"));
        pressKey(Qt::Key_Down);
        settle(100);
        if (grid->currentIndex().row() != row + 1)
            faults << QStringLiteral("%1: Down stays on row %2").arg(QLatin1String(pick.field)).arg(grid->currentIndex().row());
        if (mapped(QLatin1String(pick.field)) != QLatin1String(pick.heading))
            faults << QStringLiteral("%1: the map holds \"%2\"").arg(QLatin1String(pick.field), mapped(QLatin1String(pick.field)));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // The data loaded through the map: the headings chosen fed the fields.
    pressKey(Qt::Key_F4, Qt::ControlModifier);
    host.messageBox->prompts.clear();
    clickSubMenu(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("Load the data of the last import set-up through its field map"));
    settle(300);
    EXPECT_EQ(customerRow(QStringLiteral("Zed Probe")), QStringLiteral("Kirkwall|01632 960999")) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(customerRow(QStringLiteral("Yan Probe")), QStringLiteral("Lerwick|01632 960998"));
}

// A value typed into a row of the options and not left is given to the parameter when another row's
// "..." opens, by a click or by keys, whether the picker is answered or cancelled; and a path typed
// into "Files selected:" is used, or refused naming the box.
TEST_F(ImportSetUpKeysJourney, ATypedValueIsKeptWhenAnotherRowsPickerOpensAndATypedPathIsUsedOrRefused)
{
    startOnDemo();
    frmSpecifyParams* ask = openTextSetUp();
    ASSERT_TRUE(ask) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    Edit_Infiles* files = filesIn(ask);
    ASSERT_TRUE(files);

    // A path that names no file is refused naming the box, and the page stays.
    host.messageBox->prompts.clear();
    typeText(dir.filePath(QStringLiteral("nobody.csv")));
    pressKey(Qt::Key_N, Qt::AltModifier);
    settle(300);
    const QString refused = host.messageBox->prompts.join(QStringLiteral(" | "));
    EXPECT_TRUE(refused.contains(QStringLiteral("Files selected: ")) && refused.contains(QStringLiteral("nobody.csv"))) << refused.toStdString();
    EXPECT_EQ(ask->SSTab1->Tab(), 0) << "the page of files stays";
    EXPECT_EQ(QApplication::focusWidget(), files->FileNames) << "the box keeps the focus";
    // The right path, typed over it, is used.
    files->FileNames->selectAll();
    typeText(people);
    pressKey(Qt::Key_N, Qt::AltModifier);
    settle(300);
    ASSERT_EQ(ask->SSTab1->Tab(), 1);
    EXPECT_TRUE(ask->Title->text().contains(QStringLiteral("Text files people.csv"))) << ask->Title->text().toStdString();
    Edit_FixedClause* options = filterIn(ask);
    ASSERT_TRUE(options);
    const int mapRow = testsupport::RowLabelled(options, QStringLiteral("Map"));
    const int delimiterRow = testsupport::RowLabelled(options, QStringLiteral("Delimiter"));
    ASSERT_TRUE(mapRow && delimiterRow && options->cmd(delimiterRow)->isVisible());

    const struct {
        const char* how;
        bool byKeys;
        bool choose;
    } cases[] = {{"a click, chosen", false, true}, {"a click, cancelled", false, false},
                 {"keys, chosen", true, true},    {"keys, cancelled", true, false}};
    QStringList faults;
    for (const auto& c : cases) {
        const QString typed = QStringLiteral("Customers");
        options->Txt(mapRow)->setFocus(Qt::OtherFocusReason);
        waitForFocus();
        options->Txt(mapRow)->selectAll();
        QTest::keyClicks(options->Txt(mapRow), typed);
        bool seen = false;
        answerPicker(c.choose, &seen);
        if (c.byKeys) {
            // Tab to the other row's "..." and Space, as the keyboard reaches it.
            for (int i = 0; i < 8 && QApplication::focusWidget() != options->cmd(delimiterRow); ++i)
                pressKey(Qt::Key_Tab);
            if (QApplication::focusWidget() != options->cmd(delimiterRow)) {
                faults << QStringLiteral("%1: Tab never reaches the row's \"...\"").arg(QLatin1String(c.how));
                continue;
            }
            QTest::keyClick(options->cmd(delimiterRow), Qt::Key_Space);
        } else {
            QTest::mouseClick(options->cmd(delimiterRow), Qt::LeftButton);
        }
        settle(100);
        if (!seen)
            faults << QStringLiteral("%1: no picker").arg(QLatin1String(c.how));
        if (options->Txt(mapRow)->text() != typed)
            faults << QStringLiteral("%1: the row reads \"%2\"").arg(QLatin1String(c.how), options->Txt(mapRow)->text());
        if (!ask->Title->text().contains(typed))
            faults << QStringLiteral("%1: the title reads \"%2\"").arg(QLatin1String(c.how), ask->Title->text());
        if (!ask->params(2) || !ask->params(2)->toString().contains(typed))
            faults << QStringLiteral("%1: the parameter is %2").arg(QLatin1String(c.how), ask->params(2) ? ask->params(2)->toString() : QStringLiteral("nothing"));
        // The next case types afresh.
        options->Txt(mapRow)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(options->Txt(mapRow), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(options->Txt(mapRow), Qt::Key_Delete);
        QTest::keyClick(options->Txt(mapRow), Qt::Key_Tab);
        settle(50);
    }
    picture(QStringLiteral("import-setup-picker"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Data Exchange > "Export sales of chosen customers": after Next the file box has the focus, so the
// name typed lands there.
TEST_F(ImportSetUpKeysJourney, NextPutsTheFocusInTheFileBoxOfTheSalesExport)
{
    startOnDemo();
    clickHome(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxExportSales"));
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    waitForFocus();
    Edit_FixedClause* customers = filterIn(ask);
    ASSERT_TRUE(customers);
    EXPECT_EQ(QApplication::focusWidget(), customers->Txt(1)) << "the first page's first box";
    typeText(QStringLiteral("1"));
    pressKey(Qt::Key_N, Qt::AltModifier);
    settle(300);
    Edit_OutFile* file = nullptr;
    for (QWidget* w : ask->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<Edit_OutFile*>(w); f && f->isVisible())
            file = f;
    ASSERT_TRUE(file) << ask->Title->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), file->fileName) << "the file box of the page after Next";
    typeText(QStringLiteral("sales"));
    EXPECT_EQ(file->fileName->text(), QStringLiteral("sales"));
    picture(QStringLiteral("export-sales-file-box"));
}

}  // namespace
}  // namespace journeys
