/*
 * Keeps typed keys in a ring of buffer entries and hands them out as key strings. Presses reach
 * the ring through store, either gathered by collectTyped or caught while a wait runs. Taking a
 * key asks the host only when the ring is empty, which keeps the keys in typing order. waitKey and
 * pause gather first and show the screen next, so that only a later press ends the wait.
 */
#include "console/KeyInput.h"

#include "console/PcTimer.h"

namespace zorabel {

namespace {

// The extended codes that reach the program; every other one is taken and dropped.
bool isKnownExtendedCode(std::uint8_t code) {
  const auto within = [code](int low, int high) { return code >= low && code <= high; };
  return code == 3 || code == 15 || within(16, 25) || within(30, 38) || within(44, 50) ||
         within(59, 68) || within(71, 73) || code == 75 || code == 77 || within(79, 83) ||
         within(84, 140);
}

bool isExtended(BufferedKey key) {
  const bool enhancedPrefix = key.character == 224 || key.character == 240;
  return key.character == 0 || (enhancedPrefix && key.scan != 0);
}

bool isDiscardedCharacter(std::uint8_t character) {
  // 253 and, typed as Alt with keypad digits on an enhanced keyboard, 224 and 240.
  return character == 253 || character == 224 || character == 240;
}

}  // namespace

[[gnu::hot]] std::optional<std::string> keyStringOf(BufferedKey key) {
  // Tested first: with character 0 the marker would otherwise pass as an extended key and read as
  // an empty string instead of being skipped.
  if (key == ctrlBreakMarker)
    return std::nullopt;
  if (isExtended(key)) {
    if (!isKnownExtendedCode(key.scan))
      return std::string{};
    return std::string{'\0', static_cast<char>(key.scan)};
  }
  if (isDiscardedCharacter(key.character))
    return std::string{};
  return std::string(1, static_cast<char>(key.character));
}

std::int64_t pauseTicks(std::int32_t seconds) {
  if (seconds <= 0 || seconds >= 131072)
    return 0;
  // A fifth of a tick per second, rounded: 8 seconds give 144 + 1 + 1 = 146 ticks, 7 seconds give
  // 126 + 1 = 127.
  const std::int64_t fifths = seconds / 5 + (seconds % 5 >= 3 ? 1 : 0);
  return 18 * std::int64_t{seconds} + fifths;
}

KeyInput::KeyInput(Host& host, ScreenPresenter* presenter) : host_(host), presenter_(presenter) {}

[[gnu::hot]] void KeyInput::store(const KeyPress& press) {
  // With first_ 14 and count_ 3 the key lands in slot 17 % 16 = 1.
  if (press.key && count_ < bufferCapacity)
    buffer_[(first_ + count_++) % buffer_.size()] = *press.key;
}

[[gnu::hot]] void KeyInput::collectTyped() {
  const Instant now = host_.now();
  while (const auto press = host_.nextKeyPress(now, WaitReason::busy))
    store(*press);
}

[[gnu::hot]] std::string KeyInput::pollKey() {
  std::string key = takeOldestKey();
  host_.keyRead();
  return key;
}

[[gnu::hot]] std::string KeyInput::takeOldestKey() {
  for (;;) {
    // Keys still at the host are newer than any in the buffer: only an empty buffer asks.
    if (count_ == 0)
      collectTyped();
    if (count_ == 0)
      return {};
    const BufferedKey key = buffer_[first_];
    first_ = (first_ + 1) % buffer_.size();
    --count_;
    // The Ctrl+Break marker has no string, so the loop goes on to the next entry; a discarded code
    // ends it with an empty string.
    if (auto text = keyStringOf(key))
      return std::move(*text);
  }
}

[[gnu::hot]] void KeyInput::waitKey() {
  collectTyped();
  if (presenter_)
    presenter_->present();
  store(*host_.nextKeyPress(std::nullopt, WaitReason::keyPress));
}

void KeyInput::pause(std::int32_t seconds) {
  const std::int64_t ticks = pauseTicks(seconds);
  collectTyped();
  if (presenter_)
    presenter_->present();
  // Stays empty when pauseTicks gives 0, and then only a press ends the pause.
  std::optional<Instant> deadline;
  if (ticks > 0)
    deadline = tickInstant(tickIndex(host_.now()) + ticks);
  if (const auto press = host_.nextKeyPress(deadline, WaitReason::pause))
    store(*press);
}

void KeyInput::sleepUntil(Instant until, Showing showing) {
  if (showing == Showing::screenFirst && presenter_)
    presenter_->present();
  while (host_.now() < until) {
    const auto press = host_.nextKeyPress(until, WaitReason::busy);
    if (!press)
      break;
    store(*press);
  }
}

}  // namespace zorabel
