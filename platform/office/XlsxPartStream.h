// One part of a workbook package read front to back in chunks, never more than the part's declared
// uncompressed size and never more than the cap it was opened with.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

struct zip_file;

namespace office {

class XlsxPartStream {
public:
    // archiveLock is held around every call into the archive the file belongs to.
    XlsxPartStream(zip_file* file, QString name, std::int64_t declaredBytes, std::int64_t capBytes,
                   std::shared_ptr<std::mutex> archiveLock);
    ~XlsxPartStream();
    XlsxPartStream(const XlsxPartStream&) = delete;
    XlsxPartStream& operator=(const XlsxPartStream&) = delete;

    // Reads up to size bytes into buffer; 0 at the end of the part. Raises when the part is damaged
    // or grows past its declared size or its cap.
    std::int64_t read(char* buffer, std::int64_t size);
    const QString& name() const { return name_; }
    std::int64_t declaredBytes() const { return declared_; }

private:
    zip_file* file_;
    QString name_;
    std::int64_t declared_;
    std::int64_t cap_;
    std::int64_t done_ = 0;
    std::shared_ptr<std::mutex> lock_;
};

}  // namespace office
