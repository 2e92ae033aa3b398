/*
 * Keeps the open folder, its files that match the pattern and the marked ones, and turns clicks or
 * typed names into a file specification value. goTo changes the folder but does not read its
 * files; listFiles has to follow before files_ fits folder_. Marks are positions in files_, so
 * they are worked out again whenever that list is read. Changed tells the view to redraw, while
 * notifyChanged follows where the chosen value was replaced. Typed text waits in typed_ until
 * ReadTyped checks it.
 */
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Parameter.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace {

// A missing parameter, collection or key and a Null or Empty value all give an empty string, so
// callers need one test.
QString infilesProperty(const OP_ParameterPtr& p, const char* name)
{
    const rt::CollectionPtr& props = p ? p->Properties() : nullptr;
    const QString key = QLatin1String(name);
    if (!props || !props->Exists(key))
        return QString();
    const rt::Variant v = props->Item(rt::Variant(key));
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

QString infilesTrimmed(QString path)
{
    // The length test keeps the root: "/data//" becomes "/data", but "/" stays.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

bool Edit_InfilesPresenter::readableFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    // On Unix a folder needs the execute permission before the files in it can be reached, so
    // being readable is not enough.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString Edit_InfilesPresenter::pathOf(const QString& name) const
{
    return folder_.endsWith(QLatin1Char('/')) ? folder_ + name : folder_ + QLatin1Char('/') + name;
}

QStringList Edit_InfilesPresenter::Drives()
{
    // Root and home come first; a mounted volume with the same root path is not listed twice.
    QStringList drives{QStringLiteral("/"), QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !drives.contains(volume.rootPath()))
            drives << volume.rootPath();
    return drives;
}

QStringList Edit_InfilesPresenter::SubFolders() const
{
    // QDir takes an empty path for the current directory, so without this test the folders of an
    // unrelated place would be listed.
    if (folder_.isEmpty())
        return {};
    return QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// A folder that cannot be read is refused before a field changes, so the old folder stays open.
bool Edit_InfilesPresenter::goTo(const QString& folder)
{
    const QString target = infilesTrimmed(QDir::cleanPath(folder));
    if (!readableFolder(target))
        return false;
    // Marks of another folder must go, or listFiles would mark files that happen to have the same
    // names in the new one. In the same folder they stay, so that a new reading can carry them
    // over.
    if (target != folder_)
        marked_.clear();
    folder_ = target;
    // The drive box shows the drive (root, home or volume) the folder lies on.
    drive_ = QStringLiteral("/");
    // The longest match wins: with /mnt and /mnt/usb mounted, /mnt/usb/x lies on /mnt/usb. The
    // added slash keeps /mnt from matching /mnt2/x.
    for (const QString& d : Drives())
        if ((folder_ == d || folder_.startsWith(infilesTrimmed(d) + QLatin1Char('/'))) && d.size() > drive_.size())
            drive_ = d;
    return true;
}

void Edit_InfilesPresenter::setDataDisplayed(const OP_ExpressionPtr& value)
{
    const auto parameter = std::dynamic_pointer_cast<OP_Parameter>(value);
    if (!parameter)
        return;
    rt::tryRun([&] {
        const QString appPath = FrameworkState::instance().AppPath;
        QString folder = Proc::ReplaceAll(infilesProperty(parameter, "Directory"), QStringLiteral("%AppPath%"), appPath);
        if (!readableFolder(folder))
            folder = appPath;
        // Files already chosen decide the folder: that of the first one replaces the parameter's
        // directory. The arguments count from 1.
        const OP_ExpressionsPtr chosen = value_ ? value_->Arguments() : nullptr;
        if (chosen && chosen->Count() > 0) {
            const auto c = std::dynamic_pointer_cast<OP_Constant>(chosen->item(1));
            const QString first = c && !c->Value().isNull() && !c->Value().isEmpty() ? c->Value().toString() : QString();
            if (!Proc::IsBlank(rt::Variant(first)))
                folder = Proc::GetDirectory(first);
        }
        goTo(folder);
        const QString pattern = infilesProperty(parameter, "Pattern");
        pattern_ = pattern;
        // A FileType of "Text files" and a Pattern of "*.txt" give "Text files (*.txt)". With
        // ShowBak the pattern becomes "*.bak;*.txt" and the backup files are added to the text.
        fileType_ = infilesProperty(parameter, "FileType") + QStringLiteral(" (") + pattern + QLatin1Char(')');
        if (ShowBak) {
            pattern_ = QStringLiteral("*.bak;") + pattern;
            fileType_ += QStringLiteral("; Backup files (*.bak)");
        }
        listFiles();
    });
    Changed.raise();
}

// The chosen value is not touched, so only the view is told.
void Edit_InfilesPresenter::Refresh()
{
    listFiles();
    Changed.raise();
}

void Edit_InfilesPresenter::listFiles()
{
    // Marks are carried over by name, since positions shift when files come or go. If c.txt is
    // marked at 2 and a new file sorts before it, the mark moves to 3; a file that is gone loses
    // its mark.
    QStringList keep;
    for (int i : marked_)
        if (i >= 0 && i < files_.size())
            keep << files_[i];
    files_.clear();
    marked_.clear();
    if (!folder_.isEmpty()) {
        QStringList patterns;
        for (const QString& p : pattern_.split(QLatin1Char(';')))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        files_ = QDir(folder_).entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    for (int i = 0; i < files_.size(); ++i)
        if (keep.contains(files_[i]))
            marked_.insert(i);
}

void Edit_InfilesPresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    if (std::dynamic_pointer_cast<OP_Parameter>(value)) {
        setDataDisplayed(value);
        return;
    }
    const auto spec = std::dynamic_pointer_cast<OP_FileSpec>(value);
    if (!spec || !spec->Arguments())
        return;
    // Both sides are compared as cleaned, lower-case full paths, so letter case and doubled
    // slashes do not matter. Files outside the present list get no mark.
    QSet<QString> wanted;
    for (const OP_ExpressionPtr& item : *spec->Arguments())
        if (const auto c = std::dynamic_pointer_cast<OP_Constant>(item))
            wanted.insert(QDir::cleanPath(c->Value().toString()).toLower());
    marked_.clear();
    for (int i = 0; i < files_.size(); ++i)
        if (wanted.contains(QDir::cleanPath(pathOf(files_[i])).toLower()))
            marked_.insert(i);
    Changed.raise();
}

OP_ExpressionPtr Edit_InfilesPresenter::DataSelected() { return value_; }

void Edit_InfilesPresenter::FileClicked(const QSet<int>& markedFiles)
{
    // A click replaces what was typed, so a ReadTyped that is still to come finds nothing to do.
    typedPending_ = false;
    marked_ = markedFiles;
    value_ = OP_FileSpec::create();
    auto constants = OP_Expressions::create();
    QStringList names;
    // Names and constants follow the list's order, not the order of the clicks: marks 2 and 0 in
    // a.txt, b.txt, c.txt give "a.txt, c.txt". With no marks the value is a specification without
    // files.
    for (int i = 0; i < files_.size(); ++i)
        if (marked_.contains(i)) {
            names << files_[i];
            constants->Add(OP_Lib::OP_FormConstant(rt::Variant(pathOf(files_[i])), 10));
        }
    value_->Initialise(constants);
    fileNames_ = names.join(QStringLiteral(", "));
    Changed.raise();
    notifyChanged();
}

// The text is only stored here, because a half-typed name would be refused.
void Edit_InfilesPresenter::NamesTyped(const QString& text)
{
    typed_ = text;
    typedPending_ = true;
}

// Checks every typed name before it changes the value, the marks or the folder, so a refusal
// leaves the earlier selection whole. Text equal to the names already shown is not read again.
void Edit_InfilesPresenter::ReadTyped()
{
    if (!typedPending_)
        return;
    typedPending_ = false;
    const QString text = typed_.trimmed();
    if (text == fileNames_.trimmed())
        return;
    // The whole text naming one file first (a name may hold ", "), else each name between ", ".
    auto fileOf = [this](const QString& name) {
        // A name without a leading slash is looked up in the open folder.
        const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : pathOf(name));
        const QFileInfo info(path);
        return info.isFile() && info.isReadable() ? path : QString();
    };
    QStringList paths;
    if (!text.isEmpty()) {
        if (const QString whole = fileOf(text); !whole.isEmpty()) {
            paths << whole;
        } else {
            // The split is at the comma alone and the parts are trimmed, so "a.txt,b.txt" works as
            // well, and empty parts are passed over.
            for (const QString& part : text.split(QLatin1Char(','))) {
                const QString name = part.trimmed();
                if (name.isEmpty())
                    continue;
                const QString path = fileOf(name);
                if (path.isEmpty()) {
                    // Typed again when the box is next left: the refusal stands until the text changes.
                    typedPending_ = true;
                    rt::raise(19279, QStringLiteral("Edit_Infiles"),
                              QStringLiteral("Files selected: ") + name + QStringLiteral(" is not a file that can be read"));
                }
                paths << path;
            }
        }
    }
    QStringList names;
    auto constants = OP_Expressions::create();
    for (const QString& path : paths)
        constants->Add(OP_Lib::OP_FormConstant(rt::Variant(path), 10));
    // An emptied box, or one holding just commas, clears the selection to no value at all.
    if (paths.isEmpty()) {
        value_.reset();
        marked_.clear();
    } else {
        value_ = OP_FileSpec::create();
        value_->Initialise(constants);
        // The list shows the first file's folder with the files in it marked.
        goTo(QFileInfo(paths.first()).path());
        listFiles();
        // listFiles may have carried over old marks when the folder stayed the same; the marks
        // must be the typed files and no others.
        marked_.clear();
        for (const QString& path : paths) {
            const int index = QFileInfo(path).path() == folder_ ? int(files_.indexOf(QFileInfo(path).fileName())) : -1;
            if (index >= 0)
                marked_.insert(index);
            // A file that is not in the list keeps its full path, so the text still names the same
            // files when read against the new folder. Typing "/tmp/b.txt, /data/a.txt" opens /tmp
            // and, if b.txt is listed there, shows "b.txt, /data/a.txt".
            names << (index >= 0 ? files_[index] : path);
        }
    }
    fileNames_ = names.join(QStringLiteral(", "));
    Changed.raise();
    notifyChanged();
}

void Edit_InfilesPresenter::DriveChosen(const QString& drive)
{
    const QString before = drive_;
    if (!goTo(drive))
        drive_ = before;
    // This runs after a refusal too: the drive box already shows the refused choice, and the
    // redraw sets it back to drive_.
    Refresh();
}

void Edit_InfilesPresenter::FolderChosen(const QString& folder)
{
    const QString target = QDir::isAbsolutePath(folder) ? folder : pathOf(folder);
    if (goTo(target))
        Refresh();
}

// Takes the code the view sends for F5 and returns false for other keys.
bool Edit_InfilesPresenter::KeyDown(int keyCode)
{
    if (keyCode != 116)
        return false;
    Refresh();
    return true;
}

const rt::MemberTable* Edit_InfilesPresenter::memberTable() const
{
    // The table is built once, from a copy of the base presenter's table with this class's own
    // members added.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(Edit_ClausePresenter::contractTable());
        using P = Edit_InfilesPresenter;
        // Setting ShowBak does not read the files again; it takes effect when setDataDisplayed
        // next builds the pattern.
        t.property<P>(QStringLiteral("ShowBak"), [](P& p) { return rt::Variant(p.ShowBak); },
                      [](P& p, const rt::Variant& v) { p.ShowBak = v.toBool(); });
        t.method<P>(QStringLiteral("ReadTyped"), [](P& p, rt::Args&) {
            p.ReadTyped();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
