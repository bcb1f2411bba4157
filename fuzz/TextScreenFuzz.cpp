// Drives the text screen through operations decoded from the bytes, arguments of any value,
// and checks after each one what the writing rules promise whatever the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/Failure.h"
#include "console/TextScreen.h"

namespace zorabel {
namespace {

// The values run from 0 without gaps, and count must stay last: the loop draws a number from 0 to
// count - 1, here 0 to 8, and casts it. A new operation placed before count is therefore drawn at
// once, and needs its own case in apply.
enum class Operation {
  locate,
  setViewport,
  resetViewport,
  setColor,
  print,
  printLine,
  printNumber,
  clearScreen,
  clearViewport,
  count
};

// Aborts rather than throws, because the loop catches a Failure and takes it for a refusal by the
// screen.
void require(bool condition) {
  if (!condition)
    std::abort();
}

// Mostly values near the valid ranges, where the boundaries are; sometimes any int at all.
int argument(FuzzedDataProvider& input) {
  if (input.ConsumeBool())
    return input.ConsumeIntegral<int>();
  // Reaches just past both ends of the accepted values: -2 to 0 lie below the first row, 26 to 33
  // below the last, and 32 and 33 above the highest foreground.
  return input.ConsumeIntegralInRange(-2, 33);
}

void apply(Operation operation, TextScreen& screen, FuzzedDataProvider& input) {
  switch (operation) {
    case Operation::locate: {
      // Drawn in a statement of its own, since C++ leaves the order of evaluating call arguments
      // open; two draws inside the call could swap row and column between compilers, and a saved
      // input would replay differently.
      const int row = argument(input);
      screen.locate(row, argument(input));
      return;
    }
    case Operation::setViewport: {
      const int top = argument(input);
      screen.setViewport(top, argument(input));
      return;
    }
    case Operation::resetViewport:
      screen.resetViewport();
      return;
    case Operation::setColor: {
      const int foreground = argument(input);
      const std::optional<int> background =
          input.ConsumeBool() ? std::optional<int>(argument(input)) : std::nullopt;
      screen.setColor(foreground, background);
      return;
    }
    case Operation::print:
      screen.print(input.ConsumeRandomLengthString(200));
      return;
    case Operation::printLine:
      screen.printLine(input.ConsumeRandomLengthString(200));
      return;
    case Operation::printNumber:
      screen.printNumber(input.ConsumeIntegral<std::int16_t>());
      return;
    case Operation::clearScreen:
      screen.clearScreen();
      return;
    case Operation::clearViewport:
    // The loop never draws count; it shares a case so that the switch names every enumerator.
    case Operation::count:
      screen.clearViewport();
      return;
  }
}

bool viewportValid(Viewport view) {
  return 1 <= view.top && view.top <= view.bottom && view.bottom <= screenRows;
}

void checkInvariants(const TextScreen& screen) {
  const Position cursor = screen.cursor();
  const Viewport view = screen.viewport();
  require(viewportValid(view));
  require(cursor.row >= 1 && cursor.row <= screenRows);
  // One column past the last is accepted as a resting place for the cursor.
  require(cursor.column >= 1 && cursor.column <= screenColumns + 1);
  // The cursor only reaches a row by locate (inside the viewport or row 25) or by moving
  // within the viewport.
  require((cursor.row >= view.top && cursor.row <= view.bottom) || cursor.row == screenRows);
  require(screen.foreground() >= 0 && screen.foreground() <= 31);
  require(screen.background() >= 0 && screen.background() <= 15);
}

// Rows outside the viewport, row 25 aside, change only when written to directly, and no
// operation can reach them.
void checkOutsideRowsKept(const Frame& before, const TextScreen& screen) {
  // The viewport from before the operation decides, because setViewport may have moved it by now.
  // With 3 to 22, rows 1, 2, 23 and 24 are compared, after clearScreen as well.
  const Viewport view = before.viewport;
  for (int row = 1; row < screenRows; ++row) {
    if (row >= view.top && row <= view.bottom)
      continue;
    require(screen.cells()[row - 1] == before.cells[row - 1]);
  }
}

// A refused operation must be all or nothing: one bad argument may not leave the other half
// applied.
void checkRefusalChangedNothing(const Failure& failure, const Frame& before, int foreground,
                                int background, const TextScreen& screen) {
  require(failure.code() == FailureCode::illegalFunctionCall);
  require(screen.cells() == before.cells);
  require(screen.cursor() == before.cursor);
  require(screen.viewport() == before.viewport);
  require(screen.foreground() == foreground && screen.background() == background);
}

}  // namespace
}  // namespace zorabel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorabel;
  FuzzedDataProvider input(data, size);
  TextScreen screen;
  // Choosing an operation uses up at least one byte, so the loop ends. Once the bytes run out the
  // provider gives the lowest value of a range and false: a single zero byte becomes locate with
  // -2 and -2.
  while (input.remaining_bytes() > 0) {
    const auto operation = static_cast<Operation>(
        input.ConsumeIntegralInRange(0, static_cast<int>(Operation::count) - 1));
    const Frame before = screen.frame();
    const int foreground = screen.foreground();
    const int background = screen.background();
    try {
      apply(operation, screen, input);
      if (operation == Operation::setViewport || operation == Operation::resetViewport) {
        require(screen.cells() == before.cells);
      }
    } catch (const Failure& failure) {
      checkRefusalChangedNothing(failure, before, foreground, background, screen);
    }
    // Checked after a refusal as well as after a success.
    checkOutsideRowsKept(before, screen);
    checkInvariants(screen);
  }
  return 0;
}
