/*
 * TStatusBar keeps three parallel vectors with one entry per panel: the labels, the code page 932
 * text each was given, and the requested widths. Labels show converted text, but PanelText returns
 * the stored bytes unchanged. SetPanelWidth and every resize lay the panels out again. The last
 * panel's stored width is never used.
 */
#include "ui/StatusPanels.h"

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "base/CodePage932.h"

namespace folioscope {
namespace {

constexpr int kDefaultPanelWidth = 50;
constexpr int kBarHeight = 19;

}  // namespace

TStatusBar::TStatusBar(int panelCount, const std::vector<bool>& beveled, QWidget* parent)
    : QFrame(parent) {
  // At least one panel always exists, and LayOutPanels and PanelWidth rely on there being a last
  // one.
  panelCount = std::max(panelCount, 1);
  for (int i = 0; i < panelCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(2);
    // When beveled is shorter than the panel count, the remaining panels are flat.
    const bool bevel = i < static_cast<int>(beveled.size()) && beveled[i];
    label->setFrameStyle(bevel ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    panels_.push_back(label);
    texts_.emplace_back();
    widths_.push_back(kDefaultPanelWidth);
  }
  // The width is ignored so the bar takes whatever width it is given; its height stays at
  // kBarHeight.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QLabel* TStatusBar::Panel(int index) const {
  return index >= 0 && index < PanelCount() ? panels_[index] : nullptr;
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= PanelCount()) return;
  texts_[index] = text;
  panels_[index]->setText(QString::fromStdString(Cp932ToUtf8(text)));
}

std::string TStatusBar::PanelText(int index) const {
  return index >= 0 && index < PanelCount() ? texts_[index] : std::string();
}

void TStatusBar::SetPanelWidth(int index, int width) {
  if (index < 0 || index >= PanelCount()) return;
  widths_[index] = width;
  LayOutPanels();
}

int TStatusBar::PanelWidth(int index) const {
  if (index < 0 || index >= PanelCount()) return 0;
  // The last panel reports the width the layout actually gave it.
  return index + 1 == PanelCount() ? panels_[index]->width() : widths_[index];
}

int TStatusBar::PanelTextWidth(int index) const {
  return index >= 0 && index < PanelCount() ? panels_[index]->sizeHint().width() : 0;
}

QSize TStatusBar::sizeHint() const { return {200, kBarHeight}; }

QSize TStatusBar::minimumSizeHint() const { return {0, kBarHeight}; }

void TStatusBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayOutPanels();
}

// Panels side by side from the left edge; a panel that no longer fits is cut at the right edge,
// and the last one takes whatever remains.
void TStatusBar::LayOutPanels() {
  const int barWidth = width();
  int x = 0;
  for (int i = 0; i < PanelCount(); ++i) {
    const bool last = i + 1 == PanelCount();
    // For example, a 300-pixel bar with widths 120 and 250 lays out as 120, then 180 (clamped),
    // then 0 for the last panel.
    const int w = last ? std::max(barWidth - x, 0) : std::clamp(widths_[i], 0, barWidth - x);
    panels_[i]->setGeometry(x, 0, w, height());
    x += w;
  }
}

}  // namespace folioscope
