#include "mailmerge/MailMerge.h"

#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "mailmerge/modMailMerge.h"
#include "platform/runtime/RuntimeError.h"

namespace CBkMailMerge {

namespace {

// The parsed parameter at a position, or nothing.
OP_ExpressionPtr commandParameter(const OP_ExpressionsPtr& E, int position)
{
    return E && E->Count() >= position ? E->item(position) : nullptr;
}

OP_DescriptionPtr commandEnquiry(const OP_ExpressionsPtr& E)
{
    return std::dynamic_pointer_cast<OP_Description>(commandParameter(E, 1));
}

OP_ExpressionsPtr commandItems(const OP_ExpressionsPtr& E, int position)
{
    const OP_ExpressionPtr p = commandParameter(E, position);
    return p ? p->Arguments() : nullptr;
}

bool sameCommand(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

bool MailMerge::ExecCommand(const QString& Command, const QString& Parameters)
{
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, Parameters);
    if (sameCommand(Command, "MailMerge")) {
        // An enquiry without its filter ("get (Contact_Name, Email)", no "@()") reads as a bare data list,
        // no description: it is no Details enquiry either, and is named as it was written.
        const OP_DescriptionPtr desc = commandEnquiry(E);
        if (!desc) {
            const OP_ExpressionPtr first = commandParameter(E, 1);
            const QString text = !first ? Parameters.trimmed()
                                        : (std::dynamic_pointer_cast<OP_List>(first) ? QStringLiteral("get ") : QString()) + first->toString();
            rt::raise(13237, QStringLiteral("CBkMailMerge"), text + QStringLiteral(" is not a Details enquiry"));
        }
        try {
            modMailMerge::MailMerge(desc, commandItems(E, 2), commandItems(E, 3));
        } catch (const rt::RuntimeError& e) {
            // A stop is reported by no message: the wait window goes and the program takes input again.
            if (e.number() == rt::errCancelled)
                rt::tryRun([] {
                    if (const auto app = QX_LibGlobals::QX_Application())
                        app->ReportStatus(QString(), false);
                });
            throw;
        }
    } else if (sameCommand(Command, "SetupMailingLabels")) {
        modMailMerge::entries().SetupMailingLabels(QString(), commandEnquiry(E));
    } else if (sameCommand(Command, "SetupMailMerge")) {
        modMailMerge::entries().SetupMailMerge(commandEnquiry(E), nullptr);
    } else if (sameCommand(Command, "SetupMailMerge2")) {
        modMailMerge::entries().SetupMailMerge(commandEnquiry(E), commandItems(E, 2));
    }
    return false;
}

const rt::MemberTable* MailMerge::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<MailMerge>(QStringLiteral("ExecCommand"), [](MailMerge& o, rt::Args& a) {
            return rt::Variant(o.ExecCommand(a.value(0).toString(), a.value(1).toString()));
        });
        return t;
    }();
    return &table;
}

}  // namespace CBkMailMerge
