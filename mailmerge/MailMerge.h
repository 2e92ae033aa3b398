// The mail-merge library's command object ("CBkMailMerge.MailMerge"): the framework's command road
// calls its ExecCommand by name for the mailing commands.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

namespace CBkMailMerge {

class MailMerge : public rt::Object {
public:
    static std::shared_ptr<MailMerge> create() { return std::make_shared<MailMerge>(); }

    // Parses the parameters by the command's parameter types and runs "MailMerge", "SetupMailingLabels",
    // "SetupMailMerge" or "SetupMailMerge2" (any case); any other name does nothing. False in every case.
    bool ExecCommand(const QString& Command, const QString& Parameters);

    QString className() const override { return QStringLiteral("MailMerge"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace CBkMailMerge
