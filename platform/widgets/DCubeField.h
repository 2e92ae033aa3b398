// A field of the pivot control: a source column (or a calculated value) placed in the rows, columns,
// data or pages. Changing what the grid is computed from tells the control, which recomputes before
// the grid is next read; changing only the look tells it to redraw.
#pragma once

#include "platform/widgets/DCubeItem.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

class DCubeFormula;

enum DCubeOrientation : int { dcColumn = 1, dcRow = 2, dcData = 3, dcPage = 4 };
enum DCubeAggregate : int { dcSum = 0, dcAverage = 2, dcCount = 3 };
// Totals of a row or column field: 0 none, 4 shown. Of a calculated data field: 0 empty, 1 the sum
// of its cells, 2 the average of its cells, 4 the formula over its operands' totals.
enum DCubeTotals : int { dcTotalsNone = 0, dcTotalsSumOfCells = 1, dcTotalsAverageOfCells = 2, dcTotalsOn = 4 };
enum DCubeDisplay : int { dcDisplayNormal = 0, dcDisplayShareOfColumn = 1, dcDisplayShareOfRow = 2 };
enum DCubeRanking : int { dcRankNone = 0, dcRankDescending = 1, dcRankAscending = 2 };
// Aggregate of a data field on the total rows and columns of one field: over the source rows covered.
enum DCubeLevelAggregate : int { dcLevelEmpty = 0, dcLevelSum = 1, dcLevelAverage = 2 };

class DCubeField {
public:
    // What the field tells its control about a change.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void fieldChanged(DCubeField& field, bool layout) = 0;
        virtual void fieldPositionSet(DCubeField& field, int position) = 0;
        virtual void fieldOrientationSet(DCubeField& field, int orientation) = 0;
    };

    DCubeField(Host* host, QString name, QString caption, int orientation);

    const QString& Name() const { return name_; }
    const QString& Caption() const { return caption_; }
    void setCaption(const QString& caption);
    int Orientation() const { return orientation_; }
    // Moves the field to the end of another area (the fields left behind close up).
    void setOrientation(int orientation);
    // Order within its area, from 0. Setting it moves the field there and renumbers the others.
    int position() const { return position_; }
    void setposition(int position);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    const QString& NumberFormat() const { return numberFormat_; }
    void setNumberFormat(const QString& format);
    int AggregateFunc() const { return aggregate_; }
    void setAggregateFunc(int code);
    int Totals() const { return totals_; }
    void setTotals(int code);
    bool Calculated() const { return calculated_; }
    const std::shared_ptr<DCubeFormula>& Formula() const { return formula_; }
    // A calculated data field computes its cells with the formula; without a formula it is plain.
    void setCalculated(bool calculated, std::shared_ptr<DCubeFormula> formula = nullptr);
    int DisplayMode() const { return display_; }
    void setDisplayMode(int mode);
    double Width() const { return width_; }  // twips
    void setWidth(double twips);
    int Alignment() const { return alignment_; }  // 0 general, 1 left, 2 right, 3 centre
    void setAlignment(int code);
    // Ranking of a row or column field's items within their parent group by the row total of the
    // data field at RankingDataPos (its position among the data fields).
    int RankingMode() const { return rankingMode_; }
    void setRankingMode(int mode);
    int RankingDataPos() const { return rankingDataPos_; }
    void setRankingDataPos(int position);
    // The aggregate that the data field of that name shows on this field's total rows or columns;
    // -1 when none was set (its own aggregate applies).
    int LevelAggregate(const QString& dataField) const;
    void setLevelAggregate(const QString& dataField, int code);

    // The distinct values of the field's column, sorted by value with Null first, once data was read.
    int ItemCount() const { return int(items_.size()); }
    DCubeItem& Item(int index) { return items_[index]; }
    const DCubeItem& Item(int index) const { return items_[index]; }
    // The item whose value text is given (compared without case); -1 for none.
    int FindItem(const QString& valueText) const;
    // Shows or hides an item (the item filter); a change recomputes the grid.
    void setItemVisible(int index, bool visible);
    void setItemCaption(int index, const QString& caption);

    // For the control.
    void placeAt(int orientation, int position)
    {
        orientation_ = orientation;
        position_ = position;
    }
    QVector<DCubeItem>& items() { return items_; }
    const QVector<DCubeItem>& items() const { return items_; }
    void detach() { host_ = nullptr; }

private:
    void changed(bool layout);

    Host* host_;
    QString name_;
    QString caption_;
    int orientation_;
    int position_ = 0;
    bool visible_ = true;
    QString numberFormat_;
    int aggregate_ = dcSum;
    int totals_ = dcTotalsNone;
    bool calculated_ = false;
    std::shared_ptr<DCubeFormula> formula_;
    int display_ = dcDisplayNormal;
    double width_ = 1200;
    int alignment_ = 0;
    int rankingMode_ = dcRankNone;
    int rankingDataPos_ = 0;
    QHash<QString, int> levelAggregates_;  // by the data field's name in lower case
    QVector<DCubeItem> items_;
};
