// The combo control object: columns from the field, showing the member, filling and positioning the
// list, rows by bookmark, type-ahead, auto-completion and committing.
#include "datalib/expr/OP_Description.h"
#include "framework/CtlObjFixture.h"
#include "framework/views/KGUI_CtlObjSherCombo.h"

namespace {

// Drives one KGUI_CtlObjSherCombo through a fake combo and checks what the user would see and what
// reaches the data member. A test makes a member, binds it, and plays the user through cmb();
// lists come from the selections fake as record sets, whose rows the helpers here build with one
// column each. Results are read from the combo, from the member's value and from what the fake
// application, converter and selections recorded. Binding has to come first, because cmb() reaches
// into the control that bind creates.
QVector<QVector<rt::Variant>> valueRows(const QStringList& values)
{
    QVector<QVector<rt::Variant>> rows;
    for (const QString& v : values)
        rows << QVector<rt::Variant>{rt::Variant(v)};
    return rows;
}

// Pads each number to two digits, so 3 gives "V01", "V02", "V03" and 30 ends in "V30".
QStringList numbered(int count)
{
    QStringList values;
    for (int i = 1; i <= count; ++i)
        values << QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0'));
    return values;
}

// The control object lives for the whole test while each bind replaces the control, so tests that
// loop over cases also check connecting the same object again.
class CtlObjCombo : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        code = addField(QStringLiteral("Code"), 10, 3);
        name = addField(QStringLiteral("Surname"), 10, 10);
        region = addField(QStringLiteral("Region"), 10, 2, QStringLiteral("tblRegion"));
        // Companion of Region: its width of 12, not the code's 2, is the text length expected for
        // the coded field.
        addField(QStringLiteral("Region_Name"), 10, 12);
        number = addField(QStringLiteral("Number"), 4, 6);
        convert->codes[QStringLiteral("Region")] = {{QStringLiteral("N"), QStringLiteral("North")},
                                                    {QStringLiteral("S"), QStringLiteral("South")}};
    }

    // Connects a new control named after the member and refreshes at once, so the combo already
    // shows the member when the test goes on. The earlier control is dropped from ctl.
    std::shared_ptr<CtlFakeCombo> bind(const QX_DataMemberPtr& member)
    {
        ctl = std::make_shared<CtlFakeCombo>(member->Name());
        obj->Connect(member, ctl);
        obj->Refresh();
        return ctl;
    }
    // Dereferences ctl, which is null until the first bind.
    FakeSSDBCombo& cmb() { return *ctl->combo; }

    std::shared_ptr<KGUI_CtlObjSherCombo> obj = KGUI_CtlObjSherCombo::create();
    std::shared_ptr<CtlFakeCombo> ctl;
    QX_FieldPtr code, name, region, number;
};

// A plain field gives one column, a coded field two: code and name. Region may hold 12 characters
// of text although its codes have 2, since names such as "North" are typed there.
TEST_F(CtlObjCombo, ColumnsAndLengthFollowTheField)
{
    struct Case {
        QX_FieldPtr field;
        QList<double> widths;
        int maxLength;
    } cases[] = {
        {code, {750}, 3},
        {name, {1250}, 10},
        {region, {625, 1500}, 12},
    };
    for (const Case& c : cases) {
        auto member = CtlMakeMember(c.field, rt::Variant::null());
        bind(member);
        QList<double> widths;
        for (const auto& col : cmb().Columns())
            widths << col->Width();
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(obj->MaxTextLength(), c.maxLength);
        EXPECT_EQ(cmb().DataMode(), ssDataModeUnbound);
        EXPECT_EQ(cmb().DataFieldToDisplay(), "Column 0");
    }
}

TEST_F(CtlObjCombo, RefreshShowsTheMemberAndItsState)
{
    auto member = CtlMakeMember(region, "S");
    member->setIsMandatory(true);
    bind(member);
    // The text is the decoded name while the value stays the code.
    EXPECT_EQ(cmb().Text(), "South");
    EXPECT_EQ(cmb().Value().toString(), "S");
    EXPECT_TRUE(cmb().Enabled());
    EXPECT_EQ(cmb().BackColor(), KGUI_BoundControl::vbWindowBackground);
    EXPECT_TRUE(ctl->labelBold);

    // With this tag the same member shows its code: "South" becomes "S" after the next refresh.
    cmb().setTag(QStringLiteral("Code"));
    member->setIsError(true);
    obj->Refresh();
    EXPECT_EQ(cmb().Text(), "S");
    EXPECT_EQ(cmb().BackColor(), KGUI_CtlObjSherCombo::kErrorColour);

    member->setIsUpdateable(false);
    member->setValue(rt::Variant::null());
    obj->Refresh();
    EXPECT_FALSE(cmb().Enabled());
    EXPECT_EQ(cmb().BackColor(), ctl->containerBackColor);
    EXPECT_FALSE(ctl->tabStop);
    EXPECT_EQ(cmb().Value().toString(), "") << "Null shows as an empty value";
}

// The current row is brought into view with up to four rows above it: of 30 rows, "V20" opens at
// "V16", while "V05" needs no scrolling because four rows above it is "V01". Bookmarks count from
// 1, so "V20" is 20. A value that is not in the list opens at the top without a bookmark.
TEST_F(CtlObjCombo, TheListOpensOnTheCurrentValue)
{
    struct Case {
        int rows;
        QString current;
        int visibleRows;
        double listWidth;
        QString firstShown;
        std::optional<long> bookmark;
    } cases[] = {
        {5, "V03", 5, 775, "V01", 3},
        {30, "V20", 8, 1025, "V16", 20},
        {30, "V05", 8, 1025, "V01", 5},
        {30, "nothing", 8, 1025, "V01", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        auto member = CtlMakeMember(code, c.current);
        bind(member);
        selections->list = CtlFakeRecordset::create({"Code"}, valueRows(numbered(c.rows)));
        cmb().openList();
        EXPECT_EQ(cmb().VisibleRows(), c.visibleRows);
        EXPECT_EQ(cmb().ListWidth(), c.listWidth);
        const QStringList shown = cmb().shownTexts();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), c.firstShown);
        EXPECT_EQ(shown.size(), c.visibleRows);
        const rt::Variant bm = cmb().Bookmark();
        if (c.bookmark)
            EXPECT_EQ(bm.toLong(), *c.bookmark);
        else
            EXPECT_TRUE(bm.isEmpty());
        EXPECT_EQ(selections->texts.last(), cmb().Text()) << "the list is asked for the combo's text";
    }
}

// Two different cases: a record set without rows, where Bof and Eof are both true, and a null
// list. Neither may be reported as an error.
TEST_F(CtlObjCombo, AnEmptyListOrNoListShowsNothing)
{
    auto member = CtlMakeMember(code, "A");
    bind(member);
    selections->list = CtlFakeRecordset::create({"Code"}, {});
    cmb().openList();
    EXPECT_TRUE(cmb().shownTexts().isEmpty());
    selections->list.reset();
    cmb().openList();
    EXPECT_TRUE(cmb().shownTexts().isEmpty());
    EXPECT_TRUE(app->reported.isEmpty());
}

TEST_F(CtlObjCombo, TheListDescriptionIsACopy)
{
    auto member = CtlMakeMember(code, "A");
    auto select = OP_Description::create();
    member->setSelectDesc(select);
    bind(member);
    selections->list = CtlFakeRecordset::create({"Code"}, valueRows({"A"}));
    cmb().openList();
    // Checked first because a null description would also differ from the member's own and let the
    // comparison below pass.
    ASSERT_TRUE(selections->descriptions.last());
    EXPECT_NE(selections->descriptions.last(), select);
}

// Matching ignores case and starts after the current row. "z" finds Zeta at 4, then "Z" goes on to
// zulu at 5; "b" wraps round to baker at 2, "q" matches nothing and stays there, and "a" goes back
// to Adams at 1.
TEST_F(CtlObjCombo, TypingInTheOpenListJumpsToTheFirstMatchingRow)
{
    auto member = CtlMakeMember(name, rt::Variant::null());
    bind(member);
    selections->list = CtlFakeRecordset::create({"Surname"}, valueRows({"Adams", "baker", "Young", "Zeta", "zulu"}));
    cmb().openList();
    struct Step {
        QString typed;
        int bookmark;
    } steps[] = {{"z", 4}, {"Z", 5}, {"b", 2}, {"q", 2}, {"a", 1}};
    for (const Step& s : steps) {
        cmb().type(s.typed);
        EXPECT_EQ(cmb().Bookmark().toLong(), s.bookmark) << s.typed.toStdString();
        EXPECT_EQ(cmb().Text(), "") << "the character is taken over, not typed";
    }
    // A blank or a control character is typed as usual.
    cmb().type(" ");
    // Still on Adams, where the last step left it.
    EXPECT_EQ(cmb().Bookmark().toLong(), 1);
    EXPECT_EQ(cmb().Text(), " ");
}

TEST_F(CtlObjCombo, TypingCompletesFromTheValueList)
{
    auto member = CtlMakeMember(name, rt::Variant::null());
    bind(member);
    const QStringList names{"Smith", "Smythe", "Taylor"};
    selections->listFor = [&](const QString& text) {
        QStringList found;
        // The text arrives as a pattern such as "Sm*"; chopping the last character leaves the
        // prefix to compare.
        for (const QString& n : names)
            if (n.startsWith(text.chopped(1), Qt::CaseInsensitive))
                found << n;
        return CtlFakeRecordset::create({"Surname"}, valueRows(found));
    };
    // Typed one character at a time. "s" completes to "Smith" with the rest selected, "m" replaces
    // that selection, and the lookup for "Sm*" completes to "Smith" again, now with "ith" selected
    // from position 2.
    cmb().type("sm");
    EXPECT_EQ(cmb().Text(), "Smith");
    EXPECT_EQ(cmb().SelStart(), 2);
    EXPECT_EQ(cmb().SelLength(), 3);
    EXPECT_EQ(selections->texts.last(), "Sm*") << "the completed first letter stays";

    // Never for a pattern.
    const int asked = int(selections->texts.size());
    // Empties the box so that "t" starts a new completion; the asterisk then replaces the selected
    // rest of "Taylor" and, being a pattern, asks for no list.
    cmb().setText(QString());
    cmb().type("t*");
    EXPECT_EQ(cmb().Text(), "T*");
    EXPECT_EQ(selections->texts.size(), asked + 1) << "only the \"t\" was looked up";
}

TEST_F(CtlObjCombo, TypedTextIsCutToTheMaximumLength)
{
    // Completion is off, so the result shows the cut alone: the field is 3 wide and the "D" is
    // dropped.
    selections->mode = false;
    auto member = CtlMakeMember(code, rt::Variant::null());
    bind(member);
    cmb().type("ABCD");
    EXPECT_EQ(cmb().Text(), "ABC");
}

TEST_F(CtlObjCombo, LeavingWritesTheTextAsAValue)
{
    auto member = CtlMakeMember(name, "Alpha");
    int writes = 0;
    // Connected before bind, so a write made while binding or refreshing would be counted too.
    auto watch = member->onRefreshData.connect([&] { ++writes; });
    bind(member);
    cmb().loseFocus();
    EXPECT_EQ(writes, 0) << "unchanged text (in any case) writes nothing";
    cmb().setText(QStringLiteral("ALPHA"));
    cmb().loseFocus();
    EXPECT_EQ(writes, 0);

    cmb().setText(QStringLiteral("Beta"));
    cmb().loseFocus();
    EXPECT_EQ(member->Value().toString(), "Beta");
    EXPECT_EQ(writes, 1);

    // Too long for the field: a beep and the stored value again.
    cmb().setText(QStringLiteral("Gamma Delta"));
    // "Gamma Delta" has 11 characters and the field takes 10. It gets into the box because
    // setText, unlike typing, is not cut here.
    cmb().loseFocus();
    EXPECT_EQ(ctl->beeps, 1);
    EXPECT_EQ(member->Value().toString(), "Beta");
    EXPECT_EQ(cmb().Text(), "Beta");

    // Enter commits, Escape puts the stored value back.
    cmb().setText(QStringLiteral("Eta"));
    cmb().pressKey(13);
    EXPECT_EQ(member->Value().toString(), "Eta");
    cmb().setText(QStringLiteral("Theta"));
    cmb().pressKey(27);
    EXPECT_EQ(cmb().Text(), "Eta");
    EXPECT_EQ(member->Value().toString(), "Eta");
}

// "twelve" does not read as a number, so the converter raises 18600. The first time the text is
// left, the error is reported and the focus is put back; the second time, the stored 12 returns,
// so a user who cannot correct the text is still able to leave.
TEST_F(CtlObjCombo, UnreadableTextIsReportedAndTheValueKept)
{
    auto member = CtlMakeMember(number, 12);
    bind(member);
    cmb().setText(QStringLiteral("twelve"));
    cmb().loseFocus();
    EXPECT_EQ(app->reported, QList<int>{18600});
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 12));
    EXPECT_EQ(ctl->focusCount, 1);
    // Leaving again at once restores the stored value without a second report.
    cmb().loseFocus();
    EXPECT_EQ(app->reported.size(), 1);
    EXPECT_EQ(cmb().Text(), "12");
}

TEST_F(CtlObjCombo, PickingACodedRowStoresTheCode)
{
    auto member = CtlMakeMember(region, "N");
    bind(member);
    selections->list = CtlFakeRecordset::create({"Region", "Region_Name"}, {{"N", "North"}, {"S", "South"}});
    cmb().openList();
    EXPECT_EQ(cmb().Bookmark().toLong(), 1);
    // pick counts rows from 0 while bookmarks count from 1, so this takes the second row, South.
    cmb().pick(1);
    EXPECT_EQ(member->Value().toString(), "S");
    EXPECT_EQ(cmb().Text(), "South");
}

TEST_F(CtlObjCombo, AMemberInErrorStaysRed)
{
    auto member = CtlMakeMember(name, "Alpha");
    // Stands in for a validation rule that runs while the value is being written. It captures a
    // raw pointer because a shared one, held by the member's own signal, would keep the member
    // alive through itself.
    auto rule = member->onRefreshData.connect([m = member.get()] { m->setIsError(m->Value().toString() == "Bad"); });
    bind(member);
    cmb().setText(QStringLiteral("Bad"));
    cmb().loseFocus();
    EXPECT_EQ(cmb().Text(), "Bad") << "nothing more happens for a member in error";
    obj->Refresh();
    EXPECT_EQ(cmb().BackColor(), KGUI_CtlObjSherCombo::kErrorColour);
}

}  // namespace
