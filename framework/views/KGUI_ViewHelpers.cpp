/*
 * Works out what views show and what they do with a field's value: captions for enquiries and
 * filters, descriptions and widths, selections built from records, date entry, file and web
 * references, and the entries of menus and button bars. The captions rest on small helpers that
 * find the record type of an enquiry and leave out questions not answered yet. BrowseReference
 * opens a value that is there and asks for a file when there is none, with GetFileRefArea naming
 * the folder the files must lie in. The only changing state kept here is the folder last browsed.
 */
#include "framework/views/KGUI_ViewHelpers.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ISession.h"
#include "framework/db/modDBParameters.h"
#include "framework/views/KGUI_MenuRows.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

const QString kModule = QStringLiteral("KGUI_View");

bool blank(const rt::Variant& v) { return Proc::IsBlank(v); }

QString& lastFolder()
{
    // Handed out by reference, so BrowseReference and the public getter and setter work on the
    // same text. It starts empty, which means nothing was browsed yet.
    static QString folder;
    return folder;
}

QString collectionText(const rt::CollectionPtr& c, int i)
{
    QString text;
    rt::tryRun([&] { text = c->Item(rt::Variant(i)).toString(); });
    return text;
}

// The file specification a reference value stands for.
OP_FileSpecPtr fileSpecOf(const OP_ExpressionPtr& value)
{
    // A file specification is used as it is and a constant is wrapped into a new one. Any other
    // value, null included, gives a new specification without files, so the result can be used
    // without a test.
    if (auto spec = std::dynamic_pointer_cast<OP_FileSpec>(value))
        return spec;
    auto spec = OP_FileSpec::create();
    if (auto constant = std::dynamic_pointer_cast<OP_Constant>(value)) {
        auto files = OP_Expressions::create();
        files->Add(constant);
        spec->Initialise(files);
    }
    return spec;
}

QString constantsText(const OP_ExpressionPtr& spec)
{
    // Entries that are not constants are skipped. A missing specification or list gives an empty
    // text, which BrowseReference takes as no file chosen yet.
    QStringList texts;
    if (const OP_ExpressionsPtr files = spec ? spec->Arguments() : nullptr)
        for (const OP_ExpressionPtr& f : *files)
            if (auto c = std::dynamic_pointer_cast<OP_Constant>(f))
                texts << c->Value().toString();
    return texts.join(QLatin1Char(' '));
}

QString canonicalFolder(const QString& folder) { return Proc::CanonicalFolder(folder); }

bool insideFolder(const QString& canonicalFile, const QString& folder) { return Proc::IsInsideFolder(canonicalFile, folder); }

[[noreturn]] void notInFolder(const QString& name, const QString& folder)
{
    // Never returns, so the code after a call to it may take the file as lying inside the folder.
    rt::raise(12403, kModule + QStringLiteral("::BrowseReference"),
              QStringLiteral("File ") + name + QStringLiteral(" is not located in the reference folder ") + folder +
                  QStringLiteral("\r\n") + QStringLiteral("Please copy it there and try again"));
}

// Opens a referenced file: inside the reference folder unless references are absolute; never a
// program or script (the utility routine refuses those).
void openFileReference(const QString& folder, QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));  // names stored with the old separator
    // Plain joining works because GetFileRefArea ends a folder with a separator: "/data/" and
    // "a\b.doc" give "/data/a/b.doc". An empty folder means that the text itself must be a full
    // path.
    const QString path = folder.isEmpty() ? text : folder + text;
    const QFileInfo info(path);
    // A relative path is refused even if such a file exists, since its meaning would hang on the
    // current directory.
    if (!info.isAbsolute() || !info.isFile())
        rt::raise(19344, QStringLiteral("Proc::OpenDocument"), QStringLiteral("File ") + path + QStringLiteral(" not found."));
    // The canonical path has links and ".." resolved, so "../x.doc" is judged by where the file
    // really lies. It is empty for a file that does not exist, which is why that is tested before.
    const QString canonical = info.canonicalFilePath();
    if (!folder.isEmpty() && !insideFolder(canonical, folder))
        notInFolder(path, folder);
    Proc::OpenDocument(canonical);
}

// Opens a web address: http, https and mailto only; an address without a scheme is a web address.
void openWebReference(const QString& address)
{
    // Splits an address at its first colon into a possible scheme and the rest.
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    // Tells a host with a port from a scheme: "localhost:8080/x" also fits the pattern above, but
    // its rest "8080/x" starts with digits followed by a slash, so "localhost" is not taken as a
    // scheme.
    static const QRegularExpression portAndPath(QStringLiteral("^[0-9]+(/.*)?$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QString text = address.trimmed();
    const QRegularExpressionMatch m = schemePrefix.match(text);
    if (m.hasMatch() && !portAndPath.match(m.captured(2)).hasMatch()) {
        // Lower case first, so "HTTP:" passes like "http:". An address without a scheme skips this
        // test and is passed on as typed.
        const QString scheme = m.captured(1).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
            rt::raise(18789, kModule + QStringLiteral("::BrowseReference"), QStringLiteral("Web Page could not be opened"));
    }
    Proc::OpenWebPage(text);
}

// The record type of the enquiry's Details item, or nothing.
OP_VariablePtr detailsRecord(const OP_DescriptionPtr& description)
{
    // Only the first data item is looked at, and it needs two arguments, the second of which names
    // the record type. Lists count from 1.
    const OP_ExpressionsPtr data = description->Data();
    if (data && data->Count() >= 1)
        if (const OP_ExpressionPtr first = data->item(1);
            first && modOPLib::OP_FunctionName(first).compare(QLatin1String("Details"), Qt::CaseInsensitive) == 0 &&
            first->Arguments() && first->Arguments()->Count() >= 2)
            return modOPLib::OP_GetVariable(first->Arguments()->item(2));
    return nullptr;
}

// The variable whose records the enquiry shows: the record type of its Details item, else its last
// break-by variable.
OP_VariablePtr recordVariable(const OP_DescriptionPtr& description)
{
    if (const OP_VariablePtr record = detailsRecord(description))
        return record;
    // Lists count from 1, so the item at Count() is the last one.
    const OP_ExpressionsPtr breakBy = description->BreakBy();
    return breakBy && breakBy->Count() >= 1 ? modOPLib::OP_GetVariable(breakBy->item(breakBy->Count())) : nullptr;
}

bool emptyList(const OP_ExpressionPtr& value)
{
    // Only lists and file specifications can be empty in this sense; other values, null included,
    // give false. One without an argument list at all counts as empty.
    if (!std::dynamic_pointer_cast<OP_List>(value) && !std::dynamic_pointer_cast<OP_FileSpec>(value))
        return false;
    const OP_ExpressionsPtr items = value->Arguments();
    return !items || items->Count() == 0;
}

// The items of a filter that say what is shown: an unanswered question (a parameter, an empty file
// list) says nothing yet.
OP_ExpressionsPtr answeredItems(const OP_ExpressionsPtr& fixed)
{
    // The result is never null, so callers can loop over it directly. The items keep their order.
    auto answered = OP_Expressions::create();
    if (fixed)
        for (const OP_ExpressionPtr& item : *fixed) {
            // The second argument is the value side of a condition. If it is a list or file
            // specification with nothing in it, the condition is left out.
            const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
            if (!item || modOPLib::OP_HasParameter2(item) || (args && args->Count() >= 2 && emptyList(args->item(2))))
                continue;
            answered->Add(item);
        }
    return answered;
}

}  // namespace

QString KGUI_ViewHelpers::FilterCaption(const OP_ExpressionsPtr& fixed, const OP_VariablePtr& record)
{
    auto shown = OP_Expressions::create();
    const OP_ExpressionsPtr answered = answeredItems(fixed);
    for (const OP_ExpressionPtr& item : *answered) {
        // One record: its display name (the name of its code), without the name of its key.
        const OP_ExpressionsPtr args = item->Arguments();
        // Only a plain "variable equals value" with exactly two arguments can be shortened; for
        // anything else var stays null and the item is shown whole.
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        const OP_VariablePtr var = op && op->Operator() == OP_Equals && args && args->Count() == 2
                                       ? modOPLib::OP_GetVariable(args->item(1))
                                       : nullptr;
        // With the record type Customer, the condition "Customer = 7" is shown as the caption of 7
        // alone, while a condition on another variable keeps its name. Without a record type
        // nothing is shortened.
        if (record && var && std::dynamic_pointer_cast<OP_Constant>(args->item(2)) &&
            var->Name().compare(record->Name(), Qt::CaseInsensitive) == 0)
            shown->Add(args->item(2));
        else
            shown->Add(item);
    }
    return modOPLib::OP_GetCaption(modOPLib::OP_FormList(shown)).trimmed();
}

QString KGUI_ViewHelpers::ValueCaption(const OP_ExpressionPtr& value, const OP_VariablePtr& record)
{
    if (!value || emptyList(value))
        return QString();
    // A list of filter items names those answered; any other value says nothing while it is a question.
    if (std::dynamic_pointer_cast<OP_List>(value))
        return FilterCaption(value->Arguments(), record);
    if (modOPLib::OP_HasParameter2(value))
        return QString();
    // Files chosen are named by their file names, as the box of the files shows them.
    if (std::dynamic_pointer_cast<OP_FileSpec>(value)) {
        // Entries that are not constants have no file name to show and are passed over.
        QStringList names;
        if (const OP_ExpressionsPtr files = value->Arguments())
            for (const OP_ExpressionPtr& file : *files)
                if (const auto c = std::dynamic_pointer_cast<OP_Constant>(file))
                    names << QFileInfo(c->Value().toString()).fileName();
        return names.join(QStringLiteral(", "));
    }
    return modOPLib::OP_GetCaption(value).trimmed();
}

QString KGUI_ViewHelpers::GetQueryCaption(const QString& title, const OP_DescriptionPtr& description)
{
    // Without an enquiry the title goes back as it came, not even trimmed.
    if (!description)
        return title;
    // Built in the order title, filter, break-down: the title "Sales", a filter shown as "North"
    // and a break-down by "Month" give "Sales: North by Month".
    QString caption = title;
    const OP_VariablePtr record = detailsRecord(description);
    // Without a title the enquiry names what it shows: the record type of its Details item, else its
    // data.
    if (blank(rt::Variant(title)))
        caption = record ? modOPLib::OP_GetCaption(record) : modOPLib::OP_GetCaptionM(description->Data());
    // A list of records broken down by those records themselves (a row each) is not told so.
    const OP_ExpressionsPtr breakBy = description->BreakBy();
    // Stays null unless there is exactly one break-by variable; with two or more the break-down is
    // always worth telling.
    const OP_VariablePtr only = breakBy && breakBy->Count() == 1 ? modOPLib::OP_GetVariable(breakBy->item(1)) : nullptr;
    const bool byOwnRecord = record && only && only->Name().compare(record->Name(), Qt::CaseInsensitive) == 0;
    const QString by = byOwnRecord ? QString() : modOPLib::OP_GetCaption(modOPLib::OP_FormList(breakBy));
    // A title that already ends with its break-down ("Sales by Salesperson") is not told it twice.
    const bool titleNamesBy = !blank(rt::Variant(by)) && caption.trimmed().endsWith(QStringLiteral(" by ") + by.trimmed(), Qt::CaseInsensitive);
    // The test of the title's ending has to come before this, because the filter is added at the
    // end: "Sales by Month" would by then read "Sales by Month: North" and no longer end with its
    // break-down.
    if (const QString filter = FilterCaption(description->Fixed(), recordVariable(description)); !filter.isEmpty())
        caption += caption.isEmpty() ? filter : QStringLiteral(": ") + filter;
    if (!blank(rt::Variant(by)) && !titleNamesBy)
        caption += QStringLiteral(" by ") + by;
    return caption.trimmed();
}

QString KGUI_ViewHelpers::GetFieldDescription(const QX_FieldPtr& field)
{
    if (!field || !field->attributes() || !field->attributes()->Exists(QStringLiteral("Description")))
        return QString();
    QString text;
    rt::tryRun([&] { text = field->attributes()->Item(rt::Variant(QStringLiteral("Description"))).toString(); });
    if (blank(rt::Variant(text)))
        return QString();
    // Only the first line is given: "Name\r\nMore" yields "Name", and a text that starts with a
    // line break yields an empty one.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const qsizetype end = text.indexOf(lineBreak);
    return end < 0 ? text : text.left(end);
}

int KGUI_ViewHelpers::GetFieldWidth(const QX_FieldPtr& field, bool showCodes)
{
    if (!field)
        return 50;
    // A field with a code table is normally shown by name, so the width comes from the companion
    // field: for "Area" that is "Area_Name". When codes are shown, or no such companion exists,
    // the field's own width counts.
    QX_FieldPtr shown = field;
    if (!blank(field->codeTable()) && !showCodes)
        if (const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields())
            if (QX_FieldPtr companion = fields->item(field->Name() + QStringLiteral("_Name")))
                shown = companion;
    // A long text holds far more than its box shows: the box has the room of 200 characters, a few
    // lines, and scrolls for the rest.
    constexpr int kLongTextRoom = 200;
    // Only data type 12 is limited: a width of 4000 becomes 200, while 150 stays 150.
    if (shown->dataType() == 12 && shown->width() > kLongTextRoom)
        return kLongTextRoom;
    // A width of 0 or less falls back to 50, the same as for a missing field.
    return shown->width() > 0 ? shown->width() : 50;
}

OP_ExpressionsPtr KGUI_ViewHelpers::JoinSelections(const OP_ExpressionsPtr& rows, const OP_ExpressionsPtr& record)
{
    auto out = OP_Expressions::create();
    // The rows come first and a variable is taken only once, so on a clash the row's item wins:
    // rows with A=1 and a record with A=2 and B=3 give A=1 and B=3.
    for (const OP_ExpressionsPtr& items : {rows, record}) {
        if (!items)
            continue;
        for (const OP_ExpressionPtr& item : *items) {
            // The variable is read from the item's first argument. An item that has none gets an
            // empty key and is left out, as it could not be matched with others.
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(item && item->Arguments() ? item->Arguments()->item(1) : nullptr);
            const QString key = var ? var->Name() : QString();
            if (!key.isEmpty() && !out->ContainsKey(key))
                out->Add(item, key);
        }
    }
    return out;
}

OP_ExpressionsPtr KGUI_ViewHelpers::DataMembersToFixed(const std::shared_ptr<QX_DataMembers>& record)
{
    // Returned empty, not null, when there is no record.
    auto fixed = OP_Expressions::create();
    if (!record)
        return fixed;
    for (int i = 1; i <= record->Count(); ++i) {
        const QX_DataMemberPtr member = record->item(i);
        const QX_FieldPtr field = member ? member->Field() : nullptr;
        if (!field)
            continue;
        // Keeps fields that are not aggregated and fields that are entities; other aggregated
        // figures are not turned into conditions. The field name is the key under which an item
        // can be found again.
        if (field->AggrMethod().compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 || field->IsEntity())
            fixed->Add(modOPLib::OP_DataMemberToFixedItem(member), field->Name());
    }
    return fixed;
}

bool KGUI_ViewHelpers::InsertDateTime(const std::shared_ptr<QX_DataMember>& member)
{
    // False means that nothing was touched: no member, one that cannot be changed, or one without
    // a field.
    if (!member || !member->isUpdateable() || !member->Field())
        return false;
    const rt::DateValue now = rt::Now();
    // The whole part of the serial is the day and the fraction the time. For 45000.75, type 8 gets
    // 45000, type 22 gets 0.75, which is 18:00, and type 25 gets both. Other types keep their
    // value but are still refreshed, and the call returns true.
    switch (member->Field()->dataType()) {
    case 8:
        member->setValue(rt::Variant(rt::DateValue{std::floor(now.serial)}));
        break;
    case 22:
        member->setValue(rt::Variant(rt::DateValue{now.serial - std::floor(now.serial)}));
        break;
    case 25:
        member->setValue(rt::Variant(now));
        break;
    default:
        break;
    }
    member->RefreshScreen();
    return true;
}

QString KGUI_ViewHelpers::GetFileRefArea()
{
    // The INI entry wins. Only if it is blank is the parameter asked for, through the current
    // session if there is one and directly otherwise.
    QString area = Proc::ReadIni(QStringLiteral("FileRefArea"));
    if (blank(rt::Variant(area))) {
        if (const auto session = KGUI_ISession::Current())
            rt::tryRun([&] { area = session->GetParameter(QStringLiteral("FileRefArea")).toString(); });
        else
            area = modDBParameters::GetParameter(QStringLiteral("FileRefArea"));
    }
    if (blank(rt::Variant(area)))
        rt::raise(11301, kModule + QStringLiteral("::GetFileRefArea"),
                  QStringLiteral("Parameter FileRefArea not specified neither in the ") + FrameworkState::instance().AppName +
                      QStringLiteral(".INI, nor in the database"));
    // ABSPATH gives an empty folder, by which callers know that references are full paths. Any
    // other folder ends with a separator from here on, so a file name can be added directly:
    // "C:\Docs" becomes "C:\Docs\" and "/srv/docs" becomes "/srv/docs/".
    area = area.trimmed();
    if (area.compare(QLatin1String("ABSPATH"), Qt::CaseInsensitive) == 0) {
        area.clear();
    } else if (!area.endsWith(QLatin1Char('/')) && !area.endsWith(QLatin1Char('\\'))) {
        // A folder written the old way keeps its own separator.
        area += area.contains(QLatin1Char('\\')) && !area.contains(QLatin1Char('/')) ? QLatin1Char('\\') : QLatin1Char('/');
    }
    // Stored after the folder was brought into its final form, so the global holds the same text
    // that is returned. This happens at each call.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("FileRefArea"), modOPLib::OP_FormConstant(rt::Variant(area), -1));
    return area;
}

// Returns true only if a new value was chosen and put into value. Opening an existing reference,
// or a field that is no reference, returns false and leaves value alone; cancelling and refused
// files are raised as errors.
bool KGUI_ViewHelpers::BrowseReference(const QX_FieldPtr& field, OP_ExpressionPtr& value, bool multiSelect)
{
    if (!field)
        return false;
    const bool isFile = field->subType().compare(QLatin1String("FileRef"), Qt::CaseInsensitive) == 0;
    const bool isUrl = field->subType().compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0;
    if (!isFile && !isUrl)
        return false;

    OP_FileSpecPtr spec;
    QString text;
    if (isFile) {
        // value may be null here: the specification is then empty and so is the text, which leads
        // on to the file dialog.
        spec = fileSpecOf(value);
        text = constantsText(spec);
    } else if (auto constant = std::dynamic_pointer_cast<OP_Constant>(value)) {
        text = constant->Value().toString();
    }

    // A value that is present is opened and not replaced, so the field has to be emptied before
    // another file can be chosen.
    if (!blank(rt::Variant(text))) {
        if (isFile)
            openFileReference(GetFileRefArea(), text);
        else
            openWebReference(text);
        return false;
    }
    // An address can only be typed, so for an empty one there is nothing to browse.
    if (isUrl)
        rt::raise(19666, kModule + QStringLiteral("::BrowseReference"),
                  QStringLiteral("Please type in some URL first, then try again"));

    const QString folder = GetFileRefArea();
    rt::FileDialogRequest request;
    request.multiSelect = multiSelect;
    request.title = QStringLiteral("Select a file");
    // The field's format serves as the file mask: "*.doc" gives the filter "Files (*.doc)|*.doc".
    const QString format = field->Format();
    if (blank(rt::Variant(format))) {
        request.filter = QStringLiteral("All files (*.*)|*.*");
        request.fileName = QStringLiteral("*.*");
    } else {
        request.filter = QStringLiteral("Files (") + format + QStringLiteral(")|") + format;
        request.fileName = format;
    }
    // The last folder may lie outside the reference folder, as setLastBrowseFolder accepts any
    // text; the check of each chosen file below decides.
    request.initialDir = lastFolder().isEmpty() ? folder : lastFolder();
    // The document of a mailing is looked for where the shipped ones live (a relative name is taken
    // from the program folder too) when file references are absolute and nothing was browsed yet.
    if (request.initialDir.isEmpty() && field->Name().compare(QLatin1String("MsgDocument"), Qt::CaseInsensitive) == 0) {
        const QString templates = FrameworkState::instance().AppPath + QStringLiteral("/Templates");
        if (QFileInfo(templates).isDir())
            request.initialDir = templates;
    }
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    // Raised and not returned as false, since false already stands for a reference that was
    // opened.
    if (chosen.isEmpty())
        rt::raise(rt::errDialogCancel, kModule + QStringLiteral("::BrowseReference"), QStringLiteral("Cancel was selected."));

    auto files = OP_Expressions::create();
    QString chosenFolder;
    for (const QString& name : chosen) {
        const QFileInfo info(name);
        QString stored;
        if (folder.isEmpty()) {
            stored = info.absoluteFilePath();
        } else {
            // The file and the folder are both made canonical before one is taken relative to the
            // other; with a link in only one of them the relative name would come out wrong. For
            // the folder "/data/" the file "/data/a/b.doc" is stored as "a/b.doc".
            const QString canonical = info.canonicalFilePath();
            if (!insideFolder(canonical, folder))
                notInFolder(name, folder);
            stored = QDir(canonicalFolder(folder)).relativeFilePath(canonical);
        }
        files->Add(modOPLib::OP_FormConstantNew(field, rt::Variant(stored)), stored);
        chosenFolder = info.absolutePath();
    }
    // value and the last folder change only after all chosen files passed. If one is refused
    // above, both stay as they were.
    auto result = OP_FileSpec::create();
    result->Initialise(files);
    value = result;
    lastFolder() = chosenFolder;
    return true;
}

QString KGUI_ViewHelpers::LastBrowseFolder() { return lastFolder(); }

void KGUI_ViewHelpers::setLastBrowseFolder(const QString& folder) { lastFolder() = folder; }

void KGUI_ViewHelpers::ExecSubMenu(const QString& menuName, const std::shared_ptr<QX_ICommandHandler>& cmdHandler)
{
    if (blank(rt::Variant(menuName)) || !cmdHandler)
        return;
    // Starts empty, so a menu whose rows cannot be read leaves the loop below with nothing to do.
    QVector<rt::CollectionPtr> rows;
    rt::tryRun([&] { rows = KGUI_MenuRows::RowsOf(QStringLiteral("Sub_") + menuName); });
    // Each row has a tryRun of its own, so the rows are run one by one in their order and a
    // failing command does not take the later ones with it.
    for (const rt::CollectionPtr& row : rows)
        rt::tryRun([&] {
            cmdHandler->Execute(KGUI_MenuRows::Text(row, QStringLiteral("Command")),
                                KGUI_MenuRows::Text(row, QStringLiteral("params")));
        });
}

QVector<KGUI_ViewHelpers::ButtonEntry> KGUI_ViewHelpers::ButtonBarEntries(const QString& menuName,
                                                                          const rt::CollectionPtr& pairs,
                                                                          const rt::CollectionPtr& morePairs,
                                                                          const rt::CollectionPtr& toolTips,
                                                                          bool prefixAll)
{
    // The buttons come in a fixed order: the pairs, the rows of the menu, then the further pairs.
    QVector<ButtonEntry> entries;
    auto addPairs = [&](const rt::CollectionPtr& list, bool withTips) {
        if (!list)
            return;
        // The list holds a name and its caption in turn, counted from 1. With 5 entries the pairs
        // 1-2 and 3-4 are taken and the fifth, a name without a caption, is left out.
        for (int i = 1; i + 1 <= list->Count(); i += 2) {
            ButtonEntry e;
            e.name = collectionText(list, i);
            // Captions of pairs are translated here; those of menu rows further down are used as
            // KGUI_MenuRows gives them.
            e.caption = QX_Lib2::TranslateString(collectionText(list, i + 1));
            if (withTips && toolTips && toolTips->Exists(e.name))
                rt::tryRun([&] { e.toolTip = toolTips->Item(rt::Variant(e.name)).toString(); });
            entries << e;
        }
    };
    addPairs(pairs, true);
    const QString tagColumn = KGUI_MenuRows::ItemColumn();
    for (const rt::CollectionPtr& row : KGUI_MenuRows::RowsOf(QStringLiteral("Menu_") + menuName)) {
        // The limit counts the pairs already added. Stopping at 91 leaves room for 9 further pairs
        // before the limit of 100 below is passed.
        if (entries.size() >= 91)
            break;
        ButtonEntry e;
        e.name = KGUI_MenuRows::Text(row, tagColumn);
        // The row whose command is cmdSave goes without the prefix, unless prefixAll asks for it
        // on every menu row. Entries made from pairs do not have the mark set here.
        e.prefixed = prefixAll || KGUI_MenuRows::Text(row, QStringLiteral("Command")).compare(QLatin1String("cmdSave"), Qt::CaseInsensitive) != 0;
        e.caption = KGUI_MenuRows::Text(row, QStringLiteral("Caption"));
        const QString help = KGUI_MenuRows::Text(row, QStringLiteral("HelpText"));
        if (!blank(rt::Variant(help)))
            e.toolTip = help;
        entries << e;
    }
    // These get no tips, even if toolTips knows their names.
    addPairs(morePairs, false);
    // Menu rows alone cannot pass 100, as they stop at 91, so this is met only when the pairs are
    // too many. No shortened list is returned.
    if (entries.size() > 100)
        rt::raise(rt::errSubscript, kModule + QStringLiteral("::BuildButtonBar"));
    return entries;
}
