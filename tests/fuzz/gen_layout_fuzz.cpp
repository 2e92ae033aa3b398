// The generated window's layout: the share typed in the layout dialog (the input's first line), then
// page and window sizes, columns, font size and controls read from the remaining bytes. Checks that a
// taken share is one of the offered 10 % to 90 %, that no size comes out negative, that every control
// gets at least one line and that nothing divides by zero. Inputs are cut at 4 KiB.
#include "framework/views/KGUI_GenLayout.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct GenFuzzReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int next(int scale)
    {
        std::int16_t v = 0;
        if (at + 2 <= size)
            std::memcpy(&v, data + at, 2);
        at += 2;
        return int(v) * scale;
    }
};

void genFuzzCheck(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void genFuzzRect(const KGUI_GenLayout::Rect& r) { genFuzzCheck(r.Width >= 0 && r.Height >= 0, "negative size"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::size_t line = 0;
    while (line < size && data[line] != '\n')
        ++line;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(line));
    double share = -1;
    if (KGUI_GenLayout::ParseShare(text, share)) {
        const int percent = int(share * 100 + 0.5);
        genFuzzCheck(percent >= 10 && percent <= 90 && percent % 10 == 0, "share not offered");
    } else {
        genFuzzCheck(share == -1, "share changed when not taken");
    }

    GenFuzzReader in{data, size, line < size ? line + 1 : size};
    KGUI_GenLayout::PageInput page;
    page.containerWidth = in.next(2);
    page.containerHeight = in.next(2);
    page.windowWidth = in.next(2);
    page.fontSize = in.next(1) / 100.0;
    page.columns = in.next(1) % 40;
    page.hasBar = in.next(1) % 2 != 0;
    page.barWidth = in.next(1);
    page.barHeight = in.next(1);
    page.hasTitle = in.next(1) % 2 != 0;
    page.titleMeasureWidth = in.next(2);
    page.titleHeight = in.next(1);
    const int count = std::abs(in.next(1)) % 40;
    for (int i = 0; i < count; ++i) {
        KGUI_GenLayout::Control c;
        c.kind = static_cast<KGUI_GenLayout::Kind>(std::abs(in.next(1)) % 8);
        c.widthChars = in.next(1) % 400;
        c.gridRows = in.next(1) % 200;
        c.hasLabel = in.next(1) % 2 != 0;
        c.labelWidth = in.next(1);
        c.ownHeight = in.next(1);
        page.controls << c;
    }
    page.nameCount = count * 2;
    const KGUI_GenLayout::PageLayout m = KGUI_GenLayout::LayoutPage(page);
    genFuzzCheck(m.columns >= 1 && m.colW >= 0 && m.chars >= 0 && m.lines >= 0, "bad metrics");
    genFuzzCheck(m.places.size() == page.controls.size(), "a control without place");
    genFuzzRect(m.title);
    genFuzzRect(m.bar);
    for (const KGUI_GenLayout::Place& p : m.places) {
        genFuzzCheck(p.lines >= 1, "no lines");
        genFuzzRect(p.control);
        genFuzzRect(p.label);
    }

    KGUI_GenLayout::PagesInput pages;
    pages.windowWidth = in.next(2);
    pages.windowHeight = in.next(2);
    pages.share = in.next(1) / 1000.0;
    pages.pageCount = std::abs(in.next(1)) % 12;
    pages.hasTabs = in.next(1) % 2 != 0;
    pages.currentTab = in.next(1) % 12;
    for (int i = 0; i < pages.pageCount; ++i)
        pages.pageTab << in.next(1) % 12;
    const KGUI_GenLayout::PagesLayout a = KGUI_GenLayout::ArrangePages(pages);
    genFuzzRect(a.tab);
    for (const KGUI_GenLayout::Rect& r : a.pages)
        genFuzzRect(r);
    return 0;
}
