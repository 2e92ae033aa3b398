/*
 * Reads a zip archive of document parts into memory, hands parts out and takes replacements by
 * name, and writes the result as a new archive. fromFile checks path, suffix and size, then passes
 * the bytes to fromData, which unpacks them and makes the remaining checks; a failed check raises,
 * so no half-read package is returned. Lookups and changes go through key(), so a part has one
 * entry whatever slashes or case its name came with. Changes stay in parts_ until save() writes
 * them.
 */
#include "platform/office/DocxPackage.h"

#include "platform/office/ZipInflateRatio.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <vector>
#include "platform/office/ZipCalls.h"

namespace office {

namespace {

const QString kDocxPackageSource = QStringLiteral("DocxPackage::open");

[[noreturn]] void raiseDocxDamaged(const QString& why) { rt::raise(errDocxUnreadable, kDocxPackageSource, why); }

}  // namespace

// Backslashes become slashes, leading slashes go and case is folded: "\Word\Document.xml" and
// "word/document.xml" both give "word/document.xml". An entry stored in parts_ under anything but
// such a key would be missed by hasPart() and part().
QString DocxPackage::key(const QString& part)
{
    QString name = part;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name.toLower();
}

DocxPackage DocxPackage::fromFile(const QString& path, const DocxLimits& limits)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        rt::raise(rt::errFileNotFound, kDocxPackageSource, QStringLiteral("File not found: %1").arg(path));
    if (info.suffix().compare(QLatin1String("docm"), Qt::CaseInsensitive) == 0
        || info.suffix().compare(QLatin1String("dotm"), Qt::CaseInsensitive) == 0)
        raiseDocxDamaged(QStringLiteral("Documents with macros are not opened: %1").arg(path));
    QFile file(path);
    if (info.size() > limits.maxPackageBytes || !file.open(QIODevice::ReadOnly))
        raiseDocxDamaged(QStringLiteral("The file cannot be read as a document: %1").arg(path));
    return fromData(file.readAll(), path, limits);
}

DocxPackage DocxPackage::fromData(const QByteArray& data, const QString& name, const DocxLimits& limits)
{
    // PK 03 04 starts a zip with entries, PK 05 06 an empty one; the empty one passes this test
    // and is refused below for want of [Content_Types].xml.
    if (!data.startsWith(QByteArray("PK\x03\x04", 4)) && !data.startsWith(QByteArray("PK\x05\x06", 4)))
        raiseDocxDamaged(QStringLiteral("The file is not a .docx document: %1").arg(name));
    DocxPackage package;
    package.name_ = name;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, and it is not copied either, so data must stay
    // unchanged until the archive is discarded at the end of this function.
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    // A successful open takes over the source; after a failed one it still belongs to this
    // function and has to be freed.
    if (!archive) {
        if (source)
            zip_source_free(source);
        raiseDocxDamaged(QStringLiteral("The document is damaged: its zip archive cannot be read."));
    }
    // Discards the archive on return and when a raise unwinds the stack; there is nothing to
    // write, as it was opened for reading.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{archive};
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > limits.maxParts)
        raiseDocxDamaged(QStringLiteral("The document has too many parts."));
    std::int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            raiseDocxDamaged(QStringLiteral("The document is damaged: its zip directory cannot be read."));
        // Some programs write part names with backslashes: they are the same names with slashes.
        const QString partName = QString::fromUtf8(st.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (partName.endsWith(QLatin1Char('/')))
            continue;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            raiseDocxDamaged(QStringLiteral("The document is protected by a password and cannot be read."));
        // A size absent from the directory counts as 0 here and is left to the count in the read
        // loop. With maxPackageBytes 100, 90 bytes already unpacked and 20 declared, 110 exceeds
        // the limit and the part is refused before it is unpacked.
        const std::int64_t declared = (st.valid & ZIP_STAT_SIZE) ? std::int64_t(st.size) : 0;
        if (declared > limits.maxPartBytes || total + declared > limits.maxPackageBytes)
            raiseDocxDamaged(QStringLiteral("The document is too large to read: the part %1 unpacks to too many bytes.").arg(partName));
        if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_SIZE) &&
            ZipInflateRatio::exceeds(st.comp_size, st.size, limits.maxInflateRatio, limits.inflateRatioGraceBytes))
            raiseDocxDamaged(QStringLiteral("The document is refused: its part %1 unpacks to %2 bytes from %3, more than %4 times its "
                                            "packed size, as no document does.")
                                 .arg(partName)
                                 .arg(qulonglong(st.size))
                                 .arg(qulonglong(st.comp_size))
                                 .arg(limits.maxInflateRatio));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            raiseDocxDamaged(QStringLiteral("The document is damaged: the part %1 cannot be unpacked.").arg(partName));
        QByteArray bytes;
        char buffer[16384];
        bool failed = false;
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            // The declared size is not trusted: the unpacked bytes are counted as they come.
            if (bytes.size() + got > limits.maxPartBytes || total + bytes.size() + got > limits.maxPackageBytes) {
                failed = true;
                break;
            }
            bytes.append(buffer, qsizetype(got));
        }
        zip_fclose(file);
        if (failed)
            raiseDocxDamaged(QStringLiteral("The document is damaged or too large: the part %1 cannot be unpacked.").arg(partName));
        // The running total takes the real length, not the declared one. Two entries with the same
        // key both count towards it, though the later replaces the earlier in parts_.
        total += bytes.size();
        package.parts_[key(partName)] = {partName, bytes};
    }
    if (!package.hasPart(QStringLiteral("[Content_Types].xml")))
        raiseDocxDamaged(QStringLiteral("The file is not a .docx document: %1").arg(name));
    const QByteArray types = package.part(QStringLiteral("[Content_Types].xml"));
    if (types.contains("macroEnabled") || package.hasPart(QStringLiteral("word/vbaProject.bin")))
        raiseDocxDamaged(QStringLiteral("Documents with macros are not opened: %1").arg(name));
    return package;
}

bool DocxPackage::hasPart(const QString& part) const { return parts_.count(key(part)) != 0; }

QByteArray DocxPackage::part(const QString& part) const
{
    const auto it = parts_.find(key(part));
    return it == parts_.end() ? QByteArray() : it->second.second;
}

// An existing part keeps its stored spelling and gets new bytes only; a new one is added under the
// name given, less leading slashes.
void DocxPackage::setPart(const QString& part, const QByteArray& bytes)
{
    QString name = part;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    const auto it = parts_.find(key(name));
    if (it != parts_.end())
        it->second.second = bytes;
    else
        parts_[key(name)] = {name, bytes};
}

QStringList DocxPackage::partNames() const
{
    QStringList names;
    for (const auto& entry : parts_)
        names << entry.second.first;
    return names;
}

void DocxPackage::save(const QString& path) const
{
    const QString source = QStringLiteral("DocxPackage::save");
    int error = 0;
    const QByteArray local = QFile::encodeName(path);
    zip_t* archive = zip_open(local.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        rt::raise(75, source, QStringLiteral("Path/File access error: %1").arg(path));
    // [Content_Types].xml first, as readers expect.
    std::vector<const std::pair<QString, QByteArray>*> order;
    // Keys are lower case, hence the lower-case comparison. Map order alone would not do: a name
    // starting with a digit sorts before "[".
    for (const auto& entry : parts_)
        if (entry.first == QLatin1String("[content_types].xml"))
            order.insert(order.begin(), &entry.second);
        else
            order.push_back(&entry.second);
    for (const auto* entry : order) {
        // libzip keeps only the pointer and reads the bytes during zip_close, so the entries of
        // parts_ must stay as they are until then.
        zip_source_t* src = zip_source_buffer(archive, entry->second.constData(), zip_uint64_t(entry->second.size()), 0);
        if (!src || zip_file_add(archive, entry->first.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(archive);
            rt::raise(75, source, QStringLiteral("Path/File access error: %1").arg(path));
        }
    }
    // The output is written here, so a full disk may show up only now. A failed close leaves the
    // archive allocated, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        rt::raise(75, source, QStringLiteral("Path/File access error: %1").arg(path));
    }
}

}  // namespace office
