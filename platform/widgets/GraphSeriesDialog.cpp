/*
 * Lets a user edit the format of one chart series at a time through a form of widgets. The
 * constructor builds the form, then showSeries copies a series into the widgets and apply copies
 * the widgets back into the chart. The two share shown_, the series number counted from 1, with 0
 * meaning that none is loaded. A colour picked in the form waits in colour_ and hasColour_ until
 * apply runs.
 */
#include "platform/widgets/GraphSeriesDialog.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/SSColour.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon size is set to the pixmap's own 32 by 14, so the button shows the swatch at that size
// rather than at the style's default.
void graphDialogSwatch(QPushButton* button, const QColor& colour)
{
    QPixmap swatch(32, 14);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
}

}  // namespace

// The parameter is moved into chart_ before the body runs, so the body must read chart_ and not
// chart.
GraphSeriesDialog::GraphSeriesDialog(std::shared_ptr<GraphChart> chart, QWidget* parent) : QDialog(parent), chart_(std::move(chart))
{
    setObjectName(QStringLiteral("GraphSeriesDialog"));
    setWindowTitle(QStringLiteral("Format Data Series"));
    auto* form = new QFormLayout;
    cboSeries = new QComboBox(this);
    // Items are added in series order, which makes a combo index plus 1 the series number; a
    // second series without a name is listed as "Series 2".
    for (int k = 1; k <= chart_->SeriesCount(); ++k)
        cboSeries->addItem(chart_->SeriesName(k).isEmpty() ? QStringLiteral("Series %1").arg(k) : chart_->SeriesName(k));
    form->addRow(QStringLiteral("Series:"), cboSeries);
    cboType = new QComboBox(this);
    // Each item carries the value stored in the series as its data, so showSeries finds an entry
    // by data and apply reads it back without depending on the texts or their order.
    cboType->addItem(QStringLiteral("Clustered columns"), GraphChart::xlColumnClustered);
    cboType->addItem(QStringLiteral("Line"), GraphChart::xlLine);
    form->addRow(QStringLiteral("Type:"), cboType);
    cmdColour = new QPushButton(QStringLiteral("Colour..."), this);
    form->addRow(QStringLiteral("Area:"), cmdColour);
    auto* gradient = new QHBoxLayout;
    cboGradient = new QComboBox(this);
    cboGradient->addItem(QStringLiteral("None"), 0);
    cboGradient->addItem(QStringLiteral("Horizontal"), 1);
    cboGradient->addItem(QStringLiteral("Vertical"), 2);
    cboGradient->addItem(QStringLiteral("Diagonal"), 3);
    txtDegree = new QDoubleSpinBox(this);
    txtDegree->setRange(0, 1);
    txtDegree->setSingleStep(0.1);
    gradient->addWidget(cboGradient);
    gradient->addWidget(txtDegree);
    form->addRow(QStringLiteral("Gradient:"), gradient);
    cboBorder = new QComboBox(this);
    cboBorder->addItem(QStringLiteral("Continuous"), 1);
    cboBorder->addItem(QStringLiteral("Dashed"), -4115);
    cboBorder->addItem(QStringLiteral("Dotted"), -4118);
    cboBorder->addItem(QStringLiteral("None"), GraphChart::xlNone);
    form->addRow(QStringLiteral("Border:"), cboBorder);
    cboMarker = new QComboBox(this);
    cboMarker->addItem(QStringLiteral("Automatic"), 0);
    cboMarker->addItem(QStringLiteral("None"), GraphChart::xlNone);
    form->addRow(QStringLiteral("Marker:"), cboMarker);
    chkLabels = new QCheckBox(QStringLiteral("Show values"), this);
    form->addRow(QStringLiteral("Data labels:"), chkLabels);
    auto* font = new QHBoxLayout;
    cboFont = new QFontComboBox(this);
    txtSize = new QDoubleSpinBox(this);
    txtSize->setRange(4, 72);
    chkBold = new QCheckBox(QStringLiteral("Bold"), this);
    chkItalic = new QCheckBox(QStringLiteral("Italic"), this);
    chkUnderline = new QCheckBox(QStringLiteral("Underline"), this);
    font->addWidget(cboFont);
    font->addWidget(txtSize);
    font->addWidget(chkBold);
    font->addWidget(chkItalic);
    font->addWidget(chkUnderline);
    form->addRow(QStringLiteral("Label font:"), font);
    txtFormat = new QLineEdit(this);
    form->addRow(QStringLiteral("Number format:"), txtFormat);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected after the combo is filled: its first item already changes the current index, and
    // showSeries would then have reached widgets not yet created.
    connect(cboSeries, &QComboBox::currentIndexChanged, this, [this](int index) { showSeries(index + 1); });
    connect(cmdColour, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(SSColour::toQColor(colour_, palette()), this);
        // A cancelled colour dialog returns an invalid colour, and the earlier choice stays.
        if (!chosen.isValid())
            return;
        colour_ = SSColour::fromQColor(chosen);
        hasColour_ = true;
        graphDialogSwatch(cmdColour, chosen);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    // The button box emits accepted for OK but not for Apply, so this button is connected
    // directly; the dialog stays open.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { apply(); });
    // Cancel closes without writing, but what an earlier Apply wrote stays in the chart.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Loads the first series by hand, as its index change came before the connection; with no
    // series shown_ stays 0 and apply does nothing.
    if (chart_->SeriesCount() > 0)
        showSeries(1);
}

void GraphSeriesDialog::showSeries(int k)
{
    // Also turns away the 0 that comes from a combo index of -1.
    if (k < 1 || k > chart_->SeriesCount())
        return;
    shown_ = k;
    const GraphSeries& s = chart_->Series(k);
    // findData gives -1 for a value not in the list; the 0 then selects the first entry, here
    // clustered columns.
    cboType->setCurrentIndex(std::max(0, cboType->findData(s.ChartType)));
    // A series may have no colour of its own. The fallback value just gives the colour dialog a
    // start, and while hasColour_ is false apply leaves InteriorColor untouched.
    hasColour_ = bool(s.InteriorColor);
    colour_ = s.InteriorColor.value_or(0xFFFFFF);
    graphDialogSwatch(cmdColour, hasColour_ ? SSColour::toQColor(colour_, palette()) : QColor(Qt::transparent));
    cboGradient->setCurrentIndex(std::max(0, cboGradient->findData(s.GradientStyle)));
    txtDegree->setValue(s.GradientDegree);
    cboBorder->setCurrentIndex(std::max(0, cboBorder->findData(s.BorderLineStyle)));
    cboMarker->setCurrentIndex(s.MarkerStyle == GraphChart::xlNone ? 1 : 0);
    chkLabels->setChecked(s.HasDataLabels);
    cboFont->setCurrentFont(QFont(s.DataLabelsFont.Name));
    txtSize->setValue(s.DataLabelsFont.Size);
    chkBold->setChecked(s.DataLabelsFont.Bold);
    chkItalic->setChecked(s.DataLabelsFont.Italic);
    chkUnderline->setChecked(s.DataLabelsFont.Underline);
    txtFormat->setText(s.DataLabelsFormat);
}

void GraphSeriesDialog::apply()
{
    // Checked again because the chart is shared and its series count may have changed since
    // showSeries.
    if (shown_ < 1 || shown_ > chart_->SeriesCount())
        return;
    GraphSeries& s = chart_->Series(shown_);
    s.ChartType = cboType->currentData().toInt();
    if (hasColour_)
        s.InteriorColor = colour_;
    s.GradientStyle = cboGradient->currentData().toInt();
    // The variant and degree follow the style: with None chosen and 0.4 in the box, all three are
    // stored as 0.
    s.GradientVariant = s.GradientStyle ? 1 : 0;
    s.GradientDegree = s.GradientStyle ? txtDegree->value() : 0;
    s.BorderLineStyle = cboBorder->currentData().toInt();
    s.MarkerStyle = cboMarker->currentData().toInt();
    // Relies on ChartType having been written above: a line series is stored without labels even
    // when the box is ticked, while the label font and format are still kept.
    s.HasDataLabels = chkLabels->isChecked() && s.ChartType != GraphChart::xlLine;
    s.DataLabelsFont.Name = cboFont->currentFont().family();
    s.DataLabelsFont.Size = txtSize->value();
    s.DataLabelsFont.Bold = chkBold->isChecked();
    s.DataLabelsFont.Italic = chkItalic->isChecked();
    s.DataLabelsFont.Underline = chkUnderline->isChecked();
    s.DataLabelsFormat = txtFormat->text();
    // Comes last, so that the chart updates with all the fields in place.
    chart_->Update();
}
