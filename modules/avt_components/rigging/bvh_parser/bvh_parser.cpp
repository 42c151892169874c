/*
 * Turns BVH text into joints and per-frame channel values by recursive descent over words split at
 * white space. parse checks the size and the first word, parse_hierarchy reads the root block
 * through parse_joint, which calls itself for nested joints, and parse_motion then reads the
 * frames. The steps share one string stream, whose read position is the only cursor, and the
 * target, text size and seen names that parse sets up first. Joints are added to the target in the
 * order of their declaration, and parse_motion hands out each frame's values in that same order,
 * so the two must change together. A fault travels up as -1 and ends the parse.
 */
#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"

#include <algorithm>
#include <array>
#include <locale>
#include <utility>

#include "utils/kept_key.h"
#include "utils/log.h"

namespace bvh {

namespace {

const std::string& kHierarchy = kelo::KeptText("HIERARCHY");
const std::string& kRoot = kelo::KeptText("ROOT");
const std::string& kMotion = kelo::KeptText("MOTION");
const std::string& kJoint = kelo::KeptText("JOINT");
const std::string& kEnd = kelo::KeptText("End");
// The name given to end sites, not a word to look for: words from the stream hold no space, so the
// text's "End Site" arrives as kEnd and then kSite.
const std::string& kEndSite = kelo::KeptText("End Site");
const std::string& kOffset = kelo::KeptText("OFFSET");
const std::string& kChannels = kelo::KeptText("CHANNELS");
// The colon belongs to the word, since words split at white space only: "Frames: 20" is read,
// "Frames : 20" is refused.
const std::string& kFrames = kelo::KeptText("Frames:");
const std::string& kFrame = kelo::KeptText("Frame");
// Words the reader insists on where a BVH text always holds them.
const std::string& kSite = kelo::KeptText("Site");
const std::string& kOpenBrace = kelo::KeptText("{");
const std::string& kCloseBrace = kelo::KeptText("}");
// Stands only in an error message, as the list of words allowed inside a joint block.
const std::string& kBlockWords = kelo::KeptText("JOINT, End or }");

// Spellings are compared exactly, so "XPosition" is not a channel. The table is allocated once and
// not freed, so no destructor takes it away at exit.
const auto& kChannelWords = *new std::array<std::pair<std::string, Joint::Channel>, 6>{{
    {"Xposition", Joint::XPOSITION},
    {"Yposition", Joint::YPOSITION},
    {"Zposition", Joint::ZPOSITION},
    {"Zrotation", Joint::ZROTATION},
    {"Xrotation", Joint::XROTATION},
    {"Yrotation", Joint::YROTATION},
}};

constexpr const char* kExpected = "Bad structure of .bvh file. Expected {}, but found \"{}\"";

// Reads one word; false when the text is used up or the stream has failed (word unchanged).
bool ReadWord(std::istringstream& stream, std::string& word) { return bool(stream >> word); }

// At the end of the text word keeps its former value, so the message then shows the last word that
// was read.
bool Expect(std::istringstream& stream, std::string& word, const std::string& expected) {
  if (ReadWord(stream, word) && word == expected) return true;
  KLOGE(LOG_MODULE_AVT, kExpected, expected, word);
  return false;
}

// After one failed read the others do nothing, so a single check after the three covers x, y and
// z.
bool ReadOffset(std::istringstream& stream, glm::vec3& offset) {
  stream >> offset.x >> offset.y >> offset.z;
  if (!stream.fail()) return true;
  KLOGE(LOG_MODULE_AVT, "Failure while parsing offset");
  return false;
}

// A count between 0 and most; noun names it in the messages.
bool ReadCount(std::istringstream& stream, int most, const char* noun, int& count) {
  // A number too large for int also sets the fail state and ends here. "2.5" reads as 2 and leaves
  // ".5" to be the next word.
  stream >> count;
  if (stream.fail()) {
    KLOGE(LOG_MODULE_AVT, "Failure while parsing the number of {}", noun);
    return false;
  }
  // Refusing negative counts here lets parse_motion convert the count to unsigned types.
  if (count >= 0 && count <= most) return true;
  KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. Number of {} must be between 0 and {}, but found {}", noun, most,
        count);
  return false;
}

void LogOffset(const glm::vec3& offset) {
  KLOGI(LOG_MODULE_AVT, "Offset x: {}, y: {}, z: {}", offset.x, offset.y, offset.z);
}

}  // namespace

int Bvh_parser::parse(const std::string& text, Bvh* bvh) {
  if (!bvh) return -1;
  // Checked before the stream below makes its own copy of the text.
  if (text.size() > kMaxTextBytes) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. The text holds {} bytes, more than {}", text.size(),
          kMaxTextBytes);
    return -1;
  }
  bvh_ = bvh;
  text_size_ = text.size();
  // Names from an earlier parse with the same object would otherwise count as duplicates.
  names_.clear();
  std::istringstream stream(text);
  // Numbers are read with a point as decimal sign whatever the global locale is; a comma locale
  // would split 0.5 after the 0.
  stream.imbue(std::locale::classic());
  std::string word;
  ReadWord(stream, word);
  if (word != kHierarchy) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. {} should be on the top of the file", kHierarchy);
    return -1;
  }
  const int result = parse_hierarchy(stream);
  if (result == 0) KLOGI(LOG_MODULE_AVT, "Successfully parsed file");
  return result;
}

int Bvh_parser::parse_hierarchy(std::istringstream& stream) {
  KLOGI(LOG_MODULE_AVT, "Parsing hierarchy");
  std::string word;
  // A hierarchy without a root would give a skeleton of nothing.
  if (!ReadWord(stream, word) || word != kRoot) {
    KLOGE(LOG_MODULE_AVT, kExpected, kRoot, word);
    return -1;
  }
  std::shared_ptr<Joint> root;
  // The root is level 1, so with kMaxDepth 256 a joint on level 256 is read and one on level 257
  // is refused.
  if (parse_joint(stream, nullptr, root, 1) != 0) return -1;
  KLOGI(LOG_MODULE_AVT, "There is {} data channels in the file", bvh_->num_channels());
  // Bvh holds the root weakly; it stays alive because parse_joint has already put it in the owning
  // joint list.
  bvh_->set_root_joint(root);
  // Only white space after the root block: a header without motion.
  if (!ReadWord(stream, word)) return 0;
  if (word != kMotion) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. Expected {} , but found \"{}\"", kMotion, word);
    return -1;
  }
  return parse_motion(stream) == 0 ? 0 : -1;
}

// Reads one block from the name on; the caller has consumed ROOT or JOINT. parsed is set only at
// the closing brace, so on failure it keeps what the caller passed.
int Bvh_parser::parse_joint(std::istringstream& stream, const std::shared_ptr<Joint>& parent,
                            std::shared_ptr<Joint>& parsed, int depth) {
  KLOGI(LOG_MODULE_AVT, "Parsing joint");
  if (depth > kMaxDepth) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. Joints nest deeper than {}", kMaxDepth);
    return -1;
  }
  if (!joint_room()) return -1;
  auto joint = std::make_shared<Joint>();
  joint->set_parent(parent);
  std::string word;
  // A name is one word: for "Left Arm" the check for the open brace below meets "Arm" and fails.
  // End sites do not enter names_, so they can share one name.
  ReadWord(stream, word);
  KLOGI(LOG_MODULE_AVT, "Joint name : {}", word);
  // Parents are found by name downstream, so a name stands for one joint.
  if (!names_.insert(word).second) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. Joint {} is declared twice", word);
    return -1;
  }
  joint->set_name(word);
  if (!Expect(stream, word, kOpenBrace) || !Expect(stream, word, kOffset)) return -1;
  glm::vec3 offset(0.0f);
  if (!ReadOffset(stream, offset)) return -1;
  joint->set_offset(offset);
  LogOffset(offset);
  if (!Expect(stream, word, kChannels)) return -1;
  const int channels = parse_channel_order(stream, joint);
  KLOGI(LOG_MODULE_AVT, "Joint has {} data channels", joint->channels_order().size());
  if (channels != 0) return -1;

  bool have_word = ReadWord(stream, word);
  // Added after its own channels are known and before its children are read. Root A holding B with
  // an end site, then C, gives the list A, B, End Site, C, which is the order of the values in a
  // frame.
  bvh_->add_joint(joint);
  std::vector<std::weak_ptr<Joint>> children;
  while (have_word) {
    if (word == kJoint) {
      std::shared_ptr<Joint> child;
      if (parse_joint(stream, joint, child, depth + 1) != 0) return -1;
      // Kept as a weak pointer: child ends with this branch, but the joint lives on in the list of
      // bvh_.
      children.push_back(child);
    } else if (word == kEnd) {
      if (parse_end_site(stream, joint, word, children) != 0) return -1;
    } else if (word == kCloseBrace) {
      joint->set_children(std::move(children));
      parsed = joint;
      return 0;
    } else {
      // A misspelt keyword would otherwise swallow the blocks that follow it.
      KLOGE(LOG_MODULE_AVT, kExpected, kBlockWords, word);
      return -1;
    }
    have_word = ReadWord(stream, word);
  }
  KLOGE(LOG_MODULE_AVT, "Cannot parse joint, unexpected end of file. Last token : {}", word);
  return -1;
}

// Called with "End" already read. The block holds an offset and no channels, so the end site later
// gets an empty value list in every frame.
int Bvh_parser::parse_end_site(std::istringstream& stream, const std::shared_ptr<Joint>& parent, std::string& word,
                               std::vector<std::weak_ptr<Joint>>& children) {
  if (!Expect(stream, word, kSite) || !Expect(stream, word, kOpenBrace)) return -1;
  if (!joint_room()) return -1;
  auto end_site = std::make_shared<Joint>();
  end_site->set_parent(parent);
  end_site->set_name(kEndSite);
  children.push_back(end_site);
  if (!ReadWord(stream, word) || word != kOffset) {
    KLOGI(LOG_MODULE_AVT, kExpected, kOffset, word);
    return -1;
  }
  glm::vec3 offset(0.0f);
  if (!ReadOffset(stream, offset)) return -1;
  end_site->set_offset(offset);
  KLOGI(LOG_MODULE_AVT, "Joint name : EndSite");
  LogOffset(offset);
  if (!Expect(stream, word, kCloseBrace)) return -1;
  bvh_->add_joint(end_site);
  return 0;
}

// Tested before a joint is made; end sites count towards the limit as well.
bool Bvh_parser::joint_room() const {
  if (bvh_->joints().size() < kMaxJoints) return true;
  KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. More than {} joints", kMaxJoints);
  return false;
}

int Bvh_parser::parse_channel_order(std::istringstream& stream, const std::shared_ptr<Joint>& joint) {
  KLOGI(LOG_MODULE_AVT, "Parse channel order");
  int count = 0;
  if (!ReadCount(stream, kMaxChannels, "channels", count)) return -1;
  KLOGI(LOG_MODULE_AVT, "Number of channels : {}", count);
  std::vector<Joint::Channel> channels;
  std::string word;
  for (int i = 0; i < count; ++i) {
    // A failed read keeps the previous word, which would count again.
    if (!ReadWord(stream, word)) {
      KLOGE(LOG_MODULE_AVT, "Failure while parsing channels");
      return -1;
    }
    const auto it = std::find_if(kChannelWords.begin(), kChannelWords.end(),
                                 [&word](const auto& entry) { return entry.first == word; });
    if (it == kChannelWords.end()) {
      KLOGE(LOG_MODULE_AVT, "Not valid channel!");
      return -1;
    }
    channels.push_back(it->second);
  }
  // Stored only when all the words were valid, so after a fault the joint still has an empty
  // channel list. A count of 0 is accepted and gives an empty list too.
  joint->set_channels_order(std::move(channels));
  return 0;
}

int Bvh_parser::parse_motion(std::istringstream& stream) {
  KLOGI(LOG_MODULE_AVT, "Parsing motion");
  std::string word;
  if (!Expect(stream, word, kFrames)) return -1;
  int frames = 0;
  if (!ReadCount(stream, kMaxFrames, "frames", frames)) return -1;
  // End sites count, as they also store an entry per frame. The limit is 8,388,608: 100,000 frames
  // of 83 joints make 8,300,000 and pass, 84 joints make 8,400,000 and are refused.
  if (size_t(frames) * bvh_->joints().size() > kMaxFrameEntries) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. {} frames of {} joints are more than {} entries", frames,
          bvh_->joints().size(), kMaxFrameEntries);
    return -1;
  }
  bvh_->set_num_frames(uint32_t(frames));
  KLOGI(LOG_MODULE_AVT, "Num of frames : {}", frames);
  if (!Expect(stream, word, kFrame)) return -1;
  // Steps over the second word of "Frame Time:" without comparing it.
  ReadWord(stream, word);
  double frame_time = 0;
  stream >> frame_time;
  if (stream.fail()) {
    KLOGE(LOG_MODULE_AVT, "Failure while parsing frame time");
    return -1;
  }
  bvh_->set_frame_time(frame_time);
  KLOGI(LOG_MODULE_AVT, "Frame time : {}", frame_time);

  // Every value takes a character and a separator: a count the rest of the text cannot hold is
  // refused before any frame is stored.
  const std::streamoff at = stream.good() ? std::streamoff(stream.tellg()) : -1;
  // When the frame time is the very end of the text, at is -1 and rest becomes 0: a motion without
  // values still passes, one with values is refused.
  const size_t rest = at < 0 ? 0 : text_size_ - size_t(at);
  const size_t values = size_t(frames) * bvh_->num_channels();
  // Two frames of 3 channels are 6 values, at least 11 characters as in "1 2 3 4 5 6". The test
  // for zero comes first because 0 * 2 - 1 would wrap to a huge unsigned number.
  if (values > 0 && values * 2 - 1 > rest) {
    KLOGE(LOG_MODULE_AVT, "Bad structure of .bvh file. {} frames of {} channels do not fit in the rest of the text",
          frames, bvh_->num_channels());
    return -1;
  }
  std::vector<float> data;
  for (int f = 0; f < frames; ++f) {
    // Each joint takes its share of the frame in turn: with 6 channels on the root and 3 on its
    // child, values 1 to 6 go to the root and 7 to 9 to the child.
    for (const auto& joint : bvh_->joints()) {
      // One buffer serves all joints; its old contents do not matter, as each element is read anew
      // and the joint stores a copy.
      data.resize(joint->channels_order().size());
      for (float& v : data) stream >> v;
      if (stream.fail()) {
        KLOGE(LOG_MODULE_AVT, "Failure while parsing motion data of frame {}", f);
        return -1;
      }
      joint->add_frame_motion_data(data);
    }
  }
  // Text after the last frame is not looked at.
  return 0;
}

// Joins values for display: 1 and 2.5 give "1, 2.5", an empty list an empty string. The stream's
// default precision keeps six significant digits, so 0.1234567 comes out as 0.123457.
std::string Bvh_parser::vtos(const std::vector<float>& values) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
  return out.str();
}

}  // namespace bvh
