/*
 * Prepares a Word document for a merge, from picking the sample records to showing the finished
 * file. The methods are static and keep nothing between calls; a caller carries the records, the
 * list file's path and the document's path from one to the next. WriteSample has to run before
 * MakeDocument, which takes the fields of a new document from the list file, and AttachList needs
 * the path MakeDocument returns, since a conversion changes it. The program folder and the
 * file-reference area come from modGlobals.
 */
#include "mailmerge/TemplateSetup.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "mailmerge/WordLink.h"
#include "mailmerge/modGlobals.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxMergeTemplate.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace CBkMailMerge {

namespace {

const QString kTemplateSetupSource = QStringLiteral("CBkMailMerge");

std::shared_ptr<QX_IRecordset> templateSetupRecords(const std::shared_ptr<DB_Object>& dbo)
{
    auto rs = std::dynamic_pointer_cast<QX_IRecordset>(dbo);
    if (!rs)
        rt::raise(rt::errObjectNotSet, kTemplateSetupSource, QStringLiteral("No record set"));
    return rs;
}

}  // namespace

QString TemplateSetup::FileRefArea()
{
    QString area;
    // A missing global makes modGlobals::FileRefArea raise; swallowed here, it leaves the area
    // empty, which ChooseDocument takes as no restriction.
    rt::tryRun([&] {
        area = modGlobals::FileRefArea().trimmed();
    });
    return area.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Runs up to two extractions: one on the expanded description to find the first group's value,
// then one on desc itself, narrowed by that value. desc stays changed for the caller.
std::shared_ptr<DB_Object> TemplateSetup::SampleRecords(OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, kTemplateSetupSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const OP_ExpressionsPtr fields = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(desc, fields, expanded);
    // Grouped as the user wrote it: the expansion also breaks a details enquiry down by its key,
    // which is no group of the sample. The written groups come first in the expanded break-by list.
    const OP_ExpressionPtr written = desc->position(OP_Description::BreakByPos);
    const bool grouped = written && written->Arguments() && written->Arguments()->Count() > 0;
    if (grouped && expanded && expanded->BreakBy() && expanded->BreakBy()->Count() > 0) {
        // The records of the first group only.
        const auto variable = std::dynamic_pointer_cast<OP_Variable>(expanded->BreakBy()->item(1));
        // A first break-by item that is not a plain variable gives null here, and the sample is
        // then taken from the whole enquiry.
        if (variable) {
            // With the group variable as the only data and no break-by left, the first record
            // carries the first group's value: for groups Bath and York in that order, only Bath
            // is added to the Fixed clause.
            expanded->setData(OP_Lib::OP_FormExpressions(variable));
            expanded->setBreakBy(OP_Expressions::create());
            std::shared_ptr<DB_Object> groups;
            QX_Lib::QX_ExtractData(expanded, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), groups, true);
            const auto rs = templateSetupRecords(groups);
            if (!rs->Eof() && rs->Fields())
                if (const QX_DataMemberPtr member = rs->Fields()->item(variable->DBName().toString()))
                    desc->Fixed()->Add(OP_Lib::OP_DataMemberToFixedItem(member));
        }
    }
    // A table of the records: the list writer reads it from its first row.
    std::shared_ptr<DB_Object> records;
    // Uses desc rather than expanded, whose data and grouping may have been cut down above.
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Table"), OP_Expressions::create(), records, true);
    const auto db = QX_LibGlobals::DB_Database();
    if (!db || !records)
        rt::raise(rt::errObjectNotSet, kTemplateSetupSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    if (templateSetupRecords(db->toDBObject(records, QStringLiteral("QX_RecordSet"), QString()))->Eof())
        rt::raise(18500, kTemplateSetupSource,
                  QStringLiteral("You must have at least one record in your database before setting up label template"));
    return records;
}

bool TemplateSetup::InsideArea(const QString& path, const QString& area)
{
    const QFileInfo info(path);
    // A file still to be made is placed by its folder, which must exist.
    const QString folder = Proc::CanonicalFolder(info.absolutePath());
    // An empty folder means it could not be resolved, and a name of "." or ".." stands for a
    // folder, so none of these can be a file inside the area.
    if (folder.isEmpty() || info.fileName().isEmpty() || info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
        return false;
    // An existing file is judged by its resolved path, so a link inside the area to a file
    // elsewhere counts as outside. The other branch adds no separator and relies on
    // CanonicalFolder ending its result with one.
    const QString canonical = info.exists() ? info.canonicalFilePath() : folder + info.fileName();
    return Proc::IsInsideFolder(canonical, area);
}

QString TemplateSetup::ChooseDocument(bool labels)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    rt::FileDialogRequest request;
    request.save = true;
    const QString filter = QStringLiteral("Microsoft Word files (*.docx)");
    request.filter = (labels ? QX_Lib2::FormatString(filter, {}) : filter) + QStringLiteral("|*.docx");
    request.fileName = QStringLiteral("*.docx");
    const QString title = QStringLiteral("Specify name of the document to create or edit");
    request.title = labels ? QX_Lib2::FormatString(title, {}) : title;
    const QString area = FileRefArea();
    // The folder of attached files when one is set, else the user's own templates.
    QString own = Proc::UserDataFolder();
    own = own.isEmpty() ? QString() : own + QStringLiteral("/Templates");
    // When the user's data folder is unknown or its Templates folder cannot be made, the dialog
    // falls back to the program's own templates.
    if (own.isEmpty() || !Proc::MakePrivateFolder(own))
        own = modGlobals::ProgramFolder() + QStringLiteral("/Templates");
    request.initialDir = area.isEmpty() ? own : area;
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    rt::HostServices::eventPump().processEvents();
    // Cancelling becomes error 32755, so a returned path is never empty.
    if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
        rt::raise(32755, QStringLiteral("CommonDialog"), QStringLiteral("Cancel was selected."));
    QString document = chosen.first();
    // "letter" becomes "letter.docx", while a name with a suffix keeps it. This comes before the
    // area check so that the check sees the final path.
    if (QFileInfo(document).suffix().isEmpty())
        document += QStringLiteral(".docx");
    if (!area.isEmpty() && !InsideArea(document, area))
        rt::raise(18505, kTemplateSetupSource, QStringLiteral("Please specify a file within folder ") + area);
    return document;
}

QString TemplateSetup::OwnCopyPath(const QString& document)
{
    const QString program = Proc::CanonicalFolder(modGlobals::ProgramFolder());
    const QString data = Proc::UserDataFolder();
    if (program.isEmpty() || data.isEmpty() || document.trimmed().isEmpty() || !InsideArea(document, program))
        return QString();
    const QFileInfo info(document);
    const QString canonical = info.exists() ? info.canonicalFilePath() : Proc::CanonicalFolder(info.absolutePath()) + info.fileName();
    // With program "/opt/app/" and a document "/opt/app/Templates/a.docx", mid leaves
    // "Templates/a.docx", which goes under the data folder with its subfolder kept. The cut relies
    // on program ending in a slash.
    return data + QLatin1Char('/') + canonical.mid(program.size());
}

QString TemplateSetup::OwnDocument(const QString& chosen)
{
    const QString own = OwnCopyPath(chosen);
    if (own.isEmpty())
        return chosen;
    QString why;
    // An existing document is copied; for one still to be made only the folder is prepared, so
    // that MakeDocument can write the file there.
    if (QFileInfo::exists(chosen) ? !Proc::MakeOwnCopy(chosen, own, &why) : !Proc::MakePrivateFolder(QFileInfo(own).absolutePath()))
        rt::raise(75, kTemplateSetupSource,
                  QStringLiteral("Path/File access error: ") + own + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    return own;
}

QString TemplateSetup::KeptAs(const QString& document)
{
    return QX_Lib2::FormatString(QStringLiteral("The document is kept as %s1"), {rt::Variant(QDir::toNativeSeparators(document))});
}

QStringList TemplateSetup::ListFields(const QString& listFile)
{
    return office::DocxDataSource::readListFile(listFile, [](const QString& caption) { return modMailMerge::MergeFieldName(caption); })
        .columns();
}

bool TemplateSetup::OlderFormat(const QString& document)
{
    const QString suffix = QFileInfo(document).suffix().toLower();
    return suffix == QLatin1String("doc") || suffix == QLatin1String("dot") || suffix == QLatin1String("rtf") || suffix == QLatin1String("odt");
}

QString TemplateSetup::ConvertOlderFormat(const QString& document)
{
    const QFileInfo info(document);
    // completeBaseName drops only the last suffix: "offer.v2.doc" gives "offer.v2.docx".
    const QString target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".docx");
    // The user's own file of that name is never overwritten.
    if (QFileInfo::exists(target))
        rt::raise(58, kTemplateSetupSource, QStringLiteral("File already exists: ") + target);
    // The link is local, so its destructor closes the document and drops the link's temporary
    // folder when a later step raises. OpenDocument swallows its errors, which is why ad is
    // tested.
    WordLink link;
    link.StartWord();
    link.OpenDocument(document);
    if (!link.ad)
        rt::raise(15122, kTemplateSetupSource,
                  QStringLiteral("Cannot create a document in Microsoft Word. Please make sure it is correctly installed, close all "
                                 "documents in Word and try again"));
    link.ad->saveAsDocx(target);
    link.Release();
    return target;
}

QString TemplateSetup::WriteSample(const std::shared_ptr<DB_Object>& records)
{
    const QString listFile = modMailMerge::ListFilePath();
    // Errors of the list writer leave the list file as it was.
    rt::tryRun([&] {
        const auto spec = OP_FileSpec::create();
        spec->Initialise(OP_Lib::OP_FormExpressions(OP_Lib::OP_FormConstant(rt::Variant(listFile), -1)));
        modMailMerge::WriteDistributionList(records, spec, 2);
    });
    // The test is for the file, not for the writer's success: a list file left from before still
    // gives its path after a failed write.
    return QFileInfo(listFile).isFile() ? listFile : QString();
}

QString TemplateSetup::MakeDocument(const QString& chosen, const QString& listFile, int mainDocumentType)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(mainDocumentType == 1 ? QX_Lib2::FormatString(QStringLiteral("Preparing mailing labels in Microsoft Word"), {})
                                                : QStringLiteral("Preparing Microsoft Word template"),
                          false);
    QString document = chosen;
    if (QFileInfo(document).exists() && OlderFormat(document))
        document = ConvertOlderFormat(document);
    // The path is looked at afresh because a conversion may have replaced it; the converted file
    // exists, so it is not made anew.
    if (!QFileInfo(document).exists()) {
        QStringList fields;
        // No list, or one that cannot be read, leaves fields empty and the document is still made.
        if (!listFile.isEmpty())
            rt::tryRun([&] { fields = ListFields(listFile); });
        if (mainDocumentType == 1) {
            // Only a locale of the United States gets US Letter sheets; any other, such as en_GB,
            // gets A4.
            const bool us = QLocale().territory() == QLocale::UnitedStates;
            office::DocxMergeTemplate::writeLabels(document, fields, us ? office::DocxMergeTemplate::LabelSheet::usLetter()
                                                                        : office::DocxMergeTemplate::LabelSheet::a4());
        } else {
            office::DocxMergeTemplate::writeLetter(document, fields);
        }
    }
    return document;
}

void TemplateSetup::AttachList(const QString& document, const QString& listFile, int mainDocumentType)
{
    office::DocxMergeTemplate::setMergeSettings(document, mainDocumentType, listFile);
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
}

void TemplateSetup::HandOver(const QString& document, const QString& message)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    rt::HostServices::messageBox().show(message, rt::vbOKOnly | rt::vbInformation, QString());
    // A failed opening is only logged, so the set-up still ends normally with the document saved.
    if (!Proc::OpenOnDesktop(document))
        Proc::WriteLog(QStringLiteral("The template ") + document + QStringLiteral(" could not be opened by the desktop"));
}

}  // namespace CBkMailMerge
