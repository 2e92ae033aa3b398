// A small sales file for the pivot tests, in a real database file: regions and products (one product
// is named "Total", one row has no product, "north" and "apples" differ only in case), quantities
// and prices (one Null quantity, one zero price), a lot number and a sale date.
#pragma once

#include "dao/DaoTestSupport.h"
#include "platform/widgets/DCubeFormula.h"
#include "platform/widgets/FakeDCube.h"
#include <QDate>

namespace pivottest {

class PivotFixture : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Sales"),
                           {{"Region", dao::dbText, 20}, {"Product", dao::dbText, 20}, {"Qty", dao::dbDouble},
                            {"Price", dao::dbDouble}, {"Lot", dao::dbLong}, {"Sold", dao::dbDate}});
        struct Row {
            const char* region;
            const char* product;
            rt::Variant qty, price, lot;
            const char* sold;
        };
        const rt::Variant null = rt::Variant::null();
        const Row rows[] = {
            {"North", "Apples", 10.0, 2.0, 9, "2024-01-05"}, {"North", "Pears", 5.0, 4.0, 10, "2024-01-05"},
            {"north", "apples", 2.0, 2.0, 100, "2024-02-01"}, {"South", "Apples", 7.0, 3.0, 9, "2024-02-01"},
            {"South", "Total", 3.0, 1.0, 10, "2024-03-01"},   {"South", nullptr, 4.0, null, 100, nullptr},
            {"East", "Pears", null, 5.0, null, "2024-03-01"},  {"West", "Apples", 3.0, 0.0, 2, "2024-01-05"},
        };
        for (const Row& r : rows)
            db->Execute(QStringLiteral("INSERT INTO Sales (Region, Product, Qty, Price, Lot, Sold) VALUES (?, ?, ?, ?, ?, ?)"),
                        {rt::Variant(r.region), r.product ? rt::Variant(r.product) : null, r.qty, r.price, r.lot,
                         r.sold ? rt::Variant::date(double(QDate(1899, 12, 30).daysTo(QDate::fromString(QString::fromLatin1(r.sold), Qt::ISODate))))
                                : null});
        cube = FakeDCube::create();
        cube->setDatabase(db);
        cube->setDCBuild(true);
        cube->setDCRecordSource(QStringLiteral("Sales"));
    }
    void TearDown() override
    {
        cube.reset();
        DaoFixture::TearDown();
    }

    DCubeField& row(const char* name) { return cube->Fields().Add(QString::fromLatin1(name), QString(), dcRow); }
    DCubeField& col(const char* name) { return cube->Fields().Add(QString::fromLatin1(name), QString(), dcColumn); }
    DCubeField& data(const char* name, int aggregate = dcSum)
    {
        DCubeField& f = cube->Fields().Add(QString::fromLatin1(name), QString::fromLatin1(name), dcData);
        f.setAggregateFunc(aggregate);
        return f;
    }
    QStringList shown()
    {
        cube->RefreshData();
        return cube->shownTexts();
    }

    std::shared_ptr<FakeDCube> cube;
};

// a / b, with no guard of its own: the cube keeps what is not finite out of its cells.
class RatioFormula : public DCubeFormula {
public:
    RatioFormula(QString a, QString b) : a_(std::move(a)), b_(std::move(b)) {}
    QStringList Operands() const override { return {a_, b_}; }
    std::optional<double> Evaluate(const std::vector<double>& v) const override { return v[0] / v[1]; }

private:
    QString a_, b_;
};

}  // namespace pivottest
