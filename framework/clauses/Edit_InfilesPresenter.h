// The logic of the input-files control: a folder (reached from the file-system root, the home folder
// or a mounted volume, then through its sub-folders) and the files in it that match the parameter's
// patterns (several, split at ";"; backup files too while ShowBak is set). The value is nothing until
// the user clicks in the file list or types names into the names box; then it is a file spec of the
// files' full paths. F5 reads the folder again. Paths join with "/". Headless: the widget draws what it holds after Changed.
#pragma once

#include "framework/clauses/Edit_ClausePresenter.h"
#include "platform/runtime/Event.h"
#include <QSet>
#include <QString>
#include <QStringList>

class Edit_InfilesPresenter : public Edit_ClausePresenter {
public:
    Edit_InfilesPresenter() = default;
    static std::shared_ptr<Edit_InfilesPresenter> create() { return std::make_shared<Edit_InfilesPresenter>(); }

    // Written: a parameter gives the folder ("Directory", "%AppPath%" standing for the program
    // folder), the patterns ("Pattern") and the type text ("FileType"). Read: nothing.
    OP_ExpressionPtr DataDisplayed() override { return nullptr; }
    void setDataDisplayed(const OP_ExpressionPtr& value) override;
    // Written: a parameter goes to DataDisplayed; a file spec marks its files. Read: the value.
    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;

    // Backup files are offered too; True when the control is made.
    bool ShowBak = true;

    // ---- What the control shows ---------------------------------------------------------------
    const QString& Folder() const { return folder_; }
    // The sub-folders of the folder, sorted.
    QStringList SubFolders() const;
    // The drive list: the file-system root, the home folder and the mounted volumes.
    static QStringList Drives();
    const QString& Drive() const { return drive_; }
    // The files of the folder that match the pattern, sorted; and which are marked.
    const QStringList& Files() const { return files_; }
    bool FileMarked(int index) const { return marked_.contains(index); }
    const QString& Pattern() const { return pattern_; }
    const QString& FileNames() const { return fileNames_; }
    const QString& FileType() const { return fileType_; }

    // ---- What the user does ---------------------------------------------------------------------
    // A click in the file list with these files marked (indexes into Files()).
    void FileClicked(const QSet<int>& markedFiles);
    // A drive chosen: the folder list goes there; one that cannot be read leaves the folder as it was.
    void DriveChosen(const QString& drive);
    // A folder chosen (a full path, or a sub-folder's name or ".." relative to the folder).
    void FolderChosen(const QString& folder);
    // Text typed into the names box, read when the box is left (ReadTyped).
    void NamesTyped(const QString& text);
    // Reads the names typed and not read yet: each name (separated by ", ") a full path or a file of
    // the folder; the files become the value and the folder goes to the first one's. A blank box
    // leaves no value. Raises 19279 naming the box and the name when one names no file to read; the
    // value is then as it was.
    void ReadTyped();
    // F5 (key 116) reads the folder again; other keys do nothing. True when the key was F5.
    bool KeyDown(int keyCode);
    void Refresh();

    // Raised after anything the control shows changed.
    rt::Event<> Changed;

    QString className() const override { return QStringLiteral("Edit_Infiles"); }
    const rt::MemberTable* memberTable() const override;

private:
    // Reads the folder's files again, keeping the marks of those still there; raises nothing.
    void listFiles();
    // Moves to a folder when it can be read; false otherwise.
    bool goTo(const QString& folder);
    static bool readableFolder(const QString& folder);
    QString pathOf(const QString& name) const;

    QString folder_;
    QString drive_;
    QString pattern_;
    QString fileType_;
    QString fileNames_;
    QStringList files_;
    QSet<int> marked_;
    QString typed_;
    bool typedPending_ = false;
    OP_FileSpecPtr value_;
};
