/*
 * Feeds WAV bytes built in memory to WavFile::Parse and checks the fields it fills, the files it
 * refuses and what Playable says afterwards. Building each file chunk by chunk lets a size field
 * lie about the bytes behind it. The fixture captures the log, because a refused file in the table
 * must leave exactly one line and the plain PCM file none. Parsing and playing are separate
 * questions: some formats parse but must not be played.
 */
#include "engine/wavfile.h"

#include "tests/engine/log_capture.h"
#include "tests/engine/wav_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const Bytes pcmStereo16 = FormatBody(1, 2, 22050, 4, 16);
// The even length means no pad byte follows, so when this chunk comes last the samples end exactly
// where the file does.
const Bytes samples = Bytes(40, 0x11);

class Wav : public ::testing::Test {
 protected:
  LogCapture log;
};

TEST_F(Wav, ReadsPcmStereoFormatAndFindsTheSamples) {
  Bytes file = Riff();
  PutChunk(file, "fmt ", pcmStereo16);
  PutChunk(file, "data", samples);
  WavFile wav;
  ASSERT_TRUE(wav.Parse(file.data(), file.size()));
  EXPECT_EQ(wav.m_channels, 2u);
  EXPECT_EQ(wav.m_bitsPerSample, 16u);
  EXPECT_EQ(wav.m_sampleRate, 22050u);
  EXPECT_EQ(wav.m_encoding, uint32_t(WAV_ENCODING_PCM));
  EXPECT_EQ(wav.m_blockAlign, 4u);
  EXPECT_EQ(wav.m_bytesPerBlock, 4u);
  // RIFF header 12, format chunk 8 + 16, data chunk header 8: the samples start at byte 44.
  EXPECT_EQ(wav.m_dataOffset, 12u + 8 + 16 + 8);
  EXPECT_EQ(wav.m_dataSize, 40u);
  EXPECT_TRUE(wav.Playable());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Wav, SkipsOddSizedChunkByItsPadByte) {
  Bytes file = Riff();
  PutChunk(file, "LIST", Bytes(7, 'x'));  // padded to 8
  PutChunk(file, "fmt ", pcmStereo16);
  PutChunk(file, "data", samples);
  WavFile wav;
  ASSERT_TRUE(wav.Parse(file.data(), file.size()));
  EXPECT_EQ(wav.m_channels, 2u);
  // The LIST chunk takes 8 + 7 + 1 = 16 bytes and the format chunk 24, so the samples start at
  // byte 60.
  EXPECT_EQ(wav.m_dataOffset, 12u + 16 + 24 + 8);
}

TEST_F(Wav, LaterChunkOfTheSameNameReplacesTheEarlier) {
  Bytes file = Riff();
  PutChunk(file, "fmt ", FormatBody(1, 1, 8000, 1, 8));
  PutChunk(file, "data", Bytes(3, 1));
  PutChunk(file, "fmt ", pcmStereo16);
  PutChunk(file, "data", samples);
  WavFile wav;
  ASSERT_TRUE(wav.Parse(file.data(), file.size()));
  EXPECT_EQ(wav.m_channels, 2u);
  EXPECT_EQ(wav.m_dataSize, 40u);
  EXPECT_EQ(wav.m_dataOffset, uint32_t(file.size() - 40));
}

TEST_F(Wav, CutsDataChunkThatClaimsMoreThanTheFileHolds) {
  // 41 is one byte too many. With the samples at byte 44, 0xFFFFFFF8 added in 32 bits wraps to 36
  // and would seem to fit.
  for (int64_t claimed : {int64_t(41), int64_t(100000), int64_t(0xFFFFFFF8), int64_t(0xFFFFFFFF)}) {
    Bytes file = Riff();
    PutChunk(file, "fmt ", pcmStereo16);
    PutChunk(file, "data", samples, claimed);
    WavFile wav;
    ASSERT_TRUE(wav.Parse(file.data(), file.size())) << claimed;
    EXPECT_EQ(wav.m_dataSize, 40u) << claimed;
    EXPECT_EQ(uint64_t(wav.m_dataOffset) + wav.m_dataSize, file.size()) << claimed;
  }
}

TEST_F(Wav, ImaAdpcmMonoReportsDecodedBlockSize) {
  Bytes file = Riff();
  PutChunk(file, "fmt ", FormatBody(17, 1, 22050, 256, 4));
  PutChunk(file, "data", Bytes(256, 0));
  WavFile wav;
  ASSERT_TRUE(wav.Parse(file.data(), file.size()));
  EXPECT_EQ(wav.m_encoding, uint32_t(WAV_ENCODING_IMA_ADPCM));
  EXPECT_EQ(wav.m_bitsPerSample, 16u);
  // 252 bytes follow the 4-byte block header, each holding two 4-bit samples that decode to 2
  // bytes: 252 * 2 * 2 = 1008.
  EXPECT_EQ(wav.m_bytesPerBlock, 1008u);
  EXPECT_FALSE(wav.Playable());  // nothing decodes it; the loader must not play it as PCM
}

struct Refusal {
  const char* name;
  Bytes file;
};

// A reader fooled by the wrap would meet the same LIST chunk again and never finish.
Bytes WithHugeChunkFirst() {
  Bytes b = Riff();
  PutChunk(b, "LIST", Bytes(8, 0), 0xFFFFFFF8);  // 32-bit offsets would wrap back to byte 12
  PutChunk(b, "fmt ", pcmStereo16);
  PutChunk(b, "data", samples);
  return b;
}

// The data chunk is whole and comes first, so the overlong format chunk is the only reason to
// refuse. Unlike samples, a format body is not cut to fit.
Bytes WithFormatPastTheEnd() {
  Bytes b = Riff();
  PutChunk(b, "data", samples);
  PutChunk(b, "fmt ", pcmStereo16, 200);
  return b;
}

TEST_F(Wav, RefusesBrokenFilesWithALogLine) {
  const Refusal cases[] = {
      {"empty", {}},
      {"header only", Riff()},
      {"form type AVI", WavBuild({{"fmt ", pcmStereo16}, {"data", samples}}, "AVI ")},
      {"not RIFF", [] { Bytes b = WavBuild({{"fmt ", pcmStereo16}, {"data", samples}}); b[0] = 'X'; return b; }()},
      {"no format chunk", WavBuild({{"data", samples}})},
      {"no data chunk", WavBuild({{"fmt ", pcmStereo16}})},
      {"8-byte format body", WavBuild({{"fmt ", Bytes(pcmStereo16.begin(), pcmStereo16.begin() + 8)}, {"data", samples}})},
      {"chunk size 0xFFFFFFF8", WithHugeChunkFirst()},
      {"format chunk past the end", WithFormatPastTheEnd()},
      {"IEEE float format", WavBuild({{"fmt ", FormatBody(3, 2, 44100, 8, 32)}, {"data", samples}})},
      {"IMA ADPCM 3 channels", WavBuild({{"fmt ", FormatBody(17, 3, 22050, 512, 4)}, {"data", samples}})},
      {"IMA ADPCM 8 bits", WavBuild({{"fmt ", FormatBody(17, 1, 22050, 256, 8)}, {"data", samples}})},
      {"IMA ADPCM block align under its header", WavBuild({{"fmt ", FormatBody(17, 2, 22050, 6, 4)}, {"data", samples}})},
  };
  for (const Refusal& c : cases) {
    log.Clear();
    WavFile wav;
    EXPECT_FALSE(wav.Parse(c.file.data(), c.file.size())) << c.name;
    EXPECT_EQ(log.lines.size(), 1u) << c.name;
  }
  WavFile wav;
  EXPECT_FALSE(wav.Parse(nullptr, 100));
}

TEST_F(Wav, PlayableOnlyForPcmOfOneOrTwoChannelsAndEightOrSixteenBits) {
  struct Case {
    uint32_t tag, channels, bits, rate;
    bool playable;
  };
  const Case cases[] = {
      {1, 1, 8, 11025, true},  {1, 2, 16, 44100, true}, {1, 1, 24, 44100, false},
      {1, 6, 16, 48000, false}, {1, 0, 16, 44100, false}, {1, 2, 16, 0, false},
      {17, 1, 4, 22050, false},
  };
  for (const Case& c : cases) {
    // Zero channels give a block align of 0, and Parse must still accept that file; only Playable
    // turns it down.
    uint32_t blockAlign = c.tag == 17 ? 256 : c.channels * c.bits / 8;
    Bytes file = WavBuild({{"fmt ", FormatBody(c.tag, c.channels, c.rate, blockAlign, c.bits)},
                        {"data", samples}});
    WavFile wav;
    ASSERT_TRUE(wav.Parse(file.data(), file.size())) << c.channels << " " << c.bits;
    EXPECT_EQ(wav.Playable(), c.playable) << c.tag << " " << c.channels << " " << c.bits;
  }
}

}  // namespace
