#include "contacts/app/Switchboard2Presenter.h"

#include "platform/runtime/AccessKeys.h"

#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Window.h"

namespace Clientbook {

namespace {

QString switchboard2Text(const QX_DataMembersPtr& fields, const char* column)
{
    const QX_DataMemberPtr m = fields ? fields->item(QLatin1String(column)) : nullptr;
    const rt::Variant v = m ? m->Value() : rt::Variant();
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

void switchboard2Execute(const QString& command)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, QString());
}

}  // namespace

QString Switchboard2Presenter::MenuSql(const QString& menuName)
{
    // The menu name goes in as a text literal of the current dialect.
    return QStringLiteral("SELECT * FROM ZuRez_Menus WHERE Menu Like ") + OP_Lib::OP_WrapForSQL(10, rt::Variant(menuName)) +
           QStringLiteral(" AND Command <> 'MenuCaption'") + QStringLiteral(" ORDER By Menu, Seq_No");
}

bool Switchboard2Presenter::Init(QString& menuName, bool closeAfterSelect)
{
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        return false;
    auto query = DB_Query::create();
    query->setSql(MenuSql(menuName));
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
    if (!rs)
        return false;
    menuName.clear();
    rows_.clear();
    // A section heading of the menu (as on the home screen) names no command: it is shown as a
    // heading, without a button, and the buttons are numbered without it.
    int buttons = 0;
    QString taken = QStringLiteral("123456789");  // digits name the first nine buttons
    for (; !rs->Eof(); rs->MoveNext()) {
        const QX_DataMembersPtr f = rs->Fields();
        if (switchboard2Text(f, "Command").compare(QLatin1String("ShowDelimiter"), Qt::CaseInsensitive) == 0) {
            rows_ << Switchboard2Row{switchboard2Text(f, "Caption"), QString(), QString(), true};
            continue;
        }
        // From the tenth button on, a letter of the label names the button, as on the home screen.
        const QString label = switchboard2Text(f, "Caption");
        ++buttons;
        rows_ << Switchboard2Row{buttons <= 9 ? label : rt::AccessKeys::Marked(label, taken), rt::AccessKeys::Numbered(buttons),
                                 switchboard2Text(f, "MenuItem"), false, buttons > 9};
    }
    view_->showRows(rows_);
    if (!rows_.isEmpty())
        view_->setHeightTwips(HeightFor(int(rows_.size())));
    closeAfterSelect_ = closeAfterSelect;
    return true;
}

void Switchboard2Presenter::Command_Click(const QString& tag)
{
    // The window may go with the click: keep what runs after it.
    const QString command = tag;
    rt::runIgnoringErrors({
        [] { switchboard2Execute(QStringLiteral("cmdClose")); },
        [] { switchboard2Execute(QStringLiteral("cmdCloseParmScreen")); },
        [&] {
            if (closeAfterSelect_)
                view_->Unload();
        },
        [&] { switchboard2Execute(command); },
    });
}

void Switchboard2Presenter::Unloading()
{
    rt::runIgnoringErrors({
        [] { switchboard2Execute(QStringLiteral("cmdClose")); },
        [] { switchboard2Execute(QStringLiteral("cmdCloseParmScreen")); },
        [] {
            if (const auto main = std::dynamic_pointer_cast<KGUI_Window>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MainScreen"))))
                main->SetFocus();
        },
    });
}

}  // namespace Clientbook
