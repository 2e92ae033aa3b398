// The pivot handler with its chart host (an embedded chart), a profile database holding the graph
// settings table, the host services' fakes (message box, file dialog, clipboard, desktop open) and a
// work folder for exports.
#pragma once

#include "datalib/engine/QX_LibGlobals2.h"
#include "pivotresults/PivotResultsFixture.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "framework/views/KGUI_ListExchange.h"
#include "platform/dao/DBEngine.h"

namespace pivotresults {

class PivotGraphFixture : public PivotResultsFixture {
protected:
    void SetUp() override
    {
        PivotResultsFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("profile.mdb"));
        const QString error = dicttest::buildDatabase(path, QStringLiteral(CB_TESTS_DIR "/../database/sql/profile-schema.sql"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        profile = dao::DBEngine::instance().OpenDatabase(path);
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), profile);
        ole = GraphChartOle::create();
        handler->Connect(cube, ole);
        chart = ole->Object();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("exports"))));
        KGUI_ListExchange::setExportFolder(dir.filePath(QStringLiteral("exports")));
    }
    void TearDown() override
    {
        KGUI_ListExchange::setExportFolder(QString());
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), nullptr);
        if (profile)
            profile->Close();
        profile.reset();
        PivotResultsFixture::TearDown();
    }

    // The chart's data sheet as lines of cells joined with "|" (an empty cell as nothing).
    QStringList sheet() const
    {
        QStringList lines;
        for (int r = 1; r <= chart->SheetRows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= chart->SheetCols(); ++c)
                cells << chart->Cell(r, c).toString();
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
    // Rows of the graph settings table as "Field: SeriesType Color HasDataLabels yTitle LegendText".
    QStringList settings() const
    {
        QStringList rows;
        auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_GraphSetting ORDER BY Field"), dao::dbOpenSnapshot);
        while (rs && !rs->Eof()) {
            auto v = [&](const char* n) { return rs->Fields(QString::fromLatin1(n))->Value().toString(); };
            rows << v("Field") + QStringLiteral(": ") + QStringList{v("SeriesType"), v("Color"), v("HasDataLabels"), v("yTitle"), v("LegendText")}.join(QLatin1Char(' '));
            rs->MoveNext();
        }
        return rows;
    }
    void run(const QString& sql) { db->Execute(sql); }

    rt::FakeHost host;
    dao::DatabasePtr profile;
    std::shared_ptr<GraphChartOle> ole;
    std::shared_ptr<GraphChart> chart;
};

}  // namespace pivotresults
