// The keyed list under the expression and dictionary collections: keys without regard to case, short
// lists searched in order and long ones hashed, positions kept right through removals and insertions.
#include "datalib/expr/KeyedList.h"
#include <gtest/gtest.h>

namespace {

struct Item {
    QString text;
};
using List = KeyedList<Item>;

std::shared_ptr<Item> item(const QString& text) { return std::make_shared<Item>(Item{text}); }

// Every keyed item is found under its key in another case, at its own position.
void expectConsistent(const List& list, const QStringList& model, const char* step)
{
    ASSERT_EQ(list.size(), model.size()) << step;
    for (int i = 0; i < model.size(); ++i) {
        EXPECT_EQ(list.at(i)->text, model[i]) << step;
        if (!list.keyAt(i).isEmpty()) {
            EXPECT_EQ(list.indexOf(model[i].toUpper()), i) << step << ' ' << model[i].toStdString();
            EXPECT_EQ(list.find(model[i].toLower())->text, model[i]) << step;
        }
    }
}

}  // namespace

TEST(KeyedListTest, ShortAndLongListsAcrossRemovalsAndInsertions)
{
    for (int count : {5, 8, 9, 12, 60}) {
        SCOPED_TRACE(count);
        List list;
        QStringList model;
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("Item%1").arg(i);
            EXPECT_TRUE(list.append(item(text), i % 4 == 3 ? QString() : text));
            model << text;
        }
        expectConsistent(list, model, "filled");
        EXPECT_FALSE(list.append(item("dup"), "ITEM0"));  // a key already held is refused
        EXPECT_EQ(list.size(), count);

        list.removeAt(0);
        model.removeAt(0);
        expectConsistent(list, model, "first removed");
        list.remove(rt::Variant(QStringLiteral("item1")));
        model.removeAt(0);
        expectConsistent(list, model, "removed by key");
        list.removeAt(list.size() - 1);
        model.removeLast();
        expectConsistent(list, model, "last removed");
        EXPECT_TRUE(list.insert(1, item("Middle"), "MIDDLE"));
        model.insert(1, "Middle");
        expectConsistent(list, model, "inserted");
        EXPECT_EQ(list.indexOf("item0"), -1);
        EXPECT_TRUE(list.append(item("Item0"), "Item0"));  // a removed key can come back
        model << "Item0";
        expectConsistent(list, model, "key used again");
        EXPECT_EQ(list.resolve(rt::Variant(1)), 0);
        EXPECT_EQ(list.resolve(rt::Variant(QStringLiteral("MIDDLE"))), 1);
        EXPECT_EQ(list.indexOf(QString()), -1);

        list.clear();
        EXPECT_EQ(list.indexOf("Middle"), -1);
        EXPECT_TRUE(list.append(item("Middle"), "Middle"));
        EXPECT_EQ(list.indexOf("middle"), 0);
    }
}

TEST(KeyedListTest, KeysOutsideAsciiFoldAsTextDoes)
{
    List list;
    for (int i = 0; i < 12; ++i)
        list.append(item(QString::number(i)), QString::fromUtf8("Größe%1").arg(i));
    EXPECT_EQ(list.indexOf(QString::fromUtf8("GRÖSSE3")), -1);  // simple folding: ß is not "ss"
    EXPECT_EQ(list.indexOf(QString::fromUtf8("GRÖßE3")), 3);
    EXPECT_EQ(list.indexOf(QString::fromUtf8("größe11")), 11);

    // A sign that folds to an ASCII letter finds the plain key, and the other way round.
    for (List* l : {&list, new List}) {
        std::unique_ptr<List> owned(l == &list ? nullptr : l);
        l->append(item("K"), QStringLiteral("Kelvin"));
        l->append(item("A"), QString::fromUtf8("\u212Angstrom"));
        EXPECT_EQ(l->find(QString::fromUtf8("\u212Aelvin"))->text, QString("K"));
        EXPECT_EQ(l->find(QStringLiteral("KELVIN"))->text, QString("K"));
        EXPECT_EQ(l->find(QString::fromUtf8("\u212ANGSTROM"))->text, QString("A"));
        EXPECT_EQ(l->find(QStringLiteral("kngstrom"))->text, QString("A"));
    }
}

TEST(KeyedListTest, UnkeyedItemsFirstThenKeys)
{
    List list;
    for (int i = 0; i < 10; ++i)
        list.append(item(QString::number(i)));
    list.removeAt(3);
    EXPECT_EQ(list.indexOf("3"), -1);
    EXPECT_EQ(list.keyAt(2), QString());
    EXPECT_TRUE(list.insert(2, item("Keyed"), "Keyed"));
    EXPECT_TRUE(list.append(item("Last"), "LAST"));
    EXPECT_EQ(list.indexOf("keyed"), 2);
    EXPECT_EQ(list.indexOf("last"), 10);
    EXPECT_EQ(list.keyAt(10), QString("LAST"));
    EXPECT_EQ(list.keyAt(0), QString());
    list.removeAt(0);
    EXPECT_EQ(list.indexOf("KEYED"), 1);
    EXPECT_EQ(list.indexOf("Last"), 9);
    EXPECT_EQ(list.at(9)->text, QString("Last"));
}
