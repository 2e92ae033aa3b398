/*
 * Opens word-processor documents for the mailing, directly when they are .docx or .dotx and
 * through a converted temporary copy when they are of an older format. StartWord has to come first
 * for the older formats, since it supplies the converter. OpenDocument keeps its result in ad,
 * while OpenTemplate hands it to the caller and raises on failure.
 */
#include "mailmerge/WordLink.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/runtime/RuntimeError.h"
#include <QFileInfo>
#include <QTemporaryDir>

namespace CBkMailMerge {

WordLink::WordLink() = default;

WordLink::~WordLink() { Release(); }

void WordLink::StartWord()
{
    rt::tryRun([] {
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QStringLiteral("Invoking Microsoft Word"), false);
    });
    // Wd may be empty; open then still handles .docx and .dotx and gives null for the older
    // formats.
    Wd = office::DocRenderer::installed();
    DoQuit = true;
    WordVersion = 11;
    Proc::WriteLog(QStringLiteral("Started new instance of Word v") + QString::number(WordVersion));
}

std::shared_ptr<office::DocxDocument> WordLink::open(const QString& FileName)
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("docx") || suffix == QLatin1String("dotx"))
        return office::DocxDocument::open(FileName);
    if (suffix == QLatin1String("doc") || suffix == QLatin1String("dot") || suffix == QLatin1String("rtf") || suffix == QLatin1String("odt")) {
        if (!Wd || !Wd->canConvert() || !QFileInfo(FileName).isFile())
            return nullptr;
        // One temporary folder serves all conversions of the link and is removed by Release.
        if (!converted_)
            converted_ = std::make_unique<QTemporaryDir>();
        const QString target = converted_->filePath(QFileInfo(FileName).completeBaseName() + QStringLiteral(".docx"));
        Wd->convert(FileName, target);
        return office::DocxDocument::open(target);
    }
    return nullptr;
}

void WordLink::OpenDocument(const QString& FileName)
{
    rt::tryRun([&] { ad = open(FileName); });
    // A first failure, raised or not, gets one more try; after the second, ad stays empty.
    if (!ad)
        rt::tryRun([&] { ad = open(FileName); });
}

std::shared_ptr<office::DocxDocument> WordLink::OpenTemplate(const QString& FileName)
{
    std::shared_ptr<office::DocxDocument> doc;
    rt::tryRun([&] { doc = open(FileName); });
    if (!doc)
        rt::raise(15121, QStringLiteral("CBkMailMerge"), QStringLiteral("Microsoft Word cannot open template file ") + FileName);
    return doc;
}

void WordLink::Release()
{
    // The document goes before the temporary folder that may hold its file. Clearing DoQuit keeps
    // the destructor from logging the closing again after an explicit Release.
    ad.reset();
    if (DoQuit) {
        DoQuit = false;
        Proc::WriteLog(QStringLiteral("Closing instance of Word"));
    }
    Wd.reset();
    converted_.reset();
}

}  // namespace CBkMailMerge
