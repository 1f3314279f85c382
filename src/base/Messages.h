// Every message the program raises or prints about a failure, once each: the analyzer's reasons
// for refusing a file, the failures of reading and writing files, what the command line prints
// and what the window tells the user about a file it could not load. The window's captions and
// labels, the report's and the batch log's own texts stay with the code that lays them out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folioscope {

enum class TMessage {
  // The analyzer's refusals of a file.
  FileBroken,          // too short, a token beyond any real one, nothing found by a repair
  NotPdf,              // no "%PDF-" header
  Unsupported,         // a header version this reading does not read
  NoEndMarker,         // no "%%EOF" at the file's end
  NoXrefOffset,        // no number before "%%EOF"
  NoRoot,              // no /Root in the trailers
  NoPages,             // no /Pages in the catalog
  BadSectionPosition,  // no cross-reference section where an offset points
  BadFirstNumber,      // a subsection's first object number out of range
  BadEntryCount,       // a subsection's count, or a cross-reference stream's /W, /Index, /Size
  BadTrailer,          // no dictionary after "trailer"
  BadRoot,             // a trailer's /Root that is no reference
  BadPrev,             // a trailer's /Prev that is no offset
  BadInfo,             // a trailer's /Info that is no reference
  BadObjectID,         // an object number outside the table, or not the object found there
  NoObject,            // an object whose bytes are not where the table says
  BadIndex,            // an index outside a list or table; "%s" is the index
  BadStream,           // stream data that cannot be read or decoded
  UnsupportedFilter,   // a structure stream's filter other than Flate
  StreamTooLarge,      // a structure stream beyond the bounds the modern reading allows
  ReadFailed,          // a stream ran out of bytes during an exact read
  // Readers given an analyzer they cannot read from.
  NoAnalyst,           // none at all
  BrokenDocument,      // an analyzer that refused its file
  EncryptedTexts,      // an encrypted file's bookmarks
  // The program's own failures.
  OutOfMemory,         // memory (or the batch run's spool file) ran out
  CannotOpen,          // a file could not be opened for reading; "%s" is the path
  CannotCreate,        // a file could not be created or written; "%s" is the path
  OutputIsInput,       // "%s" is an output path that is one of the PDF files being read
  StdoutFailed,        // standard output could not be written
  // What the command line prints.
  Stopped,                  // a batch run stopped by the user
  ModernAdviceCommandLine,  // after the refusal of a file the modern reading reads
  // What the window tells the user about a file it could not load.
  LoadFailed,          // any failure to load
  ModernAdviceWindow,  // after the refusal of a file the modern reading reads
};

// The text of every message (UTF-8 in the source), in the order of TMessage.
struct TMessageText {
  TMessage message;
  std::string_view utf8;
};

inline constexpr TMessageText kMessageTexts[] = {
    {TMessage::FileBroken, "このファイルは壊れています"},
    {TMessage::NotPdf, "このファイルはPDFファイルではありません。"},
    {TMessage::Unsupported, "このファイルは未対応の形式です。"},
    {TMessage::NoEndMarker, "%%EOFがありません。"},
    {TMessage::NoXrefOffset, "相互参照テーブルの位置を正確に取得できませんでした。"},
    {TMessage::NoRoot, "RootIDが正確に取得できませんでした。"},
    {TMessage::NoPages, "FirstPagesIDが正確に取得できませんでした。"},
    {TMessage::BadSectionPosition, "相互参照テーブルの位置が不正です。"},
    {TMessage::BadFirstNumber, "相互参照テーブルの先頭オブジェクト番号が不正です。"},
    {TMessage::BadEntryCount, "相互参照テーブルの項目数が不正です。"},
    {TMessage::BadTrailer, "trailerが正しくありません。"},
    {TMessage::BadRoot, "RootIDの取得に失敗しました。"},
    {TMessage::BadPrev, "PrevIDの取得に失敗しました。"},
    {TMessage::BadInfo, "InfoIDの取得に失敗しました。"},
    {TMessage::BadObjectID, "オブジェクトIDが不正です。"},
    {TMessage::NoObject, "オブジェクトの取得に失敗しました。"},
    {TMessage::BadIndex, "Indexの指定が不正です。(%s)"},
    {TMessage::BadStream, "ストリームが不正です。"},
    {TMessage::UnsupportedFilter, "ストリームの圧縮形式に対応していません。"},
    {TMessage::StreamTooLarge, "ストリームが大きすぎます。"},
    {TMessage::ReadFailed, "ストリームの読み込みに失敗しました。"},
    {TMessage::NoAnalyst, "nilは代入できません。"},
    {TMessage::BrokenDocument, "このPDFファイルは破損しているか対応できない形式です。"},
    {TMessage::EncryptedTexts, "暗号化されているファイルには対応していません。"},
    {TMessage::OutOfMemory, "メモリが不足しています。"},
    {TMessage::CannotOpen, "ファイル %s を開けません"},
    {TMessage::CannotCreate, "ファイル %s を作成できません"},
    {TMessage::OutputIsInput, "ファイル %s は読み込むPDFファイルなので書き込めません"},
    {TMessage::StdoutFailed, "標準出力に書き込めません。"},
    {TMessage::Stopped, "中止しました。"},
    {TMessage::ModernAdviceCommandLine,
     "PDF 1.5 以降のファイルは --modern を付けると読み込めます。"},
    {TMessage::LoadFailed, "このファイルは破損しているか対応できない形式です。"},
    {TMessage::ModernAdviceWindow,
     "PDF 1.5 以降のファイルは 設定 メニューの「PDF 1.5 以降も読み込む」で読み込めます。"},
};

// Each message has its text, at the place of its number.
constexpr bool MessageTableInOrder() {
  size_t i = 0;
  for (const TMessageText& entry : kMessageTexts) {
    if (static_cast<size_t>(entry.message) != i++ || entry.utf8.empty()) return false;
  }
  return i == static_cast<size_t>(TMessage::ModernAdviceWindow) + 1;
}
static_assert(MessageTableInOrder(), "one text for each message, in the order of TMessage");

// The message as the user reads it: code page 932 bytes, with `argument` (code page 932 bytes,
// taken as they are) in place of the "%s" of a message that has one.
std::string MessageText(TMessage message, std::string_view argument = {});

}  // namespace folioscope
