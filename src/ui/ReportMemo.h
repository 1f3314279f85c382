// The report memos of the main window: a plain-text editor that keeps the exact code page 932
// text it was given, so that an unedited report is saved and copied byte for byte as built.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace folioscope {

class TReportMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TReportMemo(QWidget* parent = nullptr);

  // Replaces the whole content by `text` (code page 932) in one step: CR LF, CR and LF each
  // break a line; the memo counts as unedited afterwards.
  void SetCp932Text(const std::string& text);
  // The current content as lines, each followed by CR LF, in code page 932: the text given last
  // when the user has not edited it since (a final CR LF added when it lacks one), otherwise the
  // edited text converted back (characters code page 932 cannot hold become "?"). Empty for an
  // empty memo.
  std::string LinesText() const;

 protected:
  // Tab and Shift+Tab type nothing: they move the focus on, or back.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string loaded_;
};

// The fixed-pitch font of the memos: IPA Gothic 13 pixels, in which each code page 932 byte
// takes one column; the system's monospace font when IPA Gothic is missing.
QFont MemoFont();

}  // namespace folioscope
