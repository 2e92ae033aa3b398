// The fixture of the journeys that change the database's structure: Set-up > Fields for the customers,
// a field inserted after a chosen one, a name typed into a row, a field renamed in the list, the grid's
// check boxes, and the designer's fields read back.
#pragma once

#include "journeys/StepsFixture.h"

#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace journeys {

class StructureJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        // The structure engine, registered as the shell registers every library of its folder.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libSchemasmith.so");
        }
        StepsFixture::SetUp();
    }
    // Set-up > "Fields, duplicates and exports...": the button of its window with this tag.
    QPushButton* setupMoreButton(const QString& tag) { return moreButton(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), tag); }
    // A click on the check box of a cell, where the style draws it.
    static void clickCheckBox(QTableView* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QPoint at = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // The check state a cell shows, as -1 (ticked) or 0, the way the database stores Booleans.
    static long shown(QTableView* grid, int row, int column)
    {
        return grid->model()->index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked ? -1 : 0;
    }
    // A stored number, -999 for Null or no row.
    static long stored(const QString& sql, const dao::Params& params = {})
    {
        const rt::Variant v = scalar(sql, params);
        return v.isNull() || v.isEmpty() ? -999 : v.toLong();
    }
    // The program started on the demonstration database and Set-up > Fields for the customers open with
    // a field "NewField0" inserted after City: the list, with fieldColumn the column of the names;
    // nullptr when it did not come so far.
    frmResults* customerFieldsWithNewField(int& fieldColumn)
    {
        startOnDemo();
        frmResults* list = openCustomerFields();
        if (!list)
            return nullptr;
        fieldColumn = columnHeaded(list->Grid(), QStringLiteral("Field"));
        return fieldColumn >= 0 && insertAfter(list, QStringLiteral("City")) == QLatin1String("NewField0") ? list : nullptr;
    }
    // Set-up > Fields for the customers (the parameter window asks for the entity): the list, maximized;
    // nullptr when it did not open.
    frmResults* openCustomerFields()
    {
        QPushButton* fieldsButton = setupMoreButton(QStringLiteral("SwbFields"));
        if (!fieldsButton)
            return nullptr;
        click(fieldsButton);
        settle(200);
        const auto prompts = windows<frmSpecifyParams>();
        if (prompts.size() != 1)
            return nullptr;
        QLineEdit* entityBox = nullptr;
        for (QLineEdit* e : prompts.first()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !entityBox)
                entityBox = e;
        if (!entityBox)
            return nullptr;
        picture(QStringLiteral("structure-prompt"));
        QTest::mouseClick(entityBox, Qt::LeftButton);
        QTest::keyClick(entityBox, Qt::Key_A, Qt::ControlModifier);  // the "?" is replaced
        QTest::keyClicks(entityBox, QStringLiteral("Customer"));
        QTest::keyClick(entityBox, Qt::Key_Tab);
        settle();
        picture(QStringLiteral("structure-prompt-typed"));
        click(prompts.first()->cmdOK);
        settle(300);
        frmResults* list = nullptr;
        for (frmResults* r : windows<frmResults>())
            if (r->MenuName() == QLatin1String("SwbFields"))
                list = r;
        if (!list)
            return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            sub->showMaximized();
        settle();
        return list;
    }
    // The field highlighted in the list, then Insert and the prompt's OK: the name of the field that
    // now follows it in the designer.
    QString insertAfter(frmResults* list, const QString& after)
    {
        SSDBGridWidget* grid = list->Grid();
        const int row = rowShowing(grid, columnHeaded(grid, QStringLiteral("Field")), after);
        if (row < 0)
            return QStringLiteral("(no row ") + after + QLatin1Char(')');
        selectRow(grid, row);
        QPushButton* insert = nullptr;
        for (QPushButton* b : list->findChildren<QPushButton*>())
            if (plain(b->text()) == QLatin1String("Insert") && b->isVisible())
                insert = b;
        if (!insert)
            return QStringLiteral("(no Insert button)");
        click(insert);
        settle(200);
        // Its prompt names the highlighted field as the one the new field goes after.
        const auto prompts = windows<frmSpecifyParams>();
        if (prompts.isEmpty())
            return QStringLiteral("(no prompt)");
        QStringList labels;
        for (QLabel* l : prompts.last()->findChildren<QLabel*>())
            if (l->isVisible())
                labels << l->text();
        EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("Insert after field"))) << labels.join(" | ").toStdString();
        prompts.last()->grab().save(QStringLiteral("/tmp/journey-structure-insert.png"));
        click(prompts.last()->cmdOK);
        settle(200);
        // The list in front again, as the user brings it.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            sub->showMaximized();
        settle();
        const QStringList designed = fieldsOfCustomer();
        const int at = designed.indexOf(after);
        return at >= 0 && at + 1 < designed.size() ? designed[at + 1] : QString();
    }
    // Types a new name over a field's name in the list and leaves the row, which writes it.
    void rename(SSDBGridWidget* grid, const QString& from, const QString& to)
    {
        const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
        const int row = rowShowing(grid, fieldColumn, from);
        ASSERT_GE(row, 0) << from.toStdString();
        clickCell(grid, row, fieldColumn);
        typeText(to);
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()); box && box->text() != to) {
            box->selectAll();
            typeText(to);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        clickCell(grid, row == 0 ? 1 : 0, fieldColumn);  // leaving the row writes it
        settle(100);
    }
    // The Fields list that is open; nullptr when none is.
    frmResults* fieldsList()
    {
        for (frmResults* r : windows<frmResults>())
            if (r->MenuName() == QLatin1String("SwbFields") && r->isVisible())
                return r;
        return nullptr;
    }
    // Types a name over the row's field name, as the user types it (the characters after the fourth
    // as a keyboard or an input method gives them), and ends the cell with Return unless it is to stay open.
    void typeName(SSDBGridWidget* grid, int row, int column, const QString& name, bool endCell = true)
    {
        clickCell(grid, row, column);
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            box->selectAll();
        typeText(name.left(4));
        for (const QChar c : name.mid(4))
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle();
        if (!endCell)
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
    // The text the row shows in the column: the open cell editor's, else the cell's.
    static QString shownText(SSDBGridWidget* grid, int row, int column)
    {
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()); box && grid->isAncestorOf(box))
            return box->text();
        return grid->model()->index(row, column).data().toString();
    }
    // Set-up > "Apply the field definitions": the backup into the file named, the structure run and
    // the database opened again.
    void applyFieldDefinitions(const QString& backupName)
    {
        QPushButton* apply = setupMoreButton(QStringLiteral("SwbAlterDatabase"));
        ASSERT_TRUE(apply) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        host.fileDialog->answers.enqueue(QStringList{dir.filePath(backupName)});
        host.messageBox->prompts.clear();
        click(apply);
        settle(500);
    }
    // The program started again on the database as it is, Records > Customers, the first customer
    // opened: its details window (nullptr when it did not open), the customer's name in name.
    frmDetails2* restartOnFirstCustomer(QString& name)
    {
        session->CloseSession();
        settle();
        startProgram();
        if (!QX_LibGlobals::QX_DB())
            return nullptr;
        choose(QStringLiteral("Customers"));
        const auto customers = windows<frmResults>();
        EXPECT_EQ(customers.size(), 1) << windowTitles().join(" | ").toStdString();
        if (customers.size() != 1)
            return nullptr;
        SSDBGridWidget* customerGrid = customers.first()->Grid();
        const int nameColumn = columnHeaded(customerGrid, QStringLiteral("Name"));
        EXPECT_GE(nameColumn, 0) << headings(customerGrid).join(" | ").toStdString();
        if (nameColumn < 0)
            return nullptr;
        name = customerGrid->model()->index(0, nameColumn).data().toString();
        return openDetails(customerGrid, 0, nameColumn);
    }
    static QStringList fieldsOfCustomer()
    {
        QStringList out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity='Customer' ORDER BY Seq_No"),
                                                            dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        rs->Close();
        return out;
    }
};

}  // namespace journeys
