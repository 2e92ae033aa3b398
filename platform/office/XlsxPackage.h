// A workbook package (a zip archive of XML parts) opened for reading. Opening refuses what is no
// workbook package with a message that says what the file is: an encrypted workbook, an older binary
// workbook, an OpenDocument spreadsheet or something else; and a package whose parts unpack beyond
// the limits. Part names are found without regard to letter case, as packages name parts, and a name
// the archive spells with backslashes ("xl\worksheets\sheet1.xml", as some programs write them) is
// found by its name with slashes.
#pragma once

#include "platform/office/XlsxLimits.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct zip;

namespace office {

class XlsxPartStream;

class XlsxPackage {
public:
    // Raises 53 when the file does not exist and errXlsxUnreadable when it is no readable package.
    static std::unique_ptr<XlsxPackage> openFile(const QString& path, const XlsxLimits& limits = {});
    // The same for a package held in memory; name stands for the file in messages.
    static std::unique_ptr<XlsxPackage> openData(const QByteArray& data, const QString& name, const XlsxLimits& limits = {});
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    const QString& name() const { return name_; }
    const XlsxLimits& limits() const { return limits_; }
    bool hasPart(const QString& part) const;
    // The whole part, within the cap of a loaded part. Raises when the part is missing.
    QByteArray readPart(const QString& part) const;
    // The part as a stream, within the cap of a streamed part (or the cap given). Raises when the part
    // is missing.
    std::unique_ptr<XlsxPartStream> openStream(const QString& part) const;
    std::unique_ptr<XlsxPartStream> openStream(const QString& part, std::int64_t capBytes) const;

    // Says why bytes that begin a file are no workbook package; empty when they may be one.
    static QString describeForeign(const QByteArray& head);

private:
    XlsxPackage(QString name, const XlsxLimits& limits);
    void attach(zip* archive);
    std::int64_t locate(const QString& part) const;

    QString name_;
    XlsxLimits limits_;
    QByteArray data_;  // the package when it was opened from memory
    zip* zip_ = nullptr;
    // Entries named with backslashes, by their name with slashes in lower case.
    std::vector<std::pair<QString, std::int64_t>> backslashNames_;
    // Held around every use of the archive once it is open: a part's stream may be read ahead on
    // another thread while the package is used here.
    std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
};

}  // namespace office
