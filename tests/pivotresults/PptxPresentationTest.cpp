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

// A chart on a slide is a chart part named by the slide's graphic frame, with its content type; its
// category labels are thinned to what fits the chart's width, and values shown only on columns wide
// enough to carry them.
TEST(PptxChart, AChartSlideNamesItsChartPartAndThinsWhatCannotFit)
{
    struct Case {
        const char* what;
        int categories;
        const char* label;
        int skip;            // every n-th label
        bool values;         // values on the columns
    } cases[] = {
        // The plot is 520 points wide at 16 points: 400 categories leave 1.3 points each; an upright
        // label needs 24 points, a label across its length (8.8 points a character) and a gap.
        {"few short labels", 5, "Mar", 1, true},
        {"many short labels stand upright", 400, "Mar", 19, false},
        {"many long labels lie across", 400, "Harebell Hotel Trading 07/05/2019", 241, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        office::PptxChart chart;
        office::PptxChart::Series series;
        series.name = QStringLiteral("Total");
        series.dataLabels = true;
        series.numberFormat = QStringLiteral("#,##0.00");
        for (int i = 0; i < c.categories; ++i) {
            chart.categories << QString::fromLatin1(c.label) + QString::number(i % 10);
            series.values << (i == 1 ? std::nullopt : std::optional<double>(1234.5 + i));
        }
        chart.series << series;
        chart.valueTitle = QStringLiteral("Total");
        EXPECT_EQ(chart.LabelSkip(), c.skip);

        office::PptxPresentation deck;
        deck.New();
        ASSERT_TRUE(deck.AppendTitleSlide({QStringLiteral("Sales")}, chart, {}));
        const auto slides = deck.Slides();
        ASSERT_EQ(slides.size(), 1);
        ASSERT_EQ(slides[0].charts, QStringList{"ppt/charts/chart1.xml"});
        EXPECT_EQ(slides[0].graphicBox, (QVector<double>{54, 130, 612, 390}));
        EXPECT_TRUE(deck.Part(QStringLiteral("[Content_Types].xml"))
                        .contains("PartName=\"/ppt/charts/chart1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\""));
        const QByteArray xml = deck.Part(slides[0].charts[0]);
        EXPECT_EQ(xml.contains("<c:tickLblSkip val="), c.skip > 1);
        if (c.skip > 1) {
            EXPECT_TRUE(xml.contains(QStringLiteral("<c:tickLblSkip val=\"%1\"/>").arg(c.skip).toUtf8()));
        }
        EXPECT_EQ(xml.contains("<c:showVal val=\"1\"/>"), c.values);
        // The missing value is a gap; the others are there.
        EXPECT_EQ(xml.count("<c:pt idx="), 2 * c.categories - 1);
    }
}

}  // namespace
