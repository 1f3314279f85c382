/*
 * Builds each failure class's kind and user message: every constructor pairs its fixed TErrorKind
 * with a MessageText from base/Messages.h, so the class and kind cannot disagree. Paths are
 * converted to code page 932 first, like the message texts.
 */
#include "base/Errors.h"

#include "base/CodePage932.h"
#include "base/Messages.h"

namespace folioscope {

// std::to_string writes the index in decimal; a negative index keeps its minus sign.
EListError::EListError(int64_t index)
    : Exception(TErrorKind::BadIndex, MessageText(TMessage::BadIndex, std::to_string(index))) {}

EReadError::EReadError() : Exception(TErrorKind::ReadPastEnd, MessageText(TMessage::ReadFailed)) {}

ETokenTooLong::ETokenTooLong()
    : Exception(TErrorKind::TokenTooLong, MessageText(TMessage::FileBroken)) {}

EOutOfMemory::EOutOfMemory()
    : Exception(TErrorKind::OutOfMemory, MessageText(TMessage::OutOfMemory)) {}

// A path in a message is the user's text: its bytes converted from UTF-8.
EFOpenError::EFOpenError(const std::string& path)
    : Exception(TErrorKind::CannotOpen, MessageText(TMessage::CannotOpen, Utf8ToCp932(path))) {}

// Through Utf8ToCp932, a path character the code page lacks shows as "?", and malformed UTF-8 does
// too.
EFCreateError::EFCreateError(const std::string& path)
    : Exception(TErrorKind::CannotCreate, MessageText(TMessage::CannotCreate, Utf8ToCp932(path))) {}

EOutputIsInput::EOutputIsInput(const std::string& path)
    : Exception(TErrorKind::OutputIsInput,
                MessageText(TMessage::OutputIsInput, Utf8ToCp932(path))) {}

EStdoutError::EStdoutError()
    : Exception(TErrorKind::StdoutFailed, MessageText(TMessage::StdoutFailed)) {}

EObjectLocked::EObjectLocked()
    : Exception(TErrorKind::ObjectLocked, MessageText(TMessage::BadStream)) {}

}  // namespace folioscope
