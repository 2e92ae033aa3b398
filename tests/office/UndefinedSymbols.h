// What a loaded shared library leaves to the dynamic linker, and which of those a given library
// defines: the check that the libraries opened on first use are called only through their opened
// handles (a direct call would be bound, or fail, when the process loads the library at start).
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace testsupport {

// The file of the loaded shared object whose path contains objectNamePart; empty when none is loaded.
inline QString loadedObjectPath(const char* objectNamePart)
{
    struct Search {
        const char* part;
        QString path;
    } search{objectNamePart, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, s->part))
                return 0;
            s->path = QFile::decodeName(info->dlpi_name);
            return 1;
        },
        &search);
    return search.path;
}

// The names of the undefined symbols in a 64-bit ELF file's dynamic symbol table.
inline QStringList undefinedDynamicSymbols(const QString& path)
{
    QStringList names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QByteArray elf = file.readAll();
    if (elf.size() < qsizetype(sizeof(Elf64_Ehdr)) || std::memcmp(elf.constData(), ELFMAG, SELFMAG) != 0)
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(elf.constData());
    if (header->e_shoff + header->e_shnum * sizeof(Elf64_Shdr) > size_t(elf.size()))
        return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(elf.constData() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& symbols = sections[i];
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr& strings = sections[symbols.sh_link];
        if (symbols.sh_offset + symbols.sh_size > size_t(elf.size()) || strings.sh_offset + strings.sh_size > size_t(elf.size()))
            return names;
        const auto* symbol = reinterpret_cast<const Elf64_Sym*>(elf.constData() + symbols.sh_offset);
        const size_t count = symbols.sh_size / sizeof(Elf64_Sym);
        for (size_t k = 1; k < count; ++k)
            if (symbol[k].st_shndx == SHN_UNDEF && symbol[k].st_name < strings.sh_size)
                names << QString::fromLatin1(elf.constData() + strings.sh_offset + symbol[k].st_name);
    }
    return names;
}

// Those of names that the library file libraryName itself defines (not one of the libraries it needs).
inline QStringList definedBy(const char* libraryName, const QStringList& names)
{
    QStringList found;
    void* handle = dlopen(libraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {QStringLiteral("<cannot open ") + QLatin1String(libraryName) + QLatin1Char('>')};
    for (const QString& name : names) {
        void* address = dlsym(handle, name.toLatin1().constData());
        Dl_info info{};
        if (address && dladdr(address, &info) && info.dli_fname && std::strstr(info.dli_fname, libraryName))
            found << name;
    }
    dlclose(handle);
    return found;
}

}  // namespace testsupport
