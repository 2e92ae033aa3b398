#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/Variant.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace {

QString g_folder;
QX_DependsCache* g_active = nullptr;

// The file: magic, the key, the payload's length, the payload, the payload's BLAKE2b-256 hash.
const char kMagic[] = "CBDEPS02";
constexpr int kMagicSize = 8;
constexpr int kHashSize = 32;
constexpr qint64 kMaxFile = 8 * 1024 * 1024;

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    out.append(b, 4);
}

void putU64(QByteArray& out, quint64 v)
{
    putU32(out, quint32(v & 0xffffffffu));
    putU32(out, quint32(v >> 32));
}

void putText(QByteArray& out, const QString& s)
{
    putU32(out, quint32(s.size()));
    // UTF-16 units low byte first: on a little-endian machine the text's own bytes, taken at once.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        out.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        return;
    }
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const char b[2] = {char(u & 0xff), char(u >> 8)};
        out.append(b, 2);
    }
}

// Reads the payload's parts, refusing to go past its end.
class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}
    bool u32(quint32& v)
    {
        if (data_.size() - pos_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(data_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool text(QString& s)
    {
        quint32 n = 0;
        if (!u32(n) || quint64(data_.size() - pos_) < quint64(n) * 2)
            return false;
        s.resize(qsizetype(n));
        for (quint32 i = 0; i < n; ++i)
            s[qsizetype(i)] = QChar(char16_t(quint8(data_[pos_ + 2 * i]) | (quint8(data_[pos_ + 2 * i + 1]) << 8)));
        pos_ += qsizetype(n) * 2;
        return true;
    }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
};

// ---- The build's identity ----------------------------------------------------------------------------

// The GNU build id of a loaded image, read from its note segments; empty when it has none.
QByteArray buildId(const dl_phdr_info* info)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE)
            continue;
        const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = p + ph.p_memsz;
        while (end - p >= qptrdiff(sizeof(ElfW(Nhdr)))) {
            ElfW(Nhdr) nh;
            std::memcpy(&nh, p, sizeof nh);
            const char* name = p + sizeof nh;
            const char* desc = name + ((nh.n_namesz + 3) & ~3u);
            const char* next = desc + ((nh.n_descsz + 3) & ~3u);
            if (next > end || next < p)
                break;
            if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                return QByteArray(desc, qsizetype(nh.n_descsz));
            p = next;
        }
    }
    return {};
}

QString folderOf(const QString& file) { return file.isEmpty() ? QString() : QFileInfo(file).absolutePath(); }

struct Identity {
    QStringList folders;             // the program's folders, canonical
    QByteArray qtCoreName;           // Qt's core library as the loader names it
    QString qtCoreFile;              // and the name of its file, symbolic links followed
    QHash<QString, QString> canonical;  // a folder as the loader names it -> canonical
    QByteArray ids;
    bool complete = true;
};

int addImage(dl_phdr_info* info, size_t, void* data)
{
    auto& identity = *static_cast<Identity*>(data);
    const bool program = !info->dlpi_name || !*info->dlpi_name;  // the executable
    QString name;
    if (!program) {
        if (!identity.qtCoreName.isEmpty() && identity.qtCoreName == info->dlpi_name) {
            name = identity.qtCoreFile;
        } else {
            // The images of one folder share its canonical form: one resolution for each folder.
            const QFileInfo file(QFile::decodeName(info->dlpi_name));
            const QString given = file.absolutePath();
            auto folder = identity.canonical.constFind(given);
            if (folder == identity.canonical.constEnd())
                folder = identity.canonical.insert(given, QFileInfo(given).canonicalFilePath());
            if (folder->isEmpty() || !identity.folders.contains(*folder))
                return 0;
            name = file.fileName();
        }
    }
    const QByteArray id = buildId(info);
    if (id.isEmpty()) {
        identity.complete = false;
        return 0;
    }
    putText(identity.ids, program ? QStringLiteral("<program>") : name);
    putU32(identity.ids, quint32(id.size()));
    identity.ids += id;
    return 0;
}

// The build ids of the executable, of the images loaded from its folder and from the folder of this
// library, and of Qt's core library, in load order. Empty when one of them has none.
QByteArray readBuildIdentity()
{
    Identity identity;
    identity.folders << folderOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    identity.folders << folderOf(rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&readBuildIdentity)));
    identity.folders.removeAll(QString());
    const QByteArray qtCore = rt::LazyLibrary::loadedNameOf(reinterpret_cast<const void*>(&qVersion));
    if (!qtCore.isEmpty()) {
        identity.qtCoreName = qtCore;
        identity.qtCoreFile = QFileInfo(rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&qVersion))).fileName();
    }
    dl_iterate_phdr(addImage, &identity);
    return identity.complete ? identity.ids : QByteArray();
}

// Read once, at the first dictionary load: libraries of the program's folder opened later in the run
// (those opened on first use) do not change the key of a later load in the same run.
const QByteArray& buildIdentity()
{
    static const QByteArray identity = readBuildIdentity();
    return identity;
}

// Each new build or changed dictionary leaves a kept file of its own: the newest few are kept, the
// others removed, so that the folder does not grow without end. The file just written always stays.
void pruneKeptFiles(const QString& folder, const QString& written)
{
    QDir dir(folder);
    // Partial files that a write interrupted before its rename left behind.
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.deps.*")}, QDir::Files | QDir::NoSymLinks))
        QFile::remove(info.filePath());
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.deps")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    int kept = 0;
    for (const QFileInfo& info : files) {
        if (info.fileName() == written || ++kept < QX_DependsCache::kKeptFiles)
            continue;
        QFile::remove(info.filePath());
    }
}

}  // namespace

// ---- Folder ------------------------------------------------------------------------------------------

QString QX_DependsCache::folder() { return g_folder; }
void QX_DependsCache::setFolder(const QString& folder) { g_folder = folder; }

QString QX_DependsCache::standardFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/dictionary");
}

// ---- Gathering ---------------------------------------------------------------------------------------

QX_DependsCache::QX_DependsCache() : folder_(g_folder), outer_(g_active)
{
    if (!folder_.isEmpty()) {
        inputs_.reserve(256 * 1024);
        inputs_.append(kMagic, kMagicSize);
        g_active = this;
    }
}

QX_DependsCache::~QX_DependsCache()
{
    if (g_active == this)
        g_active = outer_;
}

void QX_DependsCache::feedText(const QString& text)
{
    if (g_active && g_active->key_.isEmpty()) {
        g_active->inputs_.append('T');
        putText(g_active->inputs_, text);
    }
}

void QX_DependsCache::feedValue(const rt::Variant& value)
{
    QX_DependsCache* const self = g_active;
    if (!self || !self->key_.isEmpty())
        return;
    QByteArray& out = self->inputs_;
    const rt::VarType type = value.type();
    putU32(out, quint32(type));
    switch (type) {
    case rt::VarType::Empty:
    case rt::VarType::Null:
        break;
    case rt::VarType::String:
        putText(out, std::get<QString>(value.raw()));
        break;
    case rt::VarType::Integer:
    case rt::VarType::Long:
    case rt::VarType::Byte:
    case rt::VarType::Boolean:
        putU64(out, quint64(qint64(value.toLong())));
        break;
    case rt::VarType::Single:
    case rt::VarType::Double:
    case rt::VarType::Date: {
        const double d = type == rt::VarType::Date ? value.toDate().serial : value.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        putU64(out, bits);
        break;
    }
    case rt::VarType::Currency:
        putU64(out, quint64(value.toCurrency().scaled));
        break;
    case rt::VarType::ByteArray: {
        const QByteArray bytes = value.toByteArray();
        putU32(out, quint32(bytes.size()));
        out += bytes;
        break;
    }
    default:
        // Objects, arrays and error values have no kept form.
        self->refused_ = true;
        break;
    }
}

void QX_DependsCache::refuse()
{
    if (g_active)
        g_active->refused_ = true;
}

bool QX_DependsCache::usable() { return !folder_.isEmpty() && !refused_ && !key().isEmpty(); }

QByteArray QX_DependsCache::key()
{
    if (key_.isEmpty() && !folder_.isEmpty() && !refused_) {
        const QByteArray& identity = buildIdentity();
        if (identity.isEmpty()) {
            refused_ = true;
            return {};
        }
        inputs_.append('B');
        inputs_ += identity;
        key_ = QCryptographicHash::hash(inputs_, QCryptographicHash::Blake2b_256);
        inputs_.clear();
        inputs_.squeeze();
    }
    return refused_ ? QByteArray() : key_;
}

QString QX_DependsCache::filePath()
{
    if (!usable())
        return {};
    return folder_ + QLatin1Char('/') + QString::fromLatin1(key_.left(16).toHex()) + QStringLiteral(".deps");
}

// ---- The kept file -----------------------------------------------------------------------------------

bool QX_DependsCache::restore(const QX_RelatedPtr& depends, const QX_FieldsPtr& fields)
{
    const QString path = filePath();
    if (path.isEmpty() || !depends || !fields)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile)
        return false;
    const QByteArray data = file.readAll();
    const qsizetype head = kMagicSize + kHashSize + 4;
    if (data.size() < head + kHashSize || std::memcmp(data.constData(), kMagic, kMagicSize) != 0 ||
        QByteArrayView(data).sliced(kMagicSize, kHashSize) != QByteArrayView(key_))
        return false;
    quint32 length = 0;
    if (!Reader(QByteArrayView(data).sliced(kMagicSize + kHashSize, 4)).u32(length) ||
        quint64(data.size()) != quint64(head) + length + kHashSize)
        return false;
    const QByteArrayView payload = QByteArrayView(data).sliced(head, length);
    if (QCryptographicHash::hash(payload, QCryptographicHash::Blake2b_256) != QByteArrayView(data).sliced(head + length))
        return false;

    // Read and checked in full before depends changes: the names (each a field of the dictionary),
    // then the sets by the names' positions, each set beginning with what depends holds already.
    Reader in(payload);
    quint32 nameCount = 0;
    if (!in.u32(nameCount) || nameCount > quint32(fields->Count()))
        return false;
    // The names' fields, found once.
    const QX_FieldsPtr named = QX_Fields::create();
    for (quint32 i = 0; i < nameCount; ++i) {
        QString name;
        if (!in.text(name))
            return false;
        const QX_FieldPtr field = fields->item(name);
        if (!field || field->Name() != name || named->Add(field, name) != field || named->Count() != int(i) + 1)
            return false;
    }
    auto fieldAt = [&](int& position) {
        quint32 i = 0;
        if (!in.u32(i) || i >= quint32(named->Count()))
            return false;
        position = int(i) + 1;
        return true;
    };
    quint32 count = 0;
    if (!in.u32(count) || count > quint32(fields->Count()) || count < quint32(depends->Count()))
        return false;
    struct Entry {
        int key = 0;
        QVector<int> set;  // positions in named
    };
    // What goes into depends, checked: shared by the step that puts it in.
    struct Kept {
        QX_RelatedPtr depends;
        QX_FieldsPtr named;
        QVector<Entry> entries;
    };
    const auto kept = std::make_shared<Kept>();
    kept->depends = depends;
    kept->named = named;
    QVector<Entry>& entries = kept->entries;
    entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        Entry e;
        quint32 n = 0;
        if (!fieldAt(e.key) || !in.u32(n) || n > quint32(fields->Count()))
            return false;
        e.set.resize(n);
        for (int& position : e.set)
            if (!fieldAt(position))
                return false;
        // The pass only adds: what the rules registered when they were made leads the kept set.
        if (int(i) < depends->Count()) {
            const QX_FieldsPtr current = depends->item(int(i) + 1);
            if (depends->KeyAt(int(i) + 1) != named->item(e.key)->Name() || !current || current->Count() > e.set.size())
                return false;
            for (int j = 1; j <= current->Count(); ++j)
                if (current->item(j) != named->item(e.set[j - 1]))
                    return false;
        }
        entries.push_back(std::move(e));
    }
    if (!in.atEnd())
        return false;
    auto putIn = [kept] {
        for (const Entry& e : kept->entries) {
            const QX_FieldsPtr set = kept->depends->AddNew(kept->named->item(e.key)->Name());
            set->reserve(int(e.set.size()));
            // Each name is kept in named under itself, folded once.
            for (qsizetype j = set->Count(); j < e.set.size(); ++j)
                set->AddFrom(*kept->named, e.set[j]);
        }
    };
    // The engine's own sets are filled when first read: a start that plans no enquiry does without.
    // Whatever reads or changes them goes through that read, so the checks above still hold then.
    if (depends == QX_LibGlobals::QX_Depends())
        QX_LibGlobals::setQX_DependsCompletion(putIn);
    else
        putIn();
    return true;
}

void QX_DependsCache::store(const QX_RelatedPtr& depends, const QX_FieldsPtr& fields)
{
    const QString path = filePath();
    if (path.isEmpty() || !depends || !fields)
        return;
    // The names once, the sets by their positions.
    QHash<const QX_Field*, quint32> position;
    QByteArray names;
    QByteArray sets;
    auto put = [&](const QX_FieldPtr& field) {
        auto it = position.find(field.get());
        if (it == position.end()) {
            it = position.insert(field.get(), quint32(position.size()));
            putText(names, field->Name());
        }
        putU32(sets, *it);
    };
    putU32(sets, quint32(depends->Count()));
    for (int i = 1; i <= depends->Count(); ++i) {
        const QX_FieldsPtr set = depends->item(i);
        // Only the dictionary's own fields can be found again by name.
        const QX_FieldPtr key = fields->item(depends->KeyAt(i));
        if (!set || !key || key->Name() != depends->KeyAt(i))
            return;
        put(key);
        putU32(sets, quint32(set->Count()));
        for (const QX_FieldPtr& field : *set) {
            if (!field || fields->item(field->Name()) != field)
                return;
            put(field);
        }
    }
    QByteArray payload;
    putU32(payload, quint32(position.size()));
    payload += names;
    payload += sets;

    QByteArray data(kMagic, kMagicSize);
    data += key_;
    putU32(data, quint32(payload.size()));
    data += payload;
    data += QCryptographicHash::hash(payload, QCryptographicHash::Blake2b_256);

    if (!QDir().mkpath(folder_))
        return;
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Written beside the kept file and renamed over it, without a flush to the disk: a reader finds
    // the old file or the new one, and one torn by a crash fails its hash and is made again.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return;
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return;
    file.setAutoRemove(false);
    pruneKeptFiles(folder_, QFileInfo(path).fileName());
}
