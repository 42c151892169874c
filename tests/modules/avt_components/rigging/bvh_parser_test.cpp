/*
 * Feeds BVH texts to Bvh_parser and checks the returned 0 or -1, the lines logged on the way and
 * the model that was filled. Small builders compose the texts, so that a case can differ from a
 * valid text in one spot, and a table pairs each text with its outcome. The other tests cover
 * stack use at the deepest nesting, the size cap, whole fixture files in several layouts, the
 * order of the log and the global locale. A log capture has to exist before the parse it observes.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"
#include "tests/support/thread_stack.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"

namespace {

using bvh::Bvh;
using bvh::Bvh_parser;
using bvh::Joint;
using kelo::test::LogCapture;
using kelo::test::ReadFixture;

// A root of three rotations with an End Site; it ends exactly with the root's closing brace.
const std::string kHeader =
    "HIERARCHY\nROOT a\n{\n  OFFSET 0 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "  End Site\n  {\n    OFFSET 0 1 0\n  }\n}";
// Goes after kHeader, whose root has three channels, so the one frame needs three numbers behind
// it: kHeader + kMotion + "1 2 3" is a complete file. The leading line break keeps MOTION apart
// from the closing brace.
const std::string kMotion = "\nMOTION\nFrames: 1\nFrame Time: 0.1\n";

// The body has to bring its own OFFSET and CHANNELS, which lets a case leave one out or misspell
// it. The root is named a, so a child that is also called a collides with it.
std::string Root(const std::string& body) { return "HIERARCHY\nROOT a\n{\n" + body + "\n}"; }

// Nesting is all that grows here: the joints have no channels, and there is no End Site or motion
// part. Nested(2) opens ROOT j0 and JOINT j1 and then closes both. The index keeps the names
// distinct, since a repeated name is refused as well.
std::string Nested(int depth) {
  std::string text = "HIERARCHY\n";
  for (int i = 0; i < depth; ++i)
    text += std::string(i ? "JOINT" : "ROOT") + " j" + std::to_string(i) + " { OFFSET 0 0 0 CHANNELS 0\n";
  for (int i = 0; i < depth; ++i) text += " }";
  return text;
}

// A chain of `joints` joints, each the only child of the one before, one unit below it and turned by
// its three rotations (a rope, a tail, a strip of cloth exported as one chain), with one frame.
std::string Rope(int joints) {
  std::string text = "HIERARCHY\n";
  for (int i = 0; i < joints; ++i)
    text += std::string(i ? "JOINT" : "ROOT") + " j" + std::to_string(i) +
            " { OFFSET 0 -1 0 CHANNELS 3 Zrotation Xrotation Yrotation\n";
  // The End Site sits inside the last joint and adds one more unit, so it lies joints + 1 offsets
  // below the origin.
  text += "End Site { OFFSET 0 -1 0 }";
  for (int i = 0; i < joints; ++i) text += " }";
  text += "\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
  // Three zeros a joint fill the single frame. The rotations are declared but turn nothing, so
  // positions stay plain sums of offsets.
  for (int i = 0; i < joints; ++i) text += "0 0 0 ";
  return text;
}

// The root counts as one of the joints: the loop starts at 1, so Wide(1025) is a root with 1024
// children. As siblings they keep the nesting at two levels, which leaves their number as the
// reason for a refusal.
std::string Wide(int joints) {
  std::string text = "HIERARCHY\nROOT r { OFFSET 0 0 0 CHANNELS 0\n";
  for (int i = 1; i < joints; ++i) text += " JOINT j" + std::to_string(i) + " { OFFSET 0 0 0 CHANNELS 0 }\n";
  return text + "}";
}

// One row of the table. The message need not be an error: the channel in other case is recognised
// by its "Joint has 0 data channels", while the result tells that the text was refused.
struct Case {
  const char* what;
  std::string text;
  int result;
  std::string message;  // a line the parse logs
};

// Start of the messages that name a wanted word and the word found instead. Where the text has
// ended, the found word is empty, hence the rows with found "".
const std::string kExpected = "Bad structure of .bvh file. Expected ";

// The motion part is optional: a text that stops at the root's brace gives 0, but a further word
// after it has to be MOTION. Content behind the last announced frame is ignored.
std::vector<Case> Cases() {
  // Shared by the rows that fail on the first word. That word is compared exactly, so a byte-order
  // mark or another case fails just as an empty text does, while blank space before it is skipped.
  const std::string top = "Bad structure of .bvh file. HIERARCHY should be on the top of the file";
  // Frames are counted from 0 in the messages: with Frames: 2 and the numbers 1 2 3 4 5, frame 0
  // takes three and frame 1 lacks its third, so frame 1 is named. Frames: 1000 over three channels
  // would need 3000 numbers and is refused for the room they take.
  return {
      // What the reader asks of a text.
      {"empty text", "", -1, top},
      {"white space only", " \n\t\r\n ", -1, top},
      {"byte-order mark", "\xEF\xBB\xBFHIERARCHY\nROOT a", -1, top},
      {"other case", "Hierarchy\nROOT a", -1, top},
      {"leading blank lines", "\n\n  " + kHeader, 0, "Successfully parsed file"},
      {"text is HIERARCHY", "HIERARCHY", -1, kExpected + "ROOT, but found \"\""},
      {"HIERARCHY and a line break", "HIERARCHY\n", -1, kExpected + "ROOT, but found \"\""},
      {"no ROOT", "HIERARCHY\nJOINT a", -1, kExpected + "ROOT, but found \"JOINT\""},
      {"ends with the root's brace", kHeader, 0, "Successfully parsed file"},
      {"white space after the root", kHeader + "\n\n", 0, "Successfully parsed file"},
      {"no motion keyword", kHeader + "\nmotion", -1, "Bad structure of .bvh file. Expected MOTION , but found \"motion\""},
      {"second ROOT", kHeader + "\nROOT b", -1, "Bad structure of .bvh file. Expected MOTION , but found \"ROOT\""},
      {"zero frames", kHeader + "\nMOTION\nFrames: 0\nFrame Time: 0.1", 0, "Num of frames : 0"},
      {"stops after MOTION", kHeader + "\nMOTION", -1, kExpected + "Frames:, but found \"\""},
      {"Frames apart from its colon", kHeader + "\nMOTION\nFrames : 1", -1, kExpected + "Frames:, but found \"Frames\""},
      {"no frame-time line", kHeader + "\nMOTION\nFrames: 1\nTime: 0.1", -1, kExpected + "Frame, but found \"Time:\""},
      {"any word before the frame time", kHeader + "\nMOTION\nFrames: 1\nFrame Length: 0.25\n1 2 3", 0,
       "Frame time : 0.25"},
      {"two-word joint name", "HIERARCHY\nROOT left arm\n{\n OFFSET 0 0 0\n CHANNELS 0\n}", -1,
       kExpected + "{, but found \"arm\""},
      {"joint without OFFSET", Root("CHANNELS 0"), -1, kExpected + "OFFSET, but found \"CHANNELS\""},
      {"joint without CHANNELS", Root("OFFSET 0 0 0\nJOINT b"), -1, kExpected + "CHANNELS, but found \"JOINT\""},
      {"misspelt channel", Root("OFFSET 0 0 0\nCHANNELS 1 Xrot"), -1, "Not valid channel!"},
      {"channel in other case", Root("OFFSET 0 0 0\nCHANNELS 1 xrotation"), -1, "Joint has 0 data channels"},
      {"non-numeric joint offset", Root("OFFSET 0 x 0\nCHANNELS 0"), -1, "Failure while parsing offset"},
      {"non-numeric End Site offset", Root("OFFSET 0 0 0\nCHANNELS 0\nEnd Site { OFFSET 0 0 y }"), -1,
       "Failure while parsing offset"},
      {"End Site without OFFSET", Root("OFFSET 0 0 0\nCHANNELS 0\nEnd Site { CHANNELS 0 }"), -1,
       kExpected + "OFFSET, but found \"CHANNELS\""},
      {"ends inside a block", "HIERARCHY\nROOT a\n{\n OFFSET 0 0 0\n CHANNELS 0\n", -1,
       "Cannot parse joint, unexpected end of file. Last token : CHANNELS"},
      {"ends inside a child block", "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 JOINT b { OFFSET 1 2 3 CHANNELS 0 }",
       -1, "Cannot parse joint, unexpected end of file. Last token : JOINT"},
      {"repeated channel", Root("OFFSET 0 0 0\nCHANNELS 2 Xrotation Xrotation"), 0, "Joint has 2 data channels"},
      {"Windows line ends and tabs", "HIERARCHY\r\nROOT\ta\r\n{\r\n\tOFFSET\t0 0 0\r\n\tCHANNELS 0\r\n}\r\n", 0,
       "Successfully parsed file"},
      // Refusals of texts that would otherwise loop, overrun, nest without end or mislead.
      {"channel count too large", Root("OFFSET 0 0 0\nCHANNELS 2147483647 Xrotation"), -1,
       "Bad structure of .bvh file. Number of channels must be between 0 and 6, but found 2147483647"},
      {"negative channel count", Root("OFFSET 0 0 0\nCHANNELS -1"), -1,
       "Bad structure of .bvh file. Number of channels must be between 0 and 6, but found -1"},
      {"unreadable channel count", Root("OFFSET 0 0 0\nCHANNELS three"), -1,
       "Failure while parsing the number of channels"},
      {"channel list cut short", "HIERARCHY ROOT a { OFFSET 0 0 0 CHANNELS 3 Xrotation", -1,
       "Failure while parsing channels"},
      {"words beyond the channel count", Root("OFFSET 0 0 0\nCHANNELS 1 Xrotation Yrotation"), -1,
       kExpected + "JOINT, End or }, but found \"Yrotation\""},
      {"misspelt JOINT", Root("OFFSET 0 0 0\nCHANNELS 0\nJIONT b { OFFSET 0 0 0 CHANNELS 0 }"), -1,
       kExpected + "JOINT, End or }, but found \"JIONT\""},
      {"joint brace", "HIERARCHY\nROOT a (\nOFFSET 0 0 0\nCHANNELS 0\n}", -1, kExpected + "{, but found \"(\""},
      {"End not followed by Site", Root("OFFSET 0 0 0\nCHANNELS 0\nEnd Sight { OFFSET 0 0 0 }"), -1,
       kExpected + "Site, but found \"Sight\""},
      {"End Site brace", Root("OFFSET 0 0 0\nCHANNELS 0\nEnd Site ( OFFSET 0 0 0 }"), -1,
       kExpected + "{, but found \"(\""},
      {"End Site not closed", Root("OFFSET 0 0 0\nCHANNELS 0\nEnd Site { OFFSET 0 0 0 ]"), -1,
       kExpected + "}, but found \"]\""},
      {"duplicate joint name", Root("OFFSET 0 0 0\nCHANNELS 0\nJOINT a { OFFSET 0 0 0 CHANNELS 0 }"), -1,
       "Bad structure of .bvh file. Joint a is declared twice"},
      {"nesting too deep", Nested(Bvh_parser::kMaxDepth + 1), -1,
       "Bad structure of .bvh file. Joints nest deeper than " + std::to_string(Bvh_parser::kMaxDepth)},
      {"nesting at the cap", Nested(Bvh_parser::kMaxDepth), 0, "Successfully parsed file"},
      {"too many joints", Wide(int(Bvh_parser::kMaxJoints) + 1), -1, "Bad structure of .bvh file. More than 1024 joints"},
      {"negative frame count", kHeader + "\nMOTION\nFrames: -1\nFrame Time: 0.1", -1,
       "Bad structure of .bvh file. Number of frames must be between 0 and 100000, but found -1"},
      {"frame count above the cap", kHeader + "\nMOTION\nFrames: 100001\nFrame Time: 0.1", -1,
       "Bad structure of .bvh file. Number of frames must be between 0 and 100000, but found 100001"},
      {"unreadable frame count", kHeader + "\nMOTION\nFrames: many\nFrame Time: 0.1", -1,
       "Failure while parsing the number of frames"},
      {"frames beyond the text", kHeader + "\nMOTION\nFrames: 1000\nFrame Time: 0.1\n1 2 3", -1,
       "Bad structure of .bvh file. 1000 frames of 3 channels do not fit in the rest of the text"},
      {"unreadable frame time", kHeader + "\nMOTION\nFrames: 1\nFrame Time: soon\n1 2 3", -1,
       "Failure while parsing frame time"},
      {"missing motion value", kHeader + "\nMOTION\nFrames: 2\nFrame Time: 0.1\n1 2 3\n4 5 ", -1,
       "Failure while parsing motion data of frame 1"},
      {"non-numeric motion value", kHeader + kMotion + "1 nan 3", -1, "Failure while parsing motion data of frame 0"},
      {"motion value out of range", kHeader + kMotion + "1 1e999 3", -1, "Failure while parsing motion data of frame 0"},
      {"content after the last frame", kHeader + kMotion + "1 2 3 4 5 6 junk", 0, "Successfully parsed file"},
  };
}

TEST(BvhParser, EachCaseGivesItsResultAndMessage) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // A fresh log and model for each row keep the lines of an earlier row from satisfying a later
    // one.
    LogCapture log;
    Bvh model;
    EXPECT_EQ(Bvh_parser().parse(c.text, &model), c.result);
    EXPECT_TRUE(log.Has(c.message)) << log.text();
    // Ties the success line to the result in both directions: an accepted text must log it, a
    // refused one must not.
    EXPECT_EQ(log.Has("Successfully parsed file"), c.result == 0);
  }
}

// What the reader takes, and what is made of it (the joints' matrices of each frame), recurses once
// a joint within joints: a chain of 100 joints, and one as deep as the bound, fit the stack a render
// thread of this tree has; one deeper than the bound is refused before it is read further.
TEST(BvhParser, AChainAsDeepAsTheBoundIsReadOnARenderThreadsStack) {
  // The last two rows sit on either side of the bound, so a check that is off by one fails one of
  // them.
  const struct {
    int joints;
    bool read;
  } kChains[] = {{100, true}, {Bvh_parser::kMaxDepth, true}, {Bvh_parser::kMaxDepth + 1, false}};
  for (const auto& [joints, read] : kChains) {
    SCOPED_TRACE(joints);
    const std::string text = Rope(joints);
    Bvh model;
    // Starts at a value that is neither success nor refusal, so a body that did not run can't pass
    // as either.
    int result = 1;
    // Parse and matrices share the limited stack because both recurse. The text is built before
    // and the expectations come after, outside the part under test.
    kelo::test::OnThreadStack(kelo::test::kModestStack, [&] {
      result = Bvh_parser().parse(text, &model);
      if (result == 0) model.recalculate_joints_ltm();
    });
    if (!read) {
      EXPECT_EQ(result, -1);
      continue;
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(model.joints().size(), size_t(joints) + 1);  // and the End Site
    // The End Site is last in the list. Without turns the offsets add up: 100 joints and the End
    // Site, one unit down each, put it at y = -101.
    const std::vector<glm::vec3>& end = model.joints().back()->pos();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_FLOAT_EQ(end[0].y, -float(joints + 1));
  }
  // Measures the parse and the matrices together for one chain length; the text is built outside
  // the measured part.
  const auto taken = [](int joints) {
    const std::string text = Rope(joints);
    return kelo::test::StackTakenBy([&] {
      Bvh model;
      if (Bvh_parser().parse(text, &model) == 0) model.recalculate_joints_ltm();
    });
  };
  // With two depths, the cost common to both drops out of the difference, and what remains is
  // spread over kMaxDepth - 8 further joints. The subtraction is unsigned, so it relies on the
  // deeper chain taking more.
  const size_t shallow = taken(8), deepest = taken(Bvh_parser::kMaxDepth);
  std::printf("%zu bytes of stack a joint\n", (deepest - shallow) / size_t(Bvh_parser::kMaxDepth - 8));
  // The printed figure is informative; this is the check. The deepest chain must leave
  // kNativeStackReserve of the modest stack unused, a stricter demand than merely not overflowing.
  EXPECT_LT(deepest, kelo::test::kModestStack - kelo::kNativeStackReserve);
}

TEST(BvhParser, TextAboveTheSizeCapIsRefusedUnread) {
  LogCapture log;
  Bvh model;
  // White space after the root's brace is legal, so the size alone is at fault: the text exceeds
  // the cap by exactly the length of kHeader.
  const std::string text = kHeader + std::string(Bvh_parser::kMaxTextBytes, ' ');
  EXPECT_EQ(Bvh_parser().parse(text, &model), -1);
  EXPECT_TRUE(log.Has("Bad structure of .bvh file. The text holds")) << log.text();
  // An accepted text logs this line first, so its absence shows that the refusal came before the
  // hierarchy was read.
  EXPECT_FALSE(log.Has("Parsing hierarchy"));
  EXPECT_TRUE(model.joints().empty());
}

// Holds the expected content of arm.bvh for all its layouts. A failing ASSERT leaves just this
// function, so the caller goes on with its next layout.
void ExpectArm(const Bvh& model) {
  ASSERT_EQ(model.joints().size(), 4u);
  const auto& j = model.joints();
  EXPECT_EQ(j[0]->name(), "Shoulder");
  EXPECT_EQ(j[1]->name(), "Elbow");
  EXPECT_EQ(j[2]->name(), "Wrist");
  EXPECT_EQ(j[3]->name(), "End Site");
  EXPECT_EQ(model.root_joint(), j[0]);
  EXPECT_FALSE(j[0]->parent());
  // Checks the links both ways along the chain. Children are weak pointers and must be locked to
  // compare them, so a child link alone doesn't keep a joint alive.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(j[i]->parent(), j[i - 1]);
    ASSERT_EQ(j[i - 1]->children().size(), 1u);
    EXPECT_EQ(j[i - 1]->children()[0].lock(), j[i]);
  }
  EXPECT_EQ(j[0]->offset(), glm::vec3(1, 2, 3));
  EXPECT_EQ(j[3]->offset(), glm::vec3(0, -2, 0));
  EXPECT_EQ(j[0]->channels_order(), (std::vector<Joint::Channel>{Joint::XPOSITION, Joint::YPOSITION, Joint::ZPOSITION,
                                                                 Joint::ZROTATION, Joint::XROTATION, Joint::YROTATION}));
  EXPECT_TRUE(j[3]->channels_order().empty());
  // Six for the shoulder, three each for elbow and wrist, none for the End Site.
  EXPECT_EQ(model.num_channels(), 12u);
  EXPECT_EQ(model.num_frames(), 4u);
  EXPECT_DOUBLE_EQ(model.frame_time(), 0.033333);
  // Every joint holds its own columns of every frame; the End Site empty lists.
  for (const auto& joint : j) ASSERT_EQ(joint->channel_data().size(), 4u) << joint->name();
  // A frame's 12 numbers are dealt out in joint order: the shoulder takes the first six, the elbow
  // the next three, the wrist the last three. Within a joint they keep the declared channel order,
  // so the 90 here is the Z rotation.
  EXPECT_EQ(j[0]->channel_data()[0], (std::vector<float>{10, 20, 30, 90, 0, 0}));
  EXPECT_EQ(j[1]->channel_data()[1], (std::vector<float>{90, 0, 0}));
  EXPECT_EQ(j[2]->channel_data()[2], (std::vector<float>{-45, 0, 0}));
  EXPECT_EQ(j[2]->channel_data()[3], (std::vector<float>{0, 15, 0}));
  EXPECT_TRUE(j[3]->channel_data()[3].empty());
}

TEST(BvhParser, ArmFixtureInEveryLayout) {
  const std::string arm = ReadFixture("bvh/arm.bvh");
  // A fixture that can't be opened reads as an empty string; stopping here tells that apart from a
  // parse failure.
  ASSERT_FALSE(arm.empty());
  std::string crlf, one_line, tabs;
  // The copies use CR LF line ends, no line break at all, and tabs for spaces. They must give the
  // same model, because white space of whatever kind just separates words.
  for (char ch : arm) {
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    one_line += ch == '\n' ? ' ' : ch;
    tabs += ch == ' ' ? '\t' : ch;
  }
  for (const std::string& text : {arm, crlf, one_line, tabs}) {
    Bvh model;
    ASSERT_EQ(Bvh_parser().parse(text, &model), 0);
    ExpectArm(model);
  }
}

TEST(BvhParser, BodyFixture) {
  Bvh model;
  ASSERT_EQ(Bvh_parser().parse(ReadFixture("bvh/body.bvh"), &model), 0);
  EXPECT_EQ(model.joints().size(), 24u + 5u);  // five End Sites
  // Six channels of the root plus three for each of the 23 other joints, 75 in all; End Sites add
  // none.
  EXPECT_EQ(model.num_channels(), 6u + 23u * 3u);
  EXPECT_EQ(model.num_frames(), 30u);
  for (const auto& joint : model.joints()) {
    ASSERT_EQ(joint->channel_data().size(), 30u);
    // Looks at the last of the 30 frames: a joint has as many numbers as channels, which is zero
    // for an End Site.
    EXPECT_EQ(joint->channel_data()[29].size(), joint->channels_order().size());
  }
  EXPECT_FLOAT_EQ(model.joints()[0]->channel_data()[0][1], 95.0f);
}

TEST(BvhParser, SuccessfulParseLogsItsStepsInOrder) {
  LogCapture log;
  Bvh model;
  ASSERT_EQ(Bvh_parser().parse(kHeader + "\nMOTION\nFrames: 0\nFrame Time: 0.5", &model), 0);
  // The root's channel count is logged before its End Site is reached, and the total after the
  // whole hierarchy. The log writes EndSite, while the joint in the model is named End Site.
  const std::vector<std::string> lines = {
      "Parsing hierarchy", "Parsing joint", "Joint name : a", "Offset x: 0, y: 0, z: 0", "Parse channel order",
      "Number of channels : 3", "Joint has 3 data channels", "Joint name : EndSite", "Offset x: 0, y: 1, z: 0",
      "There is 3 data channels in the file", "Parsing motion", "Num of frames : 0", "Frame time : 0.5",
      "Successfully parsed file"};
  const std::string text = log.text();
  size_t at = 0;
  for (const std::string& line : lines) {
    // The search starts at the previous hit, so a line that is present but too early counts as
    // missing. The added line break pins the end: "Joint name : a" can't match a longer name.
    at = text.find(line + "\n", at);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
  }
  EXPECT_EQ(model.joints()[1]->name(), "End Site");
  // With zero frames the outer list itself is empty, unlike the arm's four frames, where the End
  // Site holds four empty lists.
  EXPECT_TRUE(model.joints()[1]->channel_data().empty());
}

// A global locale that writes decimals with a comma must not change how numbers read.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(BvhParser, ReadsNumbersInTheClassicLocale) {
  // The locale owns the facet, so nothing deletes it here. A stream that took over this locale
  // would read 1 from "1.5" and stop at the point, and the next number would fail.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  Bvh model;
  const int result = Bvh_parser().parse(Root("OFFSET 1.5 -2.25 3\nCHANNELS 0"), &model);
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // the comma to later tests.
  std::locale::global(previous);
  ASSERT_EQ(result, 0);
  // These decimals are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(model.joints()[0]->offset(), glm::vec3(1.5f, -2.25f, 3));
}

// The separator stands between values and not after the last, and 1.0 is written as 1.
TEST(BvhParser, ValuesToText) {
  EXPECT_EQ(Bvh_parser::vtos({0.5f, 1.0f, -2.25f}), "0.5, 1, -2.25");
  EXPECT_EQ(Bvh_parser::vtos({}), "");
}

}  // namespace
