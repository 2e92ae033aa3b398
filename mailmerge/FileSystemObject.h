// The part of the scripting runtime's file-system object that the mailings use: creating a Unicode
// text file and the parent folder of a path. Tests put a stand-in of their own in its place.
#pragma once

#include "mailmerge/UnicodeTextStream.h"
#include <QString>
#include <memory>

namespace CBkMailMerge {

class FileSystemObject {
public:
    virtual ~FileSystemObject() = default;
    static std::shared_ptr<FileSystemObject> create() { return std::make_shared<FileSystemObject>(); }

    // Creates the file anew (replacing an existing one, never through a link; a new file only for its
    // owner) as a Unicode text file. Raises 76 for a missing folder, 70 when the file may not be
    // written, 75 for other failures.
    virtual UnicodeTextStreamPtr CreateTextFile(const QString& path);
    // The folder part of a path, without the separator ("/" or "\") that ends it.
    virtual QString GetParentFolderName(const QString& path);
};

using FileSystemObjectPtr = std::shared_ptr<FileSystemObject>;

}  // namespace CBkMailMerge
