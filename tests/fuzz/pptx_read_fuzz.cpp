// The presentation reader and appender. The first byte of the input chooses what the rest is: a whole
// package (0), or the presentation part (1), its relationships (2) or a slide part (3) placed in a
// fixed minimal package of one slide. The target reads the slides (titles, pictures, tags) and appends
// a title-only slide in memory, then reads the slides again: the new slide must come last with its
// title and picture. Inputs are cut at 1 MiB.
#include "platform/office/PptxPresentation.h"
#include "tests/office/XlsxTestPackage.h"
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Spliced into the start tag of each fixed part's root element, so the prefixes p, a and r are
// bound before any element or attribute uses them.
const std::string kPptxFuzzP = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Only the start tag: whoever uses it must append the closing Relationships tag after the entries.
const std::string kPptxFuzzRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Ends in a slash because the kind of relationship is appended directly, as in "slideMaster" or
// "slide".
const std::string kPptxFuzzRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Swaps the input in for the one part that kind names and keeps the others fixed, so a mutated
// part is still reached through well-formed neighbours. The parts are tied together by
// relationship ids, so an id changed in one fixed part must be changed in its partner too.
QByteArray pptxFuzzPackage(int kind, const std::string& part)
{
    const std::string presentation =
        kind == 1 ? part
                  : "<p:presentation " + kPptxFuzzP +
                        "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>"
                        "<p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>";
    // Targets are relative to the folder of the presentation part: "slides/slide1.xml" means
    // ppt/slides/slide1.xml. rId2 is the id the slide list above uses.
    const std::string presentationRels =
        kind == 2 ? part
                  : kPptxFuzzRels + "<Relationship Id=\"rId1\" Type=\"" + kPptxFuzzRel +
                        "slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kPptxFuzzRel +
                        "slide\" Target=\"slides/slide1.xml\"/></Relationships>";
    const std::string slide = kind == 3 ? part
                                        : "<p:sld " + kPptxFuzzP +
                                              "><p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvSpPr/><p:nvPr>"
                                              "<p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>One</a:t></a:r></a:p>"
                                              "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    // The master's rId1 is looked up in the master's own relationships, not the presentation's,
    // and leads to the title-only layout.
    xlsxtest::Parts parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"ppt/presentation.xml", presentation},
        {"ppt/_rels/presentation.xml.rels", presentationRels},
        {"ppt/slideMasters/slideMaster1.xml",
         "<p:sldMaster " + kPptxFuzzP + "><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         kPptxFuzzRels + "<Relationship Id=\"rId1\" Type=\"" + kPptxFuzzRel + "slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/></Relationships>"},
        {"ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout " + kPptxFuzzP + " type=\"titleOnly\"/>"},
        {"ppt/slides/slide1.xml", slide},
    };
    return xlsxtest::zipParts(parts);
}

// Aborting is what makes libFuzzer report the input as a failure and keep it.
[[noreturn]] void pptxFuzzFail(const char* what)
{
    std::fprintf(stderr, "pptx_read: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The empty input must go before data[0] is read. The limit counts the choosing byte too.
    if (size < 1 || size > (1 << 20))
        return 0;
    // Every byte value chooses something: 5 gives 1, the presentation part, just as 1 does.
    const int kind = data[0] % 4;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    // Both copies take an explicit length, so zero bytes inside the input are kept.
    const QByteArray package = kind == 0 ? QByteArray(rest, qsizetype(size - 1)) : pptxFuzzPackage(kind, std::string(rest, size - 1));
    office::PptxPresentation presentation;
    if (!presentation.OpenData(package))
        return 0;
    // The input may bring any number of slides, so the later check is relative to this count.
    const qsizetype before = presentation.Slides().size();
    office::PptxPresentation::Picture picture;
    // Just the eight-byte PNG signature, with no image data after it.
    picture.png = QByteArray("\x89PNG\r\n\x1a\n", 8);
    // The characters <, & and > in the title must be escaped when written into XML and come back
    // unchanged.
    if (!presentation.AppendTitleSlide({QStringLiteral("Title <&>"), QStringLiteral("by Region")}, picture,
                                       {{QStringLiteral("Enquiry"), QStringLiteral("get (Qty)")}}))
        return 0;
    const auto slides = presentation.Slides();
    // This check comes first: a count of before + 1 is at least one, so last() below has a slide
    // to return.
    if (slides.size() != before + 1)
        pptxFuzzFail("the new slide is not counted");
    // The two title lines are expected back as one string joined by a line feed.
    if (slides.last().title != QStringLiteral("Title <&>\nby Region") || slides.last().pictures.size() != 1)
        pptxFuzzFail("the new slide does not read back");
    return 0;
}
