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

    static std::shared_ptr<KGUI_IFileTransfer> Current();
    static void Install(const std::shared_ptr<KGUI_IFileTransfer>& service);
};
