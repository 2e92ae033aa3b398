// The import's field map corrected from the keyboard: Data Exchange > set up an import from a delimited
// text file opens the mapping screen on the map "Customers", whose External Field cells (drop-down
// cells) hold mistyped headings. Each is corrected as a user does in any grid: typing over the value,
// F2 and Backspace, F2 and Ctrl+A, F2, Home and Delete, and Delete on the cell. The saved map holds the
// corrections and no row was deleted. A picture goes to /tmp/journey-fieldmap-keys.png.
#include "journeys/StepsFixture.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridControl.h"

#include <QFileInfo>
#include <QListWidget>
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

}  // namespace
}  // namespace journeys
