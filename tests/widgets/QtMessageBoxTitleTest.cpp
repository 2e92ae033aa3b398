// The desktop's message and input boxes are wide enough for their title: a window manager draws the
// title in the box's own width and cut it short ("Tal…ook") when the text was short.
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Product.h"
#include "platform/widgets/QtHostServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// When a modal box shows: its width, then it is accepted with its first button.
void measureModal(int* width, QString* title)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        *width = box->width();
        *title = box->windowTitle();
        box->accept();
    });
    timer->start(10);
}

}  // namespace

TEST(QtMessageBoxTitle, BoxesOfShortTextsShowTheirWholeTitle)
{
    QtHostServices::install();
    for (const QString& title : {QString(), QStringLiteral("Duplicate-matching Fields of the Customers")}) {
        int width = 0;
        QString shown;
        measureModal(&width, &shown);
        rt::HostServices::messageBox().show(QStringLiteral("OK?"), rt::vbOKOnly, title);
        EXPECT_EQ(shown, title.isEmpty() ? rt::Product::Title() : title);
        EXPECT_GE(width, QtHostServices::TitleRoom(shown)) << shown.toStdString();

        measureModal(&width, &shown);
        QString answer;
        rt::HostServices::inputBox().ask(QStringLiteral("Name:"), title, QString(), answer);
        EXPECT_GE(width, QtHostServices::TitleRoom(shown)) << shown.toStdString();
    }
    rt::HostServices::resetToDefaults();
}
