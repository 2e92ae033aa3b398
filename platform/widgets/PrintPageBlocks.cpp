/*
 * Rebuilds the structure of a finished page from its loose items, using their positions alone.
 * Read first gathers the row frames, then gives each text to the frame around it or to a free
 * line, then turns frames into table rows, and finally sorts all blocks by their top. PictureAsPng
 * is independent of this and renders a picture to PNG bytes. Neither keeps state between calls.
 */
#include "platform/widgets/PrintPageBlocks.h"

#include "platform/widgets/PrintDocument.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>

QVector<PrintPageBlocks::Block> PrintPageBlocks::Read(const PrintDocument& doc, int page)
{
    using Item = PrintDocument::Item;
    const QVector<Item>& items = doc.PageItems(page);
    // With the default A4 portrait set-up this is 16838 - 1440 = 15398 twips. Items are judged by
    // their top alone, so a tall one that starts higher is kept.
    const double bodyLimit = doc.PageHeight() - doc.MarginBottom;
    QVector<const Item*> frames;
    for (const Item& it : items)
        if (it.kind == Item::RowFrame)
            frames << &it;

    // Every text goes into the first row frame that holds it, else onto a line of its own top.
    QVector<QVector<const Item*>> inFrame(frames.size());
    QVector<Block> blocks;
    for (const Item& it : items) {
        if (it.rect.top() >= bodyLimit - 0.5)
            continue;  // footer band
        if (it.kind == Item::Picture) {
            Block b;
            b.kind = Block::Picture;
            b.rect = it.rect;
            b.picture = it.ref;
            blocks << b;
            continue;
        }
        if (it.kind != Item::Text)
            continue;
        int owner = -1;
        // The first matching frame wins. A text must lie within the frame's height, but only its
        // left edge must be within the width; 0.01 twip absorbs rounding.
        for (int f = 0; f < frames.size() && owner < 0; ++f) {
            const QRectF& r = frames[f]->rect;
            if (it.rect.top() >= r.top() - 0.01 && it.rect.bottom() <= r.bottom() + 0.01 &&
                it.rect.left() >= r.left() - 0.01 && it.rect.left() < r.right())
                owner = f;
        }
        if (owner >= 0) {
            inFrame[owner] << &it;
            continue;
        }
        // Tops less than 1 twip apart count as one line: 1080 and 1080.5 join, 1080 and 1081 do
        // not. Texts join in item order, not from left to right.
        auto same = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) {
            return b.kind == Block::Line && std::abs(b.rect.top() - it.rect.top()) < 1;
        });
        if (same != blocks.end()) {
            same->text += QLatin1Char(' ') + it.text;
            same->rect = same->rect.united(it.rect);
            continue;
        }
        Block b;
        b.kind = Block::Line;
        b.rect = it.rect;
        b.text = it.text;
        b.font = it.font;
        b.align = it.align;
        blocks << b;
    }

    // Rows: cells by column edges; consecutive rows of one table make one block.
    for (int f = 0; f < frames.size(); ++f) {
        const Item& frame = *frames[f];
        if (frame.rect.top() >= bodyLimit - 0.5)
            continue;
        const QVector<double> edges = doc.TableEdges(frame.ref);
        Row row;
        row.header = frame.shaded;
        // n columns have n + 1 edges. At least one cell is made, so the texts below have a place
        // even when the table has no edges.
        row.cells.resize(std::max<qsizetype>(1, edges.size() - 1));
        QVector<const Item*> texts = inFrame[f];
        std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) { return a->rect.top() < b->rect.top(); });
        for (const Item* t : texts) {
            int c = 0;
            // Finds the last column starting at or before the text. With edges 0, 1000, 3000 a
            // text at 1000 moves to column 1, where the size test stops it before the right edge.
            while (c + 2 < edges.size() && t->rect.left() >= edges[c + 1] - 0.01)
                ++c;
            Cell& cell = row.cells[c];
            if (cell.font < 0) {
                cell.font = t->font;
                cell.align = t->align;
            }
            cell.text += (cell.text.isEmpty() ? QString() : QStringLiteral(" ")) + t->text;
        }
        // A row joins the last block only if it belongs to the same table and starts where that
        // block ends. The block's rect therefore has to grow with every row added.
        if (!blocks.isEmpty() && blocks.last().kind == Block::Table && blocks.last().table == frame.ref &&
            std::abs(blocks.last().rect.bottom() - frame.rect.top()) < 1) {
            blocks.last().rows << row;
            blocks.last().rect.setBottom(frame.rect.bottom());
            continue;
        }
        Block b;
        b.kind = Block::Table;
        b.rect = frame.rect;
        b.table = frame.ref;
        for (int c = 0; c + 1 < edges.size(); ++c)
            b.widths << edges[c + 1] - edges[c];
        b.rows << row;
        blocks << b;
    }
    // Tables were appended after all lines and pictures, so this restores reading order. The
    // stable sort keeps lines and pictures ahead of a table with the same top.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.rect.top() < b.rect.top(); });
    return blocks;
}

QByteArray PrintPageBlocks::PictureAsPng(const QPicture* picture, int width, int height)
{
    // A null picture or one with empty bounds leaves this image plain white at the requested size.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (picture) {
        const QRectF bounds = picture->boundingRect();
        if (bounds.width() > 0 && bounds.height() > 0) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The later translate acts on coordinates first: bounds of 100 x 50 at (10, 20) move
            // to the origin, then stretch to the image. Each axis scales on its own, so
            // proportions follow width and height.
            p.scale(width / bounds.width(), height / bounds.height());
            p.translate(-bounds.topLeft());
            p.drawPicture(QPointF(0, 0), *picture);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
