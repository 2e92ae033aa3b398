/*
 * Saves an enquiry as one line of text in a file and loads it back. Saving asks for the path, then
 * for the filter fields to leave open, puts parameters in place of their values and writes the
 * file; loading reads the first line, parses it and passes the enquiry to the opener. Both dialogs
 * are reached through replaceable parts, the file dialog of the host services and the save options
 * hook. The load folder is the state kept between calls; failures leave both methods as raised
 * errors.
 */
#include "framework/views/KGUI_EnquiryFiles.h"
#include "common/Proc.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/clsTracer.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Leads the source of the errors raised here, as in "modCommands::SaveQuery", and names the module
// in the trace.
const QString kModule = QStringLiteral("modCommands");
const QString kFilter = QStringLiteral("Enquiry Files (*.enq)|*.enq");

// Returns a path that is not empty or raises the cancel error, so callers need no check of their
// own. The procedure name only completes the error's source.
QString chooseFile(bool save, const QString& title, const QString& folder, const QString& procedure)
{
    rt::FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.filter = kFilter;
    request.fileName = QStringLiteral("*.enq");
    request.initialDir = folder;
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        rt::raise(rt::errDialogCancel, kModule + QStringLiteral("::") + procedure, QStringLiteral("Cancel was selected."));
    return chosen.first();
}

// The variable of a filter item that compares a field with a value; nothing for other items.
OP_VariablePtr itemVariable(const OP_ExpressionPtr& item)
{
    // Arguments count from 1: the field is argument 1 and its value, where there is one, argument
    // 2.
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    const OP_ExpressionsPtr args = op ? op->Arguments() : nullptr;
    if (!args || args->Count() < 1)
        return nullptr;
    return std::dynamic_pointer_cast<OP_Variable>(args->item(1));
}

// The default road: the enquiry editor opens on the enquiry and asks for its parameters.
void openWithParameters(const OP_DescriptionPtr& description, const QString& title)
{
    // The installed road is preferred, as it asks for the parameters; otherwise the current road
    // just opens the editor. With neither, nothing happens.
    if (const auto road = KGUI_EnquiryRoad::Installed()) {
        road->LoadQueryWithParam(description, title);
        return;
    }
    if (const auto road = KGUI_IEnquiryRoad::Current())
        road->EditQuery(description, title, false);
}

void setAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    // Tracing must not stop a load: a null tracer is skipped and an error in setAction goes no
    // further.
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

}  // namespace

// openWithParameters serves until setOpener puts another opener in its place.
KGUI_EnquiryFiles::KGUI_EnquiryFiles() : opener_(openWithParameters) {}

OP_DescriptionPtr KGUI_EnquiryFiles::WithParameters(const OP_DescriptionPtr& description, const OP_ExpressionsPtr& fixed,
                                                    const QStringList& fieldNames)
{
    // The items are changed through their own argument lists, so the caller's list holds the
    // parameters afterwards. SaveQuery therefore passes a list drawn from a copy. A null list
    // gives an empty clause.
    const OP_ExpressionsPtr changed = fixed ? fixed : OP_Expressions::create();
    for (const OP_ExpressionPtr& item : changed->items()) {
        const OP_VariablePtr var = itemVariable(item);
        if (!var || !fieldNames.contains(var->Name(), Qt::CaseInsensitive))
            continue;
        // With "city" in fieldNames, an item comparing City with a value matches, as case is
        // ignored, and a new parameter replaces argument 2. An item holding the field alone has
        // the parameter appended, which makes it argument 2 as well.
        const OP_ExpressionsPtr args = item->Arguments();
        if (args->Count() >= 2)
            args->Replace(2, OP_Parameter::create());
        else
            args->Add(OP_Parameter::create());
    }
    return OP_Lib::OP_FormDescription(description->Data(), changed, description->BreakBy(), description->Sort());
}

void KGUI_EnquiryFiles::SaveQuery(const OP_DescriptionPtr& description)
{
    if (!description)
        rt::raise(rt::errObjectNotSet, kModule + QStringLiteral("::SaveQuery"));
    const QString path =
        chooseFile(true, QStringLiteral("Specify File Name for this enquiry"), Proc::ReadIni(QStringLiteral("QueryDir")),
                   QStringLiteral("SaveQuery"));

    OP_DescriptionPtr toSave = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    // Read from a copy of its own: reading a clause fills an empty position.
    const auto probe = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(probe->Fixed());
    // An enquiry without filter items is saved as it stands and no options are asked for.
    if (fixed && fixed->Count() > 0) {
        QVector<KGUI_SaveWhatChoice::Param> params;
        // Items whose first argument is no variable get no box, and WithParameters leaves their
        // values alone.
        for (const OP_ExpressionPtr& item : fixed->items())
            if (const OP_VariablePtr var = itemVariable(item))
                params.push_back({OP_Lib::OP_GetCaption(var), var->Name(), false});
        const KGUI_SaveWhatChoice choice = dialog_ ? dialog_(params) : KGUI_SaveWhatChoice();
        // Leaves before the file is opened, so a file already at that path keeps its content.
        if (!choice.OKPressed)
            return;
        toSave = WithParameters(toSave, fixed, choice.ParameterTags());
    }

    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an existing file as it was. The closing line break ends the one line that loading
    // reads.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((toSave->toString() + QStringLiteral("\r\n")).toUtf8()) < 0 ||
        !file.commit())
        rt::raise(75, kModule + QStringLiteral("::SaveQuery"), QStringLiteral("Path/File access error"));

    // The file is already written here, so errors in the follow-up steps must not make the save
    // look failed. The early return without an active window ends the first step only; the message
    // is a step of its own.
    rt::runIgnoringErrors({
        [&] {
            const KGUI_WindowPtr active = KGUI_Interface::instance().ActiveWindow();
            if (!active)
                return;
            const QString base = Proc::GetBaseName(path);
            rt::CallByName(active, QStringLiteral("TitleStr"), rt::CallType::Let, {rt::Variant(base)});
            rt::CallByName(active, QStringLiteral("Title"), rt::CallType::Let,
                           {rt::Variant(KGUI_ViewHelpers::GetQueryCaption(base, toSave))});
        },
        [] { KGUI_Application::ShowMessage(QStringLiteral("Enquiry saved")); },
    });
}

void KGUI_EnquiryFiles::SelectAndLoadQuery2(const QString& fileName)
{
    auto tracer = clsTracer::Enter(kModule, QStringLiteral("SelectAndLoadQuery2"), QString());
    // The ini key counts only while no folder is remembered.
    if (loadFolder_.isEmpty())
        loadFolder_ = Proc::ReadIni(QStringLiteral("QueryDir"));
    QString path = fileName;
    if (Proc::IsBlank(rt::Variant(path))) {
        path = chooseFile(false, QStringLiteral("Select enquiry file to read"), loadFolder_,
                          QStringLiteral("SelectAndLoadQuery2"));
        rt::HostServices::eventPump().processEvents();
        // Remembered before the file is read, so the folder holds even if reading or parsing then
        // fails. A file name passed in by the caller does not change it.
        loadFolder_ = QFileInfo(path).absolutePath();
    }

    setAction(tracer, QStringLiteral("Reading ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (!file.exists())
            rt::raise(53, kModule + QStringLiteral("::SelectAndLoadQuery2"), QStringLiteral("File not found"));
        rt::raise(75, kModule + QStringLiteral("::SelectAndLoadQuery2"), QStringLiteral("Path/File access error"));
    }
    // The line end is removed, in either form, since the parser is to get the enquiry text alone.
    // Later lines are ignored.
    const QString line = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    file.close();

    setAction(tracer, QStringLiteral("Parsing (") + line + QStringLiteral(")"));
    // The cast gives null for an expression that is no enquiry too, so that ends in the same
    // syntax error.
    const auto description = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(line));
    if (!description)
        rt::raise(12000, kModule + QStringLiteral("::SelectAndLoadQuery2"), QStringLiteral("Syntax error"));
    setAction(tracer, QStringLiteral("LoadQueryWithParam ") + description->toString());
    // The base name, without the folder, becomes the title. An empty opener ends the load here.
    if (opener_)
        opener_(description, Proc::GetBaseName(path));
}
