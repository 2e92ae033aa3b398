// A chart for a slide, written as a DrawingML chart part (the office formats' own chart, which the
// presentation program draws and lets the user edit): clustered columns and lines over one list of
// categories, each series with its name, values (a missing value is a gap), colour, data labels and
// value axis (a secondary one on the right), the value axes' titles and number formats, the legend
// and the chart's font. Category labels are thinned (every n-th shown) to what fits the chart's width.
// The values are written into the chart part itself, so the file needs no workbook beside it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace office {

class PptxChart {
public:
    enum class Kind { Columns, Line };
    struct Series {
        QString name;
        Kind kind = Kind::Columns;
        QVector<std::optional<double>> values;  // one per category
        std::optional<quint32> colour;          // 0xRRGGBB; the program's own colour when none
        bool dataLabels = false;
        QString numberFormat;                   // the data labels' format (office number format)
        int axisGroup = 1;                      // 1 the left value axis, 2 the right one
    };

    QStringList categories;
    QVector<Series> series;
    QString valueTitle;           // the left value axis' title; none when blank
    QString secondaryTitle;       // the right value axis' title
    QString valueFormat;          // the left axis' number format; "General" when blank
    QString secondaryFormat;
    bool legend = false;          // shown at the top
    QString fontName = QStringLiteral("Arial");
    double fontSize = 16;         // points
    // The chart's box on the slide, in points.
    double left = 54, top = 130, width = 612, height = 390;

    // Every n-th category label shown so that labels do not overlap on the chart's width: labels
    // are measured at an average character width of 0.55 of the font's size; short labels stand
    // upright when that shows more of them. Values are shown on the columns only when each column is
    // as wide as its value.
    int LabelSkip() const;
    // The chart part's XML.
    QByteArray Xml() const;
};

}  // namespace office
