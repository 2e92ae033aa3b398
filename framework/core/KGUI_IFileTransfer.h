// File transfer of a remote job's input files to an ftp area (modFTP.FtpUpload). The transfer
// service installs the implementation; without one, an ftp area cannot be served.
#pragma once

#include <QString>
#include <memory>

class KGUI_IFileTransfer {
public:
    virtual ~KGUI_IFileTransfer() = default;
    // Uploads the file into the folder at targetAddress ("ftp://..."), stored there under storedName.
    // Raises on failure.
    virtual void FtpUpload(const QString& filePath, const QString& targetAddress, const QString& storedName) = 0;
    // The area's address as the database holds it, once files went to it: an address that still holds
    // its password (stored so by an earlier version, or written into the row by hand) may have the
    // password moved into the user's own store and be stored again without it. The default keeps it.
    virtual void KeepPasswordApart(const QString& area) { (void)area; }

    static std::shared_ptr<KGUI_IFileTransfer> Current();
    static void Install(const std::shared_ptr<KGUI_IFileTransfer>& service);
};
