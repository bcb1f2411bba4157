/*
 * Drives KeyQueue through a machine whose time is a plain variable, so waits of hours take no real
 * time and end at exact instants. A test sets up arrivals, wakes or a half-typed key and calls
 * next, which consults the VirtualMachine through the KeySource interface; the machine pushes due
 * presses back into the same queue. The record of waits then shows how often the queue waited and
 * until when. The final tests leave the machine out and check the queue's limit, its order and the
 * earliest helper.
 */
#include "hosts/keys/KeyQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace zorabel {
namespace {

using std::chrono::milliseconds;

KeyPress keyOf(std::uint8_t character) {
  return KeyPress{BufferedKey{character, 0}};
}

// A machine in virtual time: presses arrive at set times and are taken in only while it
// waits, as a terminal's are.
class VirtualMachine : public KeySource {
 public:
  // Keeps a reference, so the queue must outlive the machine.
  explicit VirtualMachine(KeyQueue& queue) : queue_(queue) {}

  // A multimap keeps presses with equal times in the order they were added.
  void arriveAt(Instant at, KeyPress press) { arrivals_.emplace(at, press); }

  Instant clock{};
  // Must be in rising order, since ownWake returns the first one later than the given time.
  std::vector<Instant> wakes;            // the machine's own, in order
  std::optional<KeyPress> dueAtCatchUp;  // a key half typed that is complete once looked at
  bool looksPastDeadline = false;
  std::vector<std::optional<Instant>> waits;  // what each wait was given to wait until

  Instant now() override { return clock; }

  bool catchUp(Instant) override {
    if (!dueAtCatchUp)
      return false;
    // The exchange empties the slot as the key is pushed, so the same key is reported once and the
    // following call returns false.
    queue_.push(*std::exchange(dueAtCatchUp, std::nullopt));
    return true;
  }

  std::optional<Instant> ownWake(Instant at) override {
    for (const Instant wake : wakes) {
      // Strictly later: a wake at the present instant has been served, and returning it again
      // would make a wait that gets nowhere.
      if (wake > at)
        return wake;
    }
    return std::nullopt;
  }

  bool lookedPastDeadline(Instant at, Instant deadline) override {
    // One look at or after the deadline is enough. Without the comparison this would answer true
    // for ever, and next would have no reason to give up.
    if (!looksPastDeadline || lookedAt_ >= deadline)
      return false;
    // A wait until the present moment does not advance the clock; it just takes in what has
    // already arrived.
    waitForInput(at, at);
    return true;
  }

  void waitForInput(Instant, std::optional<Instant> until) override {
    waits.push_back(until);
    const bool anyArrival = !arrivals_.empty();
    // Thrown after the wait is recorded. With neither a limit nor an arrival there is no instant
    // to move the clock to.
    if (!until && !anyArrival)
      throw HostStop{HostStop::Reason::scriptEnded};  // nothing would ever end this wait
    const Instant firstArrival = anyArrival ? arrivals_.begin()->first : Instant::max();
    // Time jumps to the limit or the first arrival, whichever is sooner: until 100 with a press at
    // 30 gives 30. The outer max keeps the clock from running backwards when a press is older than
    // now.
    clock = std::max(clock, std::min(until.value_or(Instant::max()), firstArrival));
    lookedAt_ = clock;
    // Takes in everything due, the present instant included, so a press exactly at the deadline
    // still counts.
    while (!arrivals_.empty() && arrivals_.begin()->first <= clock) {
      queue_.push(arrivals_.begin()->second);
      arrivals_.erase(arrivals_.begin());
    }
  }

 private:
  KeyQueue& queue_;
  std::multimap<Instant, KeyPress> arrivals_;
  // Earlier than any deadline the tests use, meaning that no look has happened yet.
  Instant lookedAt_{Instant::min()};
};

class KeyQueueTest : public testing::Test {
 protected:
  // Declared before the machine, which refers to it, and so destroyed after it.
  KeyQueue queue;
  VirtualMachine machine{queue};
};

TEST_F(KeyQueueTest, HandsOverWhatIsQueuedOldestFirstWithoutWaiting) {
  queue.push(keyOf('a'));
  queue.push(keyOf('b'));
  machine.clock = milliseconds(50);
  // The deadline of 10 has passed at 50, yet the key is handed over: queued keys come before any
  // look at the clock.
  EXPECT_EQ(queue.next(milliseconds(10), machine), keyOf('a'));
  EXPECT_EQ(queue.next(std::nullopt, machine), keyOf('b'));
  EXPECT_TRUE(machine.waits.empty());
  EXPECT_TRUE(queue.empty());
}

TEST_F(KeyQueueTest, WaitsUntilTheDeadlineOrTheFirstPress) {
  struct Case {
    std::optional<Instant> deadline;
    std::optional<Instant> arrival;
    std::optional<KeyPress> expected;
    Instant endsAt;
  };
  const Case cases[] = {
      {milliseconds(100), std::nullopt, std::nullopt, milliseconds(100)},
      {milliseconds(100), milliseconds(30), keyOf('k'), milliseconds(30)},
      {milliseconds(100), milliseconds(100), keyOf('k'), milliseconds(100)},
      {milliseconds(100), milliseconds(130), std::nullopt, milliseconds(100)},
      {std::nullopt, std::chrono::hours(5), keyOf('k'), std::chrono::hours(5)},
  };
  for (const Case& c : cases) {
    // A new queue and machine for each case, so that no clock or key carries over.
    KeyQueue fresh;
    VirtualMachine waiting(fresh);
    if (c.arrival)
      waiting.arriveAt(*c.arrival, keyOf('k'));
    SCOPED_TRACE(c.deadline ? c.deadline->count() : -1);
    EXPECT_EQ(fresh.next(c.deadline, waiting), c.expected);
    EXPECT_EQ(waiting.clock, c.endsAt);
    ASSERT_EQ(waiting.waits.size(), 1u);
    // The wait is given the deadline itself, even in cases where a press ends it sooner.
    EXPECT_EQ(waiting.waits[0], c.deadline);
  }
}

TEST_F(KeyQueueTest, ADeadlineAlreadyPastDoesNotWait) {
  // A deadline equal to the present counts as past, so the press due at 25 is never waited for.
  machine.clock = milliseconds(20);
  machine.arriveAt(milliseconds(25), keyOf('x'));
  EXPECT_EQ(queue.next(milliseconds(20), machine), std::nullopt);
  EXPECT_TRUE(machine.waits.empty());
}

TEST_F(KeyQueueTest, TheMachinesOwnWakesComeBeforeTheDeadline) {
  // The wait is cut at 40 and 80; the wake at 150 lies beyond the deadline, so the last wait runs
  // to 100.
  machine.wakes = {milliseconds(40), milliseconds(80), milliseconds(150)};
  EXPECT_EQ(queue.next(milliseconds(100), machine), std::nullopt);
  EXPECT_EQ(machine.waits, (std::vector<std::optional<Instant>>{milliseconds(40), milliseconds(80),
                                                                milliseconds(100)}));

  KeyQueue later;
  VirtualMachine blinking(later);
  blinking.wakes = {milliseconds(500)};
  // The press at 300 ends a wait that was set to last until the wake at 500.
  blinking.arriveAt(milliseconds(300), keyOf('z'));
  EXPECT_EQ(later.next(std::nullopt, blinking), keyOf('z'));
  EXPECT_EQ(blinking.waits, (std::vector<std::optional<Instant>>{milliseconds(500)}));
}

TEST_F(KeyQueueTest, WorkCaughtUpIsLookedAtBeforeTheDeadlineIsHeeded) {
  // The clock stands on the deadline, but the key finished by catchUp is found first. The second
  // call has nothing left to catch up and gives up.
  machine.clock = milliseconds(70);
  machine.dueAtCatchUp = keyOf(0x1b);
  EXPECT_EQ(queue.next(milliseconds(70), machine), keyOf(0x1b));
  EXPECT_EQ(queue.next(milliseconds(70), machine), std::nullopt);
  EXPECT_TRUE(machine.waits.empty());
}

TEST_F(KeyQueueTest, AMachineThatLooksOncePastTheDeadlineFindsKeysAlreadyTyped) {
  machine.looksPastDeadline = true;
  machine.clock = milliseconds(10);
  machine.arriveAt(milliseconds(5), keyOf('p'));
  machine.arriveAt(milliseconds(8), keyOf('q'));
  // Both presses are older than the clock but not yet taken in. One look at 10 fetches them, the
  // second call finds q in the queue, and the third may not look again, hence the single wait.
  EXPECT_EQ(queue.next(milliseconds(10), machine), keyOf('p'));
  EXPECT_EQ(queue.next(milliseconds(10), machine), keyOf('q'));
  EXPECT_EQ(queue.next(milliseconds(10), machine), std::nullopt);
  EXPECT_EQ(machine.waits, (std::vector<std::optional<Instant>>{milliseconds(10)}));
}

TEST(KeyQueueLimit, DropsTheRestOfAFloodAndKeepsTheKeysBeforeIt) {
  // With room for two, the 3 is dropped. Popping the 1 frees a place, so the 4 gets in behind the
  // 2.
  KeyQueue queue(2);
  for (const char c : {'1', '2', '3'})
    queue.push(keyOf(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(queue.pop(), keyOf('1'));
  queue.push(keyOf('4'));
  EXPECT_EQ(queue.pop(), keyOf('2'));
  EXPECT_EQ(queue.pop(), keyOf('4'));
  EXPECT_EQ(queue.pop(), std::nullopt);
}

// The presses are kept in a ring that grows: taking some and queueing many more wraps it
// around its end before it grows, and none may change places.
TEST(KeyQueueOrder, KeepsTheOrderWhileTheQueueWrapsAndGrows) {
  KeyQueue queue;
  // The bursts add up to 143 keys, below 256, so every key has its own byte and a swap or loss
  // would show.
  std::uint8_t pushed = 0;
  std::uint8_t popped = 0;
  for (const int burst : {10, 30, 3, 100}) {
    for (int i = 0; i < burst; ++i)
      queue.push(keyOf(pushed++));
    // Takes just over half of each burst, leaving 4, 18, 19 and 68 keys in turn, so later bursts
    // are added behind a remainder.
    for (int i = 0; i < burst / 2 + 1; ++i)
      EXPECT_EQ(queue.pop(), keyOf(popped++));
  }
  while (popped != pushed)
    EXPECT_EQ(queue.pop(), keyOf(popped++));
  EXPECT_TRUE(queue.empty());
}

TEST(Earliest, NoneIsNever) {
  // An absent time loses to any real one, and two absent times stay absent.
  EXPECT_EQ(earliest(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(earliest(milliseconds(3), std::nullopt), milliseconds(3));
  EXPECT_EQ(earliest(std::nullopt, milliseconds(3)), milliseconds(3));
  EXPECT_EQ(earliest(milliseconds(4), milliseconds(3)), milliseconds(3));
}

}  // namespace
}  // namespace zorabel
