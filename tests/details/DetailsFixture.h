// Fixture of the details tests: the dictionary fixture database with a few customers and contacts, a
// record-set opener that turns a Details enquiry on Customer or Contact into a statement on that
// table, the generic record editor of the table, fake host services, application, refresh queue and
// command handler, and a customer form on the fake host.
#pragma once

#include "support/QStringPrinter.h"
#include "datalib/RecordSetFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "details/DetailsFakes.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/TraceStack.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"


namespace detailstest {

using dicttest::failure;

// The columns of the tables the opener reads.
inline QStringList tableColumns(const QString& table)
{
    if (table.compare(QLatin1String("Customer"), Qt::CaseInsensitive) == 0)
        return {"Customer", "Customer_Name", "City", "Phone", "CRDate", "Salesperson", "PriceLevel"};
    if (table.compare(QLatin1String("Contact"), Qt::CaseInsensitive) == 0)
        return {"Contact", "Customer", "Contact_Name", "email", "Phone"};
    if (table.compare(QLatin1String("Locked"), Qt::CaseInsensitive) == 0)
        return {"Id", "Name", "DataLock"};
    return {};
}

class DetailsTest : public rstest::RecordSetTest {
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        if (HasFatalFailure())
            return;
        FrameworkState::instance().reset();
        TraceStack::instance().reset();
        KGUI_Interface::instance().reset();
        QX_LibGlobals::setQX_Application(gui);
        QX_LibGlobals::setQX_CommandHandler(commands);
        commands->queue = queue;
        KGUI_IRefreshQueue::Install(queue);
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
        dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (2, 'Brook Farm', 'York');\n"
                             "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (3, 'Castle Mills', 'Hull');\n"
                             "INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (10, 1, 'Ann Shaw');\n"
                             "INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (11, 2, 'Bob Hale');");
        KGUI_DetailsView::setDefaultRecordSetOpener([this](const OP_DescriptionPtr& d, OP_ExpressionsPtr& outs) {
            return openRows(d, outs);
        });
    }
    void TearDown() override
    {
        for (const auto& v : views)
            v->Disconnect();
        views.clear();
        KGUI_DetailsView::setDefaultRecordSetOpener(nullptr);
        KGUI_IRefreshQueue::Install(nullptr);
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        KGUI_Interface::instance().reset();
        FrameworkState::instance().reset();
        TraceStack::instance().reset();
        RecordSetTest::TearDown();
    }

    // The rows of a Details enquiry: its variables on the table of its entity, filtered by the fixed
    // items on that table's columns, ordered by the entity.
    QX_IRecordsetPtr openRows(const OP_DescriptionPtr& d, OP_ExpressionsPtr& outs)
    {
        opened << d->toString();
        const OP_ExpressionPtr item = d->Data()->item(1);
        const OP_ExpressionsPtr args = item->Arguments();
        const bool details = OP_Lib::OP_FunctionName(item) == QLatin1String("Details");
        // A plain list reads the table that holds its first item.
        QString table = details ? OP_Expression::textOf(args->item(2)) : QStringLiteral("Customer");
        if (!details && !tableColumns(QStringLiteral("Customer")).contains(OP_Expression::textOf(item)))
            table = QStringLiteral("Contact");
        if (table == QLatin1String("Id"))
            table = QStringLiteral("Locked");
        const QStringList columns = tableColumns(table);
        QStringList selected;
        const OP_ExpressionsPtr items = details ? args : d->Data();
        for (int i = details ? 2 : 1; i <= items->Count(); ++i) {
            const auto var = OP_Lib::OP_GetVariable(items->item(i));
            if (var && columns.contains(var->Name()) && !selected.contains(var->Name()))
                selected << var->Name();
        }
        for (const QString& name : selected) {
            auto v = OP_Lib::OP_FormVariable(name);
            v->setDBName(name);
            outs->Add(v, name);
        }
        QStringList where;
        rstest::TestSqlRenderer sql;
        for (const OP_ExpressionPtr& fixed : *d->Fixed()) {
            const auto var = OP_Lib::OP_GetVariable(fixed->Arguments()->item(1));
            if (var && columns.contains(var->Name()))
                where << sql.toString(fixed);
        }
        QString statement = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table;
        if (!where.isEmpty())
            statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        statement += QStringLiteral(" ORDER BY ") + (details ? OP_Expression::textOf(args->item(2)) : selected.value(0));
        return recordSet(statement);
    }

    static OP_DescriptionPtr enquiry(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    }

    // The generic editor of a table.
    static ObjGeneralPtr editorOf(const QString& table)
    {
        auto ed = ObjGeneral::create();
        ed->tableName = table;
        ed->entName = table;
        return ed;
    }

    // A customer form: the key, name and city, a label, the record label, the buttons and a list of
    // the customer's contacts.
    std::shared_ptr<DetailsFakeHost> customerForm(bool withClose = true, bool withContacts = true)
    {
        auto host = std::make_shared<DetailsFakeHost>();
        host->add("Customer", "TextBox");
        host->add("Customer_Name", "TextBox");
        host->add("City", "TextBox");
        host->add("lbl_City", "Label");
        host->add("RecIndex", "Label");
        for (const char* b : {"cmdFirst", "cmdPrev", "cmdNext", "cmdLast", "cmdAdd", "cmdSave", "cmdUndo", "cmdDelete"})
            host->add(QLatin1String(b), "CommandButton");
        if (withClose)
            host->add("cmdClose", "CommandButton");
        if (withContacts)
            host->add("Contacts", "SSDBGrid", "get (Contact_Name) @(Customer=?)");
        return host;
    }

    // A view on the form, with an editor when one is given, shown the enquiry.
    std::shared_ptr<KGUI_DetailsView> open(const std::shared_ptr<DetailsFakeHost>& host, const QString& text,
                                           const rt::ObjectPtr& editor)
    {
        auto view = KGUI_DetailsView::create();
        views << view;
        view->Initialise(host);
        if (editor)
            view->SetObjectToEdit(editor);
        view->Show(enquiry(text));
        return view;
    }

    static QString value(const std::shared_ptr<KGUI_DetailsView>& v, const char* name)
    {
        const auto m = v->Fields ? v->Fields->item(name) : nullptr;
        return m ? (m->Value().isNull() ? QStringLiteral("<null>") : m->Value().toString()) : QStringLiteral("<none>");
    }
    // The texts the user sees in the form's controls.
    static QString shown(const std::shared_ptr<DetailsFakeHost>& host)
    {
        return host->ctl("Customer")->text + QLatin1Char('|') + host->ctl("Customer_Name")->text + QLatin1Char('|') +
               host->ctl("City")->text;
    }
    // The next answer of the message box.
    void answer(int button)
    {
        hostServices.messageBox->answers.clear();
        hostServices.messageBox->answers.enqueue(button);
    }
    // The user types into a control and leaves it.
    static void type(const std::shared_ptr<DetailsFakeHost>& host, const char* name, const QString& text)
    {
        const auto c = host->ctl(name);
        c->gotFocus();
        c->typeText(text);
        c->lostFocus();
    }

    rt::FakeHost hostServices;
    std::shared_ptr<DetailsTestApp> gui = std::make_shared<DetailsTestApp>();
    std::shared_ptr<DetailsFakeQueue> queue = std::make_shared<DetailsFakeQueue>();
    std::shared_ptr<DetailsFakeCommands> commands = std::make_shared<DetailsFakeCommands>();
    QList<std::shared_ptr<KGUI_DetailsView>> views;
    QStringList opened;
};

}  // namespace detailstest
