// The preview of a print document: one page at a time on a grey desk, painted when it is shown, at a
// zoom in percent or as wide as the widget allows. Page Up and Page Down show the previous and the
// next page and stay put at either end; the wheel and the scroll bars move within a page.
#pragma once

#include <QAbstractScrollArea>

class PrintDocument;

class PrintPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PrintPreview(QWidget* parent = nullptr);

    // The document shown (not owned; nothing: an empty desk). The page shown stays where it is when
    // the document has it, else the last page is shown.
    void setDocument(const PrintDocument* doc);
    const PrintDocument* document() const { return doc_; }
    // The document was built again: the page is kept within its pages and painted anew.
    void refresh();

    int PageCount() const;
    // The page shown, from 1 (0 without pages).
    int PreviewPage() const { return page_; }
    void setPreviewPage(int page);
    void NextPage() { setPreviewPage(page_ + 1); }
    void PreviousPage() { setPreviewPage(page_ - 1); }

    // Zoom in percent of the page's real size; 0 fits the page's width into the widget (the start).
    double Zoom() const { return zoom_; }
    void setZoom(double percent);
    // The zoom in force, in percent.
    double EffectiveZoom() const;

    // Dots per inch the page is painted at.
    double PageDpi() const;
    // The page's rectangle on the viewport, in pixels.
    QRect PageRect() const;

signals:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBars();

    const PrintDocument* doc_ = nullptr;
    int page_ = 0;
    double zoom_ = 0;
};
