// The dependency pass's result kept between runs: the break-down fields of every field (QX_Depends,
// as the pass leaves it), in a small file of the user's cache folder. A dictionary load gathers a key
// over everything the pass reads: the dictionary's rows as read, the columns of objects that detect
// their fields, the dictionary version, the database kind, the classes of the application, the rules
// and the renderers, and the build of the program (the build ids of the executable, of the libraries
// of the program's folders and of Qt's core library). The kept result is used only under the same key
// and only when every name in it is a field of the loaded dictionary; otherwise the pass runs and its
// result is written afresh. A load that read something it cannot key (a program variable in a parsed
// row) keeps and uses nothing. Failures to read or write the folder are ignored.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QByteArray>
#include <QString>

namespace rt {
class Variant;
}

class QX_DependsCache {
public:
    // How many kept files the folder holds at most: writing one removes the oldest beyond these.
    static constexpr int kKeptFiles = 16;

    // The folder of the kept results; empty (the default) keeps nothing.
    static QString folder();
    static void setFolder(const QString& folder);
    // The user's cache folder for them: the standard cache location + "/dictionary"; empty when the
    // system names none.
    static QString standardFolder();

    // While it lives, and when a folder is set, the inputs the load reads are gathered into its key.
    QX_DependsCache();
    ~QX_DependsCache();
    QX_DependsCache(const QX_DependsCache&) = delete;
    QX_DependsCache& operator=(const QX_DependsCache&) = delete;

    // Feed the gathering load, if any: a text, a value as read, or the mark of an input that cannot
    // be keyed.
    static void feedText(const QString& text);
    static void feedValue(const rt::Variant& value);
    static void refuse();

    // True when a result kept under the key goes into depends: the names and sets depends holds
    // already must lead the kept ones, and each kept name must be a field of fields. Into the engine's
    // own sets (QX_LibGlobals::QX_Depends) it goes on their first read; into any others at once.
    bool restore(const QX_RelatedPtr& depends, const QX_FieldsPtr& fields);
    // Keeps depends under the key, when every name in it is a field of fields.
    void store(const QX_RelatedPtr& depends, const QX_FieldsPtr& fields);

    // The kept file's path for the key gathered so far (with the build's identity); empty when
    // nothing is kept.
    QString filePath();

private:
    bool usable();
    QByteArray key();

    QString folder_;
    QByteArray inputs_;
    bool refused_ = false;
    QByteArray key_;
    QX_DependsCache* outer_ = nullptr;
};
