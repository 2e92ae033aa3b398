// A folder of the mail store: a directory, whose subfolders are its child directories (other than
// the Maildir parts cur, new and tmp) and, in a store's top folder, the Maildir++ folders ".A.B" read
// as A/B. Its members are read when first asked for: the contacts are the cards of its *.vcf files,
// in file then card order; the messages are the files of its Maildir cur/ and new/.
#pragma once

#include "platform/office/MailContact.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace office {

// The runtime's "Invalid file format": a file of the mail store too large to read.
constexpr int errMailFileTooLarge = 321;

class MailFolder {
public:
    // path: the folder's directory, empty for a Maildir++ parent that has no directory of its own;
    // plusRoot and plusPrefix: the store's top directory and the dotted name of this folder there
    // ("" for the top folder), for finding its Maildir++ children.
    MailFolder(QString name, QString path, QString plusRoot = QString(), std::optional<QString> plusPrefix = std::nullopt);

    const QString& Name() const { return name_; }
    const QString& Path() const { return path_; }
    // The subfolders in name order.
    const std::vector<std::shared_ptr<MailFolder>>& Folders();
    // The contact items (distribution lists among them) in file then card order. Files that cannot be
    // opened are passed over; a file larger than VCardReader::MaxFileBytes() is not read (see
    // OversizeFiles), and the files beside it are.
    const QList<MailContact>& Contacts();
    // A contacts file too large to read: its path, what to tell the user (which file, its size and the
    // cap), and where its cards would have stood (the number of contacts of the files before it).
    struct OversizeFile {
        QString Path;
        QString Error;
        qsizetype Before = 0;
    };
    // The contacts files that Contacts() left out for their size, in file order.
    const QList<OversizeFile>& OversizeFiles();
    // The message files of the folder's cur/ and new/, full paths in file-name order (the mail items,
    // which come after the contacts). Read again at every call.
    QStringList MessageFiles() const;
    // True when the folder's own directory (if it has one) and its cur/ and new/ (if present) can be listed.
    bool IsListable() const;

private:
    QString name_;
    QString path_;
    QString plusRoot_;
    std::optional<QString> plusPrefix_;
    std::optional<std::vector<std::shared_ptr<MailFolder>>> folders_;
    std::optional<QList<MailContact>> contacts_;
    QList<OversizeFile> oversize_;
};

}  // namespace office
