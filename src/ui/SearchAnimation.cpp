/*
 * Draws TAnimate's search loop entirely in code. SetActive starts or stops a timer that calls
 * NextFrame every kFrameInterval milliseconds; each step advances frame_ through kFrameCount
 * frames and asks for a repaint. paintEvent turns the frame into a phase from 0 up to just under
 * 1, and that phase places two rising sheets, the folder and the magnifying glass.
 */
#include "ui/SearchAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace folioscope {
namespace {

// The back panel has a tab raised 4 pixels; the front is drawn 10 pixels lower with its top edge
// shifted 3 pixels right, so the folder looks open.
void DrawFolder(QPainter& p, const QRectF& r) {
  const QColor edge(150, 110, 20);
  QPainterPath back;
  back.moveTo(r.left(), r.top() + 4);
  back.lineTo(r.left() + r.width() * 0.35, r.top() + 4);
  back.lineTo(r.left() + r.width() * 0.42, r.top());
  back.lineTo(r.right(), r.top());
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  p.setPen(edge);
  p.setBrush(QColor(230, 190, 70));
  p.drawPath(back);
  QPolygonF front;
  front << QPointF(r.left() + 3, r.top() + 10) << QPointF(r.right() + 3, r.top() + 10)
        << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.bottom());
  p.setBrush(QColor(250, 215, 100));
  p.drawPolygon(front);
}

void DrawSheet(QPainter& p, const QPointF& at, qreal opacity) {
  // Save and restore keep this sheet's opacity and pens from leaking into the folder and glass
  // drawn after it.
  p.save();
  p.setOpacity(opacity);
  p.setPen(QColor(120, 120, 120));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(at, QSizeF(9, 12)));
  p.setPen(QColor(170, 170, 200));
  for (int line = 0; line < 3; ++line)
    p.drawLine(QPointF(at.x() + 2, at.y() + 3 + 3 * line), QPointF(at.x() + 7, at.y() + 3 + 3 * line));
  p.restore();
}

void DrawMagnifier(QPainter& p, const QPointF& centre) {
  p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre + QPointF(6, 6), centre + QPointF(13, 13));
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(190, 225, 255, 170));
  p.drawEllipse(centre, 7, 7);
  p.setPen(QPen(Qt::white, 1.5));
  // Arc angles are in sixteenths of a degree: a 70 degree highlight starting at 100 degrees.
  p.drawArc(QRectF(centre - QPointF(4.5, 4.5), QSizeF(9, 9)), 100 * 16, 70 * 16);
}

}  // namespace

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kFrameInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { NextFrame(); });
}

void TAnimate::SetActive(bool active) {
  if (active) {
    frame_ = 0;
    timer_.start();
  } else {
    timer_.stop();
  }
  update();
}

void TAnimate::NextFrame() {
  // The frame wraps around: frame 29 steps to 0.
  frame_ = (frame_ + 1) % kFrameCount;
  update();
}

void TAnimate::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // For example, frame 15 gives a phase of 0.5.
  const qreal phase = static_cast<qreal>(frame_) / kFrameCount;
  const QRectF folder(8, 22, 30, 22);
  // Two sheets rise out of the folder, half a loop apart, and fade as they go.
  for (qreal offset : {0.0, 0.5}) {
    // With phase 0.7, the second sheet gets t = fmod(1.2, 1) = 0.2.
    const qreal t = std::fmod(phase + offset, 1.0);
    DrawSheet(p, QPointF(folder.left() + 10 + 4 * t, folder.top() - 2 - 18 * t), 1.0 - t);
  }
  // Drawn after the sheets, so it covers their lower parts and they seem to come out of it.
  DrawFolder(p, folder);
  // The glass sweeps back and forth over the right half of the picture.
  const qreal angle = 2 * std::numbers::pi * phase;
  // One full turn per loop, on an ellipse 12 by 8 pixels around (56, 24).
  DrawMagnifier(p, QPointF(56 + 12 * std::cos(angle), 24 + 8 * std::sin(angle)));
}

}  // namespace folioscope
