// The pivot control on screen: field bars (pages; rows, columns and data) whose buttons drag between
// the areas and drop down a check list of the field's items, above a table of the computed grid with
// spanning group headings. The framework reaches it through cube() (a DCube); the widget carries the
// control's name as objectName and "DCube" as its control type. Mouse gestures go to the core as
// mouse information and notifications.
#pragma once

#include "platform/runtime/Event.h"
#include <QSet>
#include <QWidget>
#include <memory>

class DCube;
class DCubeCore;
class DCubeModel;
class QHBoxLayout;
class QTableView;
class QToolButton;
struct DCubeHit;

class DCubeWidget : public QWidget {
    Q_OBJECT
public:
    explicit DCubeWidget(const QString& name, QWidget* parent = nullptr);
    ~DCubeWidget() override;

    std::shared_ptr<DCube> cube() const;
    DCubeCore& core() const { return *core_; }
    QTableView* table() const { return table_; }
    // Takes the grid, the spans, the widths and the field bars as they are now.
    void refreshNow();
    // The button of a field in the bars, none when the field is hidden or unknown.
    QToolButton* fieldButton(const QString& field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewUpdate(int change);
    void scheduleRefresh();
    void rebuildBars();
    void applySpans();
    void applyWidths();
    // Widens cut columns into the room beside them (not columns whose width was set).
    void fitWidthsToRoom();
    void fillItemMenu(QToolButton* button);
    DCubeHit fieldHit(const QString& field) const;
    int barOrientation(QObject* bar) const;

    std::shared_ptr<DCubeCore> core_;
    DCubeModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* bars_[5] = {};  // by orientation code
    QHBoxLayout* barLayouts_[5] = {};
    rt::ScopedConnection update_;
    bool pending_ = false;
    bool building_ = false;
    bool applyingWidths_ = false;  // widths being set from the cube, not dragged by the user
    bool fitPending_ = false;
    // Columns the user sized by dragging: they keep their width.
    QSet<int> userSized_;
    QPoint dragStart_;
    QString pressedField_;
};
