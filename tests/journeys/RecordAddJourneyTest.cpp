// Add in every record window, as a user adds: Customer Details, the Customer Overview, and the details
// windows of a contact, a communication and a sale, each opened from its list. Add, typed and saved
// by the Save button or by Ctrl+S: one new row in the file, and the window's buttons ready again. Add,
// typed and closed: the user is asked whether to save the new record; No leaves the file and the
// record shown before as they were, the window on that record with its buttons ready. Pictures go to
// /tmp/journey-add-*.png.
#include "journeys/JourneyFixture.h"

#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResultsGen.h"

#include <QPushButton>

namespace journeys {
namespace {

// How the typed new record is left.
enum class Leave { SaveButton, CtrlS, Close };

struct Window {
    const char* name;
    const char* list;  // the menu row of the list it opens from
    const char* rowCommand;  // the list row's menu item; empty: a double click
    const char* table;
    const char* buttons;  // the prefix of the record's buttons
    QList<std::pair<const char*, QString>> typed;  // fields and texts; the first names the new row
};

class RecordAddJourney : public JourneyFixture {
protected:
    // The record window the list's first row opens, nullptr when it did not open.
    QWidget* openWindow(const Window& w)
    {
        closeWindows();
        SSDBGridWidget* grid = listOf(QLatin1String(w.list));
        if (!grid)
            return nullptr;
        int column = 0;
        while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
            ++column;
        if (!*w.rowCommand)
            return openDetails(grid, 0, column);
        rightClickCell(grid, 0, column, QLatin1String(w.rowCommand));
        settle(300);
        return onlyWindowMaximized<frmResultsGen>();
    }
    static std::shared_ptr<KGUI_DetailsView> viewOf(QWidget* window)
    {
        if (auto* details = qobject_cast<frmDetails2*>(window))
            return details->ctlObject();
        if (auto* gen = qobject_cast<frmResultsGen*>(window))
            return gen->ctlObject();
        return nullptr;
    }
    static QPushButton* button(QWidget* window, const Window& w, const char* command)
    {
        return window->findChild<QPushButton*>(QLatin1String(w.buttons) + QLatin1String(command));
    }
    // A click into the field (a box of one line or of several), its text replaced by the keys typed;
    // the focus stays there.
    static void typeIn(QWidget* window, const QString& name, const QString& text)
    {
        QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_TRUE(control) << name.toStdString();
        QWidget* box = qobject_cast<QPlainTextEdit*>(control) ? control : control->findChild<QPlainTextEdit*>();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(box)) {
            QTest::mouseClick(lines->viewport(), Qt::LeftButton);
            lines->selectAll();
        } else {
            QLineEdit* line = boxOf(window, name);
            ASSERT_TRUE(line) << name.toStdString();
            QTest::mouseClick(line, Qt::LeftButton);
            line->selectAll();
            box = line;
        }
        QTest::keyClicks(box, text);
        settle(100);
    }
    // The buttons a user edits with, shown and usable; the names of those that are not.
    static QStringList notReady(QWidget* window, const Window& w)
    {
        QStringList out;
        for (const char* command : {"cmdAdd", "cmdDelete", "cmdSave", "cmdFirst"}) {
            QPushButton* b = button(window, w, command);
            if (!b || !b->isVisible() || !b->isEnabled())
                out << QLatin1String(command);
        }
        return out;
    }
};

TEST_F(RecordAddJourney, AddThenSaveStoresOneRowAndCloseAsks)
{
    startOnDemo();
    const QString customer = scalar("SELECT Customer_Name FROM Customer WHERE Customer = 7").toString();
    const Window windowsWithAdd[] = {
        {"customer-details", "Customers", "", "Customer", "", {{"Customer_Name", QStringLiteral("Added Customer")}}},
        {"customer-overview", "Customers", "Customer Overview", "Customer", "Page1_", {{"Customer_Name", QStringLiteral("Added Overview")}}},
        {"contact", "Contacts", "", "Contact", "", {{"Contact_Name", QStringLiteral("Added Contact")}}},
        {"communication", "Communications", "", "Communication", "",
         {{"Subject", QStringLiteral("Added Communication")}, {"Com_Type", QStringLiteral("Call")}}},
        {"sale", "Sales", "", "Sale", "", {{"Salesperson", QStringLiteral("ADDEDSALE")}, {"Customer", customer}}},
    };
    for (const Window& w : windowsWithAdd) {
        QWidget* window = openWindow(w);
        ASSERT_TRUE(window) << w.name << ": " << windowTitles().join(" | ").toStdString();
        const auto view = viewOf(window);
        ASSERT_TRUE(view && view->Fields);
        const QString table = QLatin1String(w.table);
        const QString named = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, QLatin1String(w.typed.first().first));
        for (const Leave leave : {Leave::SaveButton, Leave::CtrlS, Leave::Close}) {
            const QString text = w.typed.first().second + (leave == Leave::SaveButton ? QStringLiteral(" B")
                                                          : leave == Leave::CtrlS    ? QStringLiteral(" S")
                                                                                     : QStringLiteral(" C"));
            SCOPED_TRACE(std::string(w.name) + " " + text.toStdString());
            const long rows = scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLong();
            const rt::Variant shownKey = view->Fields->item(table)->Value();
            const auto shownRow = rowOf(QStringLiteral("SELECT * FROM %1 WHERE %1 = ?").arg(table), {shownKey});
            ASSERT_FALSE(shownRow.isEmpty());

            QPushButton* add = button(window, w, "cmdAdd");
            ASSERT_TRUE(add && add->isEnabled()) << notReady(window, w).join(", ").toStdString();
            click(add);
            settle(200);
            ASSERT_TRUE(button(window, w, "cmdSave") && button(window, w, "cmdSave")->isEnabled()) << "Save, on a new record";
            // Typed as a user does, the focus left in the last field.
            for (const auto& [field, value] : w.typed)
                typeIn(window, QLatin1String(field), field == w.typed.first().first ? text : value);
            host.messageBox->prompts.clear();
            host.messageBox->answers.clear();
            if (leave == Leave::SaveButton) {
                click(button(window, w, "cmdSave"));
            } else if (leave == Leave::CtrlS) {
                pressKey(Qt::Key_S, Qt::ControlModifier);
            } else {
                host.messageBox->answers.enqueue(rt::vbNo);
                if (std::string(w.name) == "customer-overview")
                    picture(QStringLiteral("add-overview-typed"));
                click(window->findChild<QPushButton*>(QStringLiteral("cmdClose")));
            }
            settle(300);

            if (leave == Leave::Close) {
                EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("Would you like to save the new record ?")});
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLong(), rows);
                EXPECT_EQ(scalar(named, {rt::Variant(text)}).toLong(), 0);
                EXPECT_EQ(rowOf(QStringLiteral("SELECT * FROM %1 WHERE %1 = ?").arg(table), {shownKey}), shownRow);
                ASSERT_EQ(viewOf(window), view) << "the window stays open";
                EXPECT_EQ(view->Fields->item(table)->Value().toInvariantString(), shownKey.toInvariantString())
                    << "back on the record shown before";
            } else {
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLong(), rows + 1)
                    << host.messageBox->prompts.join(" | ").toStdString();
                EXPECT_EQ(scalar(named, {rt::Variant(text)}).toLong(), 1);
            }
            EXPECT_TRUE(notReady(window, w).isEmpty()) << notReady(window, w).join(", ").toStdString();
            if (leave == Leave::Close && std::string(w.name) == "customer-overview")
                picture(QStringLiteral("add-overview-closed"));
        }
    }
}

}  // namespace
}  // namespace journeys
