#pragma once
#include <QDialog>
#include <QStringList>
#include <vector>

#include "analysis/IsotopeLines.h"

class QListWidget;
class QPushButton;

// View > "Isotope lines...": the nuclides of the isotope list, each with its
// lines, to tick for markers on the plot. OK accepts the ticks, Cancel and Esc
// drop them. Created once with the main window; user-interface thread only.
class IsotopeLinesDialog : public QDialog {
  Q_OBJECT

 public:
  IsotopeLinesDialog(const std::vector<vx::Nuclide>& nuclides, QWidget* parent);

  void SetTicked(const QStringList& names);
  // The ticked nuclides, in the list's order.
  QStringList Ticked() const;

  QListWidget* List;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};
