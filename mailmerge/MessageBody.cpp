/*
 * Turns one letter into the parts of many messages. ExtractBodies saves the letter in the run's
 * folder and hands back its HTML and text with the field markers still in them. EmbedPictures then
 * points the HTML at attached pictures, and SubstituteFields fills the markers from one merge row.
 * The class holds no state: folder, body and picture list pass through the caller, who makes the
 * run folder first and removes it last, since EmbedPictures looks for the picture files there.
 */
#include "mailmerge/MessageBody.h"

#include "common/Proc.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "mailmerge/WordLink.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFieldCode.h"
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <sys/stat.h>

namespace CBkMailMerge {

MessageBody::Bodies MessageBody::ExtractBodies(WordLink& link, const QString& workCopy)
{
    Bodies bodies;
    if (!link.ad)
        return bodies;
    // An earlier copy goes first, so that a failed save cannot pass off old HTML as this letter's.
    modMailMerge::RemoveWorkCopy(workCopy);
    // The fields keep their switches in the bodies, so that each row's values are shaped by them.
    link.ad->setMergeSwitchesShown(true);
    link.ad->saveAsHtml(workCopy);
    link.ad->saveAsText(workCopy + QStringLiteral(".txt"));
    link.ad->setMainDocumentType(office::DocxDocument::NotAMergeDocument);
    QFile html(workCopy);
    if (html.open(QIODevice::ReadOnly))
        bodies.html = QString::fromUtf8(html.readAll());
    // The text comes from the document itself, not from the .txt file, so it must be taken before
    // the document is let go on the next line.
    bodies.text = link.ad->text();
    link.ad.reset();
    return bodies;
}

QString MessageBody::MakeRunFolder()
{
    const QString folder = Proc::UserWorkFolder();
    return folder.isEmpty() ? QString() : MakeRunFolder(folder);
}

QString MessageBody::MakeRunFolder(const QString& parent)
{
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return QString();
    QByteArray pattern = QFile::encodeName(QDir(parent).absoluteFilePath(QStringLiteral("mailing-XXXXXX")));
    // mkdtemp replaces the six X in place and makes the folder in the same step, so two runs with
    // the same parent get different folders.
    if (!::mkdtemp(pattern.data()))
        return QString();
    ::chmod(pattern.constData(), 0700);
    return QFile::decodeName(pattern);
}

void MessageBody::RemoveRunFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // A link in place of the folder is left alone, as is a path that is no folder.
    if (folder.isEmpty() || info.isSymLink() || !info.isDir())
        return;
    // QDir::removeRecursively removes links themselves, never what they point to.
    QDir(folder).removeRecursively();
}

QString MessageBody::WorkCopyPath(const QString& folder, const QString& letterName, const QString& extension)
{
    return folder + QLatin1Char('/') + modMailMerge::MergeFieldName(Proc::GetBaseName(letterName)) + extension;
}

QString MessageBody::EmbedPictures(const QString& body, const QString& letterName, int wordVersion,
                                   const QStringList& excludedExtensions, const QString& folder, QStringList& pictures)
{
    QString text = body;
    // The folder name must be formed as in WorkCopyPath, because the pictures lie beside the
    // working copy. A base name "Offer" that MergeFieldName leaves unchanged gives "Offer_files/",
    // or "./Offer_files/" below version 10.
    QString key = modMailMerge::MergeFieldName(Proc::GetBaseName(letterName)) + QStringLiteral("_files/");
    if (wordVersion < 10)
        key.prepend(QStringLiteral("./"));
    qsizetype position = 0;
    for (;;) {
        const qsizetype found = text.indexOf(key, position, Qt::CaseInsensitive);
        if (found < 0)
            break;
        // A reference runs to the next double quote, or to the end of the text when there is none.
        qsizetype end = text.indexOf(QLatin1Char('"'), found);
        if (end < 0)
            end = text.size();
        const QString reference = text.mid(found, end - found);
        QString relative = reference;
        // Drops the leading "./", so that the list of pictures has the same form for all versions.
        if (wordVersion < 10)
            relative = relative.mid(2);
        const QFileInfo file(folder + QLatin1Char('/') + relative);
        const QString extension = file.suffix();
        bool excluded = false;
        for (const QString& ext : excludedExtensions)
            if (ext.compare(extension, Qt::CaseInsensitive) == 0)
                excluded = true;
        // A reference that climbs out of the picture folder is never attached.
        const bool inside = !relative.contains(QLatin1String(".."));
        // The reference stays as written, and the search must move past it or it would find the
        // same one for ever.
        if (excluded || !inside || !file.isFile()) {
            position = found + key.size();
            continue;
        }
        // A picture used twice is listed once, but both references are rewritten.
        if (!pictures.contains(relative))
            pictures << relative;
        // "Offer_files/image001.png" becomes "cid:image001.png": the folder part is dropped and
        // only the file name identifies the part.
        const QString cid = QStringLiteral("cid:") + file.fileName();
        text.replace(found, reference.size(), cid);
        position = found + cid.size();
    }
    return text;
}

QString MessageBody::HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters, so the "&" of an entity just written is not escaped
    // again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString MessageBody::SubstituteFields(const QString& body, const QX_DataMembers& row, bool htmlBody)
{
    static const QString kOpenEntity = QStringLiteral("&laquo;");
    static const QString kCloseEntity = QStringLiteral("&raquo;");
    QString text = body;
    // Members are counted from 1. Those without a dictionary field have no caption to match and
    // are passed over.
    for (int i = 1; i <= row.Count(); ++i) {
        const auto member = row.item(i);
        if (!member || !member->Field())
            continue;
        const QString name = modMailMerge::MergeFieldName(member->Field()->Caption());
        // Each marker of this name, «name switches» or &laquo;name switches&raquo;, takes the value
        // shaped by its own switches; the search goes on after the value put in, so a value holding a
        // marker is not filled by this member again (later members still see it).
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype plain = text.indexOf(QChar(0x00AB), at);
            const qsizetype entity = text.indexOf(kOpenEntity, at, Qt::CaseInsensitive);
            qsizetype start = plain;
            bool isEntity = false;
            // Both marker forms may occur in one body; the one that starts first is taken, so that
            // none is skipped.
            if (entity >= 0 && (start < 0 || entity < start)) {
                start = entity;
                isEntity = true;
            }
            if (start < 0)
                break;
            const qsizetype insideFrom = start + (isEntity ? kOpenEntity.size() : 1);
            const qsizetype end =
                isEntity ? text.indexOf(kCloseEntity, insideFrom, Qt::CaseInsensitive) : text.indexOf(QChar(0x00BB), insideFrom);
            // An opening mark without its closing mark ends the search for this member; the text
            // from there on stays as it is.
            if (end < 0)
                break;
            const qsizetype markerEnd = end + (isEntity ? kCloseEntity.size() : 1);
            QString inside = text.mid(insideFrom, end - insideFrom);
            // In HTML the quotes around a switch's picture are saved as &quot;, and parseMarker is
            // given the plain characters.
            if (htmlBody)
                inside = HtmlUnescape(inside);
            const office::DocxFieldCode code = office::DocxFieldCode::parseMarker(inside);
            if (code.argument.compare(name, Qt::CaseInsensitive) != 0) {
                // Another member's marker: step past its opening mark only and look on.
                at = insideFrom;
                continue;
            }
            QString value = code.shape(member->Value());
            if (htmlBody)
                value = HtmlEscape(value);
            // With value "Ann", "Dear «Name»," has start 5 and markerEnd 11; the six characters
            // become three and the search goes on at 8, the comma.
            text.replace(start, markerEnd - start, value);
            at = start + value.size();
        }
    }
    return text;
}

QString MessageBody::HtmlUnescape(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&#39;"), QLatin1String("'"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // &amp; must come last: "&amp;lt;" stands for the text "&lt;" and would end up as "<" if it
    // were decoded first.
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

QString MessageBody::RecipientText(const QX_DataMembers& row)
{
    // A row without an email member gives "<>", and contact "Ann" with email "x" gives "Ann<x>".
    const auto email = row.item("email");
    QString text = QStringLiteral("<") + (email ? email->Value().toString() : QString()) + QStringLiteral(">");
    const auto contact = row.item("Contact_Name");
    if (contact && !Proc::IsBlank(contact->Value(), Proc::Flavour::Contacts))
        text.prepend(contact->Value().toString());
    return text;
}

QStringList MessageBody::Attachments(const QX_DataMembers& row)
{
    QStringList files;
    // Gaps do not end the search: with only c1 and c3 filled, two files are returned.
    for (int n = 1; n <= 9; ++n) {
        const auto member = row.item(QStringLiteral("Attachment_c%1").arg(n));
        if (member && !Proc::IsBlank(member->Value(), Proc::Flavour::Contacts))
            files << modMailMerge::ResolvePath(member->Value().toString());
    }
    return files;
}

}  // namespace CBkMailMerge
