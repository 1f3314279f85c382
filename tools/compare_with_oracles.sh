#!/usr/bin/env bash
# Compares folioscope-cli with general PDF tools on PDF 1.0-1.4 files written by real programs.
#
#   tools/compare_with_oracles.sh [--no-corpus] [WORK_DIR]
#
# Writes the files with Ghostscript (from PostScript made here, with document information and
# nested bookmarks in Japanese), rewrites them with qpdf (plain, linearized, encrypted with 40-
# and 128-bit RC4, QDF), mutool (incremental update, clean, values moved into objects of their
# own) and pdftk, and adds pdfTeX, LuaTeX and LibreOffice files when those programs are
# installed. Then, for each of these files and for every file of /work/shared/corpus/qpdf that
# the analyzer loads (read in place, never copied), tools/compare_with_oracles.py holds the
# report, the CSV line and the bookmarks against pdfinfo, mutool and pdftk and prints a table
# of the mismatches, each marked as one of our deliberate differences or as a suspect. The exit
# status is 1 when a suspect is listed.
#
# Environment: BUILD_DIR (default build-oracle), CORPUS_DIR (default /work/shared/corpus/qpdf).
# Needs ghostscript, qpdf, poppler-utils, mupdf-tools, pdftk, python3; optionally texlive
# (pdflatex, lualatex) and LibreOffice. A developer tool: CI does not run it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${CORPUS_DIR:-/work/shared/corpus/qpdf}"
if [ "${1:-}" = "--no-corpus" ]; then
  corpus=""
  shift
fi
work="${1:-/tmp/folioscope-oracle}"
build="${BUILD_DIR:-$root/build-oracle}"

for tool in gs qpdf pdfinfo mutool pdftk python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# ---- build ----------------------------------------------------------------------------------
. "$root/scripts/build_cli.sh"

files="$work/files"
src="$work/src"
rm -rf "$files" "$src"
mkdir -p "$files" "$src"
skipped=()

# utf16 TEXT: a PDF hexadecimal string holding TEXT as UTF-16BE with its byte order mark.
utf16() {
  printf '<FEFF%s>' "$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -tx1 -v | tr -d ' \n' |
    tr 'a-f' 'A-F')"
}

# ---- Ghostscript: PostScript with /DOCINFO and /OUT pdfmarks --------------------------------
# make_gs NAME LEVEL WIDTH HEIGHT PAGES < pdfmarks
make_gs() {
  local name=$1 level=$2 width=$3 height=$4 pages=$5
  {
    echo "%!PS"
    echo "<< /PageSize [$width $height] >> setpagedevice"
    cat
    echo "/Helvetica findfont 11 scalefont setfont"
    echo "1 1 $pages { /n exch def 40 40 moveto (Page ) show n 10 string cvs show showpage } for"
  } > "$src/$name.ps"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel="$level" \
    -sOutputFile="$files/$name.pdf" "$src/$name.ps"
}

make_gs gs14-japanese 1.4 595 842 3 << EOF
[ /Title $(utf16 '日本語のタイトル') /Author $(utf16 '山田太郎') /Subject (Plain subject)
  /Keywords $(utf16 '検索, PDF') /Creator (PostScript by hand)
  /CreationDate (D:20240131235958+09'00') /ModDate (D:2024) /DOCINFO pdfmark
[ /Count 3 /Title $(utf16 '第1章 はじめに') /Page 1 /OUT pdfmark
[ /Count -2 /Title $(utf16 '1.1 概要') /Page 1 /OUT pdfmark
[ /Title $(utf16 '1.1.1 外の文字 é ☃ 😀 〜 ～ ①') /Page 2 /OUT pdfmark
[ /Title $(utf16 $'1.1.2 タブ\tと半角ｶﾀｶﾅ') /Page 2 /OUT pdfmark
[ /Title (1.2 ASCII \\(parenthesised\\)) /Page 2 /OUT pdfmark
[ /Title (1.3 Shift-JIS bytes \\202\\240\\202\\242) /Page 2 /OUT pdfmark
[ /Count 1 /Title (Caf\\351 Latin-1) /Page 3 /OUT pdfmark
[ /Title $(utf16 '付録 A') /Page 3 /OUT pdfmark
EOF

make_gs gs14-letter-ascii 1.4 612 792 2 << 'EOF'
[ /Title (Annual "report" \(final\) C:\\tmp) /Author (A. Writer) /Subject (Numbers, and more)
  /Keywords (alpha; beta) /Creator (hand) /CreationDate (D:20230405060708Z)
  /ModDate (D:20230405060708-05'00') /DOCINFO pdfmark
EOF
{
  for ((c = 1; c <= 8; c++)); do
    echo "[ /Count 4 /Title (Chapter $c \"quoted\") /Page 1 /OUT pdfmark"
    for ((s = 1; s <= 4; s++)); do echo "[ /Title (Section $c.$s, with comma) /Page 2 /OUT pdfmark"; done
  done
} > "$src/letter-outline.ps"
make_gs gs14-letter-outline 1.4 612 792 2 < "$src/letter-outline.ps"

make_gs gs13-b5-landscape 1.3 729 516 1 << EOF
[ /Title (First line\\nSecond line) /Subject $(utf16 $'改行\nあり') /Author (\\202\\240\\202\\242 Shift-JIS)
  /CreationDate (D:19991231235959) /ModDate (D:2000010112) /DOCINFO pdfmark
[ /Title (Part\\nOne) /Page 1 /OUT pdfmark
[ /Title () /Page 1 /OUT pdfmark
[ /Title $(utf16 '部 "引用" 付き') /Page 1 /OUT pdfmark
EOF

make_gs gs13-a4-fraction 1.3 595.28 841.89 1 < /dev/null
make_gs gs14-rounding-ties 1.4 540 900 1 << 'EOF'
[ /Title (Ties: 540 x 900 points) /DOCINFO pdfmark
EOF

{
  echo "[ /Title $(utf16 '大きな目次') /DOCINFO pdfmark"
  for ((c = 1; c <= 50; c++)); do
    echo "[ /Count -9 /Title $(utf16 "第${c}章 見出し") /Page 1 /OUT pdfmark"
    for ((s = 1; s <= 9; s++)); do echo "[ /Title $(utf16 "${c}.${s} 節の題名") /Page 2 /OUT pdfmark"; done
  done
} > "$src/many.ps"
make_gs gs14-many-bookmarks 1.4 595 842 2 < "$src/many.ps"

# ---- rewrites by qpdf, mutool and pdftk ------------------------------------------------------
for f in "$files"/gs14-japanese.pdf "$files"/gs14-letter-ascii.pdf "$files"/gs13-b5-landscape.pdf; do
  base="$(basename "$f" .pdf)"
  qpdf --force-version=1.4 --object-streams=disable "$f" "$files/qpdf-$base.pdf"
  qpdf --force-version=1.4 --object-streams=disable --linearize "$f" "$files/qpdf-lin-$base.pdf"
  qpdf --allow-weak-crypto --force-version=1.4 --object-streams=disable \
    --encrypt "" owner 40 -- "$f" "$files/qpdf-rc4-40-$base.pdf"
  qpdf --allow-weak-crypto --force-version=1.4 --object-streams=disable \
    --encrypt "" owner 128 --use-aes=n -- "$f" "$files/qpdf-rc4-128-$base.pdf"
  qpdf --qdf --force-version=1.4 --object-streams=disable "$f" "$files/qpdf-qdf-$base.pdf"
done
qpdf --force-version=1.4 --object-streams=disable --linearize "$files/gs14-many-bookmarks.pdf" \
  "$files/qpdf-lin-gs14-many-bookmarks.pdf"

# An incremental update: a second cross-reference section whose trailer points back by /Prev.
cat > "$src/update.js" << 'EOF'
var doc = new PDFDocument(scriptArgs[0]);
var info = doc.getTrailer().get("Info");
info.put("Title", doc.newString("改訂版 タイトル"));
info.put("ModDate", doc.newString("D:20250102030405Z"));
doc.save(scriptArgs[1], "incremental");
EOF
mutool run "$src/update.js" "$files/gs14-japanese.pdf" "$files/mutool-incremental-gs14-japanese.pdf"
mutool run "$src/update.js" "$files/qpdf-gs14-letter-ascii.pdf" \
  "$files/mutool-incremental-qpdf-gs14-letter-ascii.pdf"
mutool clean -gg "$files/gs14-letter-outline.pdf" "$files/mutool-clean-gs14-letter-outline.pdf"

# Values written as references to string objects of their own: a title and a date of the
# information dictionary, and the titles of the first three top-level bookmarks.
cat > "$src/indirect.js" << 'EOF'
var doc = new PDFDocument(scriptArgs[0]);
var info = doc.getTrailer().get("Info");
info.put("Title", doc.addObject(doc.newString("参照された題名")));
info.put("CreationDate", doc.addObject(doc.newString("D:20220304050607+01'00'")));
var item = doc.getTrailer().get("Root").get("Outlines").get("First");
for (var i = 0; item !== undefined && i < 3; ++i) {
  item.put("Title", doc.addObject(item.get("Title").resolve()));
  item = item.get("Next");
}
doc.save(scriptArgs[1], "garbage");
EOF
mutool run "$src/indirect.js" "$files/gs14-japanese.pdf" "$files/mutool-indirect-gs14-japanese.pdf"

pdftk "$files/gs14-japanese.pdf" output "$files/pdftk-gs14-japanese.pdf"
cat > "$src/info.txt" << 'EOF'
InfoBegin
InfoKey: Title
InfoValue: pdftk で書いた題名
InfoBegin
InfoKey: Author
InfoValue: Plain ASCII author
EOF
pdftk "$files/gs14-letter-outline.pdf" update_info_utf8 "$src/info.txt" \
  output "$files/pdftk-info-gs14-letter-outline.pdf"

# ---- pdfTeX and LuaTeX with hyperref bookmarks ------------------------------------------------
tex_body='\documentclass{article}
\usepackage[unicode,bookmarks=true,pdftitle={日本語の文書},pdfauthor={Taro Yamada},
  pdfsubject={hyperref test},pdfkeywords={tex, pdf}]{hyperref}
\begin{document}
\section{\texorpdfstring{Introduction}{はじめに}}
Text.
\subsection{\texorpdfstring{Details}{詳細 – é}}
\subsubsection{Deep "quoted" \& more}
\section{Plain ASCII}
\end{document}'
if command -v pdflatex > /dev/null; then
  printf '%s\n%s\n%s\n' '\pdfminorversion=4' '\pdfobjcompresslevel=0' "$tex_body" > "$src/pdftex.tex"
  (cd "$src" && for i in 1 2; do pdflatex -interaction=batchmode pdftex.tex > /dev/null 2>&1 || true; done)
  if [ -f "$src/pdftex.pdf" ]; then cp "$src/pdftex.pdf" "$files/pdftex-hyperref.pdf"; else skipped+=(pdflatex); fi
else
  skipped+=("pdflatex (not installed)")
fi
if command -v lualatex > /dev/null; then
  printf '%s\n%s\n%s\n' '\pdfvariable minorversion=4' '\pdfvariable objcompresslevel=0' "$tex_body" \
    > "$src/luatex.tex"
  (cd "$src" && for i in 1 2; do lualatex -interaction=batchmode luatex.tex > /dev/null 2>&1 || true; done)
  if [ -f "$src/luatex.pdf" ]; then cp "$src/luatex.pdf" "$files/luatex-hyperref.pdf"; else skipped+=(lualatex); fi
else
  skipped+=("lualatex (not installed)")
fi

# ---- LibreOffice Writer: PDF/A-1b (PDF 1.4, tagged) and its default PDF version ---------------
if command -v soffice > /dev/null; then
  cat > "$src/office.fodt" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:meta><dc:title>日本語の報告書</dc:title><dc:subject>件名</dc:subject>
<meta:keyword>キーワード</meta:keyword><meta:initial-creator>山田花子</meta:initial-creator></office:meta>
<office:body><office:text>
<text:h text:outline-level="1">第1章 概要</text:h><text:p>本文です。</text:p>
<text:h text:outline-level="2">1.1 背景</text:h><text:p>Text.</text:p>
<text:h text:outline-level="2">1.2 "Quoted" &amp; more</text:h><text:p>Text.</text:p>
<text:h text:outline-level="1">第2章 結論 ① 〜</text:h><text:p>Text.</text:p>
</office:text></office:body></office:document>
EOF
  lo_profile="-env:UserInstallation=file://$work/lo-profile"
  (cd "$src" && timeout 300 soffice "$lo_profile" --headless --convert-to \
    'pdf:writer_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"1"}}' office.fodt \
    > /dev/null 2>&1 && mv office.pdf "$files/libreoffice-pdfa1b.pdf") || skipped+=("LibreOffice PDF/A-1b")
  (cd "$src" && timeout 300 soffice "$lo_profile" --headless --convert-to pdf office.fodt > /dev/null 2>&1 &&
    mv office.pdf "$files/libreoffice-default.pdf" &&
    qpdf --force-version=1.4 --object-streams=disable "$files/libreoffice-default.pdf" \
      "$files/qpdf-libreoffice-default.pdf") || skipped+=("LibreOffice default export")
else
  skipped+=("LibreOffice (not installed)")
fi

echo "generated $(ls "$files" | wc -l) files in $files"
for s in "${skipped[@]}"; do echo "skipped: $s"; done

python3 "$root/tools/compare_with_oracles.py" --cli "$cli" --work "$work" "$files" ${corpus:+"$corpus"}
