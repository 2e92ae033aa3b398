// The quick search bar's logic: the search field from the ini key "Quick Search Field" (a field the
// data dictionary defines, else "CNLastName"), the search value as a data member bound to the text box
// through the framework's control object, and the letter and Find clicks that open the contacts list
// "MnuEditContacts" filtered on the field's beginning. Whether the bar opens with the home screen is
// the ini key "Quick Search Bar".
#pragma once

#include "contacts/app/IQuickSearchView.h"
#include <QString>
#include <memory>

class KGUI_IControlObject;
class QX_DataMember;
class QX_Field;

namespace Clientbook {

class QuickSearchPresenter {
public:
    explicit QuickSearchPresenter(IQuickSearchView* view) : view_(view) {}
    ~QuickSearchPresenter();

    // On loading: reads the search field and binds the text box (errors ignored).
    void Load();
    // Shows the bar when showAtOnce or when "Quick Search Bar" is "On"; with showAtOnce and the key
    // not "On", offers to open it by itself from now on.
    void Init(bool showAtOnce);
    void BindSearchField();

    // A click on letter index (0 is "A").
    void letter_Click(int index);
    void cmdFind_Click();
    void cmdChooseField_Click();
    // The bar unloads: the control object lets the text box go.
    void Unloading();

    QString SearchField() const { return searchField_; }
    std::shared_ptr<QX_DataMember> SearchValue() const { return searchValue_; }

    static QString LetterCaption(int index) { return QString(QChar(u'A' + index)); }
    // "MnuEditContacts, <field>=<beginning*>" with the value as one double-quoted constant.
    static QString SearchParameter(const QString& field, const QString& beginning);
    static bool IsDictionaryField(const QString& name);
    // True for a field the bar can search by its beginning: a visible text field that takes patterns.
    static bool SearchesByBeginning(const std::shared_ptr<QX_Field>& field);
    // The ini key's field when the dictionary defines it and it can be searched by its beginning, else
    // "CNLastName".
    static QString FieldOrDefault(const QString& name);
    // "Quick Search Bar" is "On": the bar opens with the home screen.
    static bool BarOn();

private:
    void search(const QString& beginning);

    IQuickSearchView* view_;
    QString searchField_ = QStringLiteral("CNLastName");
    std::shared_ptr<QX_DataMember> searchValue_;
    std::shared_ptr<KGUI_IControlObject> control_;
};

}  // namespace Clientbook
