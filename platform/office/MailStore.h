// The mail store, this system's stand-in for the office mail program: a folder (the library's ini
// key MailStore, "$AppPath" allowed, by default ~/Mail) whose every directory is one mail store, in
// name order, each the top folder of its own tree (MailFolder). There is no program to start or
// quit: a store is read where it lies.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace office {

class MailFolder;

class MailStore {
public:
    explicit MailStore(QString root);
    ~MailStore();

    // ~/Mail.
    static QString DefaultRoot();
    const QString& Root() const { return root_; }
    // True when the root is a directory that can be listed.
    bool IsReadable() const;
    // The stores' top folders in name order; none when the root cannot be read.
    const std::vector<std::shared_ptr<MailFolder>>& Stores();

private:
    QString root_;
    std::optional<std::vector<std::shared_ptr<MailFolder>>> stores_;
};

}  // namespace office
