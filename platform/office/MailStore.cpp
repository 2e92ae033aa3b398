/*
 * Lists the directories directly under a root as top mail folders, reading the disk on the first
 * request and answering later ones from the kept list.
 */
#include "platform/office/MailStore.h"

#include "platform/office/MailFolder.h"
#include <QDir>
#include <QFileInfo>

namespace office {

MailStore::MailStore(QString root) : root_(std::move(root)) {}

MailStore::~MailStore() = default;

QString MailStore::DefaultRoot() { return QDir::home().filePath(QStringLiteral("Mail")); }

bool MailStore::IsReadable() const
{
    const QFileInfo info(root_);
    return !root_.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

const std::vector<std::shared_ptr<MailFolder>>& MailStore::Stores()
{
    if (stores_)
        return *stores_;
    // Filled before the root is checked, so an unreadable root is kept as an empty list and not
    // tried again.
    stores_.emplace();
    if (!IsReadable())
        return *stores_;
    const QDir dir(root_);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        stores_->push_back(std::make_shared<MailFolder>(name, dir.filePath(name), dir.filePath(name), QString()));
    return *stores_;
}

}  // namespace office
