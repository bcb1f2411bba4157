/*
 * Checks how bytes read from a terminal become key presses and terminal replies. Most cases are
 * rows of tables: each row's bytes go through a new decoder twice, once whole and once byte by
 * byte, then the escape timeout passes, and the results are turned into short words and compared
 * with the expected list. Both ways must agree, since a read may end anywhere within a sequence.
 * The single tests at the end keep one decoder across several calls, to look at what it holds
 * between them.
 */
#include "hosts/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/KeyInput.h"

namespace zorabel {
namespace {

// One decoded item as a short word: "13" for a one-byte key string, "0:72" for an extended
// key, "discarded" for a press that leaves an empty key string, "-" for a press with no
// buffer entry at all, "reply:K=V" for a terminal's answer.
std::string describe(const DecodedInput& input) {
  // A reply shows its kind as the enum's number, so the order of the kinds is part of what the
  // reply table expects.
  if (const auto* reply = std::get_if<TerminalReply>(&input)) {
    return "reply:" + std::to_string(static_cast<int>(reply->kind)) + "=" +
           std::to_string(reply->value);
  }
  const auto& press = std::get<KeyPress>(input);
  if (!press.key)
    return "-";
  const auto text = keyStringOf(*press.key);
  // A key without any key string is told apart from one whose string is empty, and reads "break".
  if (!text)
    return "break";
  if (text->empty())
    return "discarded";
  // The cast keeps bytes above 127 positive: 130 would print as -126 where char is signed.
  if (text->size() == 1)
    return std::to_string(static_cast<unsigned char>((*text)[0]));
  // What is left is taken to be a two-byte string whose first byte is 0; only the second is read,
  // so the up arrow gives "0:72".
  return "0:" + std::to_string(static_cast<unsigned char>((*text)[1]));
}

std::vector<std::string> describeAll(const std::vector<DecodedInput>& inputs) {
  std::vector<std::string> words;
  for (const auto& input : inputs)
    words.push_back(describe(input));
  return words;
}

enum class Feeding { whole, byteByByte };

// Feeds the bytes, then lets the escape timeout pass.
std::vector<std::string> decode(const std::string& bytes, Feeding feeding,
                                KeyDialect dialect = KeyDialect::xterm,
                                InputEncoding encoding = InputEncoding::utf8) {
  // A new decoder for every call, so nothing held back from one case can leak into the next.
  KeyDecoder decoder(dialect, encoding);
  std::vector<DecodedInput> all;
  const auto take = [&all](std::vector<DecodedInput> more) {
    all.insert(all.end(), more.begin(), more.end());
  };
  if (feeding == Feeding::whole) {
    take(decoder.feed(bytes));
  } else {
    for (char c : bytes)
      take(decoder.feed(std::string(1, c)));
  }
  // Settles what is still undecided after the last byte: a lone escape becomes key 27 here, and a
  // character cut short is dropped.
  take(decoder.expire());
  // Holds for every input, garbage included: once the timeout has passed the decoder may not wait
  // for anything.
  EXPECT_FALSE(decoder.pending());
  return describeAll(all);
}

// One table row. An empty expected list means that nothing at all comes out, which differs from
// "-", a press without a buffer entry. Rows that name no dialect are decoded as xterm.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
  KeyDialect dialect = KeyDialect::xterm;
};

// Lets googletest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

using namespace std::string_literals;

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesWholeAndByteByByte) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes, Feeding::whole, c.dialect), c.expected) << c.name;
  EXPECT_EQ(decode(c.bytes, Feeding::byteByByte, c.dialect), c.expected) << c.name;
}

// Characters go through Unicode to code page 437: c3 a9 is U+00E9 and gives 130, while the euro
// sign has no byte there and gives "-". The row for ctrl+2 needs the s suffix, because a plain
// literal would end at its zero byte.
const Case plainKeys[] = {
    {"enter", "\r", {"13"}},
    {"line feed is enter, as alacritty's keypad enter", "\n", {"13"}},
    {"lone escape after the timeout", "\x1b", {"27"}},
    {"backspace as DEL", "\x7f", {"8"}},
    {"backspace as BS", "\b", {"8"}},
    {"tab", "\t", {"9"}},
    {"ctrl+c is a key", "\x03", {"3"}},
    {"ctrl+z is a key", "\x1a", {"26"}},
    {"ctrl+2", "\0"s, {"0:3"}},
    {"letters and digits", "aZ7", {"97", "90", "55"}},
    {"utf-8 to code page 437", "\xc3\xa9\xe2\x96\x91", {"130", "176"}},
    {"character without a code page 437 byte", "\xe2\x82\xac", {"-"}},
    {"invalid utf-8 bytes are dropped", "\xff\x80x", {"120"}},
    {"utf-8 cut short is dropped", "\xc3", {}},
    {"alpha is the discarded character 224", "\xce\xb1", {"discarded"}},
};
INSTANTIATE_TEST_SUITE_P(Plain, KeyDecoderTable, ::testing::ValuesIn(plainKeys));

// A second parameter in a sequence is 1 plus the modifiers, with shift 1, alt 2 and ctrl 4, so
// 1;5D is ctrl with left. The rxvt forms mark modifiers by the final character instead, lower-case
// letters, ^ or $, and are expected to work under the xterm dialect too.
const Case cursorKeys[] = {
    {"up csi", "\x1b[A", {"0:72"}},
    {"up ss3", "\x1bOA", {"0:72"}},
    {"down right left", "\x1b[B\x1b[C\x1b[D", {"0:80", "0:77", "0:75"}},
    {"home end xterm", "\x1b[H\x1b[F", {"0:71", "0:79"}},
    {"home end ss3", "\x1bOH\x1bOF", {"0:71", "0:79"}},
    {"home end vt220", "\x1b[1~\x1b[4~", {"0:71", "0:79"}},
    {"home end rxvt", "\x1b[7~\x1b[8~", {"0:71", "0:79"}},
    {"page keys", "\x1b[5~\x1b[6~", {"0:73", "0:81"}},
    {"insert delete", "\x1b[2~\x1b[3~", {"0:82", "0:83"}},
    {"ctrl with left right", "\x1b[1;5D\x1b[1;5C", {"0:115", "0:116"}},
    {"ctrl with home end", "\x1b[1;5H\x1b[1;5F", {"0:119", "0:117"}},
    {"ctrl with page up down", "\x1b[5;5~\x1b[6;5~", {"0:132", "0:118"}},
    {"shift with an arrow is the arrow", "\x1b[1;2A", {"0:72"}},
    {"ctrl with up is discarded", "\x1b[1;5A", {"discarded"}},
    {"alt with an arrow is discarded", "\x1b[1;3B", {"discarded"}},
    {"keypad centre is discarded", "\x1b[E\x1bOE\x1b[G", {"discarded", "discarded", "discarded"}},
    {"keypad enter", "\x1bOM", {"13"}},
    {"keypad digits in application mode", "\x1bOq\x1bOn", {"49", "46"}},
    {"rxvt shift arrow", "\x1b[a", {"0:72"}},
    {"rxvt ctrl arrows", "\x1bOd\x1bOc", {"0:115", "0:116"}},
    {"rxvt ctrl page up", "\x1b[5^", {"0:132"}},
    {"rxvt shift insert", "\x1b[2$", {"0:82"}},
    {"alt as escape prefix on a sequence", "\x1b\x1b[A", {"discarded"}},
};
INSTANTIATE_TEST_SUITE_P(Cursor, KeyDecoderTable, ::testing::ValuesIn(cursorKeys));

// F1 to F10 run in steps of one from a base for each modifier: 59 plain, 84 shift, 94 ctrl, 104
// alt, so ctrl with F10 is 94 + 9 = 103. F11 and F12 have codes outside these runs. The sequence
// ending in 25~ appears twice because its meaning depends on the dialect.
const Case functionKeys[] = {
    {"f1 to f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"0:59", "0:60", "0:61", "0:62"}},
    {"f1 to f5 linux console", "\x1b[[A\x1b[[E", {"0:59", "0:63"}},
    {"f1 rxvt", "\x1b[11~", {"0:59"}},
    {"f5 to f10", "\x1b[15~\x1b[17~\x1b[21~", {"0:63", "0:64", "0:68"}},
    {"f11 f12", "\x1b[23~\x1b[24~", {"0:133", "0:134"}},
    {"f1 with shift ctrl alt", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {"0:84", "0:94", "0:104"}},
    {"f10 with shift ctrl alt", "\x1b[21;2~\x1b[21;5~\x1b[21;3~", {"0:93", "0:103", "0:113"}},
    {"f12 with shift ctrl alt", "\x1b[24;2~\x1b[24;5~\x1b[24;3~", {"0:136", "0:138", "0:140"}},
    {"f13 is shift f1", "\x1b[25~", {"0:84"}},
    {"rxvt f13 is shift f3", "\x1b[25~", {"0:86"}, KeyDialect::rxvt},
    {"rxvt ctrl f1", "\x1b[11^", {"0:94"}},
    {"shift tab", "\x1b[Z", {"0:15"}},
};
INSTANTIATE_TEST_SUITE_P(Function, KeyDecoderTable, ::testing::ValuesIn(functionKeys));

// Escape before a character is alt with that character, but [ and O also open longer sequences, so
// those two are settled only by the timeout. Some literals are split in two because a hex escape
// takes in every hex digit after it: \x1b followed directly by A would be read as one number.
const Case modifiedKeys[] = {
    {"alt with a letter",
     "\x1bx\x1b"
     "A",
     {"0:45", "0:30"}},
    {"alt with the digit row",
     "\x1b"
     "1\x1b"
     "0\x1b-\x1b=",
     {"0:120", "0:129", "0:130", "0:131"}},
    {"alt with backspace enter escape",
     "\x1b\x7f\x1b\r\x1b\x1b",
     {"discarded", "discarded", "discarded"}},
    {"escape then bracket at the timeout is alt with bracket", "\x1b[", {"discarded"}},
    {"escape then O at the timeout is alt with O", "\x1bO", {"0:24"}},
    {"modifyOtherKeys ctrl with c", "\x1b[27;5;99~", {"3"}},
    {"modifyOtherKeys ctrl with tab", "\x1b[27;5;9~", {"discarded"}},
};
INSTANTIATE_TEST_SUITE_P(Modified, KeyDecoderTable, ::testing::ValuesIn(modifiedKeys));

// The fields are key code with an optional shifted alternate, then modifiers with an optional
// event type, then text. In 49:33;2 the alternate 33 is used because shift is held. Event type 2
// is a repeat and counts as a press, 3 is a release and yields nothing; shift pressed alone still
// yields "-".
const Case kittyKeys[] = {
    {"letter", "\x1b[97u", {"97"}},
    {"shifted letter", "\x1b[97;2u", {"65"}},
    {"shifted key with its alternate", "\x1b[49:33;2u", {"33"}},
    {"text wins", "\x1b[97;2;65u", {"65"}},
    {"ctrl with c", "\x1b[99;5u", {"3"}},
    {"alt with x", "\x1b[120;3u", {"0:45"}},
    {"enter escape tab backspace", "\x1b[13u\x1b[27u\x1b[9u\x1b[127u", {"13", "27", "9", "8"}},
    {"shift alone ends a wait", "\x1b[57441;2u", {"-"}},
    {"caps lock alone", "\x1b[57358u", {"-"}},
    {"releases are no presses", "\x1b[57441;2:3u\x1b[97;1:3u\x1b[1;1:3B", {}},
    {"a repeat is a press", "\x1b[1;1:2B", {"0:80"}},
    {"keypad up with num lock off", "\x1b[57419u", {"0:72"}},
    {"keypad enter", "\x1b[57414u", {"13"}},
    {"f13 is no pc key", "\x1b[57376u", {"-"}},
};
INSTANTIATE_TEST_SUITE_P(Kitty, KeyDecoderTable, ::testing::ValuesIn(kittyKeys));

// Only the first attribute of a device answer is kept, 62 of 62;22. The answers about colour open
// with the same two bytes as alt+shift+p, so the last two rows check that the key is still
// recognised, by the next character or by the timeout, and that this character is not lost.
const Case replies[] = {
    {"keyboard protocol flags", "\x1b[?1u", {"reply:0=1"}},
    {"device attributes", "\x1b[?62;22c", {"reply:1=62"}},
    {"synchronized output mode", "\x1b[?2026;2$y", {"reply:2=2"}},
    {"secondary attributes are ignored", "\x1b[>41;351;0c", {}},
    {"a reply between keys", "a\x1b[?0u\x1b[B", {"97", "reply:0=0", "0:80"}},
    // The rendition asked for after a 24-bit background of 1, 2, 3 was set.
    {"xterm keeps 24-bit colour", "\x1bP1$r0;48:2::1:2:3m\x1b\\", {"reply:3=1"}},
    {"kitty keeps 24-bit colour", "\x1bP1$r48:2:1:2:3m\x1b\\\x1b[B", {"reply:3=1", "0:80"}},
    {"24-bit colour with semicolons", "\x1bP1$r0;48;2;1;2;3m\x1b\\", {"reply:3=1"}},
    {"a colour rounded to the palette is no 24-bit colour", "\x1bP1$r0;48;5;16m\x1b\\", {}},
    {"another colour is no 24-bit colour", "\x1bP1$r48;2;1;2;4m\x1b\\", {}},
    {"a question not understood", "\x1bP0$r\x1b\\", {}},
    {"an answer cut short by a key is dropped", "\x1bP1$r0m\x1b[B", {"0:80"}},
    {"alt+shift+p is no answer", "\x1bPx", {"0:25", "120"}},
    {"alt+shift+p alone", "\x1bP", {"0:25"}},
};
INSTANTIATE_TEST_SUITE_P(Replies, KeyDecoderTable, ::testing::ValuesIn(replies));

// The control byte ends the sequence and is itself a key: 1;2 is thrown away, then 1 and 97 come
// out. The paste brackets yield nothing, whereas an unknown final letter still counts as a press.
const Case garbage[] = {
    {"a control byte cuts a sequence short",
     "\x1b[1;2\x01"
     "a",
     {"1", "97"}},
    {"paste brackets are not keys", "\x1b[200~hi\x1b[201~", {"104", "105"}},
    {"an unknown sequence is a press of a key the pc lacks", "\x1b[99X", {"-"}},
};
INSTANTIATE_TEST_SUITE_P(Garbage, KeyDecoderTable, ::testing::ValuesIn(garbage));

// The common reads are looked up once decoded: each, read again and among all the others in
// one decoder, means what it means fed byte by byte.
TEST(KeyDecoder, CommonReadsMeanTheSameReadAgainAndByteByByte) {
  std::vector<std::string> reads;
  for (int byte = 0; byte < 128; ++byte) {
    // A lone escape is left out here and has a test of its own below.
    if (byte != 0x1b)
      reads.emplace_back(1, static_cast<char>(byte));
  }
  for (char final = 'A'; final <= 'Z'; ++final) {
    reads.push_back("\x1b["s + final);
    reads.push_back("\x1bO"s + final);
  }
  for (char digit = '0'; digit <= '9'; ++digit)
    reads.push_back("\x1b["s + digit + '~');
  for (const KeyDialect dialect : {KeyDialect::xterm, KeyDialect::rxvt, KeyDialect::linuxConsole}) {
    // One decoder for each dialect, kept through both rounds, so a result remembered from the
    // first round, or mixed up with another read, would show as a difference. There are 127 single
    // bytes, 52 letter sequences and 10 digit ones, 189 reads in a round.
    KeyDecoder decoder(dialect, InputEncoding::utf8);
    for (int round = 0; round < 2; ++round) {
      for (const std::string& read : reads) {
        std::vector<DecodedInput> out = decoder.feed(read);
        // Settles an unfinished read before the next is fed, since the two would otherwise run
        // together; what comes of it joins the results of the feed.
        decoder.expire(out);
        EXPECT_EQ(describeAll(out), decode(read, Feeding::byteByByte, dialect))
            << "read " << testing::PrintToString(read) << ", round " << round;
      }
    }
  }
}

// An escape may be the key or the start of a sequence, so feeding it yields nothing and pending()
// tells the caller that a timeout is needed. Only expire() turns it into 27.
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describeAll(decoder.expire()), std::vector<std::string>{"27"});
  EXPECT_FALSE(decoder.pending());
}

// The first half leaves no output but is held; with 5C it completes 1;5C, ctrl with right. No
// timeout may pass between the two reads.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b[1;").empty());
  EXPECT_EQ(describeAll(decoder.feed("5C")), std::vector<std::string>{"0:116"});
}

TEST(KeyDecoder, OverlongSequenceIsDroppedAndDecodingGoesOn) {
  // 500 parameter digits with no final character, far more than a real key sends.
  const std::string endless = "\x1b[" + std::string(500, '1');
  KeyDecoder decoder;
  decoder.feed(endless);
  const auto after = describeAll(decoder.feed("\x1b[B"));
  ASSERT_FALSE(after.empty());
  // Only the last word is compared, so what the dropped digits may leave before it stays open; the
  // key after them must come through whole.
  EXPECT_EQ(after.back(), "0:80");
  EXPECT_FALSE(decoder.pending());
}

// The single byte e9 gives the same 130 that takes the two bytes c3 a9 in UTF-8, so the encoding
// given to the decoder decides how the bytes are grouped.
TEST(KeyDecoder, Latin1InputIsOneBytePerCharacter) {
  EXPECT_EQ(decode("\xe9", Feeding::whole, KeyDialect::xterm, InputEncoding::latin1),
            std::vector<std::string>{"130"});
}

}  // namespace
}  // namespace zorabel
