// A word-processing package (a zip archive of parts) held whole in memory. Opening checks the
// bounds of DocxLimits, refuses macro-enabled documents and keeps every part as bytes; the file is
// never written back. Part names are matched without regard to letter case.
#pragma once

#include "platform/office/DocxLimits.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace office {

class DocxPackage {
public:
    // Raises 53 for a missing file, errDocxUnreadable for anything that is no package within bounds.
    static DocxPackage fromFile(const QString& path, const DocxLimits& limits = {});
    static DocxPackage fromData(const QByteArray& data, const QString& name, const DocxLimits& limits = {});

    bool hasPart(const QString& part) const;
    QByteArray part(const QString& part) const;  // empty when missing
    void setPart(const QString& part, const QByteArray& bytes);
    QStringList partNames() const;
    // Writes the package as a new zip file; raises 75 when it cannot be written.
    void save(const QString& path) const;
    const QString& name() const { return name_; }

private:
    static QString key(const QString& part);
    QString name_;
    std::map<QString, std::pair<QString, QByteArray>> parts_;  // lower-case name -> (name, bytes)
};

}  // namespace office
