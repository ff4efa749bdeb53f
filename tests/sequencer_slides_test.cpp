// The per-tick slides: how long they last, the order of their writes, and
// where the tone portamento stops.
#include "tests/music_fixture.h"
#include "tests/case_print.h"

namespace {

using namespace musictest;
using modbuild::Entry;
using modbuild::Module;

Entry Note(uint8_t channel, uint8_t note, uint8_t octave) { return Entry{.channel = channel, .note = note, .octave = octave}; }

bool TouchesChannel(const std::vector<ChipWrite>& writes, uint8_t c) {
    for (const ChipWrite& w : writes)
        if (w.reg == 0xA0 + c || w.reg == 0xB0 + c || w.reg == 0x43 + OperatorRegisterTable[c] - 0x20) return true;
    return false;
}

class SlideEndTest : public MusicTest, public ::testing::WithParamInterface<Entry> {};

// Line 0 keys a note on channel 0, line 1 starts the slide under test, line
// 2 has only another channel's note. At speed 2, ticks 3 and 4 are line 1's.
TEST_P(SlideEndTest, SlideRunsThroughItsLineAndEndsAtTheNextLineTick) {
    Module m;
    m.flags = 0x02;
    m.patterns = {{{0, {Note(0, 1, 4)}}, {1, {GetParam()}}, {2, {Note(5, 1, 4)}}}};
    ASSERT_EQ(Start(m), kStartOk);
    auto ticks = TickWrites(8);
    EXPECT_TRUE(TouchesChannel(ticks[3], 0)) << "the countdown tick of the slide's line";
    for (int t = 4; t < 8; ++t) EXPECT_FALSE(TouchesChannel(ticks[t], 0)) << "tick " << t + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, SlideEndTest,
    ::testing::Values(Entry{.channel = 0, .effect = 1, .param = 3},                        // PitchSlideUp
                      Entry{.channel = 0, .effect = 2, .param = 3},                        // PitchSlideDown
                      Entry{.channel = 0, .effect = 10, .param = 1},                       // VolumeSlide
                      Entry{.channel = 0, .note = 12, .octave = 5, .effect = 3, .param = 1},  // TonePortamento
                      Entry{.channel = 0, .effect = 5, .param = 51}), test::PrintedName());                     // with volume slide

// Within a channel the pitch slide, the volume slide and the portamento
// write in that order; the channels follow one another from 0.
TEST_F(MusicTest, SlidesWriteChannelByChannelPitchThenLevelThenPortamento) {
    Module m;
    m.flags = 0x03;
    m.patterns = {{{0,
                    {Entry{.channel = 0, .note = 1, .octave = 4, .effect = 1, .param = 2},
                     Entry{.channel = 0, .effect = 10, .param = 1},
                     Entry{.channel = 0, .note = 12, .octave = 4, .effect = 3, .param = 5},
                     Entry{.channel = 1, .effect = 10, .param = 2}}}}};
    ASSERT_EQ(Start(m), kStartOk);
    uint16_t p = NotePitch(1, 4);
    auto ticks = TickWrites(2);
    // Tick 1 keyed the note and moved it 2 + 5; tick 2 moves it again.
    std::vector<ChipWrite> expected = PitchWrites(0, static_cast<uint16_t>(p + 7 + 2), 0x20);
    expected.push_back({0x43, 2});  // level 63 less one a tick
    for (const ChipWrite& w : PitchWrites(0, static_cast<uint16_t>(p + 7 + 2 + 5), 0x20)) expected.push_back(w);
    expected.push_back({0x44, 4});  // channel 1: less two a tick
    EXPECT_EQ(ticks[1], expected);
}

struct PortaCase {
    const char* name;
    uint8_t fromNote, fromOctave, toNote, toOctave, speed;
    int move;  // the pitch change on the first glide tick; 0 = lands on the target
};
void PrintTo(const PortaCase& c, std::ostream* os) { *os << c.name; }

class PortaStepTest : public MusicTest, public ::testing::WithParamInterface<PortaCase> {};

TEST_P(PortaStepTest, GlideMovesByItsStepOrFinishesExactlyOnTheTarget) {
    const PortaCase& c = GetParam();
    Module m;
    m.flags = 0x04;
    m.patterns = {{{0, {Note(0, c.fromNote, c.fromOctave)}},
                   {1, {Entry{.channel = 0, .note = c.toNote, .octave = c.toOctave, .effect = 3, .param = c.speed}}}}};
    ASSERT_EQ(Start(m), kStartOk);
    TickWrites(4);
    uint16_t from = NotePitch(c.fromNote, c.fromOctave), to = NotePitch(c.toNote, c.toOctave);
    uint16_t expected = c.move == 0 ? to : static_cast<uint16_t>(from + c.move);
    EXPECT_EQ(TickWrites(1)[0], PitchWrites(0, expected, 0x20));
    EXPECT_EQ(Voices[0].portaActive, c.move == 0 ? 0 : 1);
    if (c.move == 0) {
        EXPECT_TRUE(TickWrites(1)[0].empty()) << "a finished glide writes nothing more";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PortaStepTest,
    ::testing::Values(PortaCase{"Up", 1, 4, 5, 4, 40, 40}, PortaCase{"Down", 12, 4, 1, 4, 10, -10},
                      PortaCase{"UpReachingTheTarget", 1, 4, 5, 4, 95, 0},  // 95 apart
                      PortaCase{"UpPastTheTarget", 1, 4, 5, 4, 127, 0},
                      PortaCase{"AlreadyOnTheTarget", 5, 4, 5, 4, 3, 0},
                      // A step down past pitch 0 wraps in 16 bits (116 - 127 =
                      // 65525), still above the target: it is written, held
                      // at pitch 0, and the glide goes on.
                      PortaCase{"DownPastPitchZeroWrapsAndGoesOn", 5, 0, 1, 0, 127, -116},
                      // Speeds above 127 are negative steps. Towards a higher
                      // note the pitch first moves down (116 - 56 = 60) ...
                      PortaCase{"UpWithANegativeStepMovesDown", 5, 0, 1, 1, 200, -56},
                      // ... and a sum that wraps below 0 (21 - 56) is not
                      // below the target: it is written.
                      PortaCase{"UpWithANegativeStepWrapsOntoTheTarget", 1, 0, 5, 0, 200, 0},
                      // Towards a lower note a negative step moves up.
                      PortaCase{"DownWithANegativeStepMovesUp", 5, 4, 1, 4, 200, 56}),
    [](const auto& p) { return std::string(p.param.name); });

// The whole glide of a negative step towards a higher note: 116, 60, 4,
// then 4 - 56 wraps and the target (365) is written and the glide ends;
// the pitch never parks below the target for the rest of the line.
TEST_F(MusicTest, NegativeStepTowardsAHigherNoteEndsOnTheTargetWhenTheSumWraps) {
    Module m;
    m.flags = 0x06;  // six ticks a line
    m.patterns = {{{0, {Note(0, 5, 0)}}, {1, {Entry{.channel = 0, .note = 1, .octave = 1, .effect = 3, .param = 200}}}}};
    ASSERT_EQ(Start(m), kStartOk);
    TickWrites(6);
    auto ticks = TickWrites(6);
    EXPECT_EQ(ticks[0], PitchWrites(0, 60, 0x20));
    EXPECT_EQ(ticks[1], PitchWrites(0, 4, 0x20));
    EXPECT_EQ(ticks[2], PitchWrites(0, NotePitch(1, 1), 0x20));
    EXPECT_EQ(Voices[0].portaActive, 0);
    for (int t = 3; t < 6; ++t) EXPECT_TRUE(ticks[t].empty()) << "tick " << t;
}

// The whole glide of a step larger than the pitch towards a lower note:
// 116 - 120 wraps to 65532, which is above the target (21) and is written as
// pitch 0 (block 0, F-number 0x156); from there the step up passes the
// target, which is written on the next tick, and the glide ends.
TEST_F(MusicTest, StepDownPastPitchZeroWritesPitchZeroThenTheTargetOneTickLater) {
    Module m;
    m.flags = 0x03;  // three ticks a line: line 1 is played on tick 4
    m.patterns = {{{0, {Note(2, 5, 0)}}, {1, {Entry{.channel = 2, .note = 1, .octave = 0, .effect = 3, .param = 120}}}}};
    ASSERT_EQ(Start(m), kStartOk);
    auto ticks = TickWrites(6);
    const std::vector<ChipWrite> pitchZero = {{0xB2, 0x21}, {0xA2, 0x56}};
    const std::vector<ChipWrite> target = {{0xB2, 0x21}, {0xA2, 0x6B}};  // note 1, octave 0: F-number 0x16B
    EXPECT_TRUE(ticks[1].empty());
    EXPECT_TRUE(ticks[2].empty());
    EXPECT_EQ(ticks[3], pitchZero) << "tick 4";
    EXPECT_EQ(ticks[4], target) << "tick 5";
    EXPECT_TRUE(ticks[5].empty()) << "tick 6: the glide has ended";
    EXPECT_EQ(Voices[2].portaActive, 0);
}

struct NoNoteCase {
    const char* name;
    uint8_t note;
    uint8_t instrument;
};
void PrintTo(const NoNoteCase& c, std::ostream* os) { *os << c.name; }

class PortaWithoutNoteTest : public MusicTest, public ::testing::WithParamInterface<NoNoteCase> {};

// A TonePortamento whose note byte is not 0 but names no note 1..12 does
// nothing at all: no key-off, no instrument, no speed, no glide.
TEST_P(PortaWithoutNoteTest, NonZeroNoteByteWithoutANoteDoesNothingAtAll) {
    Module m;
    m.instruments = {Ins(1, 0x10), Ins(17, 0x30)};
    m.patterns = {{{0, {Entry{.channel = 2, .note = GetParam().note, .octave = 3, .instrument = GetParam().instrument,
                              .effect = 3, .param = 9}}}}};
    ASSERT_EQ(Start(m), kStartOk);
    Voices[2].keyBlockReg = 0x2A;
    Voices[2].portaSpeed = 4;
    EXPECT_TRUE(TickWrites(1)[0].empty());
    EXPECT_EQ(Voices[2].keyBlockReg, 0x2A);
    EXPECT_EQ(Voices[2].portaSpeed, 4);
    EXPECT_EQ(Voices[2].portaActive, 0);
}

INSTANTIATE_TEST_SUITE_P(Notes, PortaWithoutNoteTest,
                         ::testing::Values(NoNoteCase{"KeyOff", 15, 1}, NoNoteCase{"Note13", 13, 1},
                                           NoNoteCase{"Note14", 14, 0},
                                           NoNoteCase{"InstrumentAbove15Only", 0, 17}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
