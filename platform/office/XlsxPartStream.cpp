/*
 * Unpacks one part of an open archive piece by piece and counts the bytes that come out. The
 * stream owns its zip_file and closes it when destroyed; the mutex is shared with the package,
 * because streams and package work on the same archive, possibly from different threads.
 */
#include "platform/office/XlsxPartStream.h"

#include "platform/office/XlsxLimits.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/office/ZipCalls.h"

namespace office {

XlsxPartStream::XlsxPartStream(zip_file* file, QString name, std::int64_t declaredBytes, std::int64_t capBytes,
                               std::shared_ptr<std::mutex> archiveLock)
    : file_(file), name_(std::move(name)), declared_(declaredBytes), cap_(capBytes), lock_(std::move(archiveLock))
{
}

XlsxPartStream::~XlsxPartStream()
{
    if (file_) {
        const std::lock_guard<std::mutex> guard(*lock_);
        zip_fclose(file_);
    }
}

std::int64_t XlsxPartStream::read(char* buffer, std::int64_t size)
{
    if (size <= 0)
        return 0;
    zip_int64_t n = 0;
    QString failure;
    {
        const std::lock_guard<std::mutex> guard(*lock_);
        n = zip_fread(file_, buffer, zip_uint64_t(size));
        if (n < 0)
            failure = QString::fromUtf8(zip_file_strerror(file_));
    }
    if (n < 0)
        rt::raise(errXlsxUnreadable, QStringLiteral("XlsxPartStream::read"),
                  QStringLiteral("The workbook is damaged: the part %1 cannot be unpacked (%2).").arg(name_, failure));
    // Checked after each read, so at most one buffer is unpacked past a limit, and a caller must
    // not use the buffer of a read that raised. The cap is tested first, so a part beyond both
    // limits is reported as too large.
    done_ += n;
    if (done_ > cap_)
        rt::raise(errXlsxUnreadable, QStringLiteral("XlsxPartStream::read"),
                  QStringLiteral("The workbook is too large to read: the part %1 unpacks to more than %2 bytes.")
                      .arg(name_)
                      .arg(cap_));
    if (done_ > declared_)
        rt::raise(errXlsxUnreadable, QStringLiteral("XlsxPartStream::read"),
                  QStringLiteral("The workbook is damaged: the part %1 is longer than its directory entry says.").arg(name_));
    return n;
}

}  // namespace office
