// The grid object the framework holds (as SSDBGrid) for a SSDBGridWidget: the core's protocol, with
// its view hooks carried out on the widget. It outlives the widget safely: once the widget is gone it
// keeps its state and draws nothing.
#pragma once

#include "platform/widgets/SSGridCore.h"
#include <QPointer>

class QLineEdit;
class QWidget;
class SSDBGridWidget;

class SSDBGridControl : public SSGridCore {
public:
    explicit SSDBGridControl(SSDBGridWidget* widget);
    ~SSDBGridControl() override;

    SSDBGridWidget* widget() const { return widget_; }
    void detachWidget() { widget_ = nullptr; }

    QString Name() const override;
    bool Visible() const override;
    void setVisible(bool visible) override;
    bool HasFocus() const override;
    double Left() const override;
    double Top() const override;
    double Width() const override;
    double Height() const override;
    void Move(double left, double top, double width, double height) override;

    // Editors of the widget report here.
    void setEditorWidget(QWidget* editor);
    QWidget* editorWidget() const;
    // The text box of the open editor (a drop-down cell's box inside it); nullptr when none.
    QLineEdit* lineEdit() const;

protected:
    void viewReset() override;
    void viewRowsInserted(int first, int last) override;
    void viewRowsRemoved(int first, int last) override;
    void viewRowsChanged(int first, int last) override;
    void viewColumnsReset() override;
    void viewColumnChanged(int col, SSGridHost::ColumnChange what) override;
    void viewLookChanged() override;
    void viewCurrentChanged() override;
    void viewScrollTo(int topRow) override;
    void viewScrollColumns(int cols) override;
    void viewRedrawChanged(bool on) override;
    void viewEnabledChanged(bool enabled) override;
    void viewSetFocus() override;
    int viewViewportHeightPx() const override;
    int viewColumnPosition(int col) const override;
    int viewHorizontalOffsetPx() const override;
    int viewTextWidthPx(const QString& text, const SSFontSpec& font) const override;
    QString viewEditorText() const override;
    void viewSetEditorText(const QString& text) override;
    int viewEditorSelStart() const override;
    int viewEditorSelLength() const override;
    void viewSetEditorSelection(int start, int length) override;
    void viewCloseEditor() override;
    void viewSetDroppedDown(bool open) override;
    void viewMessage(const QString& text) override;

private:
    SSDBGridWidget* widget_;    // cleared by the widget when it goes
    QPointer<QObject> editor_;
};
