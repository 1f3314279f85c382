// A status bar divided into panels, as the main window's tabs use it: every panel but the last
// has its own width, the last one reaches to the right edge of the bar.
#pragma once

#include <QFrame>
#include <string>
#include <vector>

class QLabel;

namespace folioscope {

class TStatusBar : public QFrame {
  Q_OBJECT

 public:
  // `panelCount` panels (at least one); `beveled[i]` draws panel i sunken.
  TStatusBar(int panelCount, const std::vector<bool>& beveled, QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Text of panel `index`, code page 932. An index outside the panels is ignored / gives "".
  void SetPanelText(int index, const std::string& text);
  std::string PanelText(int index) const;
  // Width of panel `index` (not the last, whose width is what the others leave).
  void SetPanelWidth(int index, int width);
  int PanelWidth(int index) const;
  // The width panel `index` needs to show its whole text (0 for an index outside the panels).
  int PanelTextWidth(int index) const;
  QLabel* Panel(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutPanels();

  std::vector<QLabel*> panels_;
  std::vector<std::string> texts_;
  std::vector<int> widths_;
};

}  // namespace folioscope
