// Answers the value picker (frmSelectValues) that a click opens modal: once it shows, the rows reading
// as one of the wanted texts are marked and OK is pressed. For tests that drive the clause controls.
#pragma once

#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/frmSelectValues.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace testsupport {

// The picker shown, nullptr when none is.
inline frmSelectValues* OpenValuePicker()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmSelectValues*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// The picker's rows: the first column with text of each; the count line below the values is no value.
inline QStringList ValuePickerRows(SSDBGrid& grid)
{
    QStringList out;
    for (int b = 1; b <= grid.Rows(); ++b)
        for (int c = 0; c < grid.Columns().Count(); ++c)
            if (const QString t = grid.Columns().Item(c).CellText(rt::Variant(b)); !t.isEmpty()) {
                if (!t.startsWith(QLatin1String("Total:")))
                    out << t;
                break;
            }
    return out;
}

// When the picker shows (looked for every 10 ms for about five seconds, owned by owner), acts on it
// once; seen is set then.
inline void WhenValuePickerShows(QObject* owner, const std::function<void(frmSelectValues*)>& act, bool* seen)
{
    auto* timer = new QTimer(owner);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        frmSelectValues* picker = OpenValuePicker();
        if (!picker) {
            if (++*tries > 500)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        *seen = true;
        act(picker);
    });
    timer->start(10);
}

// When the picker shows, marks the rows reading as one of want and presses OK; seen is set then, and
// listed (when given) gets every row.
inline void AnswerValuePicker(QObject* owner, const QStringList& want, bool* seen, QStringList* listed = nullptr)
{
    WhenValuePickerShows(owner, [=](frmSelectValues* picker) {
        auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
        if (!control) {
            picker->CommandCancel_Click();
            return;
        }
        SSDBGrid& grid = *control->LstFrom()->grid();
        const QStringList rows = ValuePickerRows(grid);
        if (listed)
            *listed = rows;
        for (int b = 1; b <= rows.size(); ++b)
            if (want.contains(rows.at(b - 1)))
                grid.SelBookmarks().Add(rt::Variant(b));
        picker->CommandOK->click();
    }, seen);
}

}  // namespace testsupport
