#include "platform/widgets/MenuAccessKeys.h"

#include "platform/runtime/AccessKeys.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>

void MenuAccessKeys::Install()
{
    static QPointer<MenuAccessKeys> installed;
    if (installed || !qApp)
        return;
    installed = new MenuAccessKeys;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

void MenuAccessKeys::Apply(QMenu* menu)
{
    if (!menu)
        return;
    QList<QAction*> items;
    QStringList captions;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) {
            items << a;
            captions << a->text();
        }
    const QStringList distinct = rt::AccessKeys::Distinct(captions);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (distinct[i] != captions[i])
            items[i]->setText(distinct[i]);
}

bool MenuAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A menu is polished before its first showing: from then on its items are looked at each time it is
    // about to show, after the menu's own filling (connected earlier) has run.
    if (event->type() == QEvent::Polish)
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && !menu->property("cbAccessKeysWatched").toBool()) {
            menu->setProperty("cbAccessKeysWatched", true);
            QPointer<QMenu> guard(menu);
            connect(menu, &QMenu::aboutToShow, this, [guard] { Apply(guard.data()); });
        }
    return false;
}
