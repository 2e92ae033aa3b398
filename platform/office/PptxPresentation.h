// A presentation file (.pptx) read, added to and written again: a new title-only slide after the last
// one, with a title of lines in bold, a chart (a chart part of its own) or a picture (PNG), and tags on
// the title shape. An existing file is
// read only as far as the appender needs (the presentation, its relationships, the content types,
// the slide layouts' types and the slides named in the list), each part within a size cap, through
// an XML reader that expands no entities of its own or outside the file. Every other part is copied
// as it is. Save writes a temporary file beside the target and puts it in place only when complete.
//
// Lengths are in points (1/72 inch); the file keeps them in EMU (12,700 a point).
#pragma once

#include "platform/office/PptxChart.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

struct zip;

namespace office {

class PptxPresentation {
public:
    // What the reader tells of a slide.
    struct Slide {
        QString part;            // "ppt/slides/slide3.xml"
        QString title;           // the title shape's paragraphs joined with "\n"
        double titleTop = -1;    // points; -1 when unknown
        double titleHeight = -1;
        double titleSize = 0;    // points of the title's first run; 0 when not given
        bool titleBold = false;
        QStringList pictures;    // parts of the pictures shown
        QStringList charts;      // parts of the charts shown
        QVector<double> graphicBox;  // left, top, width, height of the first chart or picture (points)
        QVector<std::pair<QString, QString>> tags;  // the title shape's tags
    };
    struct Picture {
        QByteArray png;
        double left = 54, top = 130, width = 612, height = 390;
    };

    // Caps on what is read from a chosen file.
    static constexpr qint64 kMaxPartBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxEntries = 20000;

    PptxPresentation();
    ~PptxPresentation();
    PptxPresentation(const PptxPresentation&) = delete;
    PptxPresentation& operator=(const PptxPresentation&) = delete;

    // A new presentation of no slides (one master, its title-only layout, a theme), 720 x 540 points.
    void New();
    // Reads an existing presentation; false with ErrorText when it is no readable presentation.
    bool Open(const QString& path);
    bool OpenData(const QByteArray& data);

    // The slides in the presentation's order.
    QVector<Slide> Slides() const;
    // Adds a title-only slide after the last one: the title's lines at 16 points bold (top 30, height
    // 80 points), the picture, the tags on the title shape. False with ErrorText when it cannot.
    bool AppendTitleSlide(const QStringList& titleLines, const Picture& picture,
                          const QVector<std::pair<QString, QString>>& tags);
    // The same with the chart in the picture's place, at the chart's box.
    bool AppendTitleSlide(const QStringList& titleLines, const PptxChart& chart,
                          const QVector<std::pair<QString, QString>>& tags);
    // A part's bytes as read or written (empty when there is none): for checking what was written.
    QByteArray Part(const QString& name) const { return part(name); }
    // Writes the presentation to path through a temporary file that replaces it when complete.
    bool Save(const QString& path);
    QString ErrorText() const { return error_; }

private:
    bool appendSlide(const QStringList& titleLines, const Picture* picture, const PptxChart* chart,
                     const QVector<std::pair<QString, QString>>& tags);
    bool attach(zip* archive);
    bool has(const QString& part) const;
    QByteArray part(const QString& name) const;
    void put(const QString& name, const QByteArray& data);
    QString layoutForTitleOnly() const;
    QString freeName(const QString& pattern) const;  // pattern with %1 for the number
    bool fail(const QString& text);

    zip* zip_ = nullptr;
    QByteArray data_;
    QStringList entries_;                  // the source's parts
    mutable QMap<QString, QByteArray> parts_;  // parts read or written
    QMap<QString, bool> written_;          // parts to write from parts_
    QString error_;
};

}  // namespace office
