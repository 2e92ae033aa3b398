/*
 * Reads a mail store's directory tree: a folder's children, the contacts in its .vcf files and the
 * paths of its message files. Folders and Contacts read on the first call and keep the result in
 * the object, while MessageFiles and IsListable look at the disk each time. Children come from
 * plain subdirectories and, where a Maildir++ prefix is set, from dotted names in the store's top
 * directory; such a child is given that directory and its own longer prefix, so it can find its
 * children in turn.
 */
#include "platform/office/MailFolder.h"

#include "platform/office/VCardReader.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace office {

namespace {

bool folderIsMaildirPart(const QString& name)
{
    // These directories hold a Maildir's messages and are not folders to show.
    return name == QLatin1String("cur") || name == QLatin1String("new") || name == QLatin1String("tmp");
}

}  // namespace

MailFolder::MailFolder(QString name, QString path, QString plusRoot, std::optional<QString> plusPrefix)
    : name_(std::move(name)), path_(std::move(path)), plusRoot_(std::move(plusRoot)), plusPrefix_(std::move(plusPrefix))
{
}

const std::vector<std::shared_ptr<MailFolder>>& MailFolder::Folders()
{
    // The optional is set even when the walk found no child, so an empty folder is not read again.
    if (folders_)
        return *folders_;
    std::map<QString, std::shared_ptr<MailFolder>> byName;  // name order
    // Child directories; links are not followed, so that a link back up cannot make the walk endless.
    if (!path_.isEmpty()) {
        const QDir dir(path_);
        for (const QString& child : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            if (!folderIsMaildirPart(child) && !child.startsWith(QLatin1Char('.')))
                byName.emplace(child, std::make_shared<MailFolder>(child, dir.filePath(child)));
    }
    // Maildir++ folders of the store's top directory: ".A" and ".A.B" under the top folder give A, and
    // ".A.B" under A gives B (a parent without a directory of its own still appears).
    if (plusPrefix_) {
        const QDir top(plusRoot_);
        // With the prefix "A" this is ".A.", so the entry ".A.B.C" leaves the rest "B.C" and gives
        // the child B.
        const QString prefix = QLatin1Char('.') + (plusPrefix_->isEmpty() ? QString() : *plusPrefix_ + QLatin1Char('.'));
        for (const QString& entry : top.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
            if (!entry.startsWith(prefix) || entry.size() <= prefix.size())
                continue;
            const QString rest = entry.mid(prefix.size());
            const QString child = rest.section(QLatin1Char('.'), 0, 0);
            // Both ".A.B" and ".A.B.C" give B under A; the first stays, and a plain subdirectory
            // of that name goes before either.
            if (child.isEmpty() || byName.count(child))
                continue;
            const QString dotted = (plusPrefix_->isEmpty() ? QString() : *plusPrefix_ + QLatin1Char('.')) + child;
            const QString own = QLatin1Char('.') + dotted;
            // Where only ".A.B.C" exists, B gets an empty path and so has no contacts or messages
            // of its own.
            const QString ownPath = top.exists(own) ? top.filePath(own) : QString();
            byName.emplace(child, std::make_shared<MailFolder>(child, ownPath, plusRoot_, dotted));
        }
    }
    folders_.emplace();
    for (auto& [name, folder] : byName)
        folders_->push_back(folder);
    return *folders_;
}

const QList<MailContact>& MailFolder::Contacts()
{
    if (contacts_)
        return *contacts_;
    contacts_.emplace();
    oversize_.clear();
    if (path_.isEmpty())
        return *contacts_;
    const QDir dir(path_);
    const QStringList files = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        // A file over the cap (a card export with photos) is named, not read; the others still are.
        const qint64 size = QFileInfo(file).size();
        if (size > VCardReader::MaxFileBytes()) {
            // The last field is the number of contacts read so far, which keeps the skipped file's
            // place among them: after files of 2 and 3 cards it is 5.
            oversize_.append(OversizeFile{file.fileName(),
                                          QStringLiteral("The contacts file %1 holds %2 bytes, more than the %3 a contacts file may have; "
                                                         "it is not read.")
                                              .arg(file.fileName())
                                              .arg(size)
                                              .arg(VCardReader::MaxFileBytes()),
                                          contacts_->size()});
            continue;
        }
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QDateTime modified = QFileInfo(file).lastModified();
        // The read is capped too, so a file that grew after the size check still stays within the
        // limit.
        for (VCard& card : VCardReader::Parse(file.read(VCardReader::MaxFileBytes()))) {
            contacts_->append(MailContact(std::move(card)));
            contacts_->back().SetFileTime(modified);
        }
    }
    return *contacts_;
}

const QList<MailFolder::OversizeFile>& MailFolder::OversizeFiles()
{
    // The list is filled while Contacts reads, so that has to run first.
    Contacts();
    return oversize_;
}

QStringList MailFolder::MessageFiles() const
{
    if (path_.isEmpty())
        return {};
    std::map<QString, QString> byName;  // file-name order across cur/ and new/
    const QDir dir(path_);
    // tmp is left out: in a Maildir it holds messages still being delivered.
    for (const char* part : {"cur", "new"}) {
        const QDir sub(dir.filePath(QLatin1String(part)));
        if (!sub.exists())
            continue;
        // A name found in both directories is listed once, with its path in cur, because emplace
        // keeps the first entry.
        for (const QString& name : sub.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name))
            byName.emplace(name, sub.filePath(name));
    }
    QStringList files;
    files.reserve(qsizetype(byName.size()));
    for (auto& [name, path] : byName)
        files << path;
    return files;
}

bool MailFolder::IsListable() const
{
    if (path_.isEmpty())
        return true;
    auto listable = [](const QString& p) {
        const QFileInfo info(p);
        // A missing directory passes, since there is nothing to be refused; an existing one needs
        // read permission to list its names and execute permission to reach the files.
        return !info.exists() || (info.isReadable() && info.isExecutable());
    };
    const QDir dir(path_);
    return listable(path_) && listable(dir.filePath(QStringLiteral("cur"))) && listable(dir.filePath(QStringLiteral("new")));
}

}  // namespace office
