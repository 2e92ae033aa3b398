#include "mailmerge/modMailMerge.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "mailmerge/FileSystemObject.h"
#include "mailmerge/UnicodeTextStream.h"
#include "mailmerge/modGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/zant_gui/KGUI_Interface.h"
#include <QFile>
#include <QStringList>
#include <cmath>
#include <QStringDecoder>

namespace CBkMailMerge {

namespace {

// The library's project name, the source of the errors the run raises.
const QString kMailMergeProject = QStringLiteral("CBkMailMerge");

// A tracer of a procedure of modMailMerge, let go when the procedure ends.
std::shared_ptr<QX_ITracer> mailMergeTracer(const char* procedure, const QString& arguments)
{
    const auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return nullptr;
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] {
        const rt::CollectionPtr args = Proc::ArrayToCollection(
            {rt::Variant(QStringLiteral("modMailMerge")), rt::Variant(QLatin1String(procedure)), rt::Variant(arguments)});
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

void mailMergeAction(const std::shared_ptr<QX_ITracer>& tracer, const char* text)
{
    if (tracer)
        tracer->setAction(QLatin1String(text));
}

QString mailMergeText(const OP_ExpressionPtr& e) { return e ? e->toString() : QString(); }
QString mailMergeText(const OP_ExpressionsPtr& e) { return e ? e->toString() : QString(); }

std::shared_ptr<QX_IApplication> mailMergeApp()
{
    auto app = QX_LibGlobals::QX_Application();
    if (!app)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, QStringLiteral("No application services"));
    return app;
}

std::shared_ptr<DB_IDatabase> mailMergeDatabase()
{
    auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(18100, kMailMergeProject, QStringLiteral("No database open"));
    return db;
}

std::shared_ptr<QX_IRecordset> mailMergeRecords(const std::shared_ptr<DB_Object>& obj)
{
    auto rs = std::dynamic_pointer_cast<QX_IRecordset>(obj);
    if (!rs)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, QStringLiteral("No record set"));
    return rs;
}

// The caption of a dictionary field by name; the name itself when the dictionary has no such field.
QString mailMergeCaption(const QString& name)
{
    if (const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields())
        if (const QX_FieldPtr field = fields->item(name))
            return field->Caption();
    return name;
}

bool mailMergeHasField(const QString& name)
{
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    return fields && fields->item(name);
}

[[noreturn]] void refuseChannel(const char* name)
{
    rt::raise(18500, kMailMergeProject,
              QX_Lib2::FormatString(QStringLiteral("Command %s1 is not available yet"), {rt::Variant(QLatin1String(name))}));
}

modMailMerge::Entries refusingEntries()
{
    modMailMerge::Entries e;
    e.MailOut = [](const auto&, const auto&, const auto&, const auto&) { refuseChannel("MailOut"); };
    e.FaxOut = [](const auto&, const auto&) { refuseChannel("FaxOut"); };
    e.EmailOut = [](const auto&, const auto&, const auto&) { refuseChannel("EmailOut"); };
    e.SetupMailingLabels = [](const auto&, const auto&) { refuseChannel("SetupMailingLabels"); };
    e.SetupMailMerge = [](const auto&, const auto&) { refuseChannel("SetupMailMerge"); };
    return e;
}

enum class MailChannel { None, Print, Fax, Email };

MailChannel channelOfType(const QString& type)
{
    static const struct {
        const char* type;
        MailChannel channel;
    } kTypes[] = {
        {"Envelope", MailChannel::Print},       {"Label", MailChannel::Print},
        {"Mail-Out", MailChannel::Print},       {"Word Preview", MailChannel::Print},
        {"Fax-out", MailChannel::Fax},          {"Plain-text Email", MailChannel::Email},
        {"HTML Email", MailChannel::Email},
    };
    for (const auto& t : kTypes)
        if (type.compare(QLatin1String(t.type), Qt::CaseInsensitive) == 0)
            return t.channel;
    return MailChannel::None;
}

}  // namespace

modMailMerge::RunState& modMailMerge::Run()
{
    static RunState state;
    return state;
}

modMailMerge::Entries& modMailMerge::entries()
{
    static Entries e = refusingEntries();
    return e;
}

void modMailMerge::resetEntries() { entries() = refusingEntries(); }

// ---- Paths and files ----------------------------------------------------------------------------------

QString modMailMerge::ResolvePath(const QString& path)
{
    QString resolved = Proc::ReplaceAll(path, QStringLiteral("$AppPath"), modGlobals::ProgramFolder());
    if (Proc::IsBlank(rt::Variant(resolved), Proc::Flavour::Contacts))
        return QString();
    resolved.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (resolved.startsWith(QLatin1Char('/')))
        return resolved;
    const rt::ObjectPtr area = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("FileRefArea"));
    if (!area)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    QString folder = area->defaultValue().toString();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder + resolved;
}

QString modMailMerge::ReadTextFile(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        rt::raise(rt::errFileNotFound, kMailMergeProject, QStringLiteral("File not found"));
    if (!f.open(QIODevice::ReadOnly))
        rt::raise(75, kMailMergeProject, QStringLiteral("Path/File access error"));
    QStringDecoder decode(QStringDecoder::System);
    QString text = decode(f.readAll());
    if (text.isEmpty())
        return QString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

QString modMailMerge::ListFilePath()
{
    QString tried;
    const QString folder = Proc::UserWorkFolder(&tried);
    const QString path = (folder.isEmpty() ? tried : folder) + QStringLiteral("/CustomerList.txt");
    // A folder that cannot be made, or that is not this user's own, is never written into.
    if (folder.isEmpty())
        rt::raise(17076, QStringLiteral("Mail Merge"),
                  QStringList{QX_Lib2::FormatString(QStringLiteral("We could not open file %s1 for output."), {rt::Variant(path)}),
                              QX_Lib2::FormatString(QStringLiteral("This is because folder %s1 does not exist"), {rt::Variant(tried)}),
                              QX_Lib2::FormatString(QStringLiteral("Please create this folder and try again."))}
                      .join(QStringLiteral("\r\n")));
    return path;
}

void modMailMerge::CopyFileWithProgress(const QString& source, const QString& target)
{
    Proc::CopyFileWithProgress(source, target, [source](qint64 copied, qint64 total) {
        const auto app = mailMergeApp();
        const qint64 percent = total > 0 ? (copied * 100 + total / 2) / total : 100;
        app->ReportStatus(QStringLiteral("Copied ") + QString::number(percent) + QStringLiteral("% of ") + source, true);
        app->CheckEvents();
    });
}

// ---- The distribution list ----------------------------------------------------------------------------

QString modMailMerge::MergeFieldName(const QString& caption)
{
    auto trim = [](const QString& s) { return Proc::Unquote(s, QString()); };  // trims blanks only
    QString name = trim(caption);
    name.replace(QLatin1Char('#'), QLatin1String("M_"));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const char c : {'/', '(', ')', '-', '.', ',', ';'}) {
        name = trim(name);
        name.remove(QLatin1Char(c));
    }
    return name;
}

QString modMailMerge::CreateCaptionLine(const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto tracer = mailMergeTracer("CreateCaptionLine", QString());
    const QX_DataMembersPtr members = rs ? rs->Fields() : nullptr;
    QString line;
    for (int i = 1; members && i <= members->Count(); ++i) {
        const QX_DataMemberPtr member = members->item(i);
        if (!member || !member->Field())
            rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
        if (i > 1)
            line += QLatin1Char(',');
        line += Proc::Quote(member->Field()->Caption(), QStringLiteral("\""));
    }
    return line;
}

QString modMailMerge::CreateDataLine(const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto tracer = mailMergeTracer("CreateDataLine", QString());
    const QX_DataMembersPtr members = rs ? rs->Fields() : nullptr;
    const auto convert = QX_LibGlobals::QX_Convert();
    QString line;
    for (int i = 1; members && i <= members->Count(); ++i) {
        if (i > 1)
            line += QLatin1Char(',');
        const QX_DataMemberPtr member = members->item(i);
        const rt::Variant value = member ? member->Value() : rt::Variant();
        if (Proc::IsBlank(value, Proc::Flavour::Contacts))
            continue;
        const QString text = convert && member->Field() ? convert->toString(member->Field(), value, true) : value.toString();
        line += Proc::Quote(text, QStringLiteral("\""));
    }
    return line;
}

void modMailMerge::WriteDistributionList(const std::shared_ptr<DB_Object>& dbo, const OP_ExpressionPtr& fileSpec,
                                         std::optional<int> limit)
{
    const OP_ExpressionsPtr args = fileSpec ? fileSpec->Arguments() : nullptr;
    const QString path = OP_Lib::OP_GetValue(args && args->Count() > 0 ? args->item(1) : nullptr).toString();
    UnicodeTextStreamPtr stream;
    if (!rt::tryRun([&] { stream = FileSystemObject::create()->CreateTextFile(path); }) || !stream)
        return;
    const auto app = mailMergeApp();
    app->ReportStatus(QStringLiteral("Outputting list"), true);
    const auto rs = mailMergeRecords(mailMergeDatabase()->toDBObject(dbo, QStringLiteral("QX_RecordSet"), QString()));
    stream->WriteLine(CreateCaptionLine(rs));
    int count = 0;
    while (!rs->Eof()) {
        app->CheckEvents();
        const long position = rs->AbsolutePosition();
        if (position % 300 == 299)
            app->ReportStatus(QStringLiteral("Exported ") + QString::number(position) + QStringLiteral(" records"), true);
        stream->WriteLine(CreateDataLine(rs));
        rs->MoveNext();
        ++count;
        if (limit && count > *limit)
            break;
    }
    stream->Close();
}

std::shared_ptr<UnicodeTextStream> modMailMerge::OpenListFile(FileSystemObject& fso, const QString& path)
{
    try {
        return fso.CreateTextFile(path);
    } catch (const rt::RuntimeError& e) {
        QStringList lines;
        lines << QX_Lib2::FormatString(QStringLiteral("We could not open file %s1 for output."), {rt::Variant(path)});
        if (e.number() == 70) {
            lines << QX_Lib2::FormatString(QStringLiteral("The file is probably locked by another program, such as Word or Excel."))
                  << QX_Lib2::FormatString(
                         QStringLiteral("Please close down other programs that may have this file open and try again."));
        } else if (e.number() == 76) {
            lines << QX_Lib2::FormatString(QStringLiteral("This is because folder %s1 does not exist"),
                                           {rt::Variant(fso.GetParentFolderName(path))})
                  << QX_Lib2::FormatString(QStringLiteral("Please create this folder and try again."));
        } else {
            lines << e.description();
        }
        rt::raise(17000 + e.number(), QStringLiteral("Mail Merge"), lines.join(QStringLiteral("\r\n")));
    }
}

// ---- The merge table ------------------------------------------------------------------------------------

std::shared_ptr<DB_Object> modMailMerge::PrepareDataForMerge(OP_DescriptionPtr& desc, const OP_ExpressionsPtr& filter,
                                                            OP_ExpressionsPtr& settings)
{
    const auto tracer = mailMergeTracer("PrepareDataForMerge", mailMergeText(OP_ExpressionPtr(desc)) + QStringLiteral(": ") +
                                                                   mailMergeText(filter) + QStringLiteral(", ") +
                                                                   mailMergeText(settings));
    if (!desc)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 1. The caller's enquiry becomes its normalised form; the output list gets what it outputs.
    const OP_ExpressionsPtr outputs = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(desc, outputs, expanded);
    // 2, 3. A working copy, and every variable the output uses.
    const auto work = std::dynamic_pointer_cast<OP_Description>(desc->Copy());
    const OP_ExpressionsPtr vars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(outputs, vars, false, false);
    // 4. Items on one variable merged.
    settings = OP_Lib::OP_NormaliseFixed(settings ? settings : OP_Expressions::create());

    QStringList select;
    const auto query = DB_Query::create();
    const OP_ExpressionsPtr queryFields = OP_Expressions::create();
    auto addColumn = [&](const QString& name) { queryFields->Add(OP_Lib::OP_FormVariable(name), name); };
    auto literal = [](const rt::Variant& value) { return OP_Lib::OP_WrapForSQL(10, value); };
    auto setting = [&](const char* name) -> OP_ExpressionPtr {
        const QString key = QLatin1String(name);
        return settings->Contains(rt::Variant(key)) ? settings->item(key) : nullptr;
    };

    mailMergeAction(tracer, "Communication type");
    if (const OP_ExpressionPtr item = setting("Com_Type")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS Com_Type");
        addColumn(QStringLiteral("Com_Type"));
    } else if (!vars->Contains(rt::Variant(QStringLiteral("Com_Type"))) &&
               !vars->Contains(rt::Variant(QStringLiteral("Pref_Com_Type")))) {
        rt::raise(18701, kMailMergeProject,
                  QX_Lib2::FormatString(QStringLiteral("Please specify %s1"), {rt::Variant(mailMergeCaption(QStringLiteral("Com_Type")))}));
    }
    mailMergeAction(tracer, "Document");
    if (const OP_ExpressionPtr item = setting("MsgDocument")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS MsgDocument");
        addColumn(QStringLiteral("MsgDocument"));
    } else if (!vars->Contains(rt::Variant(QStringLiteral("MsgDocument")))) {
        rt::raise(18702, kMailMergeProject, QStringLiteral("Please specify ") + mailMergeCaption(QStringLiteral("MsgDocument")));
    }
    if (const OP_ExpressionPtr item = setting("Subject")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS Subject");
        addColumn(QStringLiteral("Subject"));
    }
    mailMergeAction(tracer, "Attachments");
    if (const OP_ExpressionPtr item = setting("Attachment")) {
        const OP_ExpressionsPtr sides = item->Arguments();
        const OP_ExpressionPtr value = sides && sides->Count() >= 2 ? sides->item(2) : nullptr;
        if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(value)) {
            select << literal(constant->Value()) + QStringLiteral(" AS Attachment_c1");
            addColumn(QStringLiteral("Attachment_c1"));
        } else if (const auto list = std::dynamic_pointer_cast<OP_List>(value)) {
            int n = 1;
            for (const OP_ExpressionPtr& member : *list->Arguments()) {
                const auto file = std::dynamic_pointer_cast<OP_Constant>(member);
                if (!file)
                    continue;
                const QString column = QStringLiteral("Attachment_c") + QString::number(n);
                select << literal(file->Value()) + QStringLiteral(" AS ") + column;
                if (!mailMergeHasField(column))
                    break;  // the column stays selected but is no field of the query
                addColumn(column);
                ++n;
            }
        }
    }

    // 9. Nested detail lists are not extracted.
    mailMergeAction(tracer, "Extract recipients");
    const OP_ExpressionsPtr data = work->Data();
    if (data && data->Count() > 0)
        if (const OP_ExpressionsPtr firstArgs = data->item(1)->Arguments())
            for (int i = firstArgs->Count(); i >= 1; --i)
                if (std::dynamic_pointer_cast<OP_Description>(firstArgs->item(i)))
                    firstArgs->Remove(i);
    // 10. The recipient filter is added to the user's own fixed clause.
    if (!work->Fixed())
        work->setFixed(OP_Expressions::create());
    const OP_ExpressionsPtr fixed = work->Fixed();
    if (filter)
        for (const OP_ExpressionPtr& f : *filter)
            fixed->Add(f->Copy());
    // 11. The recipients' table, a column for each variable. The extraction fills the field list it is
    // given with its own output (break-downs first), so it gets a list of its own.
    std::shared_ptr<DB_Object> recipients;
    QX_Lib::QX_ExtractData(work, QStringLiteral("DB_Table"), OP_Expressions::create(), recipients, true);
    if (!recipients)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 12, 13. Its columns after the mailing's own.
    if (const OP_ExpressionsPtr columns = recipients->Fields())
        for (const OP_ExpressionPtr& column : *columns) {
            const auto variable = std::dynamic_pointer_cast<OP_Variable>(column);
            if (!variable)
                continue;
            select << variable->DBName().toString();
            queryFields->Add(variable, variable->Name());
        }
    query->setFields(queryFields);
    query->setSql(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + recipients->Name());
    // 14. The merge table.
    mailMergeAction(tracer, "Merge table");
    const auto db = mailMergeDatabase();
    const std::shared_ptr<DB_Object> merge = db->toDBObject(query, QStringLiteral("DB_Table"), QString());
    if (!merge)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 15. "Auto" takes the recipient's preferred type.
    if (merge->Fields() && merge->Fields()->Contains(rt::Variant(QStringLiteral("Pref_Com_Type"))))
        db->Execute(QStringLiteral("UPDATE ") + merge->Name() +
                    QStringLiteral(" SET Com_Type = Pref_Com_Type WHERE Com_Type='Auto'"));
    return merge;
}

// ---- The run --------------------------------------------------------------------------------------------

void modMailMerge::MailMerge(OP_DescriptionPtr desc, const OP_ExpressionsPtr& filter, OP_ExpressionsPtr settings)
{
    const auto tracer = mailMergeTracer("MailMerge", mailMergeText(OP_ExpressionPtr(desc)) + QStringLiteral(", ") +
                                                         mailMergeText(filter) + QStringLiteral(", ") + mailMergeText(settings));
    RunState& run = Run();
    run = RunState();

    auto body = [&] {
        if (!desc)
            rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
        const OP_ExpressionsPtr data = desc->Data();
        const OP_ExpressionPtr details = data && data->Count() > 0 ? data->item(1) : nullptr;
        if (OP_Lib::OP_FunctionName(details).compare(QLatin1String("Details"), Qt::CaseInsensitive) != 0)
            rt::raise(13237, kMailMergeProject, desc->toString() + QStringLiteral(" is not a Details enquiry"));
        const OP_ExpressionsPtr detailsArgs = details->Arguments();
        run.RecipientsEntity = detailsArgs && detailsArgs->Count() >= 2 ? mailMergeText(detailsArgs->item(2)) : QString();

        mailMergeAction(tracer, "PrepareDataForMerge");
        const std::shared_ptr<DB_Object> merge = PrepareDataForMerge(desc, filter, settings);

        // The printing channel orders its rows as the user's current enquiry does.
        OP_ExpressionsPtr sort;
        if (const OP_DescriptionPtr current = KGUI_Interface::instance().CurrentDesc())
            sort = current->Sort();

        const auto db = mailMergeDatabase();
        const auto app = mailMergeApp();
        const auto types = DB_Query::create();
        types->setSql(QStringLiteral("SELECT DISTINCT Com_Type FROM ") + merge->Name());
        auto typeFields = OP_Expressions::create();
        if (merge->Fields() && merge->Fields()->Contains(rt::Variant(QStringLiteral("Com_Type"))))
            typeFields->Add(merge->Fields()->item(QStringLiteral("Com_Type")), QStringLiteral("Com_Type"));
        types->setFields(typeFields);
        const auto rs = mailMergeRecords(db->OpenRecordSet(types, QStringLiteral("QX_RecordSet")));
        while (!rs->Eof()) {
            const QX_DataMemberPtr member = rs->Fields()->item(QStringLiteral("Com_Type"));
            const rt::Variant value = member ? member->Value() : rt::Variant::null();
            const QString typeText = value.isNull() || value.isEmpty() ? QString() : value.toString();
            const MailChannel channel = channelOfType(typeText);
            if (channel != MailChannel::None) {
                mailMergeAction(tracer, "Type table");
                const auto query = DB_Query::create();
                query->setSql(QStringLiteral("SELECT * FROM ") + merge->Name() + QStringLiteral(" WHERE Com_Type=") +
                              OP_Lib::OP_DataMemberToSQL(member));
                query->setFields(merge->Fields());
                const std::shared_ptr<DB_Object> typeTable = db->toDBObject(query, QStringLiteral("DB_Table"), QString());
                switch (channel) {
                case MailChannel::Print:
                    entries().MailOut(typeTable, typeText, sort, desc);
                    break;
                case MailChannel::Fax:
                    entries().FaxOut(typeTable, typeText);
                    break;
                case MailChannel::Email:
                    entries().EmailOut(typeTable, typeText, desc);
                    break;
                case MailChannel::None:
                    break;
                }
            }
            rs->MoveNext();
            app->CheckEvents();
        }
    };

    const auto objects = QX_LibGlobals::DB_Objects();
    const std::shared_ptr<DB_Object> communication = objects ? objects->item(QStringLiteral("Communication")) : nullptr;
    if (!communication) {
        body();
    } else {
        const OP_ExpressionPtr commDesc =
            OP_Lib::OP_ReadDescription(QStringLiteral("get (Communication Details (LFields(Communication))) @()"));
        try {
            mailMergeAction(tracer, "Communication editor");
            run.CommEditor = std::dynamic_pointer_cast<QX_IAppObject>(
                mailMergeApp()->CreateObject(QStringLiteral("GetAppObject"), commDesc));
            const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
                mailMergeDatabase()->OpenRecordSet(communication, QStringLiteral("QX_RecordSet")));
            if (run.CommEditor)
                run.CommEditor->Bind(OP_Description::create(), OP_Expressions::create(), rs);
            body();
        } catch (const rt::RuntimeError& e) {
            run.CommEditor.reset();
            rt::raise(e.number() == 4605 ? 14605 : e.number(), kMailMergeProject, e.description());
        } catch (...) {
            run.CommEditor.reset();
            throw;
        }
    }
    run.CommEditor.reset();

    if (run.ItemsSent > 0)
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdAlert"), QStringLiteral("Done!"));
}

void modMailMerge::RemoveWorkCopy(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString base = Proc::RemoveExtension(path);
    const QString folder = base + QStringLiteral("_files");
    const QFileInfo folderInfo(folder);
    if (folderInfo.isSymLink()) {
        QFile::remove(folder);
    } else if (folderInfo.isDir()) {
        // Names first, then each plain entry (a link is deleted as a link); sub-folders stay.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            QFile::remove(folder + QLatin1Char('/') + name);
        QDir().rmdir(folder);
    }
    for (const QString& file : {base + QStringLiteral(".htm"), base + QStringLiteral(".html"), path, path + QStringLiteral(".txt")})
        QFile::remove(file);
}

void modMailMerge::TrackComms(const std::shared_ptr<QX_DataMembers>& row)
{
    RunState& run = Run();
    ++run.ItemsSent;
    const auto subject = row ? row->item("subject") : nullptr;
    if (!subject || Proc::IsBlank(subject->Value(), Proc::Flavour::Contacts))
        return;
    const double now = rt::Now().serial;
    const rt::Variant timeNow(rt::DateValue{now - std::floor(now)});
    if (run.RecipientsEntity.compare(QLatin1String("Communication"), Qt::CaseInsensitive) != 0) {
        if (!run.CommEditor)
            return;
        run.CommEditor->AddNew(nullptr);
        rt::tryRun([&] {
            const auto fields = run.CommEditor->Fields();
            if (!fields)
                return;
            const auto setField = [&](const QString& name, const rt::Variant& value) {
                rt::tryRun([&] {
                    if (const auto field = fields->item(name))
                        field->setValue(value);
                });
            };
            setField(QStringLiteral("Com_Status"), rt::Variant(QStringLiteral("DONE")));
            setField(QStringLiteral("Com_Date"), rt::Variant(rt::Today()));
            setField(QStringLiteral("Com_Start"), timeNow);
            setField(QStringLiteral("Com_End"), timeNow);
            for (int i = 1; i <= row->Count(); ++i)
                if (const auto member = row->item(i))
                    setField(member->Name(), member->Value());
        });
        run.CommEditor->Update();
        return;
    }
    const auto objects = QX_LibGlobals::DB_Objects();
    const auto object = objects ? objects->item("Communication") : nullptr;
    const auto has = [&](const char* name) {
        return object && object->Fields() && object->Fields()->Contains(rt::Variant(QString::fromUtf8(name)));
    };
    QStringList sets;
    if (has("Com_Status"))
        sets << QStringLiteral("Com_Status='DONE'");
    if (has("SDate"))
        sets << QStringLiteral("SDate=") + OP_Lib::OP_WrapForSQL(8, rt::Variant(rt::Today()));
    if (has("Com_Start"))
        sets << QStringLiteral("Com_Start=") + OP_Lib::OP_WrapForSQL(22, timeNow);
    if (has("Com_End"))
        sets << QStringLiteral("Com_End=") + OP_Lib::OP_WrapForSQL(22, timeNow);
    const auto key = row->item("Communication");
    if (!key)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // Nothing to set: no statement (the database would refuse an empty list).
    if (sets.isEmpty())
        return;
    // The key as a literal of its type: a number bare, anything else quoted.
    const int keyType = key->Field() ? key->Field()->dataType() : (key->Value().isNumber() ? 4 : 10);
    mailMergeDatabase()->Execute(QStringLiteral("UPDATE Communication SET ") + sets.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE Communication=") + OP_Lib::OP_WrapForSQL(keyType, key->Value()));
}

}  // namespace CBkMailMerge
