/*
 * Builds a checkable list with one row per nuclide, showing its name and its energies, above a
 * right-aligned OK/Cancel row. Each item stores the bare nuclide name in its UserRole data, and
 * that name is the key SetTicked matches and Ticked returns, independent of the row's displayed
 * text.
 */
#include "ui/IsotopeLinesDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormControls.h"

IsotopeLinesDialog::IsotopeLinesDialog(const std::vector<vx::Nuclide>& nuclides, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Isotope lines"));
  setFont(FormFont());
  List = new QListWidget(this);
  for (const vx::Nuclide& n : nuclides) {
    QStringList energies;
    for (const std::string& e : n.EnergyTexts) energies << QString::fromStdString(e);
    auto* item = new QListWidgetItem(
        QStringLiteral("%1   %2 keV")
            .arg(QString::fromStdString(n.Name), energies.join(QStringLiteral(", "))));
    item->setData(Qt::UserRole, QString::fromStdString(n.Name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    List->addItem(item);
  }
  // The widest row's size hint plus 40 pixels of margin, so the list opens wide enough for its
  // longest row.
  List->setMinimumWidth(List->sizeHintForColumn(0) + 40);

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  // OK is the default button, so Enter accepts the ticks.
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  layout->addLayout(buttons);
}

void IsotopeLinesDialog::SetTicked(const QStringList& names) {
  for (int i = 0; i < List->count(); ++i) {
    QListWidgetItem* item = List->item(i);
    // Every row whose name is not in `names` is unticked, so this replaces the ticks rather than
    // adding to them; names that match no row are ignored.
    item->setCheckState(names.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                            : Qt::Unchecked);
  }
}

QStringList IsotopeLinesDialog::Ticked() const {
  QStringList names;
  for (int i = 0; i < List->count(); ++i) {
    const QListWidgetItem* item = List->item(i);
    if (item->checkState() == Qt::Checked) names << item->data(Qt::UserRole).toString();
  }
  return names;
}
