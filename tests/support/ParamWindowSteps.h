// Steps on the controls of a parameter window: the file box (Edit_Infiles) answered as a user does, the
// folder opened and then the file clicked in its list; the row of a filter (Edit_FixedClause) found by
// its label.
#pragma once

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_InfilesPresenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>

namespace testsupport {

// True when the box names the file afterwards; settle lets the window take each step.
inline bool ChooseInfile(Edit_Infiles* files, const QString& folder, const QString& name, const std::function<void()>& settle)
{
    if (!files)
        return false;
    files->presenter()->FolderChosen(folder);
    settle();
    const QList<QListWidgetItem*> found = files->File1->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    QTest::mouseClick(files->File1->viewport(), Qt::LeftButton, {}, files->File1->visualItemRect(found.front()).center());
    settle();
    return files->FileNames->text() == name;
}

// The first row of the filter whose label contains the text, 0 when none has.
inline int RowLabelled(Edit_FixedClause* filter, const QString& text)
{
    for (int r = 1; filter && r <= filter->LoadedRows(); ++r)
        if (filter->Lbl(r)->text().contains(text))
            return r;
    return 0;
}

}  // namespace testsupport
