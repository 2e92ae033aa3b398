/*
 * Builds the XML of a DrawingML chart from a PptxChart's categories, series and settings. Xml()
 * decides whether value labels fit, appends the chart groups with their series, then the axes, the
 * legend and the default text. The helpers append to the node they are given, and the schema fixes
 * the order of child elements, so the order of calls is part of the output's validity. Points are
 * written as literals, with no reference to a worksheet.
 */
#include "platform/office/PptxChart.h"
#include <pugixml.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>

namespace office {

namespace {

const char* const kChartNsC = "http://schemas.openxmlformats.org/drawingml/2006/chart";
const char* const kChartNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kChartNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Axis ids: the category and value axes of the left group, then of the right one.
constexpr int kCatAxis = 1001, kValAxis = 1002, kCatAxis2 = 1003, kValAxis2 = 1004;

// The test runs on UTF-16 units and lets surrogates through, so a character beyond the first
// 65,536 keeps both its halves.
QByteArray chartUtf8(const QString& s)
{
    // Characters an XML 1.0 document cannot hold are left out.
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
            out += c;
    return out.toUtf8();
}

// Appends an element that carries nothing but its val attribute. A literal 0 picks the int
// overload, since an exact match wins over a null pointer.
void chartVal(pugi::xml_node parent, const char* name, const char* value) { parent.append_child(name).append_attribute("val") = value; }
void chartVal(pugi::xml_node parent, const char* name, int value) { parent.append_child(name).append_attribute("val") = value; }

// A run of text properties: the chart's font at a size (hundredths of a point), turned by rot (60,000ths
// of a degree) when not 0.
void chartTextProps(pugi::xml_node parent, const QString& font, double size, int rot = 0, bool bold = false)
{
    auto tx = parent.append_child("c:txPr");
    auto body = tx.append_child("a:bodyPr");
    if (rot != 0) {
        body.append_attribute("rot") = rot;
        body.append_attribute("vert") = "horz";
    }
    tx.append_child("a:lstStyle");
    // The paragraph has no run: it exists to carry the default run properties that the element's
    // text takes.
    auto p = tx.append_child("a:p");
    auto def = p.append_child("a:pPr").append_child("a:defRPr");
    // 10.5 points become 1050. Rounding keeps a product that lands just below a whole number from
    // losing one when it is cut to int.
    def.append_attribute("sz") = int(std::lround(size * 100));
    def.append_attribute("b") = bold ? 1 : 0;
    def.append_child("a:latin").append_attribute("typeface") = chartUtf8(font).constData();
    p.append_child("a:endParaRPr").append_attribute("lang") = "en-GB";
}

// Appends a title turned by -5400000 / 60,000 = -90 degrees, so that it reads upwards beside a
// value axis. Font size and weight are set on the run as well as in the paragraph's defaults.
void chartTitle(pugi::xml_node axis, const QString& text, const QString& font, double size)
{
    auto title = axis.append_child("c:title");
    auto rich = title.append_child("c:tx").append_child("c:rich");
    auto body = rich.append_child("a:bodyPr");
    body.append_attribute("rot") = -5400000;
    body.append_attribute("vert") = "horz";
    rich.append_child("a:lstStyle");
    auto p = rich.append_child("a:p");
    auto def = p.append_child("a:pPr").append_child("a:defRPr");
    def.append_attribute("sz") = int(std::lround(size * 100));
    def.append_attribute("b") = 0;
    auto r = p.append_child("a:r");
    auto rPr = r.append_child("a:rPr");
    rPr.append_attribute("lang") = "en-GB";
    rPr.append_attribute("sz") = int(std::lround(size * 100));
    rPr.append_attribute("b") = 0;
    rPr.append_child("a:latin").append_attribute("typeface") = chartUtf8(font).constData();
    r.append_child("a:t").text().set(chartUtf8(text).constData());
    // Without overlay the plot area makes room for the title instead of running under it.
    chartVal(title, "c:overlay", 0);
}

QString chartNumber(double v)
{
    // Seventeen digits identify any finite double, so this start value is already exact; the loop
    // only looks for something shorter. For 0.1 it stops at one digit instead of giving
    // 0.10000000000000001, and 100 comes out as 1e+02, which reads back the same. A NaN equals
    // nothing and would keep this text, but chartSeries leaves such values out.
    QString text = QString::number(v, 'g', 17);
    // The shortest text that reads back as the same number.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString shorter = QString::number(v, 'g', digits);
        if (shorter.toDouble() == v) {
            text = shorter;
            break;
        }
    }
    return text;
}

void chartSeries(pugi::xml_node chart, const PptxChart& c, const PptxChart::Series& s, int index, bool valuesFit)
{
    const bool line = s.kind == PptxChart::Kind::Line;
    auto ser = chart.append_child("c:ser");
    // The index is the series' place in the whole list, not in its group, so numbers stay unique
    // when columns and lines or two axis groups share the chart.
    chartVal(ser, "c:idx", index);
    chartVal(ser, "c:order", index);
    ser.append_child("c:tx").append_child("c:v").text().set(chartUtf8(s.name).constData());
    if (s.colour) {
        // The upper byte is masked off and the rest padded to six digits: 0xFF gives 0000FF. A
        // series without a colour gets no spPr, which leaves the choice to the program that draws
        // it.
        const QString rgb = QStringLiteral("%1").arg(*s.colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
        auto spPr = ser.append_child("c:spPr");
        // A line takes its colour from its outline, a column from its fill.
        if (line) {
            auto ln = spPr.append_child("a:ln");
            ln.append_attribute("w") = 28575;
            ln.append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = rgb.toLatin1().constData();
        } else {
            spPr.append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = rgb.toLatin1().constData();
        }
    }
    // Each kind has its own element at this place, before the labels. Lines get no point symbols,
    // and columns keep their colour below zero.
    if (line)
        chartVal(ser.append_child("c:marker"), "c:symbol", "none");
    else
        chartVal(ser, "c:invertIfNegative", 0);
    auto labels = ser.append_child("c:dLbls");
    // Lines never carry value labels, even with dataLabels set. When the labels are off, the block
    // is still written with its show flags at 0.
    if (s.dataLabels && !line && valuesFit) {
        auto fmt = labels.append_child("c:numFmt");
        fmt.append_attribute("formatCode") = chartUtf8(s.numberFormat.trimmed().isEmpty() ? QStringLiteral("General") : s.numberFormat).constData();
        fmt.append_attribute("sourceLinked") = 0;
        // Labels take 60% of the chart's font size but at least 6 points: 14 gives 8.4, while 9
        // would give 5.4 and becomes 6. chartValuesFit measures with the same formula, so the two
        // must change together.
        chartTextProps(labels, c.fontName, std::max(6.0, c.fontSize * 0.6));
        chartVal(labels, "c:dLblPos", "outEnd");
        chartVal(labels, "c:showLegendKey", 0);
        chartVal(labels, "c:showVal", 1);
    } else {
        chartVal(labels, "c:showLegendKey", 0);
        chartVal(labels, "c:showVal", 0);
    }
    chartVal(labels, "c:showCatName", 0);
    chartVal(labels, "c:showSerName", 0);
    chartVal(labels, "c:showPercent", 0);
    chartVal(labels, "c:showBubbleSize", 0);

    const int n = int(c.categories.size());
    auto cat = ser.append_child("c:cat").append_child("c:strLit");
    chartVal(cat, "c:ptCount", n);
    for (int i = 0; i < n; ++i) {
        auto pt = cat.append_child("c:pt");
        pt.append_attribute("idx") = i;
        pt.append_child("c:v").text().set(chartUtf8(c.categories[i]).constData());
    }
    auto val = ser.append_child("c:val").append_child("c:numLit");
    val.append_child("c:formatCode").text().set("General");
    chartVal(val, "c:ptCount", n);
    // The point count above stays that of the categories, whatever is skipped here. Values 5,
    // none, 7 write points 0 and 2 under a count of 3, so 7 stays with the third category. Missing
    // values at the end are gaps too, and values beyond the last category are dropped.
    for (int i = 0; i < n && i < s.values.size(); ++i) {
        if (!s.values[i] || !std::isfinite(*s.values[i]))
            continue;  // a gap
        auto pt = val.append_child("c:pt");
        pt.append_attribute("idx") = i;
        pt.append_child("c:v").text().set(chartNumber(*s.values[i]).toLatin1().constData());
    }
    if (line)
        chartVal(ser, "c:smooth", 0);
}

// Appends a category axis. A deleted one is still written in full, because chart groups and value
// axes refer to it by id.
void chartCatAxis(pugi::xml_node plot, const PptxChart& c, int id, int cross, bool deleted, int skip, bool upright)
{
    auto ax = plot.append_child("c:catAx");
    chartVal(ax, "c:axId", id);
    chartVal(ax.append_child("c:scaling"), "c:orientation", "minMax");
    chartVal(ax, "c:delete", deleted ? 1 : 0);
    chartVal(ax, "c:axPos", "b");
    auto fmt = ax.append_child("c:numFmt");
    fmt.append_attribute("formatCode") = "General";
    fmt.append_attribute("sourceLinked") = 0;
    chartVal(ax, "c:majorTickMark", "out");
    chartVal(ax, "c:minorTickMark", "none");
    // "low" keeps the labels at the bottom edge of the plot when negative values move the axis
    // line up.
    chartVal(ax, "c:tickLblPos", deleted ? "none" : "low");
    if (!deleted)
        chartTextProps(ax, c.fontName, c.fontSize, upright ? -5400000 : 0);
    chartVal(ax, "c:crossAx", cross);
    chartVal(ax, "c:crosses", "autoZero");
    chartVal(ax, "c:auto", 1);
    chartVal(ax, "c:lblAlgn", "ctr");
    chartVal(ax, "c:lblOffset", 100);
    // A step of 1 shows each label and needs no element. Ticks take the same step as labels, so
    // each tick drawn has its label.
    if (skip > 1) {
        chartVal(ax, "c:tickLblSkip", skip);
        chartVal(ax, "c:tickMarkSkip", skip);
    }
    chartVal(ax, "c:noMultiLvlLbl", 0);
}

void chartValAxis(pugi::xml_node plot, const PptxChart& c, int id, int cross, bool right, const QString& title, const QString& format)
{
    auto ax = plot.append_child("c:valAx");
    chartVal(ax, "c:axId", id);
    chartVal(ax.append_child("c:scaling"), "c:orientation", "minMax");
    chartVal(ax, "c:delete", 0);
    chartVal(ax, "c:axPos", right ? "r" : "l");
    if (!title.trimmed().isEmpty())
        chartTitle(ax, title, c.fontName, c.fontSize);
    auto fmt = ax.append_child("c:numFmt");
    fmt.append_attribute("formatCode") = chartUtf8(format.trimmed().isEmpty() ? QStringLiteral("General") : format).constData();
    fmt.append_attribute("sourceLinked") = 0;
    chartVal(ax, "c:majorTickMark", "out");
    chartVal(ax, "c:minorTickMark", "none");
    chartVal(ax, "c:tickLblPos", "nextTo");
    chartTextProps(ax, c.fontName, c.fontSize);
    chartVal(ax, "c:crossAx", cross);
    // The right axis crosses at the last category, which puts it at the far side of the plot.
    chartVal(ax, "c:crosses", right ? "max" : "autoZero");
    // Categories lie between the ticks, so the first and last columns are not cut by the edges of
    // the plot.
    chartVal(ax, "c:crossBetween", "between");
}

// Labels are measured at an average character width of this part of the font's size.
constexpr double kChartCharWidth = 0.55;

// The plot is taken as 85% of the chart's width, the rest being left to the axes. The result is
// divided and compared with font sizes, so width must be in the font's unit; the floor of 1 keeps
// slots above zero.
double chartPlotWidth(const PptxChart& c) { return std::max(1.0, c.width * 0.85); }

// The step and whether labels stand upright, for the chart's categories. Upright labels need a line
// each but the height of their length, so only labels up to a quarter of the chart's height stand.
std::pair<int, bool> chartLabelLayout(const PptxChart& c)
{
    const int n = int(c.categories.size());
    // One label has no neighbour to run into, and no categories would mean a division by zero
    // below.
    if (n <= 1)
        return {1, false};
    int widest = 0;
    for (const QString& label : c.categories)
        widest = std::max(widest, int(label.size()));
    const double charWidth = kChartCharWidth * c.fontSize;
    const double slot = chartPlotWidth(c) / n;
    // Each label needs its own length plus 1.5 characters of space. With width 400, 20 categories,
    // font size 10 and 8 characters, a slot is 340 / 20 = 17 and a label 9.5 * 5.5 = 52.25, so
    // every fourth fits. The 1e-9 keeps a ratio that rounding left a hair above a whole number
    // from going up a step.
    const int across = std::max(1, int(std::ceil((widest + 1.5) * charWidth / slot - 1e-9)));
    const int upright = std::max(1, int(std::ceil(1.5 * c.fontSize / slot - 1e-9)));
    // Labels are turned only if that shows more of them and they are short enough. In the example
    // above, upright is 15 / 17, so 1, and the length 44 is within a quarter of a height of 200:
    // all labels stand upright.
    if (across == 1 || across <= upright || widest * charWidth > c.height / 4)
        return {across, false};
    return {upright, true};
}

// Whether the values fit on the columns: each column as wide as its widest value.
bool chartValuesFit(const PptxChart& c)
{
    int columns = 0, widest = 0;
    for (const PptxChart::Series& s : c.series) {
        if (s.kind != PptxChart::Kind::Columns || !s.dataLabels)
            continue;
        // Columns of both axis groups count, as if they shared each category's width side by side.
        ++columns;
        for (const auto& v : s.values)
            if (v)
                widest = std::max(widest, int(QString::number(*v, 'f', 2).size()));
    }
    if (columns == 0 || c.categories.isEmpty())
        return true;
    // With width 400, 10 categories and two labelled column series, a column gets 340 / 20 = 17.
    // Five characters at font size 14 need 5 * 0.55 * 8.4 = 23.1, so the labels are left off all
    // series.
    const double column = chartPlotWidth(c) / (double(c.categories.size()) * columns);
    return column >= widest * kChartCharWidth * std::max(6.0, c.fontSize * 0.6);
}

}  // namespace

int PptxChart::LabelSkip() const { return chartLabelLayout(*this).first; }

QByteArray PptxChart::Xml() const
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    auto space = doc.append_child("c:chartSpace");
    space.append_attribute("xmlns:c") = kChartNsC;
    space.append_attribute("xmlns:a") = kChartNsA;
    space.append_attribute("xmlns:r") = kChartNsR;
    chartVal(space, "c:roundedCorners", 0);
    auto chart = space.append_child("c:chart");
    // Keeps a chart with a single series from showing that series' name as its title.
    chartVal(chart, "c:autoTitleDeleted", 1);
    auto plot = chart.append_child("c:plotArea");
    plot.append_child("c:layout");

    const bool valuesFit = chartValuesFit(*this);
    bool secondary = false;
    for (const Series& s : series)
        secondary = secondary || s.axisGroup == 2;
    // One chart group per kind and value axis, columns before lines so that lines stay in front.
    for (int group = 1; group <= (secondary ? 2 : 1); ++group) {
        const int cat = group == 1 ? kCatAxis : kCatAxis2, val = group == 1 ? kValAxis : kValAxis2;
        for (const Kind kind : {Kind::Columns, Kind::Line}) {
            pugi::xml_node node;
            for (int i = 0; i < series.size(); ++i) {
                const Series& s = series[i];
                // An axisGroup other than 2 counts as the left group.
                if (s.kind != kind || (secondary && s.axisGroup == 2 ? 2 : 1) != group)
                    continue;
                // The group element is made at its first series, so a kind without series in this
                // group leaves no empty element.
                if (!node) {
                    if (kind == Kind::Columns) {
                        node = plot.append_child("c:barChart");
                        chartVal(node, "c:barDir", "col");
                        chartVal(node, "c:grouping", "clustered");
                    } else {
                        node = plot.append_child("c:lineChart");
                        chartVal(node, "c:grouping", "standard");
                    }
                    chartVal(node, "c:varyColors", 0);
                }
                chartSeries(node, *this, s, i, valuesFit);
            }
            if (!node)
                continue;
            // These follow the series in the schema's order. A gap of 50 leaves half a column's
            // width between categories.
            if (kind == Kind::Columns)
                chartVal(node, "c:gapWidth", 50);
            else
                chartVal(node, "c:marker", 1);
            // The ids must be those of the axis pair written below for the same group.
            chartVal(node, "c:axId", cat);
            chartVal(node, "c:axId", val);
        }
    }
    const auto [skip, upright] = chartLabelLayout(*this);
    chartCatAxis(plot, *this, kCatAxis, kValAxis, false, skip, upright);
    chartValAxis(plot, *this, kValAxis, kCatAxis, false, valueTitle, valueFormat);
    if (secondary) {
        // The right value axis needs a category axis of its own to cross. It is hidden, as its
        // labels would repeat those of the left group.
        chartCatAxis(plot, *this, kCatAxis2, kValAxis2, true, 1, false);
        chartValAxis(plot, *this, kValAxis2, kCatAxis2, true, secondaryTitle, secondaryFormat);
    }
    if (legend) {
        auto l = chart.append_child("c:legend");
        chartVal(l, "c:legendPos", "t");
        chartVal(l, "c:overlay", 0);
    }
    chartVal(chart, "c:plotVisOnly", 1);
    // Points left out by chartSeries break a line instead of being drawn as zero.
    chartVal(chart, "c:dispBlanksAs", "gap");
    // Text without properties of its own, such as the legend's, takes this font and size.
    chartTextProps(space, fontName, fontSize);

    std::ostringstream out;
    // Raw format adds no indentation or line breaks. The declaration appended above is the one
    // written; pugixml adds its own only when the document has none.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

}  // namespace office
