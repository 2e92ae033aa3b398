// A window holding one grid for the grid tests: a hidden first column and four captioned ones, shown
// and active, with helpers to find a cell, click it and reach its open editor.
#pragma once

#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

struct GridWindow {
    QWidget window;
    SSDBGridWidget* widget;
    std::shared_ptr<SSDBGrid> grid;

    explicit GridWindow(int rows, int width = 520, int height = 300)
    {
        window.setObjectName("frmResults");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        widget = new SSDBGridWidget("Grid", &window);
        layout->addWidget(widget);
        grid = widget->grid();
        grid->Columns().Add().setVisible(false);
        const char* captions[] = {"Region", "City", "Customer name", "Qty"};
        for (int c = 1; c <= 4; ++c) {
            auto& col = grid->Columns().Add();
            col.setName(QStringLiteral("F%1").arg(c));
            col.setCaption(captions[c - 1]);
            col.setWidth(c == 3 ? 1800 : 1300);
        }
        grid->Columns()(4).setAlignment(ssCaptionAlignmentRight);
        grid->setRows(rows);
        window.resize(width, height);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    QRect cellRect(int row, int col) { return widget->visualRect(widget->model()->index(row, col)); }
    void clickCell(int row, int col)
    {
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    QLineEdit* editor() { return widget->viewport()->findChild<QLineEdit*>(); }
};
