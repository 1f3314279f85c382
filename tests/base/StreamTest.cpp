#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/Cancel.h"
#include "base/Errors.h"
#include "base/OutputFiles.h"
#include "PdfBuilder.h"
#include "base/ReplacingFile.h"
#include "base/Stream.h"

namespace folioscope {
namespace {

// The same reads against a file stream and a memory stream must agree byte for byte.
class StreamKinds : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<TStream> Open(const std::string& bytes) {
    if (!GetParam()) return std::make_unique<TMemoryStream>(bytes);
    const auto path = dir_.Write("s.bin", bytes);
    return std::make_unique<TFileStream>(path.string());
  }
  test::TempDir dir_;
};

TEST_P(StreamKinds, ExactPartialAndBytewiseReadsKeepAnExactPosition) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  auto s = Open(bytes);
  EXPECT_EQ(s->Size(), 200000);

  // Byte-at-a-time reads across buffer boundaries, with save/set/restore in between.
  s->SetPosition(65530);
  for (int i = 0; i < 20; ++i) {
    const int64_t before = s->Position();
    ASSERT_EQ(s->ReadByteExact(), static_cast<uint8_t>(bytes[before]));
    s->SetPosition(150000);
    EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[150000]));
    s->SetPosition(before + 1);
  }
  EXPECT_EQ(s->Position(), 65550);
  s->Seek(-3);
  EXPECT_EQ(s->Position(), 65547);

  char buf[100];
  s->SetPosition(199950);
  EXPECT_EQ(s->Read(buf, 100), 50u);
  EXPECT_EQ(std::string(buf, 50), bytes.substr(199950));
  EXPECT_EQ(s->Position(), 200000);
  EXPECT_EQ(s->Read(buf, 10), 0u);
  EXPECT_EQ(s->ReadByte(), -1);

  s->SetPosition(199995);
  EXPECT_THROW(s->ReadBuffer(buf, 10), EReadError);
  s->SetPosition(10);
  s->ReadBuffer(buf, 100);
  EXPECT_EQ(std::string(buf, 100), bytes.substr(10, 100));

  // A large exact read spanning several buffers.
  std::string big(150000, '\0');
  s->SetPosition(1);
  s->ReadBuffer(big.data(), big.size());
  EXPECT_EQ(big, bytes.substr(1, 150000));
  EXPECT_EQ(s->Position(), 150001);
  // After it (most of it read past the window), byte reads go on from there and step back
  // into what it read.
  EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[150001]));
  s->Seek(-3);
  EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[149999]));
  s->SetPosition(70000);
  EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[70000]));

  s->SetPosition(300000);
  EXPECT_EQ(s->ReadByte(), -1);
  EXPECT_THROW(s->ReadByteExact(), EReadError);
}

// A limit hides every byte from it on, wherever the window that holds them was read: before
// the limit was set, across one window's edge or several windows away.
TEST_P(StreamKinds, ALimitEndsEveryKindOfReadExactlyThere) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 13 + i / 251);
  auto s = Open(bytes);
  const struct {
    int64_t from, limit;
    size_t ask;
  } cases[] = {
      {0, 100, 300},          // the window was already read whole before the limit came
      {16000, 16700, 2000},   // a limit just past a 16 KiB window's first edge
      {5, 70000, 80000},      // many windows before the limit
      {99990, 100000, 50},    // a limit at the real end is no limit
      {500, 500, 10},         // nothing left at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[0]));
    s->SetLimit(c.limit);
    EXPECT_EQ(s->Size(), 100000);
    const size_t expected = static_cast<size_t>(std::min<int64_t>(c.limit - c.from, c.ask));

    s->SetPosition(c.from);
    std::string buf(c.ask, '\0');
    EXPECT_EQ(s->Read(buf.data(), c.ask), expected);
    EXPECT_EQ(buf.substr(0, expected), bytes.substr(static_cast<size_t>(c.from), expected));
    EXPECT_EQ(s->Position(), c.from + static_cast<int64_t>(expected));
    EXPECT_EQ(s->AtLimit(), c.limit < 100000);
    EXPECT_EQ(s->ReadByte(), -1);
    EXPECT_THROW(s->ReadByteExact(), EReadError);

    // Byte at a time to the limit, then an exact read over it fails and stops there.
    s->SetPosition(c.from);
    for (size_t i = 0; i < expected; ++i) {
      ASSERT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[static_cast<size_t>(c.from) + i]));
    }
    EXPECT_EQ(s->ReadByte(), -1);
    s->SetPosition(c.from);
    if (expected < c.ask) {
      EXPECT_THROW(s->ReadBuffer(buf.data(), c.ask), EReadError);
      EXPECT_EQ(s->Position(), c.limit);
    }
    // Positions beyond the limit may be set; they give nothing.
    s->SetPosition(c.limit + 10);
    EXPECT_EQ(s->ReadByte(), -1);

    // Lifting the limit gives the hidden bytes again from the same window.
    s->SetLimit(s->Size());
    s->SetPosition(c.limit - 1);
    EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[static_cast<size_t>(c.limit - 1)]));
    EXPECT_FALSE(s->AtLimit());
    if (c.limit < 100000) {
      EXPECT_EQ(s->ReadByte(), static_cast<uint8_t>(bytes[static_cast<size_t>(c.limit)]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Both, StreamKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(MemoryStream, WritesGrowTheStreamAndReadBack) {
  TMemoryStream s;
  s.Write("hello");
  s.Write("\n");
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 6);
  s.SetPosition(0);
  char buf[6];
  s.ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "hello\n");
  s.SetPosition(1);
  s.Write("EL");
  s.SetPosition(0);
  s.ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "hELlo\n");
}

TEST(FileStream, MissingFilesAndFoldersCannotBeOpened) {
  test::TempDir dir;
  EXPECT_THROW(TFileStream((dir / "missing.pdf").string()), EFOpenError);
  EXPECT_THROW(TFileStream(dir.Path().string()), EFOpenError);
}

TEST(FileStream, AFifoIsRefusedWithoutWaitingForAWriter) {
  // A blocking open would wait here for ever: no process ever opens the FIFO for writing.
  test::TempDir dir;
  const std::string fifo = (dir / "x.pdf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(TFileStream{fifo}, EFOpenError);
}

TEST(FileStream, ASetCancelFlagStopsTheNextRefillOnly) {
  test::TempDir dir;
  const auto path = dir.Write("big.bin", std::string(300 * 1024, 'x') + "end");
  TFileStream stream(path.string());
  std::atomic<bool> cancel{false};
  stream.SetCancelFlag(&cancel);
  EXPECT_EQ(stream.ReadByte(), 'x');
  cancel = true;
  // Bytes already in the window are still served; the next read from the file is refused.
  EXPECT_EQ(stream.ReadByte(), 'x');
  stream.SetPosition(stream.Size() - 3);
  EXPECT_THROW(stream.ReadByte(), ECancelled);
  char buf[3];
  EXPECT_THROW(stream.Read(buf, 3), ECancelled);
  // A large read, which goes past the window, is refused too.
  std::string big(200 * 1024, '\0');
  stream.SetPosition(0);
  EXPECT_THROW(stream.Read(big.data(), big.size()), ECancelled);
  stream.SetPosition(stream.Size() - 3);
  cancel = false;
  stream.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "end");
}

// The windows differ in size and place (the head alone at first, a small window where the
// reader jumps, larger ones for a reader that goes on, a window moved to end at the file's
// end): whatever the file's size and the order of the jumps, every read gives the file's bytes.
TEST(FileStream, EveryJumpAndWalkGivesTheFilesBytesWhateverItsSize) {
  test::TempDir dir;
  for (const int64_t size : {1, 700, 4500, 16384, 16385, 17000, 20480, 40000, 100000}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (int64_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 31 + i / 509);
    const auto path = dir.Write("w" + std::to_string(size) + ".bin", bytes);
    TFileStream s(path.string());
    // The head, the end, back to near the head and to the middle, a backwards walk from
    // there, then jumps of a fixed pseudo-random sequence.
    std::vector<int64_t> places = {0,    size - 1,  size - 4096, size - 5000, 1023, 1024,
                                   2000, size / 2,  size / 2 - 300};
    for (int64_t p = size / 2 - 1000; p > 0 && places.size() < 30; p -= 700) places.push_back(p);
    uint32_t next = 12345;
    for (int i = 0; i < 60; ++i) {
      next = next * 1103515245u + 12345u;
      places.push_back(static_cast<int64_t>(next % static_cast<uint32_t>(size)));
    }
    for (const int64_t place : places) {
      if (place < 0 || place >= size) continue;
      SCOPED_TRACE(place);
      s.SetPosition(place);
      ASSERT_EQ(s.ReadByte(), static_cast<uint8_t>(bytes[static_cast<size_t>(place)]));
      // A run across the window's edge, as a token or an object read from there.
      std::string run(700, '\0');
      s.SetPosition(place);
      const size_t got = s.Read(run.data(), run.size());
      ASSERT_EQ(got, std::min<size_t>(run.size(), static_cast<size_t>(size - place)));
      ASSERT_EQ(run.substr(0, got), bytes.substr(static_cast<size_t>(place), got));
      ASSERT_EQ(s.Position(), place + static_cast<int64_t>(got));
    }
  }
}

TEST(SaveBytesToFile, ReplacesContentAndReportsAFileThatCannotBeCreated) {
  test::TempDir dir;
  const auto path = dir.Write("out.txt", "old content that is longer");
  SaveBytesToFile(path.string(), "new");
  TFileStream in(path.string());
  EXPECT_EQ(in.Size(), 3);
  try {
    SaveBytesToFile((dir / "no-such-folder" / "x.csv").string(), "x");
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    // "ファイル <path> を作成できません" in code page 932.
    EXPECT_EQ(e.Message().substr(0, 9), "\x83t\x83@\x83" "C\x83\x8B ");
    EXPECT_NE(e.Message().find("no-such-folder/x.csv"), std::string::npos);
  }
}

}  // namespace
}  // namespace folioscope
