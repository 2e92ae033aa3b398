/*
 * Opens a zip archive as a workbook package and hands out its parts. openFile and openData both
 * judge the leading bytes with describeForeign, open the archive with libzip and pass it to
 * attach, which checks the directory entries against the limits before the caller gets the
 * package. Parts are then found by locate and read whole by readPart or piecewise through the
 * XlsxPartStream that openStream returns; readPart uses such a stream itself. Looking up, opening
 * and reading parts take lock_, a mutex shared with the streams. It is not recursive, so no method
 * may call locate or use a stream while holding it.
 */
#include "platform/office/XlsxPackage.h"

#include "platform/office/XlsxPartStream.h"
#include "platform/office/ZipInflateRatio.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include "platform/office/ZipCalls.h"

namespace office {

namespace {

const QString kPackageSource = QStringLiteral("XlsxPackage::open");

[[noreturn]] void raiseUnreadable(const QString& source, const QString& why)
{
    // Refusals made through here share one error number, so only the text tells a damaged file
    // from an encrypted or oversized one.
    rt::raise(errXlsxUnreadable, source, why);
}

QString notAWorkbookText() { return QStringLiteral("The file is not an .xlsx workbook."); }

bool containsUtf16Name(const QByteArray& bytes, const char* ascii)
{
    // Builds the name as UTF-16 little-endian, each ASCII letter followed by a zero byte, the form
    // in which a compound file stores stream names. No terminator is added, so a longer name that
    // contains this one matches too.
    QByteArray wide;
    for (const char* p = ascii; *p; ++p) {
        wide.append(*p);
        wide.append('\0');
    }
    return bytes.contains(wide);
}

// A part name with slashes for backslashes and without a leading slash.
QString normalisedPartName(const QString& part)
{
    QString name = part;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Runs after the backslashes are replaced, so that a leading backslash goes as well:
    // \xl\styles.xml becomes xl/styles.xml.
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

}  // namespace

XlsxPackage::XlsxPackage(QString name, const XlsxLimits& limits) : name_(std::move(name)), limits_(limits) {}

XlsxPackage::~XlsxPackage()
{
    // zip_ is null when opening failed before attach. zip_discard frees the archive without
    // writing to it, and as members are destroyed after this body, data_ still holds the bytes of
    // an archive opened from memory.
    if (zip_)
        zip_discard(zip_);
}

QString XlsxPackage::describeForeign(const QByteArray& head)
{
    static const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(compound)) {
        // Encrypted packages travel inside a compound file, as older binary workbooks do; only the
        // names of their streams tell them apart.
        if (containsUtf16Name(head, "EncryptionInfo") || containsUtf16Name(head, "EncryptedPackage"))
            return QStringLiteral("The workbook is protected by a password (encrypted) and cannot be read; "
                                  "save it without a password first.");
        return QStringLiteral("The file is an Excel 97-2003 workbook (.xls), not an .xlsx workbook; "
                              "save it as an .xlsx workbook first.");
    }
    // The second signature is the end record, which comes first in a zip archive without entries.
    // An empty answer means only that the bytes may be a package; libzip has yet to read the
    // archive.
    if (head.startsWith(QByteArray("PK\x03\x04", 4)) || head.startsWith(QByteArray("PK\x05\x06", 4)))
        return QString();
    return notAWorkbookText();
}

std::unique_ptr<XlsxPackage> XlsxPackage::openFile(const QString& path, const XlsxLimits& limits)
{
    const QFileInfo info(path);
    // A path that names a directory is reported as not found, too.
    if (path.isEmpty() || !info.exists() || !info.isFile())
        rt::raise(rt::errFileNotFound, kPackageSource, QStringLiteral("File not found: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raiseUnreadable(kPackageSource, QStringLiteral("The file cannot be opened for reading."));
    // Eight bytes cover the signatures describeForeign compares: eight for a compound file, four
    // for a zip archive.
    QByteArray head = file.read(8);
    // A compound file keeps its directory anywhere in the file: read it whole (within reason) to
    // tell an encrypted workbook from an older binary one.
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        head += file.read(64 << 20);
    file.close();
    const QString foreign = describeForeign(head);
    if (!foreign.isEmpty())
        raiseUnreadable(kPackageSource, foreign);

    // The package is made before the archive is opened, so that attach can hand the archive to an
    // object whose destructor discards it.
    std::unique_ptr<XlsxPackage> package(new XlsxPackage(path, limits));
    int error = 0;
    const QByteArray local = QFile::encodeName(path);
    zip_t* archive = zip_open(local.constData(), ZIP_RDONLY, &error);
    if (!archive)
        raiseUnreadable(kPackageSource, QStringLiteral("The workbook is damaged: its zip archive cannot be read."));
    package->attach(archive);
    return package;
}

std::unique_ptr<XlsxPackage> XlsxPackage::openData(const QByteArray& data, const QString& name, const XlsxLimits& limits)
{
    const QString foreign = describeForeign(data);
    if (!foreign.isEmpty())
        raiseUnreadable(kPackageSource, foreign);
    std::unique_ptr<XlsxPackage> package(new XlsxPackage(name, limits));
    package->data_ = data;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from data_, so data_ must stay
    // unchanged for as long as the archive is open.
    zip_source_t* source = zip_source_buffer_create(package->data_.constData(), zip_uint64_t(package->data_.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to this code and has to be freed here.
        if (source)
            zip_source_free(source);
        raiseUnreadable(kPackageSource, QStringLiteral("The workbook is damaged: its zip archive cannot be read."));
    }
    package->attach(archive);
    return package;
}

void XlsxPackage::attach(zip* archive)
{
    // Stored before the checks, so that the destructor can discard an archive they refuse. The
    // loop takes no lock, because no stream exists before the package is returned.
    zip_ = archive;
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    std::int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(i), 0, &st) != 0)
            raiseUnreadable(kPackageSource, QStringLiteral("The workbook is damaged: its zip directory cannot be read."));
        // This is the zip format's own encryption, set per entry; a workbook encrypted inside a
        // compound file is turned away earlier by describeForeign.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            raiseUnreadable(kPackageSource, QStringLiteral("The workbook is protected by a password (encrypted) and cannot be read; "
                                                           "save it without a password first."));
        if (st.valid & ZIP_STAT_SIZE) {
            // The first test keeps the cast and the sum from overflowing: with the default cap,
            // total and st.size are each at most 4 GiB when they are added, so the sum stays
            // within 8 GiB.
            if (st.size > zip_uint64_t(limits_.maxPackageBytes) || total + std::int64_t(st.size) > limits_.maxPackageBytes)
                raiseUnreadable(kPackageSource, QStringLiteral("The workbook is too large to read: it unpacks to more than %1 bytes.")
                                                    .arg(limits_.maxPackageBytes));
            total += std::int64_t(st.size);
            // The sizes the directory declares are checked here; a part that unpacks to more than it
            // declares is refused while it is read.
            if ((st.valid & ZIP_STAT_COMP_SIZE) &&
                ZipInflateRatio::exceeds(st.comp_size, st.size, limits_.maxInflateRatio, limits_.inflateRatioGraceBytes))
                raiseUnreadable(kPackageSource,
                                QStringLiteral("The workbook is refused: its part %1 unpacks to %2 bytes from %3, more than %4 times "
                                               "its packed size, as no workbook does.")
                                    .arg(QString::fromUtf8(st.name))
                                    .arg(qulonglong(st.size))
                                    .arg(qulonglong(st.comp_size))
                                    .arg(limits_.maxInflateRatio));
        }
        // libzip finds names with slashes itself, so only the others are listed. An entry
        // xl\Styles.xml is kept as xl/styles.xml together with its index.
        if ((st.valid & ZIP_STAT_NAME) && std::strchr(st.name, '\\'))
            backslashNames_.emplace_back(normalisedPartName(QString::fromUtf8(st.name)).toLower(), std::int64_t(i));
    }
    // An OpenDocument package names its kind in a first part "mimetype".
    if (hasPart(QStringLiteral("mimetype")) && !hasPart(QStringLiteral("[Content_Types].xml"))) {
        // Stays empty unless the part is read; an empty text does not match the OpenDocument
        // prefix, and the general refusal below applies.
        QByteArray mime;
        rt::tryRun([&] { mime = readPart(QStringLiteral("mimetype")); });
        if (mime.startsWith("application/vnd.oasis.opendocument"))
            raiseUnreadable(kPackageSource, QStringLiteral("The file is an OpenDocument spreadsheet (.ods), not an .xlsx workbook; "
                                                           "save it as an .xlsx workbook first."));
        raiseUnreadable(kPackageSource, notAWorkbookText());
    }
}

std::int64_t XlsxPackage::locate(const QString& part) const
{
    // Normalised in the same way as the listed names, so /xl\workbook.xml and xl/workbook.xml find
    // the same entry. An empty name finds none.
    const QByteArray utf8 = normalisedPartName(part).toUtf8();
    if (utf8.isEmpty())
        return -1;
    const std::lock_guard<std::mutex> guard(*lock_);
    const std::int64_t index = zip_name_locate(zip_, utf8.constData(), ZIP_FL_NOCASE);
    // An entry spelled with slashes wins. The list is searched only when libzip finds nothing, and
    // the first match in it counts.
    if (index >= 0 || backslashNames_.empty())
        return index;
    const QString wanted = normalisedPartName(part).toLower();
    for (const auto& [name, at] : backslashNames_)
        if (name == wanted)
            return at;
    return -1;
}

bool XlsxPackage::hasPart(const QString& part) const { return locate(part) >= 0; }

std::unique_ptr<XlsxPartStream> XlsxPackage::openStream(const QString& part) const
{
    return openStream(part, limits_.maxStreamedPartBytes);
}

std::unique_ptr<XlsxPartStream> XlsxPackage::openStream(const QString& part, std::int64_t capBytes) const
{
    const std::int64_t index = locate(part);
    if (index < 0)
        raiseUnreadable(QStringLiteral("XlsxPackage::openStream"),
                        QStringLiteral("The workbook is damaged: the part %1 is missing.").arg(normalisedPartName(part)));
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* file = nullptr;
    QString failure;
    {
        // The error text is copied under the lock, since another thread's call on the archive
        // could replace it afterwards. The block ends before the stream is made, because the
        // stream's destructor takes the same lock.
        const std::lock_guard<std::mutex> guard(*lock_);
        zip_stat_index(zip_, zip_uint64_t(index), 0, &st);
        file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file)
            failure = QString::fromUtf8(zip_strerror(zip_));
    }
    if (!file)
        raiseUnreadable(QStringLiteral("XlsxPackage::openStream"),
                        QStringLiteral("The workbook is damaged: the part %1 cannot be unpacked (%2).").arg(normalisedPartName(part), failure));
    // Without a declared size the cap stands in for it, so the stream's two limits become one.
    const std::int64_t declared = (st.valid & ZIP_STAT_SIZE) ? std::int64_t(st.size) : capBytes;
    // The stream takes over the open file before the size is judged, so that a refusal closes the
    // file through the stream's destructor.
    auto stream = std::make_unique<XlsxPartStream>(file, normalisedPartName(part), declared, capBytes, lock_);
    // A part that declares more than its cap is refused before it is read, as it would be when read.
    if (declared > capBytes)
        raiseUnreadable(QStringLiteral("XlsxPackage::openStream"),
                        QStringLiteral("The workbook is too large to read: the part %1 unpacks to more than %2 bytes.")
                            .arg(normalisedPartName(part))
                            .arg(capBytes));
    return stream;
}

QByteArray XlsxPackage::readPart(const QString& part) const
{
    const std::int64_t index = locate(part);
    if (index < 0)
        raiseUnreadable(QStringLiteral("XlsxPackage::readPart"),
                        QStringLiteral("The workbook is damaged: the part %1 is missing.").arg(normalisedPartName(part)));
    zip_stat_t st;
    zip_stat_init(&st);
    {
        const std::lock_guard<std::mutex> guard(*lock_);
        zip_stat_index(zip_, zip_uint64_t(index), 0, &st);
    }
    // Judged before the part is opened and before memory is taken, since result is sized from this
    // number. An entry without a size counts as the cap, 256 MiB by default, and is cut to the
    // bytes read at the end.
    const std::int64_t declared = (st.valid & ZIP_STAT_SIZE) ? std::int64_t(st.size) : limits_.maxLoadedPartBytes;
    if (declared > limits_.maxLoadedPartBytes)
        raiseUnreadable(QStringLiteral("XlsxPackage::readPart"),
                        QStringLiteral("The workbook is too large to read: the part %1 unpacks to more than %2 bytes.")
                            .arg(normalisedPartName(part))
                            .arg(limits_.maxLoadedPartBytes));
    zip_file_t* file = nullptr;
    QString failure;
    {
        const std::lock_guard<std::mutex> guard(*lock_);
        file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file)
            failure = QString::fromUtf8(zip_strerror(zip_));
    }
    if (!file)
        raiseUnreadable(QStringLiteral("XlsxPackage::readPart"),
                        QStringLiteral("The workbook is damaged: the part %1 cannot be unpacked (%2).").arg(normalisedPartName(part), failure));
    // From here on the stream closes the file on every way out. It takes the lock for itself,
    // which is why the locks above are confined to short blocks.
    XlsxPartStream stream(file, normalisedPartName(part), declared, limits_.maxLoadedPartBytes, lock_);
    QByteArray result;
    result.resize(qsizetype(declared));
    std::int64_t filled = 0;
    while (filled < declared) {
        // A read may give fewer bytes than asked for, so the next one goes on at filled. Failures
        // raise inside the stream, so n is never negative; 0 is the end of the part.
        const std::int64_t n = stream.read(result.data() + filled, declared - filled);
        if (n == 0)
            break;
        filled += n;
    }
    // A part longer than its entry says is damaged: the stream raises on the next byte.
    char extra;
    // With 100 bytes declared and read, one byte more makes 101 and raises, while at the true end
    // the read gives 0. A part declared as empty skips the loop but is still tested here.
    stream.read(&extra, 1);
    result.truncate(qsizetype(filled));
    return result;
}

}  // namespace office
