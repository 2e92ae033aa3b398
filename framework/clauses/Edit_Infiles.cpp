/*
 * Shows a file chooser made of a drive box, a folder tree, a multi-select file list and a box for
 * typed names, and keeps no selection of its own. User actions go to the presenter, whose Changed
 * signal comes back to sync, which refills the widgets from the presenter's state. The flag
 * syncing_ is up during that refill, so that the list signals it causes are not taken for clicks.
 * Typed names are read after the focus has left their box. Positions are in twips and are worked
 * out again on each resize.
 */
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/MdiChildWindow.h"
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QShortcut>

using W = Edit_ClauseWidgets;

namespace {

// The base colour is set to the button colour, so that the box does not look like one that takes
// typing.
QLineEdit* infilesReadOnlyBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
    return box;
}

}  // namespace

Edit_Infiles::Edit_Infiles(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Edit_Infiles"));
    setProperty("controlType", QStringLiteral("Edit_Infiles"));
    // The widget is not shown yet, so Qt holds the resize event back until it is. resizeEvent uses
    // child widgets that do not exist at this point.
    resize(W::px(9990), W::px(4965));
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    W::place(Drive1, 360, 120, 4215, 315);
    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    W::place(Dir1, 360, 480, 4815, 3240);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    W::place(File1, 5280, 120, 4455, 3795);
    lblNames = new QLabel(QStringLiteral("Files &selected:"), this);
    lblNames->setObjectName(QStringLiteral("lblNames"));
    W::place(lblNames, 360, 4080, 1215, 255);
    // The names box takes a typed path too (or names of files of the folder, separated by ", "); it is
    // read when the box is left.
    FileNames = new QLineEdit(this);
    FileNames->setObjectName(QStringLiteral("FileNames"));
    lblNames->setBuddy(FileNames);
    W::place(FileNames, 1680, 4080, 8055, 285);
    LblType = new QLabel(QStringLiteral("Files of type:"), this);
    LblType->setObjectName(QStringLiteral("LblType"));
    W::place(LblType, 2520, 4440, 1095, 255);
    FileType = infilesReadOnlyBox(this, "FileType");
    W::place(FileType, 3840, 4440, 4215, 285);

    presenter_ = Edit_InfilesPresenter::create();
    presenter_->setParentFont(W::parentFontOf(this));
    // The presenter is shared and may outlive the widget, so the handler checks a guarded pointer
    // before it touches the widgets.
    QPointer<Edit_Infiles> self(this);
    presenter_->Changed.connect([self] {
        if (self)
            self->sync();
    });
    // The connections hold the presenter weakly; a shared pointer captured in them would keep it
    // alive as long as the widgets' connections exist.
    std::weak_ptr<Edit_InfilesPresenter> weak = presenter_;
    connect(Drive1, &QComboBox::activated, this, [this, weak](int index) {
        if (const auto p = weak.lock(); p && !syncing_)
            p->DriveChosen(Drive1->itemText(index));
    });
    connect(Dir1, &QListWidget::itemActivated, this, [weak](QListWidgetItem* item) {
        if (const auto p = weak.lock(); p && item)
            p->FolderChosen(item->data(Qt::UserRole).toString());
    });
    // Clearing and marking the list in sync also fires this signal. Without the syncing_ test,
    // FileClicked would get half-built selections and replace the value with them.
    connect(File1, &QListWidget::itemSelectionChanged, this, [this, weak] {
        const auto p = weak.lock();
        if (!p || syncing_)
            return;
        // The row numbers can be passed on as they are, because sync fills File1 in the order of
        // the presenter's Files().
        QSet<int> marked;
        for (int i = 0; i < File1->count(); ++i)
            if (File1->item(i)->isSelected())
                marked.insert(i);
        p->FileClicked(marked);
    });
    // textEdited fires for typing but not for setText, so the text written by sync does not count
    // as typed.
    connect(FileNames, &QLineEdit::textEdited, this, [weak](const QString& text) {
        if (const auto p = weak.lock())
            p->NamesTyped(text);
    });
    FileNames->installEventFilter(this);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [weak] {
        if (const auto p = weak.lock())
            p->KeyDown(116);
    });
    sync();
}

bool Edit_Infiles::eventFilter(QObject* watched, QEvent* event)
{
    // The typed names are read once the focus has left the box (queued): a name that is no file is
    // refused, and the focus goes back to the box with its text. A window being cancelled reads nothing.
    if (watched == FileNames && event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(this, [self = QPointer<Edit_Infiles>(this)] {
            if (self && !MdiChildWindow::Closing(self->FileNames))
                self->readTyped();
        }, Qt::QueuedConnection);
    // The event is passed on, since the box still has to do its own focus handling.
    return QWidget::eventFilter(watched, event);
}

// A refusal leaves the presenter before Changed is raised, so sync has not run and the box still
// holds the typed text when it is selected here.
void Edit_Infiles::readTyped()
{
    try {
        presenter_->ReadTyped();
    } catch (...) {
        if (const auto app = QX_LibGlobals::QX_Application())
            rt::tryRun([&] { app->ReportError(); });
        FileNames->setFocus(Qt::OtherFocusReason);
        FileNames->selectAll();
    }
}

// Rebuilds the widgets from the presenter, with each group as a step of its own. A click in File1
// also ends here: the list is emptied and filled again, and the marks come back from FileMarked.
void Edit_Infiles::sync()
{
    syncing_ = true;
    rt::runIgnoringErrors({
        [&] {
            Drive1->clear();
            Drive1->addItems(Edit_InfilesPresenter::Drives());
            Drive1->setCurrentText(presenter_->Drive());
        },
        [&] {
            // The folder's path from the root, one level per line, then its sub-folders indented
            // below it; each line keeps the folder it stands for.
            Dir1->clear();
            const QString folder = presenter_->Folder();
            if (folder.isEmpty())
                return;
            QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            QString path = QStringLiteral("/");
            // For the folder /data/runs with a sub-folder old, the lines are "/", "data" after two
            // spaces, "runs" after four and "old" after six. Their stored targets are /, /data,
            // /data/runs and /data/runs/old.
            auto add = [&](const QString& text, const QString& target, int level) {
                auto* item = new QListWidgetItem(QString(level * 2, QLatin1Char(' ')) + text, Dir1);
                item->setData(Qt::UserRole, target);
                return item;
            };
            QListWidgetItem* current = add(QStringLiteral("/"), path, 0);
            for (int i = 0; i < parts.size(); ++i) {
                // The root already ends in a slash, so joining it like the other levels would give
                // "//data".
                path = path == QLatin1String("/") ? path + parts[i] : path + QLatin1Char('/') + parts[i];
                current = add(parts[i], path, i + 1);
            }
            for (const QString& sub : presenter_->SubFolders())
                add(sub, (path == QLatin1String("/") ? path : path + QLatin1Char('/')) + sub, int(parts.size()) + 1);
            // The current line is the open folder itself, not its last sub-folder. Setting it does
            // not emit itemActivated, so FolderChosen is not called.
            Dir1->setCurrentItem(current);
            Dir1->setToolTip(folder);
        },
        [&] {
            File1->clear();
            File1->addItems(presenter_->Files());
            for (int i = 0; i < File1->count(); ++i)
                File1->item(i)->setSelected(presenter_->FileMarked(i));
        },
        [&] { FileNames->setText(presenter_->FileNames()); },
        [&] {
            FileType->setText(presenter_->FileType());
            fitTypeBox();
        },
    });
    syncing_ = false;
}

// The type box is as wide as its text where the control has room (at least as designed), and shows
// the text from its beginning.
void Edit_Infiles::fitTypeBox()
{
    const QString text = FileType->text();
    const QMargins margins = FileType->textMargins() + FileType->contentsMargins();
    const int needed = FileType->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + W::px(240);
    const int room = width() - LblType->width() - W::px(400);
    // The designed width wins over the room. With a designed width of 281 pixels and 500 needed, a
    // room of 400 gives 400, while a room of 200 still gives 281.
    FileType->resize(std::max(W::px(4215), std::min(needed, room)), FileType->height());
    FileType->setCursorPosition(0);
    FileType->setToolTip(text);
    // This must follow the resize, because layOut centres the type row by the box's current width.
    layOut();
}

void Edit_Infiles::layOut()
{
    const double w = W::tw(width()), h = W::tw(height());
    rt::tryRun([&] {
        const double dirTop = W::tw(Dir1->y());
        // The 900 twips kept below the folder list hold the names row and the type row. For a
        // control of 9990 x 4965 with Dir1 at 480, dirW is 4895 and dirH is 3585, before rounding
        // to pixels.
        const double dirW = w / 2 - 100, dirH = h - 900 - dirTop;
        W::place(Dir1, 100, dirTop, dirW, dirH);
        const double driveLeft = W::tw(Drive1->x());
        // Taking the left inset off twice centres the drive box over the folder list: at 360 it is
        // inset by 260 on both sides.
        W::place(Drive1, driveLeft, W::tw(Drive1->y()), dirW - 2 * (driveLeft - 100), W::tw(Drive1->height()));
        const double fileLeft = 100 + dirW + 100;
        // The file list starts higher, beside the drive box, so it gets that box's height in
        // addition.
        const double fileH = dirH + W::tw(Drive1->height()) + 100;
        W::place(File1, fileLeft, W::tw(File1->y()), dirW, fileH);
        const double namesTop = dirTop + dirH + 100;
        W::place(lblNames, 100, namesTop, W::tw(lblNames->width()), W::tw(lblNames->height()));
        const double namesLeft = 100 + W::tw(lblNames->width()) + 100;
        W::place(FileNames, namesLeft, namesTop, fileLeft + dirW - namesLeft - 200, W::tw(FileNames->height()));
        const double typeTop = namesTop + W::tw(lblNames->height()) + 100;
        const double typeLeft = (w - W::tw(LblType->width()) - W::tw(FileType->width())) / 2;
        W::place(LblType, typeLeft, typeTop, W::tw(LblType->width()), W::tw(LblType->height()));
        W::place(FileType, typeLeft + W::tw(LblType->width()) + 100, typeTop, W::tw(FileType->width()),
                 W::tw(FileType->height()));
    });
}

void Edit_Infiles::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // fitTypeBox ends with layOut, so this one call places the other widgets too.
    rt::tryRun([&] { fitTypeBox(); });
}
