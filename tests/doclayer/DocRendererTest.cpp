// The renderer: the system one refuses with 15121 naming the missing converter, converts a merged
// letter to PDF when the office suite is installed, and shows a document through the desktop's opener
// or says what to install and where the file is; an installed renderer replaces it.
#include "DocxFixture.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/PptxPresentation.h"
#include "platform/office/SystemDocRenderer.h"
#include "platform/runtime/RuntimeError.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace doclayer_test;

namespace {

class RecordingRenderer : public office::DocRenderer {
public:
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override { calls << QStringLiteral("convert ") + source + " " + target; }
    void printPdf(const QString& pdf, const QString& printer) override { calls << QStringLiteral("print ") + pdf + " " + printer; }
    void show(const QString& document) override { calls << QStringLiteral("show ") + document; }
    QStringList calls;
};

}  // namespace

TEST(DocRenderer, AnInstalledRendererReplacesTheSystemOne)
{
    const auto system = office::DocRenderer::installed();
    EXPECT_TRUE(std::dynamic_pointer_cast<office::SystemDocRenderer>(system));
    auto fake = std::make_shared<RecordingRenderer>();
    office::DocRenderer::install(fake);
    office::DocRenderer::installed()->show(QStringLiteral("/tmp/a.docx"));
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("show /tmp/a.docx")});
    office::DocRenderer::install(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<office::SystemDocRenderer>(office::DocRenderer::installed()));
}

TEST(DocRenderer, WithoutTheOfficeSuiteConversionRaises15121NamingIt)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the office suite is installed here";
    office::SystemDocRenderer renderer;
    EXPECT_FALSE(renderer.canConvert());
    try {
        renderer.convert(QStringLiteral("/tmp/a.docx"), QStringLiteral("/tmp/a.pdf"));
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 15121);
        EXPECT_TRUE(e.description().contains(QStringLiteral("LibreOffice")));
    }
}

TEST(DocRenderer, AMergedLetterConvertsToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the office suite is not installed";
    DocxSpec spec;
    spec.mergeType = "formLetters";
    spec.body = "<w:p>" + simpleField(" MERGEFIELD Name ", "x") + "</w:p>";
    const auto doc = office::DocxDocument::openData(zipParts(docxParts(spec)), QStringLiteral("l.docx"));
    doc->setDataSource(std::make_shared<office::DocxDataSource>(office::DocxDataSource::parseListText(QStringLiteral("\"Name\"\r\n\"Ann\"\r\n"))));
    QTemporaryDir dir;
    doc->execute()->saveAsDocx(dir.filePath("letter.docx"));
    office::SystemDocRenderer renderer;
    renderer.convert(dir.filePath("letter.docx"), dir.filePath("letter.pdf"));
    QFile pdf(dir.filePath("letter.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

// A graph exported as a slide opens in the office suite: its PDF has the slide's page and title.
TEST(DocRenderer, AWrittenPresentationConvertsToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the office suite is not installed";
    // A 1x1 PNG.
    static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                                        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
                                        0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                                        0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                                        0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    QTemporaryDir dir;
    office::PptxPresentation deck;
    deck.New();
    office::PptxPresentation::Picture picture;
    picture.png = QByteArray(reinterpret_cast<const char*>(png), sizeof png);
    ASSERT_TRUE(deck.AppendTitleSlide({QStringLiteral("Sales by region")}, picture, {{QStringLiteral("Query"), QStringLiteral("get (Qty)")}}));
    ASSERT_TRUE(deck.Save(dir.filePath("graph.pptx"))) << deck.ErrorText().toStdString();
    office::SystemDocRenderer renderer;
    renderer.convert(dir.filePath("graph.pptx"), dir.filePath("graph.pdf"));
    QFile pdf(dir.filePath("graph.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type/Page") - bytes.count("/Type/Pages"), 1) << "one slide, one page";
}

TEST(DocRenderer, ADocumentThatCannotBeShownNamesWhatToInstallAndWhereTheFileIs)
{
    // The programs on PATH: none, an opener with no program for the kind of file (by the desktop's table
    // or by its own answer), an opener whose program failed, an opener that works.
    // PATH holds only the test's own folder, so that the machine's own opener (xdg-utils) is not found;
    // the scripts use nothing but the shell's built-in commands.
    QTemporaryDir dir;
    const QString letter = dir.filePath(QStringLiteral("Letter-1.docx"));
    QFile(letter).open(QIODevice::WriteOnly);
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const auto script = [&](const char* name, const QByteArray& body) {
        QFile f(bin + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray savedPath = qgetenv("PATH");
    struct Case {
        const char* step;
        const char* opener;   // body of xdg-open; nullptr: none
        const char* mime;     // body of xdg-mime; nullptr: none
        QStringList named;    // in the message; empty: shown without a message
    } cases[] = {
        {"no opener", nullptr, nullptr, {QStringLiteral("xdg-utils"), QStringLiteral("libreoffice-writer"), dir.path()}},
        {"no program for the kind",
         ": > \"$0.ran\"\n",
         "case \"$2\" in filetype) echo application/vnd.openxmlformats-officedocument.wordprocessingml.document;; esac\n",
         {QStringLiteral("DOCX"), QStringLiteral("libreoffice-writer"), dir.path()}},
        // The desktop's table knows no kind: the opener's own answer counts.
        {"the opener has no program for it", ": > \"$0.ran\"\nexit 3\n", nullptr,
         {QStringLiteral("DOCX"), QStringLiteral("libreoffice-writer"), dir.path()}},
        {"the opener's program failed", ": > \"$0.ran\"\nexit 4\n", nullptr,
         {QStringLiteral("could not open it"), dir.path()}},
        {"shown", ": > \"$0.ran\"\n",
         "case \"$2\" in filetype) echo application/msword;; default) echo writer.desktop;; esac\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        if (c.opener)
            script("xdg-open", c.opener);
        if (c.mime)
            script("xdg-mime", c.mime);
        qputenv("PATH", QFile::encodeName(bin));
        QString message;
        const auto note = [&](const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 15121);
            message = e.description();
        };
        // The opener's answer may come after the return: it is reported then.
        rt::setLateErrorReporter([&] {
            try {
                throw;
            } catch (const rt::RuntimeError& e) {
                note(e);
            }
        });
        try {
            office::SystemDocRenderer().show(letter);
        } catch (const rt::RuntimeError& e) {
            note(e);
        }
        qputenv("PATH", savedPath);
        QElapsedTimer waited;
        waited.start();
        while (message.isEmpty() && !c.named.isEmpty() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        rt::setLateErrorReporter({});
        EXPECT_EQ(message.isEmpty(), c.named.isEmpty()) << message.toStdString();
        for (const QString& part : c.named)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        if (c.named.isEmpty()) {
            for (int i = 0; i < 100 && !QFile::exists(bin + QStringLiteral("/xdg-open.ran")); ++i)
                QThread::msleep(20);
            EXPECT_TRUE(QFile::exists(bin + QStringLiteral("/xdg-open.ran")));
        }
    }
}
