// The steps the fax and e-mail senders share to make one message per merge row out of a letter:
// a private working folder per run, the working copy's name, the letter's pictures referenced as
// "cid:" parts, the merge fields filled per row, the recipient text and the row's attachments.
#pragma once

#include <QString>
#include <QStringList>

class QX_DataMembers;

namespace CBkMailMerge {

class WordLink;

class MessageBody {
public:
    struct Bodies {
        QString html;  // the HTML save of the letter as written
        QString text;  // the letter's text, paragraphs ending in CR
    };
    // The body steps on the link's document: the working copy removed, the document saved there as
    // HTML and beside it as text (workCopy + ".txt"), detached from its merge, the HTML read back and
    // the text taken from the document, which is then closed (ad cleared). Empty bodies without a document.
    static Bodies ExtractBodies(WordLink& link, const QString& workCopy);

    // A new folder for one run below this user's work folder; "" when there is none.
    static QString MakeRunFolder();
    // A new folder only this user can enter, below parent (created when missing). "" when it cannot be made.
    static QString MakeRunFolder(const QString& parent);
    // Removes the run folder and what is in it, without following links out of it.
    static void RemoveRunFolder(const QString& folder);
    // folder + "/" + the merge field name form of the letter's base name + extension (".htm", ".doc").
    static QString WorkCopyPath(const QString& folder, const QString& letterName, const QString& extension);

    // Replaces each reference to a picture of the letter's picture folder ("<base>_files/...", with a
    // leading "./" under versions below 10) by "cid:<file name>" when the file exists below folder
    // and its extension is not excluded; adds its path relative to folder to pictures once.
    static QString EmbedPictures(const QString& body, const QString& letterName, int wordVersion,
                                 const QStringList& excludedExtensions, const QString& folder, QStringList& pictures);
    // Fills each marker «name switches» and &laquo;name switches&raquo; (name in any case) whose name
    // is the merge field name of the caption of a member with a dictionary field: the member's value
    // shaped by the switches as a merged document shapes it (\b, \f, \*, \@ and \# pictures); Null
    // gives "". Other markers stay. In an HTML body the values are HTML-escaped, so that recipient
    // data cannot add markup.
    static QString SubstituteFields(const QString& body, const QX_DataMembers& row, bool htmlBody);
    // "<email>", with a non-blank Contact_Name in front.
    static QString RecipientText(const QX_DataMembers& row);
    // The non-blank "Attachment_c1" .. "Attachment_c9" values, resolved to paths, in that order.
    static QStringList Attachments(const QX_DataMembers& row);
    static QString HtmlEscape(const QString& text);
    // The entities HtmlEscape and the HTML save write, back to their characters.
    static QString HtmlUnescape(const QString& text);
};

}  // namespace CBkMailMerge
