#include "framework/core/KGUI_CommandRunner.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/CommandDefinition.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>

namespace {

QString attributeText(const rt::CollectionPtr& attributes, const QString& key)
{
    if (!attributes || !attributes->Exists(key))
        return QString();
    return attributes->Item(rt::Variant(key)).toString();
}

void publishText(const QString& name, const QString& text)
{
    QX_LibGlobals2::QX_SetGlobal(name, modOPLib::OP_FormConstant(rt::Variant(text), -1));
}

void reportStatus(const QString& text)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

// Input files that the command has taken: each listed file not already ending ".bak" gets that ending.
void renameInputFiles(const CommandDefinition& def, const OP_ExpressionsPtr& parameters)
{
    for (int i = 1; i <= def.ParmTypes.size() && parameters && i <= parameters->Count(); ++i) {
        if (def.ParmTypes[i - 1].compare(QLatin1String("InFiles"), Qt::CaseInsensitive) != 0)
            continue;
        const OP_ExpressionPtr files = parameters->item(i);
        if (!files || !files->Arguments())
            continue;
        for (const auto& file : *files->Arguments())
            rt::tryRun([&] {
                const auto constant = std::dynamic_pointer_cast<OP_Constant>(file);
                const QString path = constant ? constant->Value().toString() : QString();
                if (!path.isEmpty() && Proc::GetExtension(path).compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0)
                    QFile::rename(path, path + QStringLiteral(".bak"));
            });
    }
}

}  // namespace

bool KGUI_CommandRunner::View_Command(const QString&, const QString&, const rt::CollectionPtr&) { return false; }

bool KGUI_CommandRunner::ExecMenuCommand(const QString&, const rt::CollectionPtr&) { return false; }

bool KGUI_CommandRunner::ExecParamCommand(const QString&, bool, bool) { return false; }

bool KGUI_CommandRunner::ParseViewCommand(const QString&, const QString&, OP_DescriptionPtr&, QString&, bool&)
{
    return false;
}

void KGUI_CommandRunner::KillJob(const QString&) {}

bool KGUI_CommandRunner::DispatchCommand(const rt::CollectionPtr& attributes, const QString& command,
                                         const OP_ExpressionsPtr& parameters)
{
    const std::optional<CommandDefinition> def = CommandDefinition::Find(command);
    if (!def || def->isRemote)
        return false;
    FrameworkState& fs = FrameworkState::instance();
    // The row's title and tag hold only while its command runs, also when it fails.
    struct CurrentRow {
        FrameworkState& fs;
        ~CurrentRow()
        {
            fs.CurrentTitle.clear();
            fs.CurrentMenuItem.clear();
        }
    } currentRow{fs};
    rt::tryRun([&] {
        fs.CurrentTitle = attributeText(attributes, QStringLiteral("Title"));
        publishText(QStringLiteral("TitleStr"), fs.CurrentTitle);
    });
    rt::tryRun([&] {
        const QString tagColumn = attributes && attributes->Exists(QStringLiteral("MenuItem")) ? QStringLiteral("MenuItem")
                                                                                               : QStringLiteral("Name");
        fs.CurrentMenuItem = attributeText(attributes, tagColumn);
        publishText(QStringLiteral("curMenuName"), fs.CurrentMenuItem);
    });
    rt::tryRun([&] { publishText(QStringLiteral("Style"), attributeText(attributes, QStringLiteral("KGStyle"))); });

    const QString parameterText = parameters ? parameters->toString() : QString();
    if (Proc::IsBlank(rt::Variant(def->objectName))) {
        auto handler = fs.TheApplication;
        return handler && handler->Execute(command, parameterText);
    }

    reportStatus(QStringLiteral("Executing ") + command);
    const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
    if (!objects || !objects->Exists(def->objectName))
        rt::raise(9788, QStringLiteral("KGUI_Application::DispatchCommand"),
                  QX_Lib2::FormatString(QStringLiteral("Command object %s1 not found"), {rt::Variant(def->objectName)}));
    const rt::ObjectPtr object = objects->Item(rt::Variant(def->objectName)).toObject();
    const bool answer = rt::CallByName(object, QStringLiteral("ExecCommand"), rt::CallType::Method,
                                       {rt::Variant(command), rt::Variant(parameterText)})
                            .toBool();
    if (answer)
        renameInputFiles(*def, parameters);
    reportStatus(QString());
    return answer;
}
