#include "ui/ReportMemo.h"

#include <QFont>
#include <QKeyEvent>
#include <QStringList>

#include "base/CodePage932.h"

namespace folioscope {
namespace {

// CR LF, then lone CR, to LF: the line breaks the editor understands.
std::string ToLfBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Editor lines (LF-separated, a final LF ending the last line) to lines followed by CR LF.
std::string ToCrLfLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.append(text, start, end - start);
    out += "\r\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

TReportMemo::TReportMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFont(MemoFont());
  // Tab moves the focus on rather than typing a tab character into the report, which would be
  // saved and copied with it (keyPressEvent).
  setTabChangesFocus(true);
  // Drops belong to the window, which opens the dropped file.
  setAcceptDrops(false);
}

void TReportMemo::SetCp932Text(const std::string& text) {
  loaded_ = text;
  setPlainText(QString::fromStdString(ToLfBreaks(Cp932ToUtf8(text))));
  document()->setModified(false);
}

std::string TReportMemo::LinesText() const {
  if (!document()->isModified()) {
    if (loaded_.empty() || loaded_.back() == '\n') return loaded_;
    return loaded_ + "\r\n";
  }
  return ToCrLfLines(Utf8ToCp932(toPlainText().toStdString()));
}

// Where the focus has nowhere else to go, the editor would still type the tab it was not given
// to move the focus; with Ctrl the key goes on to the tabs, which turn the page.
void TReportMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

QFont MemoFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(13);
  return font;
}

}  // namespace folioscope
