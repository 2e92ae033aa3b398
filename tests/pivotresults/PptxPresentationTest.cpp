// The presentation reader on files the user may choose: an entity of the file's own or from outside
// stays unexpanded, a part beyond the cap and a relationship leaving the package are not read, and a
// zip archive without a presentation is refused.
#include "office/XlsxTestPackage.h"
#include "platform/office/PptxPresentation.h"
#include "support/QStringPrinter.h"
#include <gtest/gtest.h>

namespace {

const std::string kPptxTestP = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kPptxTestRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string pptxTestSlide(const std::string& prolog, const std::string& title, std::size_t padding = 0)
{
    return prolog + "<p:sld " + kPptxTestP + ">" + std::string(padding, ' ') +
           "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>" + title +
           "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

QByteArray pptxTestPackage(const std::string& slide, const std::string& target = "slides/slide1.xml")
{
    return xlsxtest::zipParts({
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"ppt/presentation.xml", "<p:presentation " + kPptxTestP + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>"},
        {"ppt/_rels/presentation.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                            "<Relationship Id=\"rId2\" Type=\"" + kPptxTestRel + "slide\" Target=\"" + target + "\"/></Relationships>"},
        {"ppt/slides/slide1.xml", slide},
        {"escape.xml", pptxTestSlide("", "outside")},
    });
}

TEST(PptxPresentation, WhatAChosenFileCannotMakeTheReaderDo)
{
    const struct {
        const char* name;
        QByteArray package;
        const char* title;
    } cases[] = {
        {"plain", pptxTestPackage(pptxTestSlide("", "Sales &amp; costs")), "Sales & costs"},
        {"entity from outside",
         pptxTestPackage(pptxTestSlide("<!DOCTYPE p:sld [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>", "&x;")), "&x;"},
        {"entity of its own", pptxTestPackage(pptxTestSlide("<!DOCTYPE p:sld [<!ENTITY x \"inner\">]>", "&x;&x;")), "&x;&x;"},
        {"part beyond the cap",
         pptxTestPackage(pptxTestSlide("", "big", std::size_t(office::PptxPresentation::kMaxPartBytes))), ""},
        {"target leaving the package", pptxTestPackage(pptxTestSlide("", "inside"), "../../escape.xml"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        office::PptxPresentation deck;
        ASSERT_TRUE(deck.OpenData(c.package)) << deck.ErrorText().toStdString();
        const auto slides = deck.Slides();
        ASSERT_EQ(slides.size(), 1);
        EXPECT_EQ(slides[0].title, QString::fromUtf8(c.title));
    }
}

TEST(PptxPresentation, AnArchiveWithoutAPresentationIsRefused)
{
    const QByteArray cases[] = {
        xlsxtest::zipParts({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}}),
        xlsxtest::zipParts({{"[Content_Types].xml", "<Types/>"}, {"ppt/presentation.xml", "<p:presentation"}}),
        QByteArray("PK\x03\x04 broken"),
    };
    for (const QByteArray& data : cases) {
        office::PptxPresentation deck;
        EXPECT_FALSE(deck.OpenData(data));
        EXPECT_EQ(deck.ErrorText(), "The file is no presentation");
    }
}

}  // namespace
