// The row-editing state machine of an editable list against the fake grid: cell checks, row writes
// through the record editor, the grid's commit points, insert, delete and cancel.
#include "rowedit/RowEditFixture.h"

// A changed cell is written through the editor when the row is left; the in-memory row follows.
TEST_F(RowEditFixture, LeavingAChangedRowWritesItThroughTheEditor)
{
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(0, 2, "Annie"));
    ASSERT_TRUE(grid->moveTo(1, 2));
    EXPECT_EQ(editor->written, QStringList{"1:1|Annie|Leeds"});
    EXPECT_EQ(memRow(1), "1|Annie|Leeds");
    EXPECT_EQ(grid->text(0, 2), "Annie");
    EXPECT_FALSE(list->Modified());
    EXPECT_EQ(list->EditorRow(), 2);
    // Moving through rows without changes writes nothing.
    ASSERT_TRUE(grid->moveTo(2, 2));
    EXPECT_EQ(editor->written.size(), 1);
}

// Drawing a row never moves the editor: a repaint and a scroll between the cell change and the row
// write still write the edited row with its own values.
TEST_F(RowEditFixture, RepaintBetweenChangeAndWriteCannotWriteAnotherRow)
{
    showEditable(people(30));
    grid->setViewSize(9000, 2000);
    ASSERT_TRUE(grid->typeIntoCell(1, 3, "York"));
    ASSERT_TRUE(grid->leaveCell());
    const int editsBefore = editor->edits;
    grid->Refresh();
    grid->paint();
    grid->Scroll(0, 20);
    grid->paint();
    grid->Scroll(0, -20);
    grid->paint();
    EXPECT_EQ(editor->edits, editsBefore) << "drawing positioned the editor";
    EXPECT_EQ(memRow(1), "1|Anna|Leeds") << "drawing stored unwritten values";
    ASSERT_TRUE(grid->Update());
    EXPECT_EQ(editor->written, QStringList{"1:2|Bob|York"});
    EXPECT_EQ(memRow(2), "2|Bob|York");
    EXPECT_EQ(memRow(1), "1|Anna|Leeds");
    EXPECT_EQ(memRow(3), "3|Cy|Leeds");
}

// The cell checks: a refused value comes back and keeps the focus; a long text is cut to its field.
TEST_F(RowEditFixture, CellChecksRefuseAndCutValues)
{
    showEditable(people());
    editor->refuseValue = QStringLiteral("bad");
    ASSERT_TRUE(grid->typeIntoCell(0, 2, "bad"));
    EXPECT_FALSE(grid->leaveCell());
    EXPECT_TRUE(list->KeepFocus());
    EXPECT_EQ(editor->members->item(2)->Value().toString(), "Anna");
    EXPECT_FALSE(editor->members->item(2)->isError());
    EXPECT_EQ(grid->text(0, 2), "Anna");
    EXPECT_FALSE(list->Modified());
    grid->focus();
    grid->loseFocus();
    EXPECT_TRUE(grid->HasFocus()) << "a refused cell takes the focus back";

    field("Customer")->setWidth(5);
    ASSERT_TRUE(grid->typeIntoCell(1, 2, "Roberta"));
    ASSERT_TRUE(grid->leaveCell());
    EXPECT_EQ(editor->members->item(2)->Value().toString(), "Rober");
    EXPECT_EQ(grid->text(1, 2), "Rober");
    EXPECT_TRUE(list->Modified());
    field("Customer")->setWidth(30);
}

// A write that fails (mandatory member blank, editor refusal) reports, writes nothing and keeps the
// row current with the user's values; the list commands, Ctrl+S, the focus and the window close all
// stop at it.
TEST_F(RowEditFixture, RefusedWriteKeepsTheRowCurrent)
{
    list->Execute(QStringLiteral("cmdEditMandatoryFields"), QStringLiteral("(City)"));
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(0, 3, " "));
    EXPECT_FALSE(grid->moveTo(1, 2));
    ASSERT_FALSE(app->errors.isEmpty());
    EXPECT_EQ(app->errors.last(), 18700);
    EXPECT_EQ(app->lastError, "Please enter value in mandatory field City");
    EXPECT_TRUE(editor->written.isEmpty());
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_TRUE(list->Modified());
    EXPECT_TRUE(grid->DataChanged());

    EXPECT_FALSE(list->Execute(QStringLiteral("cmdSave"), QString()));
    EXPECT_FALSE(list->Execute(QStringLiteral("cmdRequery"), QString()));
    grid->pressKey(83, ssCtrlMask);
    EXPECT_FALSE(grid->closeWindow());
    EXPECT_TRUE(editor->written.isEmpty());

    // Corrected, the save key writes it.
    ASSERT_TRUE(grid->typeIntoCell(0, 3, "Hull"));
    grid->pressKey(83, ssCtrlMask);
    EXPECT_EQ(editor->written, QStringList{"1:1|Anna|Hull"});
    EXPECT_FALSE(grid->DataChanged());

    // The editor's own refusal.
    editor->refuseWrite = QStringLiteral("Zed");
    ASSERT_TRUE(grid->typeIntoCell(1, 2, "Zed"));
    grid->focus();
    grid->loseFocus();
    EXPECT_EQ(app->errors.last(), 17877);
    EXPECT_TRUE(grid->HasFocus());
    EXPECT_EQ(memRow(2), "2|Bob|Leeds");
    EXPECT_EQ(grid->currentRow(), 1);
}

// The commit points of the grid: focus out, a list command and the window's close write the row.
TEST_F(RowEditFixture, CommitPointsWriteThePendingRow)
{
    showEditable(people());
    struct Case {
        const char* name;
        std::function<void()> commit;
    } cases[] = {
        {"focus out", [&] { grid->focus(); grid->loseFocus(); }},
        {"list command", [&] { EXPECT_TRUE(list->Execute(QStringLiteral("cmdSave"), QString())); }},
        {"close", [&] { EXPECT_TRUE(grid->closeWindow()); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString city = QStringLiteral("C%1").arg(++n);
        ASSERT_TRUE(grid->typeIntoCell(2, 3, city)) << c.name;
        c.commit();
        EXPECT_EQ(memRow(3), "3|Cy|" + city) << c.name;
        EXPECT_EQ(editor->written.size(), n) << c.name;
        EXPECT_FALSE(grid->DataChanged()) << c.name;
    }
}

// Escape on a modified row puts the row back from memory and leaves the database untouched.
TEST_F(RowEditFixture, EscapeRestoresTheRow)
{
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(1, 2, "Robert"));
    ASSERT_TRUE(grid->leaveCell());
    grid->pressKey(27);
    EXPECT_FALSE(list->Modified());
    EXPECT_FALSE(grid->DataChanged());
    EXPECT_EQ(editor->members->item(2)->Value().toString(), "Bob");
    EXPECT_EQ(grid->text(1, 2), "Bob");
    ASSERT_TRUE(grid->moveTo(2, 2));
    EXPECT_TRUE(editor->written.isEmpty());
}

// Insert: an empty row below the current one; a second insert is refused; the row typed into is
// written as a new row; an untouched one goes when left, without a question or a database delete.
TEST_F(RowEditFixture, InsertedRows)
{
    showEditable(people());
    ASSERT_TRUE(grid->moveTo(0, 2));
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdAdd"), QString()));
    EXPECT_EQ(list->InsertedRow(), 2);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Bookmark().toLong(), 2);
    EXPECT_TRUE(list->NewRow());
    EXPECT_EQ(editor->mode, 2);
    EXPECT_FALSE(list->Execute(QStringLiteral("cmdAdd"), QString())) << "a second add does nothing";
    try {
        list->InsertLines();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18000);
        EXPECT_EQ(e.description(), "Request cancelled");
    }

    // Left untouched: it goes.
    ASSERT_TRUE(grid->moveTo(2, 2));
    EXPECT_EQ(list->InsertedRow(), 0);
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(memRows(), (QStringList{"1|Anna|Leeds", "2|Bob|Leeds", "3|Cy|Leeds"}));
    EXPECT_EQ(grid->Bookmark().toLong(), 2) << "the row moved to stays current";
    EXPECT_EQ(grid->text(1, 2), "Bob");
    EXPECT_TRUE(editor->deleted.isEmpty());
    EXPECT_TRUE(box->prompts.isEmpty());

    // Typed into: written as a new row in its place.
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdAdd"), QString()));
    EXPECT_EQ(list->InsertedRow(), 3);
    ASSERT_TRUE(grid->typeIntoCell(2, 2, "Dee"));
    ASSERT_TRUE(grid->moveTo(0, 2));
    EXPECT_EQ(editor->written, QStringList{"2:|Dee|"});
    EXPECT_EQ(list->InsertedRow(), 0);
    EXPECT_EQ(memRows(), (QStringList{"1|Anna|Leeds", "2|Bob|Leeds", "|Dee|", "3|Cy|Leeds"}));

    // Escape on an inserted row removes it and the row above becomes current.
    ASSERT_TRUE(grid->moveTo(3, 2));
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdAdd"), QString()));
    ASSERT_TRUE(grid->typeIntoCell(4, 2, "Eve"));
    grid->pressKey(27);
    grid->pressKey(27);
    EXPECT_EQ(list->InsertedRow(), 0);
    EXPECT_EQ(list->rows()->RecordCount(), 4);
    EXPECT_EQ(grid->Bookmark().toLong(), 4);
    EXPECT_EQ(editor->written.size(), 1);
}

// A row typed on the add-new row is appended after the database write, with the defaults.
TEST_F(RowEditFixture, AddNewRowIsAppendedAfterTheWrite)
{
    list->Defaults = rt::Collection::create();
    list->Defaults->Add(rt::Variant(QStringLiteral("Leeds")), QStringLiteral("City"));
    showEditable(people());
    ASSERT_TRUE(grid->AllowAddNew());
    ASSERT_TRUE(grid->moveTo(3, 2));
    EXPECT_TRUE(grid->IsAddRow());
    EXPECT_TRUE(list->NewRow());
    EXPECT_EQ(grid->text(3, 3), "Leeds") << "the defaults show";
    EXPECT_FALSE(list->Modified());
    ASSERT_TRUE(grid->typeIntoCell(3, 2, "Fay"));
    ASSERT_TRUE(grid->moveTo(0, 2));
    EXPECT_EQ(editor->written, QStringList{"2:|Fay|Leeds"});
    EXPECT_EQ(list->rows()->RecordCount(), 4);
    EXPECT_EQ(memRow(4), "|Fay|Leeds");
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->text(3, 2), "Fay");
    // Visiting the add-new row without typing adds nothing.
    ASSERT_TRUE(grid->moveTo(4, 2));
    ASSERT_TRUE(grid->moveTo(1, 2));
    EXPECT_EQ(editor->written.size(), 1);
    EXPECT_EQ(list->rows()->RecordCount(), 4);
}

// Deleting selected rows 2, 5 and 9 deletes 9, then 5, then 2, after one question.
TEST_F(RowEditFixture, DeletesHighestFirst)
{
    showEditable(people(10));
    ASSERT_TRUE(grid->moveTo(0, 2));
    for (int b : {5, 2, 9})
        grid->SelBookmarks().Add(rt::Variant(b));
    box->answers.enqueue(rt::vbYes);
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdDelete"), QString()));
    EXPECT_EQ(box->prompts, QStringList{"Would you like to delete the 3 selected rows ?"});
    EXPECT_EQ(editor->deleted, (QStringList{"9", "5", "2"}));
    EXPECT_EQ(list->rows()->RecordCount(), 7);
    EXPECT_EQ(grid->Rows(), 7);
    EXPECT_EQ(memRow(2), "3|Cy|Leeds");
    EXPECT_EQ(memRow(7), "10|Jo|Leeds");

    // No: nothing goes, silently.
    grid->SelBookmarks().Add(rt::Variant(1));
    box->answers.enqueue(rt::vbNo);
    EXPECT_THROW(list->DeleteLines(), rt::RuntimeError);
    EXPECT_EQ(list->rows()->RecordCount(), 7);
    grid->SelBookmarks().RemoveAll();

    // The last row: the new last row becomes current.
    ASSERT_TRUE(grid->moveTo(6, 2));
    grid->SelBookmarks().Add(rt::Variant(7));
    box->answers.enqueue(rt::vbYes);
    EXPECT_TRUE(list->DeleteLines());
    EXPECT_EQ(box->prompts.last(), "Would you like to delete the selected row ?");
    EXPECT_EQ(list->rows()->RecordCount(), 6);
    EXPECT_EQ(grid->Bookmark().toLong(), 6);
    EXPECT_EQ(list->EditorRow(), 6);
    EXPECT_EQ(editor->members->item(2)->Value().toString(), "Hal");
}

// A row whose delete the editor refuses (its lock flag) stays and is not counted.
TEST_F(RowEditFixture, LockedRowIsNotDeleted)
{
    showEditable({{1, "Anna", ""}, {2, "Bob", "L"}, {3, "Cy", ""}}, {"CustId", "Customer", "DataLock"});
    for (int b : {1, 2, 3})
        grid->SelBookmarks().Add(rt::Variant(b));
    box->answers.enqueue(rt::vbYes);
    EXPECT_TRUE(list->DeleteLines());
    EXPECT_EQ(editor->deleted, (QStringList{"3", "1"}));
    EXPECT_EQ(memRows(), QStringList{"2|Bob|L"});
    EXPECT_EQ(grid->Rows(), 1);

    grid->SelBookmarks().Add(rt::Variant(1));
    box->answers.enqueue(rt::vbYes);
    EXPECT_FALSE(list->DeleteLines()) << "nothing was deleted";
    EXPECT_EQ(memRows(), QStringList{"2|Bob|L"});
}

// The grid's own delete key goes through DeleteLines: the grid never deletes rows itself.
TEST_F(RowEditFixture, DeleteKeyGoesThroughTheEditor)
{
    showEditable(people());
    grid->clickRecordSelector(1);
    ASSERT_EQ(grid->SelBookmarks().Count(), 1);
    box->answers.enqueue(rt::vbYes);
    grid->pressKey(46);
    EXPECT_EQ(editor->deleted, QStringList{"2"});
    EXPECT_EQ(memRows(), (QStringList{"1|Anna|Leeds", "3|Cy|Leeds"}));
    EXPECT_EQ(box->prompts.size(), 1);
}

// A read-only list refuses editing: no editor, and typing searches.
TEST_F(RowEditFixture, ReadOnlyListTypeAhead)
{
    show(QStringLiteral("get (Customer, City) by (Customer)"), {"Customer", "City"},
         {{"Adam", "a"}, {"Bert", "b"}, {"Carl", "c"}, {"sam", "d"}, {"Sue", "e"}, {"Tom", "f"}});
    EXPECT_FALSE(grid->AllowUpdate());
    ASSERT_TRUE(grid->moveTo(2, 1));
    grid->type(QStringLiteral("s"));
    EXPECT_EQ(grid->Bookmark().toLong(), 4);
    grid->type(QStringLiteral("S"));
    EXPECT_EQ(grid->Bookmark().toLong(), 5);
    grid->type(QStringLiteral("q"));
    EXPECT_EQ(grid->Bookmark().toLong(), 5) << "no match stays";
}

// A written or deleted row tells the other windows of the entity, while this list refuses to requery.
TEST_F(RowEditFixture, WritesAndDeletesBroadcastTheEntity)
{
    struct Handler : QX_ICommandHandler {
        QStringList calls;
        std::shared_ptr<KGUI_ListEdit> list;
        int Assess(const QString&, const QString&) override { return 0; }
        bool Execute(const QString& cmd, const QString& tag) override
        {
            calls << cmd + "(" + tag + ")" + (list->NoRequery ? " norequery" : "");
            return true;
        }
    };
    auto handler = std::make_shared<Handler>();
    handler->list = list;
    QX_LibGlobals::setQX_CommandHandler(handler);
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(0, 2, "Annie"));
    ASSERT_TRUE(grid->moveTo(1, 2));
    grid->SelBookmarks().Add(rt::Variant(3));
    box->answers.enqueue(rt::vbYes);
    EXPECT_TRUE(list->DeleteLines());
    EXPECT_EQ(handler->calls, (QStringList{"cmdRefreshEntity(CustId) norequery", "cmdRefreshEntity(CustId) norequery"}));
    EXPECT_FALSE(list->NoRequery);
    QX_LibGlobals::setQX_CommandHandler(nullptr);
}
