// What the readers of cross-reference sections (tables and streams) and of objects share:
// their messages and the limit on the object table. Private to the analyzer's files.
#pragma once

#include <cstdint>
#include <string_view>

namespace folioscope {

inline constexpr std::string_view kBadSectionPosition = "相互参照テーブルの位置が不正です。";
inline constexpr std::string_view kBadFirstNumber =
    "相互参照テーブルの先頭オブジェクト番号が不正です。";
inline constexpr std::string_view kBadEntryCount = "相互参照テーブルの項目数が不正です。";
inline constexpr std::string_view kBadRoot = "RootIDの取得に失敗しました。";
inline constexpr std::string_view kBadPrev = "PrevIDの取得に失敗しました。";
inline constexpr std::string_view kBadInfo = "InfoIDの取得に失敗しました。";
inline constexpr std::string_view kBadObjectID = "オブジェクトIDが不正です。";

// The PDF Reference's limit on the number of indirect objects in a file (appendix C). No
// table is made larger, so that numbers claimed by a small file cannot demand huge memory.
inline constexpr int64_t kMaxObjects = 8388607;

}  // namespace folioscope
