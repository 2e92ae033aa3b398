// The series-format dialog a chart opens on a double click: for the series chosen, its chart type
// (clustered columns or line), colour, one-colour gradient, border, marker and data labels (on or
// off, font, number format). OK writes the choice into the chart's series and redraws it; the pivot
// window's settings button then saves the formats.
#pragma once

#include <QDialog>
#include <memory>

class GraphChart;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;

class GraphSeriesDialog : public QDialog {
    Q_OBJECT
public:
    GraphSeriesDialog(std::shared_ptr<GraphChart> chart, QWidget* parent = nullptr);
    // The series shown (from 1).
    void showSeries(int k);
    // Writes the dialog's choice into the series shown.
    void apply();

    QComboBox* cboSeries;
    QComboBox* cboType;
    QPushButton* cmdColour;
    QComboBox* cboGradient;
    QDoubleSpinBox* txtDegree;
    QComboBox* cboBorder;
    QComboBox* cboMarker;
    QCheckBox* chkLabels;
    QFontComboBox* cboFont;
    QDoubleSpinBox* txtSize;
    QCheckBox* chkBold;
    QCheckBox* chkItalic;
    QCheckBox* chkUnderline;
    QLineEdit* txtFormat;

private:
    std::shared_ptr<GraphChart> chart_;
    int shown_ = 0;
    quint32 colour_ = 0;
    bool hasColour_ = false;
};
